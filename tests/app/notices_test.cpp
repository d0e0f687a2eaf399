// The licence notices shipped beside the programs against what the built
// programs really load: every library named in their dynamic sections, and
// every library the loader brings in behind those, must be listed, so a new
// dependency cannot be shipped unmentioned.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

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
    return owners;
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
        const QHash<QString, QString> packages = owningPackages(libraries);
        for (const QString& library : libraries) {
            const QString name = QFileInfo(library).fileName();
            if (name.startsWith(QStringLiteral("libvarno_")))
                continue; // our own
            const QString package = packages.value(library);
            ASSERT_FALSE(package.isEmpty()) << library.toStdString() << " belongs to no Debian package";
            // An entry starts a line with the package and names the library's file.
            const QRegularExpression entry(QStringLiteral("(^|\\n)") + QRegularExpression::escape(package)
                + QStringLiteral(":[^\\n]*\\b") + QRegularExpression::escape(name) + QStringLiteral("\\b[^\\n]*\\n  Licence: \\S"));
            EXPECT_TRUE(entry.match(notices).hasMatch())
                << "not listed: " << name.toStdString() << " of the Debian package " << package.toStdString()
                << " (loaded by " << deliverable.toStdString() << ")";
        }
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

} // namespace
