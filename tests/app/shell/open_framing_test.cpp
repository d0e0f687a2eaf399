// Opening a project typed on a shown window, over a project whose recovery
// copy the autosave has written: a project with nothing to frame is opened,
// the framing's "Empty scene" is shown, and the recovery state stays as it
// was; a project that frames discards it.
#include "tests/app/shell/shown_window_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/wait_until.h"

#include "model/document/project_file.h"
#include "model/records/project_data.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Supplies the boards to open and a temporary folder that is deleted with the test. One window
// serves all three cases, so a case starts with whatever the previous one left open and has to set
// up its own recovery copy.
class OpenFramingTest : public shell_test::ShownWindowTest {
protected:
    static ruvo::Entity board(bool visible)
    {
        ruvo::Entity entity(ruvo::EntityKind::Rectangle);
        entity.width = 700.0;
        entity.depth = 400.0;
        entity.visible = visible;
        return entity;
    }

    QTemporaryDir folder;
};

} // namespace

TEST_F(OpenFramingTest, NothingToFrameShowsEmptySceneAndKeepsTheRecoveryState)
{
    // `frames` is the expected outcome. The hidden board shows that visibility decides it, not the
    // number of objects.
    const struct {
        const char* what;
        std::vector<ruvo::Entity> objects;
        bool frames;
    } cases[] = {
        {"no object", {}, false},
        {"a hidden board only", {board(false)}, false},
        {"a visible board", {board(true)}, true},
    };
    ruvo::MainWindow& main = shown({board(true)});
    QApplication::setActiveWindow(&main);
    int opened = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new name per case keeps the path check below from passing on the project opened
        // before.
        const QString path = folder.filePath(QStringLiteral("opened-%1.ruvo").arg(++opened));
        ruvo::ProjectData project;
        project.objects = c.objects;
        ruvo::saveProjectFile(path, project, false);

        // An unsaved change, written to the recovery copy by the autosave.
        const QString recovery = ruvo::recoveryFilePath();
        // A case that frames nothing leaves its copy on disk, so it is removed here and the bytes
        // read later must come from this tick.
        QFile::remove(recovery);
        main.document.add(board(true));
        main.autosaveTick();
        // The tick does not finish the save by itself. The revision and the file are read once the
        // result timer has stopped.
        ASSERT_TRUE(varno_test::waitUntil([&] { return !main.autosaveResultTimer.isActive(); }));
        ASSERT_EQ(main.lastAutosavedRevision, main.document.revision());
        const QByteArray recovered = varno_test::fileBytes(recovery);
        ASSERT_FALSE(recovered.isEmpty());
        const std::uint64_t autosaved = main.lastAutosavedRevision;
        const std::uint64_t generation = main.autosaveGeneration;

        messages.clear();
        // The board added above leaves the document modified, so opening asks about saving first.
        // Discard lets the opening go on.
        answer = QMessageBox::Discard;
        ruvo::shellDialogs().openFileName = [&](QWidget*, const QString&, const QString&) { return path; };
        QTest::keyClick(main.viewport, Qt::Key_O, Qt::ControlModifier);

        // The project is open either way.
        EXPECT_EQ(main.currentPath, path);
        EXPECT_EQ(main.document.data().objects, project.objects);
        EXPECT_FALSE(main.document.isModified());
        EXPECT_EQ(main.windowTitle(), QFileInfo(path).fileName() + QStringLiteral(" — varno 1.0.0"));
        // Comparing the joined list checks the order too, and fails on an extra message.
        QStringList expected{QStringLiteral("Unsaved project: Save the current project?")};
        if (c.frames) {
            EXPECT_EQ(messages.join('\n').toStdString(), expected.join('\n').toStdString());
            EXPECT_FALSE(QFile::exists(recovery));
            // All 64 bits set, so the field no longer equals the revision that was autosaved.
            EXPECT_EQ(main.lastAutosavedRevision, ~std::uint64_t(0));
            EXPECT_EQ(main.autosaveGeneration, generation + 1);
        } else {
            expected << QStringLiteral("Operation not completed: Empty scene");
            EXPECT_EQ(messages.join('\n').toStdString(), expected.join('\n').toStdString());
            // Comparing the bytes also catches a copy that was deleted and written again, which a
            // check for existence would miss.
            EXPECT_EQ(varno_test::fileBytes(recovery), recovered);
            EXPECT_EQ(main.lastAutosavedRevision, autosaved);
            EXPECT_EQ(main.autosaveGeneration, generation);
        }
    }
}
