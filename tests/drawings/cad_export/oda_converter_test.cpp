/*
 * These tests check how a converter program is judged from its first bytes without being run, and
 * that DWG work answers as paused. Helpers write small fake programs with hand-built headers into
 * a temporary directory, and inspectOdaConverter reports path, platform, version, message and
 * usability. Of the headers tried, only a Windows x64 one on an x86_64 processor is usable. The
 * messages are compared as full text, so a change of wording must be made here too.
 */
#include "drawings/cad_export/oda_converter.h"

#include "tests/support/error_text.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtEndian>

using namespace ruvo;

namespace {

const QString notFound = QStringLiteral("未找到可執行的 ODA File Converter");
const QString incompatible = QStringLiteral("ODA 檔案與目前平台／CPU 不相容，或不是受支援的執行檔");
const QString paused = QStringLiteral("ODA／DWG 功能已暫停；請使用 DXF。");

// Builds the least a PE check needs: "MZ" at the start, the PE header's position (128) stored at
// byte 60, the signature at 128 and the machine code right after it at 132. All numbers are
// little-endian whatever the host.
QByteArray windowsHeader(quint16 machine)
{
    QByteArray bytes(256, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    qToLittleEndian<quint32>(128, bytes.data() + 60);
    // The explicit length keeps the two zero bytes, which would otherwise end the literal after
    // "PE".
    bytes.replace(128, 4, QByteArray("PE\0\0", 4));
    qToLittleEndian<quint16>(machine, bytes.data() + 132);
    return bytes;
}

// A 64-bit Mach-O file starts with this magic number, followed by the processor type at byte 4.
QByteArray machOHeader(quint32 cpu)
{
    QByteArray bytes(32, '\0');
    qToLittleEndian<quint32>(0xFEEDFACFu, bytes.data());
    qToLittleEndian<quint32>(cpu, bytes.data() + 4);
    return bytes;
}

QString writeProgram(const QString& path, const QByteArray& bytes, bool executable = true)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // EXPECT is used because ASSERT can only return from a void function, and this one returns the
    // path. writeText is void and can stop at once.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // The permissions are set explicitly, so the execute bit depends only on the argument and not
    // on the system's defaults.
    QFile::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (executable)
        permissions |= QFileDevice::ExeOwner;
    file.setPermissions(permissions);
    return path;
}

void writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

TEST(OdaConverter, InspectionReadsTheProgramHeaderWithoutStartingIt)
{
    QTemporaryDir dir;
    const bool x64 = QSysInfo::currentCpuArchitecture() == QStringLiteral("x86_64");
    // The malformed cases leave the platform empty. "short MZ" has 40 bytes and ends before the
    // position field at 60. "MZ without PE" is long enough, but its position field is 0 and leads
    // back to "MZ" instead of a signature. The universal Mac file has a different magic number and
    // names no single processor.
    struct Case {
        const char* name;
        QByteArray bytes;
        bool executable;
        QString platform;
        QString message;
    } cases[] = {
        {"windows x64", windowsHeader(0x8664), true, "Windows x64", x64 ? QString() : incompatible},
        {"windows x86", windowsHeader(0x014C), true, "Windows x86", incompatible},
        {"windows arm", windowsHeader(0xAA64), true, "Windows other", incompatible},
        {"short MZ", QByteArray("MZ") + QByteArray(38, '\0'), true, "", incompatible},
        {"MZ without PE", QByteArray("MZ") + QByteArray(300, '\0'), true, "", incompatible},
        {"mac arm64", machOHeader(0x0100000C), true, "macOS arm64", incompatible},
        {"mac x86_64", machOHeader(0x01000007), true, "macOS x86_64", incompatible},
        {"mac universal", QByteArray::fromHex("cafebabe00000002") + QByteArray(24, '\0'), true, "", incompatible},
        {"linux", QByteArray("\x7F" "ELF") + QByteArray(60, '\0'), true, "Linux ELF", incompatible},
        {"not executable", windowsHeader(0x8664), false, "", notFound},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Every program keeps the same file name, so each case needs a folder of its own.
        const QString path = writeProgram(dir.filePath(QString("p%1/ODAFileConverter.exe").arg(n++)), c.bytes,
                                          c.executable);
        const OdaConverterCheck check = inspectOdaConverter(path);
        // The path is reported for refused programs too, so a caller can show what was examined.
        EXPECT_EQ(check.executable, path) << c.name;
        EXPECT_EQ(check.platform, c.platform) << c.name;
        EXPECT_EQ(check.message, c.message) << c.name;
        EXPECT_EQ(check.usable, c.message.isEmpty()) << c.name;
        EXPECT_EQ(check.version.isEmpty(), !check.usable) << c.name;
    }

    const OdaConverterCheck empty = inspectOdaConverter(QStringLiteral("   "));
    EXPECT_EQ(empty.message, notFound);
    EXPECT_FALSE(empty.usable);
    // An existing directory is not a program: it gets the "not found" message, but its path is
    // still returned.
    const OdaConverterCheck folder = inspectOdaConverter(dir.path());
    EXPECT_EQ(folder.message, notFound);
    EXPECT_EQ(folder.executable, dir.path());
    EXPECT_TRUE(folder.platform.isEmpty());
}

TEST(OdaConverter, InspectionTrimsPathsCompletesBundlesAndFindsTheVersion)
{
    if (QSysInfo::currentCpuArchitecture() != QStringLiteral("x86_64"))
        GTEST_SKIP() << "a usable converter needs an x86_64 processor";
    QTemporaryDir dir;
    const QString program = writeProgram(dir.filePath("oda/bin/ODAFileConverter.exe"), windowsHeader(0x8664));

    const OdaConverterCheck trimmed = inspectOdaConverter("  " + program + " \n");
    EXPECT_EQ(trimmed.executable, program);
    EXPECT_TRUE(trimmed.usable);
    // Without a build.txt the version is a fixed sentence saying that it must be confirmed by
    // actually opening a file.
    EXPECT_EQ(trimmed.version, QStringLiteral("版本需由實際開檔測試確認"));

    // The tx folder sits beside the program's own bin folder, and its build.txt is used while bin
    // has none.
    writeText(dir.filePath("oda/tx/build.txt"), "  25.4.0 \n");
    EXPECT_EQ(inspectOdaConverter(program).version, "25.4.0");
    // A blank build.txt next to the program still wins over tx: the version falls back to the
    // fixed sentence although tx says 25.4.0.
    writeText(dir.filePath("oda/bin/build.txt"), " \n");
    EXPECT_EQ(inspectOdaConverter(program).version, QStringLiteral("版本需由實際開檔測試確認"));
    writeText(dir.filePath("oda/bin/build.txt"), "\t26.1 \r\n");
    EXPECT_EQ(inspectOdaConverter(program).version, "26.1");

    // A bundle path is completed to the program inside it, and the upper-case ending shows that
    // case is ignored.
    const QString bundle = dir.filePath("Converter.APP");
    // The Windows header inside a Mac bundle is only there to make the result usable, since the
    // Mac headers are refused.
    writeProgram(bundle + "/Contents/MacOS/ODAFileConverter", windowsHeader(0x8664));
    const OdaConverterCheck app = inspectOdaConverter(bundle);
    EXPECT_EQ(app.executable, bundle + "/Contents/MacOS/ODAFileConverter");
    EXPECT_TRUE(app.usable);
}

TEST(OdaConverter, ProbeAndRunAnswerThatDwgIsPaused)
{
    QTemporaryDir dir;
    const QString program = writeProgram(dir.filePath("ODAFileConverter.exe"), windowsHeader(0x8664));
    // The program and arguments look complete, and inspection alone could accept this header, yet
    // the probe returns only the paused message and leaves the other texts empty.
    const OdaConverterCheck probe = probeOdaConverter(program, {"in", "out", "ACAD2018", "DWG", "0", "0", "*.dxf"});
    EXPECT_EQ(probe, (OdaConverterCheck{{}, {}, {}, paused, false}));
    EXPECT_EQ(varno_test::errorOf([&] { throwDwgPaused(program, {}); }), paused.toStdString());
    EXPECT_EQ(dwgPausedMessage(), paused);
}
