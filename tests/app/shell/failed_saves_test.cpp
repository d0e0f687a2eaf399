// Renders a user names a file for, through the real dialogs: a place that
// cannot take the file is refused before the render, with the system's
// reason, and a file the disk refuses after the render is offered another
// name before the finished image goes; the saved still opens the preview.
// The refusals hold for root: a read-only disk and a full one of the test's own.
#include "tests/app/shell/shown_window_support.h"
#include "tests/support/disk_limits.h"
#include "tests/support/file_bytes.h"
#include "tests/support/save_answers.h"
#include "tests/support/scoped_env.h"
#include "tests/support/wait_until.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <iostream>

namespace {

using varno_test::answerBox;
using varno_test::filesIn;
using varno_test::ModalSteps;
using varno_test::ReadOnlyFolder;
using varno_test::ScopedEnv;
using varno_test::TinyDisk;
using varno_test::typeSaveName;
using varno_test::waitUntil;

// Drives render exports and Save As through their dialogs and checks what reaches the disk, what
// the user is told and which images the preview lists. Each test queues ModalSteps by dialog name
// before it starts the command, since the steps act on dialogs that open while that command runs.
// The disks and temporary folders stand for places that refuse, fill up or accept, and the same
// typed name is tried on them in turn. Tests call window() first and install canned shellDialogs()
// answers afterwards, because window() clears them. TearDown then fails a test that left a
// rejected stray dialog.
class FailedSavesTest : public shell_test::ShownWindowTest {
protected:
    // A window whose every dialog and message box is the real one.
    ruvo::MainWindow& window()
    {
        ruvo::Entity floor(ruvo::EntityKind::Rectangle);
        floor.width = 2000;
        floor.depth = 2000;
        floor.height = 50;
        ruvo::MainWindow& main = shown({floor});
        // Reset after shown(), so hooks installed by then are dropped. A test that wants a canned
        // answer has to set it after this call, as the batch and Save As tests do.
        ruvo::shellDialogs() = {};
        return main;
    }

    static QDialog* session()
    {
        // Hidden windows are passed over, so null means no session is on screen; the first still
        // test waits for that null as the sign that the render has ended.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("unrealSession") && w->isVisible())
                return qobject_cast<QDialog*>(w);
        return nullptr;
    }

    // The (title, path) pairs the render image preview lists; empty without one.
    static QStringList previewed(ruvo::MainWindow& main)
    {
        // Each entry reads like "garden | <folder>/garden.png": the row's text, then the path kept
        // under Qt::UserRole. A missing dialog, a missing list and an empty list all give the same
        // empty result.
        QStringList shown;
        if (auto* preview = main.findChild<QDialog*>(QStringLiteral("renderImagePreview")))
            if (auto* list = preview->findChild<QListWidget*>(QStringLiteral("renderPreviewImages")))
                for (int row = 0; row < list->count(); ++row)
                    shown << list->item(row)->text() + QStringLiteral(" | ") + list->item(row)->data(Qt::UserRole).toString();
        return shown;
    }

    static ModalSteps::Step typing(const QString& path)
    {
        // The path is captured by value because the step runs later, when the temporary string
        // passed by the caller is already gone.
        return [path](QWidget& modal) { typeSaveName(modal, path); };
    }

    // The export dialog set to the test size, the chosen engine and the given view source, then Render.
    static ModalSteps::Step exportWith(int engineValue, int source)
    {
        return [engineValue, source](QWidget& dialog) {
            auto* sources = dialog.findChild<QComboBox*>(QStringLiteral("renderViewSource"));
            // The path-traced test passes 0 and gets an image titled "Current view"; the batch
            // test passes 1 to export the view it saved.
            sources->setCurrentIndex(source);
            auto* sizes = dialog.findChild<QComboBox*>(QStringLiteral("renderImageSize"));
            sizes->setCurrentIndex(sizes->count() - 1); // 640 × 360
            auto* engine = dialog.findChild<QComboBox*>(QStringLiteral("renderExportEngine"));
            // The engine is looked up by its item data, not its row, so reordering the list does
            // not matter. A value that is not listed gives -1, which leaves the box with no
            // selection.
            engine->setCurrentIndex(engine->findData(engineValue));
            QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        };
    }

    void TearDown() override
    {
        EXPECT_TRUE(strays.rejected().isEmpty()) << strays.rejected().join('\n').toStdString();
        ShownWindowTest::TearDown();
    }

    QTemporaryDir reports;
    // Must stay declared after reports: members are initialised in declaration order and this path
    // is built from that folder.
    const QString report = reports.filePath(QStringLiteral("session.txt"));
    varno_test::StrayModals strays;
};

TEST_F(FailedSavesTest, AStillForAFolderThatTakesNoFileIsRefusedBeforeTheRendererStarts)
{
    const ReadOnlyFolder shut;
    if (!shut.mounted())
        GTEST_SKIP() << "the system refuses a tmpfs mount here";
    ruvo::MainWindow& main = window();
    QTemporaryDir good;
    // Both variables are set before the render is opened so that the renderer process can inherit
    // them.
    ScopedEnv mode("VARNO_FAKE_RENDERER", "still");
    ScopedEnv where("VARNO_FAKE_RENDERER_REPORT", report.toUtf8());
    QString refusal;
    // Starts true so that the later EXPECT_FALSE holds only if the refusal step really ran and
    // looked for the report.
    bool rendererRan = true;
    ModalSteps steps;
    steps.then(QStringLiteral("saveFileDialog"), typing(shut.filePath(QStringLiteral("living room"))))
        .then(QStringLiteral("unwritableTarget"),
            [&](QWidget& box) {
                // Looked up while the refusal box is still open. Afterwards the renderer does run
                // for the second name, so a check at the end could not tell the two apart.
                rendererRan = QFileInfo::exists(report);
                answerBox(box, QMessageBox::Save, refusal);
            })
        .then(QStringLiteral("saveFileDialog"), typing(good.filePath(QStringLiteral("living room"))));
    main.runGuarded([&] { main.openUnrealRender(true, false, false, QStringLiteral(VARNO_FAKE_UNREAL_RENDERER)); });
    // Checked without waiting: the first name, its refusal and the second name must all be dealt
    // with before runGuarded returns.
    ASSERT_TRUE(steps.done()) << "still waiting for " << steps.waitingFor().toStdString();
    EXPECT_FALSE(rendererRan);
    // The name was typed without an extension, yet the refusal has to name "living room.png", the
    // file that would have been written.
    EXPECT_EQ(refusal, QStringLiteral("Cannot write %1: Read-only file system")
                           .arg(shut.filePath(QStringLiteral("living room.png"))));

    // The renderer then renders for the second name, and the still opens the preview.
    ASSERT_TRUE(waitUntil([] { return session() == nullptr; }, 60000));
    const QString saved = good.filePath(QStringLiteral("living room.png"));
    // An absent or unreadable file gives an invalid size, so this one comparison also proves that
    // a PNG was saved.
    EXPECT_EQ(QImageReader(saved, "png").size(), QSize(3840, 2160));
    EXPECT_EQ(previewed(main), QStringList{QStringLiteral("living room | ") + saved});
    EXPECT_TRUE(filesIn(shut.path()).isEmpty());
}

// The still on a full disk: the question comes while the finished still is
// still in the session folder; another name takes it and opens the preview,
// Discard leaves the dialog telling why until it is closed.
TEST_F(FailedSavesTest, AStillTheDiskCannotTakeIsOfferedAnotherNameBeforeItGoes)
{
    const TinyDisk disk(QStringLiteral("64k"));
    if (!disk.mounted())
        GTEST_SKIP() << "the system refuses a tmpfs mount here";
    // Leaves too little room for an image while the disk still accepts writes. The check before
    // the render therefore passes, and the failure comes only when the finished still is saved.
    ASSERT_TRUE(disk.fillUpTo(256));
    ruvo::MainWindow& main = window();
    ScopedEnv mode("VARNO_FAKE_RENDERER", "still");
    // Keeps the renderer waiting until a file named "continue" appears in its session folder,
    // which gives the test time to queue the answers to the failed save.
    ScopedEnv hold("VARNO_FAKE_RENDERER_HOLD", "1");
    ScopedEnv where("VARNO_FAKE_RENDERER_REPORT", report.toUtf8());
    for (const QMessageBox::StandardButton choice : {QMessageBox::Save, QMessageBox::Discard}) {
        SCOPED_TRACE(choice == QMessageBox::Save ? "another name" : "discarded");
        // Without this the second round would find the first round's report at once and read a
        // session folder that is already gone.
        QFile::remove(report);
        QTemporaryDir good;
        const QString target = disk.filePath(QStringLiteral("garden.png"));
        {
            // The inner block ends this script before the next ModalSteps is created, so two
            // scripts are not alive together.
            ModalSteps asked;
            asked.then(QStringLiteral("saveFileDialog"), typing(disk.filePath(QStringLiteral("garden"))));
            main.runGuarded([&] { main.openUnrealRender(true, true, false, QStringLiteral(VARNO_FAKE_UNREAL_RENDERER)); });
            ASSERT_TRUE(asked.done()) << "still waiting for " << asked.waitingFor().toStdString();
        }
        // QPointer turns null when the dialog is destroyed, which is how the waits below notice
        // that the session has closed.
        QPointer<QDialog> dialog = session();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(report); }));
        // The report's content is the path of the session folder, where the still is kept and the
        // "continue" file is expected.
        const QString folder = QString::fromUtf8(varno_test::fileBytes(report));

        QString question;
        bool stillKept = false;
        ModalSteps steps;
        steps.then(QStringLiteral("saveFailedQuestion"), [&](QWidget& box) {
            stillKept = QFileInfo::exists(QDir(folder).filePath(QStringLiteral("still.png")));
            answerBox(box, choice, question);
        });
        // Queued only for Save. After Discard no second name is asked for, so this step would stay
        // pending and the wait for steps.done() would time out.
        if (choice == QMessageBox::Save)
            steps.then(QStringLiteral("saveFileDialog"), typing(good.filePath(QStringLiteral("garden"))));
        // Created only after the steps are queued, so the question cannot come up before something
        // is there to answer it. The file's existence is the signal; nothing is written to it.
        QFile go(QDir(folder).filePath(QStringLiteral("continue")));
        ASSERT_TRUE(go.open(QIODevice::WriteOnly));
        go.close();
        ASSERT_TRUE(waitUntil([&] { return steps.done(); }, 60000)) << "still waiting for " << steps.waitingFor().toStdString();
        EXPECT_TRUE(stillKept);
        EXPECT_EQ(question, QStringLiteral("Could not save %1: No space left on device\nSave it under another name?").arg(target));
        // The filler alone may remain: the failed save must not leave a partial garden.png behind.
        EXPECT_EQ(filesIn(disk.path()), QStringList{QStringLiteral("filler")});

        if (choice == QMessageBox::Save) {
            ASSERT_TRUE(waitUntil([&] { return !dialog; }));
            const QString saved = good.filePath(QStringLiteral("garden.png"));
            EXPECT_EQ(QImageReader(saved, "png").size(), QSize(3840, 2160));
            EXPECT_EQ(previewed(main), QStringList{QStringLiteral("garden | ") + saved});
        } else {
            ASSERT_TRUE(dialog);
            // The status line is taken as the dialog's first direct QLabel child, so a label
            // placed ahead of it would make this check read the wrong text.
            auto* status = dialog->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).first();
            EXPECT_EQ(status->text(), QStringLiteral("Could not validate or save the rendered image.\n%1 \u2014 No space left on device")
                                          .arg(target));
            EXPECT_TRUE(filesIn(good.path()).isEmpty());
            dialog->close();
            ASSERT_TRUE(waitUntil([&] { return !dialog; }));
        }
        // Holds for both answers: the session folder goes once the dialog has gone, whether the
        // still was saved elsewhere or discarded.
        EXPECT_TRUE(waitUntil([&] { return !QDir(folder).exists(); }));
    }
}

// A path-traced image: a read-only folder is refused before the render, a
// full disk after it is told and offered another name, which takes the image.
TEST_F(FailedSavesTest, APathTracedImageIsCheckedBeforeTheRenderAndOfferedAnotherNameAfterIt)
{
    const ReadOnlyFolder shut;
    const TinyDisk disk(QStringLiteral("64k"));
    if (!shut.mounted() || !disk.mounted())
        GTEST_SKIP() << "the system refuses a tmpfs mount here";
    ASSERT_TRUE(disk.fillUpTo(256));
    ruvo::MainWindow& main = window();
    QTemporaryDir good;
    QString refusal;
    QString question;
    ModalSteps steps;
    // The three names fail at different points: the read-only folder before the render, the full
    // disk after it, and the last one accepts the image. The order of the steps is thus part of
    // what is tested.
    steps.then(QStringLiteral("renderExportDialog"), exportWith(2, 0))
        .then(QStringLiteral("saveFileDialog"), typing(shut.filePath(QStringLiteral("kitchen"))))
        .then(QStringLiteral("unwritableTarget"), [&](QWidget& box) { answerBox(box, QMessageBox::Save, refusal); })
        .then(QStringLiteral("saveFileDialog"), typing(disk.filePath(QStringLiteral("kitchen"))))
        .then(QStringLiteral("saveFailedQuestion"), [&](QWidget& box) { answerBox(box, QMessageBox::Save, question); })
        .then(QStringLiteral("saveFileDialog"), typing(good.filePath(QStringLiteral("kitchen"))));
    command(main, "exportRenderImage");
    ASSERT_TRUE(steps.done()) << "still waiting for " << steps.waitingFor().toStdString();
    EXPECT_EQ(refusal, QStringLiteral("Cannot write %1: Read-only file system").arg(shut.filePath(QStringLiteral("kitchen.png"))));
    EXPECT_EQ(question, QStringLiteral("Could not save %1: No space left on device\nSave it under another name?")
                            .arg(disk.filePath(QStringLiteral("kitchen.png"))));
    const QString saved = good.filePath(QStringLiteral("kitchen.png"));
    QImageReader written(saved, "png");
    EXPECT_EQ(written.size(), QSize(640, 360));
    EXPECT_TRUE(written.text(QStringLiteral("RenderBackend")).contains(QStringLiteral("CPU"))) << written.text(QStringLiteral("RenderBackend")).toStdString();
    // The row is titled after the view, not after the file as the stills are.
    EXPECT_EQ(previewed(main), QStringList{QStringLiteral("Current view | ") + saved});
    EXPECT_TRUE(filesIn(shut.path()).isEmpty());
    EXPECT_EQ(filesIn(disk.path()), QStringList{QStringLiteral("filler")});
}

// A batch image the disk refuses and the user lets go is listed with the
// system's reason alone, with no empty second reason after it.
TEST_F(FailedSavesTest, ABatchImageLetGoIsListedWithItsReason)
{
    const TinyDisk disk(QStringLiteral("64k"));
    if (!disk.mounted())
        GTEST_SKIP() << "the system refuses a tmpfs mount here";
    ASSERT_TRUE(disk.fillUpTo(256));
    ruvo::MainWindow& main = window();
    // Saved before the export starts, so that view source 1 has a view to render.
    main.document.commit(QStringLiteral("Save camera view"), [&main](ruvo::ProjectData& project) {
        project.savedViews.push_back({QStringLiteral("1"), QStringLiteral("Hall"), main.viewport->cameraPose()});
    });
    // A batch asks for a folder instead of a file name, and the full disk is given as the answer.
    ruvo::shellDialogs().directory = [&disk](QWidget*, const QString&) { return disk.path(); };
    QStringList boxes;
    ruvo::shellDialogs().message = [&boxes](QWidget*, QMessageBox::Icon, const QString& title, const QString& text,
                                       QMessageBox::StandardButtons, QMessageBox::StandardButton) {
        boxes << title + QStringLiteral(": ") + text;
        // Discard lets the image go at the save question; the closing summary gets the same
        // answer.
        return QMessageBox::Discard;
    };
    ModalSteps steps;
    steps.then(QStringLiteral("renderExportDialog"), exportWith(0, 1));
    command(main, "exportRenderImage");
    ASSERT_TRUE(steps.done());
    // The file name is built from the view's number and name: the first view, "Hall", becomes "01
    // - Hall.png".
    const QString file = disk.filePath(QStringLiteral("01 - Hall.png"));
    EXPECT_EQ(boxes, (QStringList{
                         QStringLiteral("Save render image: Could not save %1: No space left on device\nSave it under another name?")
                             .arg(file),
                         QStringLiteral("Some images could not be exported: Hall — No space left on device")}));
    EXPECT_TRUE(previewed(main).isEmpty());
}

// A Save As where no staging folder can be made is refused in the window's
// own words and writes nothing: a read-only folder, and a regular file named
// as the folder (which holds for root without any mount).
TEST_F(FailedSavesTest, ASaveAsWhereNoStagingFolderCanBeMadeIsRefusedInOneSentence)
{
    const ReadOnlyFolder shut;
    QTemporaryDir scratch;
    const QString plain = scratch.filePath(QStringLiteral("plain"));
    QFile blocker(plain);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("x");
    blocker.close();
    struct Case {
        const char* name;
        QString folder;
    };
    // The regular file needs no mount, so this case runs everywhere and the test is not skipped
    // when tmpfs is refused.
    std::vector<Case> cases{{"a regular file as the folder", plain}};
    if (shut.mounted())
        cases.push_back({"a read-only folder", shut.path()});
    else
        std::cerr << "the system refuses a tmpfs mount here; the read-only folder is not tried\n";
    ruvo::MainWindow& main = window();
    QStringList boxes;
    ruvo::shellDialogs().message = [&boxes](QWidget*, QMessageBox::Icon, const QString& title, const QString& text,
                                       QMessageBox::StandardButtons, QMessageBox::StandardButton) {
        boxes << title + QStringLiteral(": ") + text;
        return QMessageBox::Ok;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the comparison below demands exactly one box per attempt.
        boxes.clear();
        ModalSteps steps;
        steps.then(QStringLiteral("saveFileDialog"), typing(c.folder + QStringLiteral("/pantry")));
        // Keyboard shortcuts fire only in the active window, so the window is activated before
        // Ctrl+Shift+S is sent.
        QApplication::setActiveWindow(&main);
        QTest::keyClick(main.viewport, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(steps.done()) << "still waiting for " << steps.waitingFor().toStdString();
        EXPECT_EQ(boxes, QStringList{QStringLiteral("Operation not completed: Cannot create a staging directory next to "
                                                    "the output.")});
    }
    if (shut.mounted())
        EXPECT_TRUE(filesIn(shut.path()).isEmpty());
    QFile kept(plain);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The single byte written at the start is still there, so the attempt neither replaced nor
    // truncated the file standing in for the folder.
    EXPECT_EQ(kept.readAll(), "x");
}

} // namespace
