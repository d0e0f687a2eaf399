/*
 * Judges a converter program by its header bytes without running it, and answers requests to run
 * one with the paused message. Inspection recognises Windows, macOS and Linux program formats, but
 * only a 64-bit Windows program on an x86_64 processor comes out as usable.
 */
#include "drawings/cad_export/oda_converter.h"

#include "drawings/cad_export/cad_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QtEndian>

namespace ruvo {
namespace {

QString notFound()
{
    return QStringLiteral("未找到可執行的 ODA File Converter");
}

QString incompatible()
{
    return QStringLiteral("ODA 檔案與目前平台／CPU 不相容，或不是受支援的執行檔");
}

// The paths are relative to the program's folder. The first file that opens decides, even if it is
// empty, and at most 128 bytes of it are read.
QString versionBeside(const QString& executable)
{
    const QDir folder = QFileInfo(executable).dir();
    for (const char* name : {"build.txt", "../tx/build.txt", "tx/build.txt"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        if (file.open(QIODevice::ReadOnly))
            return QString::fromUtf8(file.read(128)).trimmed();
    }
    return {};
}

} // namespace

QString dwgPausedMessage()
{
    return QStringLiteral("ODA／DWG 功能已暫停；請使用 DXF。");
}

OdaConverterCheck inspectOdaConverter(const QString& givenPath)
{
    OdaConverterCheck check;
    QString path = givenPath.trimmed();
    // A macOS .app is a folder, so the path is extended to the program inside it.
    if (path.endsWith(QStringLiteral(".app"), Qt::CaseInsensitive))
        path += QStringLiteral("/Contents/MacOS/ODAFileConverter");
    const QFileInfo info(path);
    if (!path.isEmpty())
        check.executable = info.absoluteFilePath();

    QFile file(path);
    if (path.isEmpty() || !info.isFile() || !info.isExecutable() || !file.open(QIODevice::ReadOnly)) {
        check.message = notFound();
        return check;
    }
    const QByteArray head = file.read(4096);
    // Set ahead of the format checks, so each early return below carries this message; only the
    // usable case clears it.
    check.message = incompatible();

    if (head.size() >= 64 && head.startsWith("MZ")) {
        // A Windows program starts with a 64-byte DOS header whose last four bytes, at 60, give
        // the position of the PE header.
        const quint32 peOffset = qFromLittleEndian<quint32>(head.constData() + 60);
        QByteArray pe;
        // Six bytes cover the four-byte signature and the two-byte machine type. A failed seek
        // leaves pe empty, which the size check catches.
        if (file.seek(peOffset))
            pe = file.read(6);
        if (pe.size() < 6 || !pe.startsWith(QByteArrayView("PE\0\0", 4)))
            return check;
        const quint16 machine = qFromLittleEndian<quint16>(pe.constData() + 4);
        check.platform = machine == 0x8664 ? QStringLiteral("Windows x64")
                         : machine == 0x014C ? QStringLiteral("Windows x86")
                                             : QStringLiteral("Windows other");
        if (machine != 0x8664 || QSysInfo::currentCpuArchitecture() != QStringLiteral("x86_64"))
            return check;
        check.version = versionBeside(check.executable);
        if (check.version.isEmpty())
            check.version = QStringLiteral("版本需由實際開檔測試確認");
        check.message.clear();
        check.usable = true;
        return check;
    }
    // This is the magic number of a 64-bit Mach-O file, followed by its processor type. As with
    // ELF below, the platform is named for display but the program stays unusable.
    if (head.size() >= 8 && qFromLittleEndian<quint32>(head.constData()) == 0xFEEDFACFu) {
        const quint32 cpu = qFromLittleEndian<quint32>(head.constData() + 4);
        check.platform = cpu == 0x0100000Cu ? QStringLiteral("macOS arm64")
                         : cpu == 0x01000007u ? QStringLiteral("macOS x86_64")
                                              : QStringLiteral("macOS other");
    } else if (head.startsWith("\x7F" "ELF")) {
        check.platform = QStringLiteral("Linux ELF");
    }
    return check;
}

OdaConverterCheck probeOdaConverter(const QString&, const QStringList&)
{
    OdaConverterCheck check;
    check.message = dwgPausedMessage();
    return check;
}

void throwDwgPaused(const QString&, const QStringList&)
{
    throwRuntimeError(dwgPausedMessage());
}

} // namespace ruvo
