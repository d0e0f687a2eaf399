// A save killed half-way leaves its staging folder, and the temporary file of
// its backup, beside the project. The window's next Ctrl+S there removes what
// no running program holds, and only that.
#include "tests/app/shell/shown_window_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/stopped_save.h"

#include "model/document/project_file.h"
#include "model/records/project_data.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

using varno_test::StoppedSave;

class InterruptedSaveTest : public shell_test::ShownWindowTest {
protected:
    // Puts a project with a single board on disk before any window opens it. `earlier` keeps the
    // file's bytes for comparison with the backup that a later save makes.
    void SetUp() override
    {
        ShownWindowTest::SetUp();
        ruvo::ProjectData project;
        ruvo::Entity board(ruvo::EntityKind::Rectangle);
        board.width = 600;
        project.objects.push_back(board);
        ruvo::saveProjectFile(path, project, false);
        earlier = varno_test::fileBytes(path);
    }

    ruvo::MainWindow& openShown()
    {
        ruvo::MainWindow& main = shown({});
        // Opening through the path gives the document a file of its own, which is where the Ctrl+S
        // in addAndSave writes.
        main.openPath(path);
        return main;
    }

    // One more board, then Ctrl+S typed on the view; true once it is saved.
    bool addAndSave(ruvo::MainWindow& main, double width)
    {
        ruvo::Entity board(ruvo::EntityKind::Rectangle);
        board.width = width;
        main.document.add(board);
        // Qt delivers a window's shortcuts only while that window is active, so the key press
        // would otherwise do nothing.
        QApplication::setActiveWindow(&main);
        QTest::keyClick(main.viewport, Qt::Key_S, Qt::ControlModifier);
        return messages.isEmpty() && !main.document.isModified();
    }

    // Everything in the folder, hidden entries and folders too.
    QStringList entries() const
    {
        // The staging folder's name starts with a dot, which hides it on some systems, hence the
        // Hidden flag. Sorting by name lets the tests compare whole lists.
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDir::Name);
    }

    QStringList startingWith(const QString& start) const
    {
        // The dots in these names must match literally. The one ending "Kitchen.ruvo.bak." also
        // keeps the finished backup, which has no further dot, out of the result.
        return entries().filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(start)));
    }

    QTemporaryDir folder;
    // Initialised from `folder`, so it has to stay declared after it.
    const QString path = folder.filePath(QStringLiteral("Kitchen.ruvo"));
    QByteArray earlier;
};

} // namespace

TEST_F(InterruptedSaveTest, TheNextSaveRemovesWhatAKilledSaveLeft)
{
    const struct {
        const char* when;
        const char* step;
        QStringList left;
    } cases[] = {
        {"killed writing the project", "staged", {QStringLiteral(".varno-output-")}},
        {"killed backing up the earlier file", "staged-backup",
            {QStringLiteral(".varno-output-"), QStringLiteral("Kitchen.ruvo.bak.")}},
    };
    // One window serves both cases, so the second runs with a backup from the first already
    // present.
    ruvo::MainWindow& main = openShown();
    double width = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        {
            // This block ends the other save, and its helper object, before the window saves; only
            // the files it left remain.
            StoppedSave other(QString::fromLatin1(c.step), path);
            ASSERT_TRUE(other.stopped()) << other.errors().toStdString();
            other.kill();
        }
        for (const QString& start : c.left)
            ASSERT_EQ(startingWith(start).size(), 1) << entries().join(' ').toStdString();
        // Read anew for each case: the backup must equal the project just before this save, one
        // board in the first case and two in the second.
        const QByteArray before = varno_test::fileBytes(path);

        ASSERT_TRUE(addAndSave(main, width += 10)) << messages.join('\n').toStdString();
        EXPECT_EQ(entries(), (QStringList{QStringLiteral("Kitchen.ruvo"), QStringLiteral("Kitchen.ruvo.bak")}));
        EXPECT_EQ(varno_test::fileBytes(path + QStringLiteral(".bak")), before);
        EXPECT_EQ(ruvo::loadProjectFile(path).objects, main.document.data().objects);
    }
}

// Another program saving beside the project keeps its files while it runs;
// once it has been killed the next save takes them away.
TEST_F(InterruptedSaveTest, ASaveStillRunningElsewhereKeepsItsFiles)
{
    ruvo::MainWindow& main = openShown();
    StoppedSave other(QStringLiteral("staged-backup"), path);
    ASSERT_TRUE(other.stopped()) << other.errors().toStdString();
    // The leading dot sorts first, so held[0] is the staging folder and held[1] the backup's
    // temporary file. The full listing below relies on that order.
    const QStringList held = entries().filter(QRegularExpression("^(\\.varno-output-|Kitchen\\.ruvo\\.bak\\.)"));
    ASSERT_EQ(held.size(), 2) << entries().join(' ').toStdString();
    // The folder's contents are noted as well, since it could be kept and yet be emptied.
    const QStringList inside = QDir(folder.filePath(held.first())).entryList(QDir::Files | QDir::Hidden);

    ASSERT_TRUE(addAndSave(main, 120)) << messages.join('\n').toStdString();
    EXPECT_EQ(entries(), (QStringList{held.at(0), QStringLiteral("Kitchen.ruvo"), QStringLiteral("Kitchen.ruvo.bak"), held.at(1)}));
    EXPECT_EQ(QDir(folder.filePath(held.first())).entryList(QDir::Files | QDir::Hidden), inside);
    // The stalled save does not get in the way: the window still makes its own backup of the file
    // as SetUp wrote it.
    EXPECT_EQ(varno_test::fileBytes(path + QStringLiteral(".bak")), earlier);
    EXPECT_EQ(ruvo::loadProjectFile(path).objects.size(), 2u);

    other.kill();
    ASSERT_TRUE(addAndSave(main, 130)) << messages.join('\n').toStdString();
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("Kitchen.ruvo"), QStringLiteral("Kitchen.ruvo.bak")}));
    // The board from SetUp and one from each of the two saves.
    EXPECT_EQ(ruvo::loadProjectFile(path).objects.size(), 3u);
}
