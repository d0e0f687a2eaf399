// The licence notices shipped beside the programs against what the built
// programs really load: every library named in their dynamic sections must
// be listed, so a new dependency cannot be shipped unmentioned.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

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

TEST(Notices, ListEveryLibraryTheDeliverablesLink)
{
    if (QStandardPaths::findExecutable(QStringLiteral("readelf")).isEmpty())
        GTEST_SKIP() << "needs readelf";
    QFile file(QStringLiteral(VARNO_BINARY_DIR "/app/THIRD_PARTY_NOTICES.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString notices = QString::fromUtf8(file.readAll());

    const QStringList deliverables{QStringLiteral("app/varno"), QStringLiteral("salvage/ruvo_salvage"),
        QStringLiteral("payload_verifier/payload_verifier"), QStringLiteral("occt_checks/libvarno_occt_checks.so")};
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
