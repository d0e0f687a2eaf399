/*
 * Drives the main window's project commands against real files in a temporary folder: save, open,
 * new, recovery and requested paths, plus the publishing of output files and the snapshot check.
 * The window tests share a fixture in which file dialogs are replaced by functions, questions are
 * answered from `answer`, and the texts shown to the user gather in `messages`. A test sets the
 * answer first, runs the command, often through runGuarded, which turns a thrown error into a
 * message, and then compares window, document and disk.
 */
#include "shell_test_support.h"

#include "app/shell/output_publish.h"
#include "model/document/project_document.h"
#include "model/document/project_file.h"
#include "viewport/widget/viewport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using shell_test::WindowTest;

namespace {

// Sets a width and leaves the other sizes at their defaults; the tests tell boards apart by this
// number, such as 900 for an opened one and 10 for the one it replaces.
ruvo::Entity board(double width)
{
    ruvo::Entity entity(ruvo::EntityKind::Rectangle);
    entity.width = width;
    entity.name = QStringLiteral("Board");
    return entity;
}

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look the
// same here. A caller that compares two results must first know that one of them is not empty.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The names begin with a dot, so QDir::Hidden is needed to list them on Unix; without it a
// leftover folder would go unnoticed and the emptiness checks would still pass.
QStringList stagingFolders(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".varno-output-*")}, QDir::Dirs | QDir::Hidden);
}

class ProjectTest : public WindowTest {
protected:
    // The seam is set through a free function and so outlives the window. Clearing it here keeps a
    // test that stops early at an ASSERT from handing its injected failure to the next test.
    void TearDown() override
    {
        ruvo::setProjectFileSeam({});
        WindowTest::TearDown();
    }

    // Answers the save dialog with `path` and records the suffix it was given.
    void answerSaveWith(const QString& path)
    {
        // Title, filter and suffix are joined into one string so that a single comparison covers
        // all three. The path is returned exactly as given, without the suffix, which leaves
        // completing the name to the save command.
        ruvo::shellDialogs().saveFileName = [this, path](QWidget*, const QString& title, const QString& filter,
                                                const QString& suffix) {
            saveDialogs.append(title + QStringLiteral(" | ") + filter + QStringLiteral(" | ") + suffix);
            return path;
        };
    }

    QTemporaryDir folder;
    QStringList saveDialogs;
};

} // namespace

TEST_F(ProjectTest, TitleUndoAndRedoFollowEveryCommitUndoAndRedo)
{
    auto& main = open(true);
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Untitled — varno 1.0.0"));
    main.document.add(board(600));
    settle();
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Untitled * — varno 1.0.0"));
    EXPECT_TRUE(main.undoAction->isEnabled());
    EXPECT_FALSE(main.redoAction->isEnabled());
    // There is no settle() between a trigger and its checks: title and buttons must be right as
    // soon as trigger() returns. Undoing the one edit leads back to the unmodified state, which
    // takes the asterisk away.
    main.undoAction->trigger();
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Untitled — varno 1.0.0"));
    EXPECT_FALSE(main.undoAction->isEnabled());
    EXPECT_TRUE(main.redoAction->isEnabled());
    main.redoAction->trigger();
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Untitled * — varno 1.0.0"));
    EXPECT_TRUE(main.undoAction->isEnabled());
    EXPECT_FALSE(main.redoAction->isEnabled());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    open(false);
    window->document.add(board(300));
    settle();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("未命名 * — varno 1.0.0"));
}

TEST_F(ProjectTest, SaveWritesTheProjectAndItReadsBack)
{
    auto& main = open(true);
    main.document.add(board(640));
    main.document.add(board(320));
    answerSaveWith(folder.filePath(QStringLiteral("kitchen")));
    main.command(QStringLiteral("tool_0")); // menus exist
    for (QAction* each : main.findChildren<QAction*>())
        if (each->property("commandId") == QStringLiteral("Save"))
            each->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ASSERT_EQ(saveDialogs.size(), 1);
    EXPECT_EQ(saveDialogs.first(), QStringLiteral("Save project | varno (*.ruvo) | ruvo"));
    const QString written = folder.filePath(QStringLiteral("kitchen.ruvo"));
    EXPECT_EQ(main.currentPath, written);
    EXPECT_EQ(main.windowTitle(), QStringLiteral("kitchen.ruvo — varno 1.0.0"));
    EXPECT_FALSE(main.document.isModified());
    const ruvo::ProjectData read = ruvo::loadProjectFile(written);
    // Objects and project id are compared after a pass through the loader, so the check covers
    // both writing and parsing.
    EXPECT_EQ(read.objects, main.document.data().objects);
    EXPECT_EQ(read.projectId, main.document.data().projectId);
    EXPECT_TRUE(stagingFolders(folder.path()).isEmpty());

    // A second Save writes in place without asking and keeps a backup.
    main.document.add(board(100));
    main.saveProject(false);
    EXPECT_EQ(saveDialogs.size(), 1);
    EXPECT_EQ(ruvo::loadProjectFile(written).objects.size(), 3u);
    EXPECT_EQ(ruvo::loadProjectFile(written + QStringLiteral(".bak")).objects.size(), 2u);

    // A file changed outside the program, even into no project at all, is
    // what the save replaces, so it is what the backup keeps.
    {
        // The inner scope closes the file, and with it flushes the text, before the next save
        // looks at it.
        QFile damaged(written);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("{ not a project");
    }
    main.document.add(board(50));
    main.saveProject(false);
    EXPECT_EQ(ruvo::loadProjectFile(written).objects.size(), 4u);
    EXPECT_EQ(contents(written + QStringLiteral(".bak")), QByteArray("{ not a project"));
}

TEST_F(ProjectTest, ASaveWhoseWriteOrReadBackFailsKeepsTheEarlierFile)
{
    auto& main = open(true);
    main.document.add(board(640));
    const QString path = folder.filePath(QStringLiteral("kept.ruvo"));
    main.savePath(path, true);
    const QByteArray earlier = contents(path);
    // An empty array would also be the result of a failed read, and two failed reads would then
    // compare as equal in the loop.
    ASSERT_FALSE(earlier.isEmpty());

    struct Failure {
        const char* name;
        ruvo::ProjectFileSeam seam;
    };
    ruvo::ProjectFileSeam failingCommit;
    failingCommit.beforeCommit = [](const QString& staged) { QFile::remove(staged); };
    ruvo::ProjectFileSeam corruptedReadBack;
    // ReadWrite opens without truncating, so one byte at offset 2 is overwritten and the rest
    // stays. The damage comes after the write itself has succeeded, so it takes the read-back to
    // notice it.
    corruptedReadBack.beforeReadBack = [](const QString& written) {
        QFile file(written);
        if (file.open(QIODevice::ReadWrite)) {
            file.seek(2);
            file.write("#");
        }
    };
    // Both turns compare with the same earlier bytes, as neither save may replace the file. Each
    // adds a board first, so there is a change to save and a modified state that must survive the
    // failure.
    for (const Failure& failure : {Failure{"commit", failingCommit}, Failure{"read-back", corruptedReadBack}}) {
        SCOPED_TRACE(failure.name);
        messages.clear();
        main.document.add(board(50));
        settle();
        ruvo::setProjectFileSeam(failure.seam);
        answerSaveWith(path);
        main.runGuarded([&] { main.saveProject(false); });
        // Cleared before the checks, because the ASSERT below leaves the test at once when it
        // fails.
        ruvo::setProjectFileSeam({});
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.first().startsWith(QStringLiteral("Operation not completed: "))) << messages.first().toStdString();
        EXPECT_EQ(contents(path), earlier);
        EXPECT_TRUE(main.document.isModified());
        EXPECT_TRUE(main.windowTitle().startsWith(QStringLiteral("kept.ruvo *")));
        EXPECT_TRUE(stagingFolders(folder.path()).isEmpty());
    }
}

TEST_F(ProjectTest, OpenReplacesTheProjectAndAnEmptyOneFailsOnlyItsFraming)
{
    const QString full = folder.filePath(QStringLiteral("full.ruvo"));
    const QString empty = folder.filePath(QStringLiteral("empty.ruvo"));
    {
        ruvo::ProjectData project;
        project.objects = {board(900)};
        ruvo::saveProjectFile(full, project, false);
        ruvo::saveProjectFile(empty, ruvo::ProjectData{}, false);
    }
    auto& main = open(true);
    main.document.add(board(10));
    answer = QMessageBox::Discard;
    ruvo::shellDialogs().openFileName = [&](QWidget*, const QString&, const QString&) { return full; };
    main.runGuarded([&] { main.openProjectCommand(); });
    ASSERT_EQ(messages.size(), 1); // the unsaved-changes question
    EXPECT_EQ(messages.first(), QStringLiteral("Unsaved project: Save the current project?"));
    ASSERT_EQ(main.document.data().objects.size(), 1u);
    EXPECT_EQ(main.document.data().objects.front().width, 900.0);
    EXPECT_EQ(main.currentPath, full);
    EXPECT_FALSE(main.document.canUndo());
    EXPECT_EQ(main.windowTitle(), QStringLiteral("full.ruvo — varno 1.0.0"));

    // Opened all the same: only the framing finds nothing.
    messages.clear();
    main.runGuarded([&] { main.openPath(empty); });
    EXPECT_EQ(messages.join('\n').toStdString(), "Operation not completed: Empty scene");
    // Path, objects and title already belong to the new file although an error was reported: the
    // framing fails after the project has been put in place, and nothing is rolled back.
    EXPECT_EQ(main.currentPath, empty);
    EXPECT_TRUE(main.document.data().objects.empty());
    EXPECT_EQ(main.windowTitle(), QStringLiteral("empty.ruvo — varno 1.0.0"));
    messages.clear();

    main.runGuarded([&] { main.openPath(folder.filePath(QStringLiteral("missing.ruvo"))); });
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(main.currentPath, empty);
}

// A curve whose knot vector the kernel's B-spline constructor refuses: the
// open shows the kernel's own message, and the project that was open stays.
TEST_F(ProjectTest, OpenOfACurveTheKernelCannotBuildShowsItsMessageAndKeepsTheProject)
{
    ruvo::Entity curve(ruvo::EntityKind::Brep);
    curve.name = QStringLiteral("Curve");
    curve.geometryData = "kept beside the definition";
    ruvo::CurveDefinition definition;
    definition.mode = 2;
    definition.degree = 3;
    definition.points = {{0, 0, 0}, {30, 40, 0}, {60, -20, 10}, {100, 0, 0}};
    // Four points of degree 3 need 4 + 3 + 1 = 8 knots, and eight are given, so the count is
    // right. What is wrong is the repeats: 0 occurs three times and 1 five times, while an end
    // knot may occur at most degree + 1 = 4 times.
    definition.knots = {0, 0, 0, 1, 1, 1, 1, 1}; // the last knot repeated past the degree
    curve.curve = definition;
    ruvo::ProjectData refused;
    refused.objects = {curve};
    const QString path = folder.filePath(QStringLiteral("curve.ruvo"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ruvo::writeProjectJson(refused));
    }

    auto& main = open(true);
    main.document.add(board(300));
    // With no unsaved change there is nothing to ask about, which matters because the whole
    // message list is compared below.
    main.document.markSaved();
    main.runGuarded([&] { main.openPath(path); });
    EXPECT_EQ(messages, QStringList{QStringLiteral("OCCT: BSpline curve: # Poles and degree mismatch")});
    ASSERT_EQ(main.document.data().objects.size(), 1u);
    EXPECT_EQ(main.document.data().objects.front().width, 300.0);
    EXPECT_TRUE(main.currentPath.isEmpty());
}

TEST_F(ProjectTest, NewProjectOnAnEmptySceneOpensWithoutError)
{
    auto& main = open(true);
    main.document.add(board(10));
    answer = QMessageBox::Discard;
    main.command(QStringLiteral("tool_0"));
    main.runGuarded([&] { main.newProject(); });
    // The one message is the question about the unsaved board. A framing error for the empty
    // scene, as when an empty project is opened, would make it two.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(main.document.data().objects.empty());
    EXPECT_TRUE(main.currentPath.isEmpty());
    EXPECT_FALSE(main.document.isModified());

    // Cancel at the question keeps everything.
    main.document.add(board(20));
    answer = QMessageBox::Cancel;
    main.runGuarded([&] { main.newProject(); });
    EXPECT_EQ(main.document.data().objects.size(), 1u);
}

TEST_F(ProjectTest, RecoveryOfferLoadsOneUndoStepOrDeletesTheFile)
{
    const QString recovery = ruvo::recoveryFilePath();
    ruvo::ProjectData project;
    project.objects = {board(777)};
    ruvo::saveProjectFile(recovery, project, false);

    auto& main = open(true);
    answer = QMessageBox::Yes;
    main.offerRecovery();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(),
        QStringLiteral("Recover project: A recovery file from an interrupted session exists. Open it?"));
    ASSERT_EQ(main.document.data().objects.size(), 1u);
    // A recovered project counts as unsaved and has no path of its own. The recovery file stays on
    // disk after a Yes and goes only with the No at the end of the test.
    EXPECT_TRUE(main.document.isModified());
    EXPECT_TRUE(main.currentPath.isEmpty());
    ASSERT_EQ(main.document.steps().size(), 1u);
    EXPECT_EQ(main.document.steps().front().label, QStringLiteral("Recover"));
    EXPECT_TRUE(QFile::exists(recovery));
    main.undoAction->trigger();
    EXPECT_TRUE(main.document.data().objects.empty());

    // An empty recovered project is no failure either.
    ruvo::saveProjectFile(recovery, ruvo::ProjectData{}, false);
    messages.clear();
    main.offerRecovery();
    EXPECT_EQ(messages.size(), 1);

    answer = QMessageBox::No;
    main.offerRecovery();
    EXPECT_FALSE(QFile::exists(recovery));
}

TEST_F(ProjectTest, RequestedPathsAreCheckedAndTheOpenProjectIsKept)
{
    auto& main = open(true);
    const QString path = folder.filePath(QStringLiteral("Shop.RUVO"));
    main.document.add(board(400));
    main.savePath(path, true);
    main.document.add(board(200));
    // The same file under another spelling keeps the unsaved change and asks nothing.
    main.openRequestedPath(folder.path() + QStringLiteral("/./Shop.RUVO"));
    EXPECT_TRUE(messages.isEmpty());
    // One board is in the file and one is not. A reload would have left one object, so two prove
    // that the path was recognised as the open project.
    EXPECT_EQ(main.document.data().objects.size(), 2u);

    // A folder with the right extension exists on disk but is no project file, so a test for
    // existence alone would let it through.
    QDir(folder.path()).mkdir(QStringLiteral("folder.ruvo"));
    for (const QString& refused : {folder.filePath(QStringLiteral("folder.ruvo")), folder.filePath(QStringLiteral("none.ruvo"))}) {
        try {
            main.openRequestedPath(refused);
            ADD_FAILURE() << "opened " << refused.toStdString();
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "找不到 .ruvo 工程檔 / Project file not found");
        }
    }
}

TEST(OutputPublish, NeverReplacesAnExistingFileAndLeavesNoStagingBehind)
{
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("out.txt"));
    // The callback writes to the staged path it is handed, not to the target. An ASSERT here
    // returns from the lambda alone.
    const auto write = [](const QString& staged) {
        QFile file(staged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("new");
    };
    ruvo::publishOutputFile(QFileInfo(target), write, {});
    EXPECT_EQ(contents(target), QByteArray("new"));

    // Gives an empty string when nothing is thrown, so a missing error shows up as a failed
    // comparison.
    const auto errorOf = [](const std::function<void()>& run) -> std::string {
        try {
            run();
        } catch (const std::exception& error) {
            return error.what();
        }
        return {};
    };
    EXPECT_EQ(errorOf([&] { ruvo::publishOutputFile(QFileInfo(target), write, {}); }),
        "Output already exists. Choose a new path or request overwrite.");
    // The link's target does not exist, so QFile::exists() would report false for it. The name is
    // taken all the same and has to count as an existing output.
    const QString dangling = folder.filePath(QStringLiteral("link.txt"));
    QFile::link(folder.filePath(QStringLiteral("nowhere")), dangling);
    EXPECT_EQ(errorOf([&] { ruvo::publishOutputFile(QFileInfo(dangling), write, {}); }),
        "Output already exists. Choose a new path or request overwrite.");
    const QString refused = folder.filePath(QStringLiteral("refused.txt"));
    EXPECT_EQ(errorOf([&] {
        // The last callback can veto the output by throwing: its own text reaches the caller, and
        // no file is left under the target name.
        ruvo::publishOutputFile(QFileInfo(refused), write, [] { throw std::runtime_error("changed"); });
    }),
        "changed");
    EXPECT_FALSE(QFile::exists(refused));
    // A folder beneath a regular file cannot hold a staging folder, even for root.
    EXPECT_EQ(errorOf([&] { ruvo::publishOutputFile(QFileInfo(target + QStringLiteral("/below.txt")), write, {}); }),
        "Cannot create a staging directory next to the output.");
    EXPECT_TRUE(stagingFolders(folder.path()).isEmpty());
}

TEST_F(ProjectTest, SnapshotMatchesOnlyTheOpenProjectAndRevisionAsText)
{
    auto& main = open(true);
    const QString id = main.document.data().projectId;
    const QString revision = QString::number(main.document.revision());
    EXPECT_TRUE(ruvo::requestedSnapshotMatches({{"project_id", id}, {"revision", revision}}, main));
    // The revision has the right value but is sent as a JSON number instead of text, and that
    // alone makes the match fail. A request without a revision is refused too.
    EXPECT_FALSE(ruvo::requestedSnapshotMatches(
        {{"project_id", id}, {"revision", double(main.document.revision())}}, main));
    EXPECT_FALSE(ruvo::requestedSnapshotMatches({{"project_id", id}}, main));
    main.document.add(board(1));
    EXPECT_FALSE(ruvo::requestedSnapshotMatches({{"project_id", id}, {"revision", revision}}, main));
}

TEST_F(ProjectTest, SaveAsWithAnotherExtensionAsksBeforeReplacingTheProjectFile)
{
    auto& main = open(true);
    const QString real = folder.filePath(QStringLiteral("plan.v1.ruvo"));
    {
        QFile earlier(real);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    // "plan.v1" has an extension of its own, so the dialog asked about nothing.
    answerSaveWith(folder.filePath(QStringLiteral("plan.v1")));
    answer = QMessageBox::No;
    EXPECT_FALSE(main.saveProject(true));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().contains(QStringLiteral("plan.v1.ruvo already exists. Replace it?")))
        << messages.front().toStdString();
    QFile kept(real);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("earlier"));
}

