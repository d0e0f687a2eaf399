// The licence notices shipped beside the programs against what the built
// programs really load: every library named in their dynamic sections, every
// library the loader brings in behind those, and every library that a shown
// window of the running programs has loaded through Qt's plugins must be
// listed, so a new dependency cannot be shipped unmentioned.
#include "app/shell/terms_dialog.h"
#include "tests/support/own_display.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace {

QStringList neededLibraries(const QString& binary)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), binary});
    if (!readelf.waitForFinished(30000) || readelf.exitCode() != 0)
        return {};
    QStringList names;
    const QRegularExpression needed(QStringLiteral("\\(NEEDED\\)\\s+Shared library: \\[([^\\]]+)\\]"));
    for (auto it = needed.globalMatch(QString::fromUtf8(readelf.readAllStandardOutput())); it.hasNext();)
        names.append(it.next().captured(1));
    return names;
}

// The words the notices must hold for one library: its family's entry where
// it belongs to one, else its own name without the version.
QStringList noticeWords(const QString& library)
{
    const QString stem = library.left(library.indexOf(QStringLiteral(".so")));
    static const QRegularExpression qt(QStringLiteral("^libQt6(\\w+)$"));
    if (const auto match = qt.match(stem); match.hasMatch()) {
        QString module = match.captured(1);
        module.replace(QStringLiteral("OpenGLWidgets"), QStringLiteral("OpenGL Widgets"));
        return {QStringLiteral("Qt 6"), module};
    }
    if (stem.startsWith(QStringLiteral("libTK")))
        return {QStringLiteral("Open CASCADE"), stem.mid(3)};
    if (stem == QLatin1String("libc") || stem == QLatin1String("libm") || stem.startsWith(QStringLiteral("ld-linux")))
        return {QStringLiteral("glibc")};
    if (stem == QLatin1String("libgcc_s"))
        return {QStringLiteral("libgcc")};
    return {stem};
}

const QStringList deliverables{QStringLiteral("app/varno"), QStringLiteral("salvage/ruvo_salvage"),
    QStringLiteral("payload_verifier/payload_verifier"), QStringLiteral("occt_checks/libvarno_occt_checks.so"),
    QStringLiteral("app/UnrealRenderer/VarnoUnreal/Binaries/Win64/VarnoUnreal-Win64-Shipping")};

QString shippedNotices()
{
    QFile file(QStringLiteral(VARNO_BINARY_DIR "/app/THIRD_PARTY_NOTICES.txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The files of every library the loader maps for `binary`, as ldd resolves them.
QStringList loadedLibraries(const QString& binary)
{
    QStringList paths;
    static const QRegularExpression resolved(QStringLiteral("^\\s*\\S+ => (/\\S+) \\(0x"));
    for (const QString& line : run(QStringLiteral("ldd"), {binary}).split(QLatin1Char('\n'))) {
        if (const auto match = resolved.match(line); match.hasMatch())
            paths.append(match.captured(1));
    }
    return paths;
}

// The Debian packages that ship the library files, looked up by each file's
// real path first (merged /usr keeps some under /lib), in one dpkg call each way.
QHash<QString, QString> owningPackages(const QStringList& paths)
{
    QHash<QString, QString> owners;
    const auto ask = [&](const std::function<QString(const QString&)>& spelling) {
        QStringList asked;
        QHash<QString, QString> library;
        for (const QString& path : paths)
            if (!owners.contains(path)) {
                asked.append(spelling(path));
                library.insert(asked.last(), path);
            }
        if (asked.isEmpty())
            return;
        // "package[:arch][, package]: path" for each file it knows.
        for (const QString& line : run(QStringLiteral("dpkg"), QStringList{QStringLiteral("-S")} + asked).split(QLatin1Char('\n'))) {
            const qsizetype colon = line.indexOf(QStringLiteral(": "));
            if (colon > 0 && library.contains(line.mid(colon + 2)))
                owners.insert(library.value(line.mid(colon + 2)), line.left(colon).section(QLatin1Char(','), 0, 0).section(QLatin1Char(':'), 0, 0));
        }
    };
    ask([](const QString& path) { return QFileInfo(path).canonicalFilePath(); });
    ask([](const QString& path) { return path; });
    // A mapped file is named under /usr/lib; dpkg may know it under /lib.
    ask([](const QString& path) { return QString(path).replace(QRegularExpression(QStringLiteral("^/usr/lib/")), QStringLiteral("/lib/")); });
    return owners;
}

// Every library file of `libraries` but our own has an entry in the notices:
// a line that starts with its Debian package and names it (as `nameOf` gives
// its name), then its licence.
void expectListed(const QString& notices, const QStringList& libraries,
    const std::function<QString(const QString&)>& nameOf, const std::string& loadedBy)
{
    const QHash<QString, QString> packages = owningPackages(libraries);
    for (const QString& library : libraries) {
        const QString name = nameOf(library);
        if (name.startsWith(QStringLiteral("libvarno_")))
            continue; // our own
        const QString package = packages.value(library);
        ASSERT_FALSE(package.isEmpty()) << library.toStdString() << " belongs to no Debian package";
        const QRegularExpression entry(QStringLiteral("(^|\\n)") + QRegularExpression::escape(package)
            + QStringLiteral(":[^\\n]*\\b") + QRegularExpression::escape(name) + QStringLiteral("\\b[^\\n]*\\n  Licence: \\S"));
        EXPECT_TRUE(entry.match(notices).hasMatch())
            << "not listed: " << name.toStdString() << " (" << library.toStdString() << ") of the Debian package "
            << package.toStdString() << ", loaded by " << loadedBy;
    }
}

TEST(Notices, NameEveryLoadedLibraryWithItsDebianPackage)
{
    for (const char* tool : {"ldd", "dpkg"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << "needs " << tool;
    const QString notices = shippedNotices();
    ASSERT_FALSE(notices.isEmpty());

    for (const QString& deliverable : deliverables) {
        const QString path = QStringLiteral(VARNO_BINARY_DIR "/") + deliverable;
        const QStringList libraries = loadedLibraries(path);
        EXPECT_FALSE(libraries.isEmpty()) << "cannot read " << path.toStdString();
        expectListed(notices, libraries, [](const QString& library) { return QFileInfo(library).fileName(); },
            deliverable.toStdString());
    }
}

TEST(Notices, ListEveryLibraryTheDeliverablesLink)
{
    if (QStandardPaths::findExecutable(QStringLiteral("readelf")).isEmpty())
        GTEST_SKIP() << "needs readelf";
    const QString notices = shippedNotices();
    ASSERT_FALSE(notices.isEmpty());

    for (const QString& deliverable : deliverables) {
        const QString path = QStringLiteral(VARNO_BINARY_DIR "/") + deliverable;
        const QStringList libraries = neededLibraries(path);
        EXPECT_FALSE(libraries.isEmpty()) << "cannot read " << path.toStdString();
        for (const QString& library : libraries) {
            if (library.startsWith(QStringLiteral("libvarno_")))
                continue; // our own
            for (const QString& word : noticeWords(library))
                EXPECT_TRUE(notices.contains(word))
                    << "not listed: " << library.toStdString() << " (linked by " << deliverable.toStdString()
                    << "; the notices should name " << word.toStdString() << ")";
        }
    }
}

// The files of the shared libraries process `pid` has mapped.
QStringList mappedLibraries(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QSet<QString> paths;
    static const QRegularExpression file(QStringLiteral("\\s(/\\S+\\.so(\\.[\\w.]*)?)$"));
    for (const QString& line : QString::fromUtf8(maps.readAll()).split(QLatin1Char('\n')))
        if (const auto match = file.match(line); match.hasMatch())
            paths.insert(match.captured(1));
    return QStringList(paths.begin(), paths.end());
}

// The name a library file is loaded by: its SONAME, or the file's name for a
// plugin that has none; one readelf call for all.
QHash<QString, QString> loadNames(const QStringList& paths)
{
    QHash<QString, QString> names;
    for (const QString& path : paths)
        names.insert(path, QFileInfo(path).fileName());
    QString current;
    static const QRegularExpression heading(QStringLiteral("^File: (\\S+)$"));
    static const QRegularExpression soname(QStringLiteral("\\(SONAME\\)\\s+Library soname: \\[([^\\]]+)\\]"));
    for (const QString& line : run(QStringLiteral("readelf"), QStringList{QStringLiteral("-d")} + paths).split(QLatin1Char('\n'))) {
        if (const auto match = heading.match(line); match.hasMatch())
            current = match.captured(1);
        else if (const auto match = soname.match(line); match.hasMatch() && names.contains(current))
            names.insert(current, match.captured(1));
    }
    return names;
}

// The program at `program` shown on a display of the test's own, for a new
// user who accepted the terms; the libraries it has loaded once `shown`
// (given the user's home, the process and its environment) holds.
using ShownTest = std::function<bool(const QString& home, qint64 pid, const QProcessEnvironment& environment)>;
QStringList librariesOfShownWindow(const QString& program, const ShownTest& shown)
{
    const varno_test::OwnDisplay x;
    QTemporaryDir home;
    if (x.display.isEmpty() || !home.isValid())
        return {};
    const auto bytes = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QSettings settings(home.path() + QStringLiteral("/.config/varno/varno.conf"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("legal/distributionAccepted"),
        ruvo::termsDigest(bytes(QStringLiteral(VARNO_BINARY_DIR "/app/TERMS.txt")),
            bytes(QStringLiteral(VARNO_BINARY_DIR "/app/PRIVACY.txt"))));
    settings.sync();
    QProcessEnvironment environment = x.environment(QProcessEnvironment());
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home.path());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, {});
    QStringList libraries;
    if (process.waitForStarted()
        && varno_test::waitUntil([&] { return process.state() != QProcess::Running || shown(home.path(), process.processId(), environment); }, 60000)
        && process.state() == QProcess::Running)
        libraries = mappedLibraries(process.processId());
    process.kill();
    process.waitForFinished();
    return libraries;
}

// The Qt plugins a window of ours may load later, on first use (the other
// OpenGL integration, input methods, TLS, image formats), with what they load.
QStringList pluginLibraries()
{
    const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath));
    QStringList files{plugins.filePath(QStringLiteral("platforms/libqxcb.so"))};
    for (const char* folder : {"xcbglintegrations", "platforminputcontexts", "imageformats", "tls"})
        for (const QString& name : QDir(plugins.filePath(QString::fromLatin1(folder))).entryList({QStringLiteral("*.so")}, QDir::Files))
            files.append(plugins.filePath(QString::fromLatin1(folder) + QLatin1Char('/') + name));
    QStringList all = files;
    for (const QString& plugin : files)
        all += loadedLibraries(plugin);
    all.removeDuplicates();
    return all;
}

TEST(Notices, ListEveryLibraryAShownWindowLoads)
{
    for (const char* tool : {"readelf", "dpkg", "ldd", "Xvfb", "xdotool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << "needs " << tool;
    const QString notices = shippedNotices();
    ASSERT_FALSE(notices.isEmpty());

    const struct {
        const char* name;
        QStringList libraries;
    } loaded[] = {
        // The main window has drawn its view once the viewport logs its graphics.
        {"varno", librariesOfShownWindow(QStringLiteral(VARNO_BINARY_DIR "/app/varno"),
             [](const QString& home, qint64, const QProcessEnvironment&) {
                 QFile log(home + QStringLiteral("/.local/share/varno/varno/varno.log"));
                 return log.open(QIODevice::ReadOnly) && log.readAll().contains("Viewport graphics:");
             })},
        {"ruvo_salvage", librariesOfShownWindow(QStringLiteral(VARNO_BINARY_DIR "/salvage/ruvo_salvage"),
             [](const QString&, qint64 pid, const QProcessEnvironment& environment) {
                 QProcess search;
                 search.setProcessEnvironment(environment);
                 search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid),
                         QStringLiteral("--name"), QStringLiteral("Model Rescue")});
                 return search.waitForFinished(10000) && search.exitCode() == 0;
             })},
        {"Qt plugins", pluginLibraries()},
    };
    for (const auto& each : loaded) {
        SCOPED_TRACE(each.name);
        EXPECT_FALSE(each.libraries.isEmpty()) << "nothing read";
        const QHash<QString, QString> names = loadNames(each.libraries);
        expectListed(notices, each.libraries, [&names](const QString& library) { return names.value(library); }, each.name);
    }
}

} // namespace
