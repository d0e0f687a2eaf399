/*
 * Drives a shown main window through saving camera views, exporting them as PNG files, browsing
 * and managing them, and zooming the preview, with synthetic mouse and key events wherever the
 * interaction itself matters. Dialogs run modally, so a test queues its ModalSteps first and then
 * gives the command that opens the dialog; the steps act while that command is still running, and
 * done() is checked after it returns. Folder, file and text prompts are answered by callbacks set
 * on shellDialogs() before the command. Outcomes are then read from the document and its undo
 * steps, the viewport's camera pose, the files in a temporary folder, the status bar and the
 * collected messages.
 */
#include "tests/app/shell/shown_window_support.h"
#include "tests/support/modal_steps.h"
#include "tests/support/type_text.h"
#include "tests/support/wait_until.h"

#include "app/shell/main_window.h"
#include "app/shell/saved_view_gallery.h"
#include "app/dialogs/shell_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QGraphicsView>
#include <QWheelEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProgressDialog>
#include <QTimer>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

using shell_test::ShownWindowTest;
using varno_test::ModalSteps;

// Adds the menu, prompt and export helpers to the shown-window fixture, whose messages, answer and
// window members the tests use directly. A test should clear messages before a second round if it
// compares the whole list, because earlier entries stay in it.
class SavedViewsTest : public ShownWindowTest {
protected:
    // The menu is found by its visible title, which depends on the window's language, but the
    // entry by its action's object name, which does not.
    static void clickMenuEntry(ruvo::MainWindow& main, const QString& menuTitle, const char* name)
    {
        clickMenuBarEntry(main, menuTitle, main.findChild<QAction*>(QString::fromLatin1(name)));
    }

    // Replaces the prompt's text by `text` with keys, then presses Enter.
    static ModalSteps::Step typeName(const QString& text)
    {
        // The text is captured by value because the step runs long after typeName has returned.
        // Ctrl+A selects the proposed name first, so the typed keys replace it instead of being
        // added to it. A failed ASSERT leaves this lambda only, not the test that queued it.
        return [text](QWidget& prompt) {
            auto* edit = prompt.findChild<QLineEdit*>();
            ASSERT_TRUE(edit);
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            varno_test::typeText(edit, text);
            QTest::keyClick(edit, Qt::Key_Return);
        };
    }

    // A click that opens a nested dialog, made once the step has returned.
    static void pressLater(QPushButton* button)
    {
        // The zero timer fires when control is back in the event loop. A direct click would open
        // the nested dialog inside the running step, and that step could not return until the
        // nested dialog closed, so the next one would never get its turn. The button is also the
        // timer's context object: if it is destroyed first, the click is dropped.
        QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
    }

    static QString lastLabel(const ruvo::MainWindow& main)
    {
        // undoIndex counts the steps now applied, so the newest one sits just below it: with three
        // steps and one undone, the index is 2 and steps[1] is read. At 0 nothing is applied, and
        // the early return keeps the unsigned subtraction from wrapping round.
        const auto& steps = main.document.steps();
        const std::size_t index = main.document.undoIndex();
        return index == 0 ? QString() : steps[index - 1].label;
    }

    static QString identify(const QString& path)
    {
        // The ImageMagick tool must be on the path. If it can't be started the report is empty,
        // and the callers' contains checks then fail and print that empty text.
        QProcess tool;
        tool.start(QStringLiteral("identify"), {QStringLiteral("-verbose"), path});
        tool.waitForFinished(20000);
        return QString::fromUtf8(tool.readAllStandardOutput());
    }

    // Exports every saved view at the test size into `folder` through the
    // dialog, with the first engine offered or, `pathTraced`, the CPU path tracer.
    void exportBatch(ruvo::MainWindow& main, const QString& folder, bool pathTraced = false)
    {
        // The folder is copied into the callback, since the callback stays installed after this
        // function returns.
        ruvo::shellDialogs().directory = [folder](QWidget*, const QString&) { return folder; };
        ModalSteps steps;
        steps.then(QStringLiteral("renderExportDialog"), [pathTraced](QWidget& dialog) {
            // End jumps to the last entry of the list, so this relies on the CPU path tracer being
            // the last engine offered.
            if (pathTraced)
                QTest::keyClick(dialog.findChild<QComboBox*>(QStringLiteral("renderExportEngine")), Qt::Key_End);
            auto* source = dialog.findChild<QComboBox*>(QStringLiteral("renderViewSource"));
            auto* sizes = dialog.findChild<QComboBox*>(QStringLiteral("renderImageSize"));
            auto* gallery = dialog.findChild<QListWidget*>(QStringLiteral("renderViewSelection"));
            ASSERT_TRUE(source && sizes && gallery);
            EXPECT_FALSE(gallery->isVisible());
            // One step down from the first source reaches the saved views, which brings up the
            // gallery. Its thumbnails all start out selected, so the batch covers every view
            // without a click on any of them.
            QTest::keyClick(source, Qt::Key_Down);
            EXPECT_TRUE(gallery->isVisible());
            EXPECT_EQ(gallery->selectedItems().size(), gallery->count());
            QTest::keyClick(sizes, Qt::Key_End); // Test · 640 x 360
            QPushButton* render = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            // A click on a disabled button does nothing and would leave the dialog open, so the
            // state is checked first to make that failure readable.
            EXPECT_TRUE(render->isEnabled());
            QTest::mouseClick(render, Qt::LeftButton);
        });
        // This returns once the dialog has closed and the batch has been written, which is why
        // callers can look at the folder straight after exportBatch.
        clickMenuEntry(main, QStringLiteral("Render"), "exportRenderImage");
        EXPECT_TRUE(steps.done()) << steps.waitingFor().toStdString();
    }
};

// The names "Kitchen A/B" and "Kitchen A:B" both turn into "Kitchen A_B" as file names. The
// running number keeps the two files apart, and the unchanged name is kept in the metadata of the
// picture. A second batch into the same folder gets a "(2)" suffix and leaves the first one in
// place.
TEST_F(SavedViewsTest, TwoViewsSavedFromTheMenuExportAsANumberedBatchAndOpenTheirPreview)
{
    ruvo::MainWindow& main = shown({wt::box("box", -100, -100, 0, 200, 200, 300)});
    look(*main.viewport, 0, {0.0, 0.0, 0.0}, 2400.0);
    const ruvo::CameraPose first = main.viewport->cameraPose();
    {
        // Two steps meet the same prompt: the first only reads the proposal and leaves the prompt
        // open, the second types the name and closes it. The blanks around the typed name must be
        // gone from the stored one.
        ModalSteps steps;
        steps.then({}, [](QWidget& prompt) {
            // The proposal counts the saved views.
            EXPECT_EQ(prompt.findChild<QLineEdit*>()->text(), QStringLiteral("View 1"));
        });
        steps.then({}, typeName(QStringLiteral("  Kitchen A/B  ")));
        clickMenuEntry(main, QStringLiteral("Camera"), "saveCameraView");
    }
    // A different direction, target and distance, so the second saved pose can't be mistaken for
    // the first.
    look(*main.viewport, 1, {50.0, 0.0, 100.0}, 1800.0);
    const ruvo::CameraPose second = main.viewport->cameraPose();
    {
        ModalSteps steps;
        steps.then({}, typeName(QStringLiteral("Kitchen A:B")));
        clickMenuEntry(main, QStringLiteral("Camera"), "saveCameraView");
    }
    const auto& views = main.document.data().savedViews;
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].name, QStringLiteral("Kitchen A/B"));
    EXPECT_EQ(views[0].pose, first);
    EXPECT_EQ(views[1].pose, second);
    // A UUID written without braces has 32 hexadecimal digits and 4 hyphens, 36 characters in all;
    // with braces it would have 38.
    EXPECT_EQ(views[0].id.size(), 36);
    EXPECT_FALSE(views[0].id.contains(QLatin1Char('{')));
    EXPECT_NE(views[0].id, views[1].id);
    EXPECT_EQ(lastLabel(main), QStringLiteral("Save camera view"));

    // The camera is moved to a third pose, unlike either saved one. If the export left the
    // viewport at a view it had rendered, the comparison with before would show it.
    look(*main.viewport, 4, {0.0, 0.0, 0.0}, 3000.0);
    const ruvo::CameraPose before = main.viewport->cameraPose();
    QTemporaryDir folder;
    exportBatch(main, folder.path());
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(main.viewport->cameraPose(), before);
    // entryList sorts by name, so comparing the whole list checks the numbering and also that no
    // other file was written.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
        (QStringList{QStringLiteral("01 - Kitchen A_B.png"), QStringLiteral("02 - Kitchen A_B.png")}));
    // Pairs each file with the view name as the user typed it, slash or colon included, which must
    // still be found in the file's metadata.
    const struct {
        const char* file;
        const char* view;
    } written[] = {{"01 - Kitchen A_B.png", "ViewName: Kitchen A/B"}, {"02 - Kitchen A_B.png", "ViewName: Kitchen A:B"}};
    for (const auto& each : written) {
        const QString report = identify(folder.filePath(QString::fromUtf8(each.file)));
        EXPECT_TRUE(report.contains(QStringLiteral("Geometry: 640x360+0+0"))) << report.toStdString();
        EXPECT_TRUE(report.contains(QString::fromUtf8(each.view))) << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("Software: varno 1.0.0"))) << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("RenderBackend: OpenGL raster"))) << report.toStdString();
    }
    // The two views look at the box differently, so the pictures differ.
    EXPECT_NE(QImage(folder.filePath(QStringLiteral("01 - Kitchen A_B.png"))),
        QImage(folder.filePath(QStringLiteral("02 - Kitchen A_B.png"))));
    EXPECT_TRUE(main.statusBar()->currentMessage().contains(QStringLiteral("2 rendered images saved")))
        << main.statusBar()->currentMessage().toStdString();

    exportBatch(main, folder.path());
    // A space sorts before a dot, so each "(2)" file comes ahead of the file from the first batch
    // with the same number.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
        (QStringList{QStringLiteral("01 - Kitchen A_B (2).png"), QStringLiteral("01 - Kitchen A_B.png"),
            QStringLiteral("02 - Kitchen A_B (2).png"), QStringLiteral("02 - Kitchen A_B.png")}));

    // Exactly one preview, showing the second batch, first image fitted.
    const auto previews = main.findChildren<QDialog*>(QStringLiteral("renderImagePreview"));
    // Two batches have run by now, so a count of one means that the second did not add a preview
    // beside the first.
    ASSERT_EQ(previews.size(), 1);
    QDialog* preview = previews.front();
    auto* list = preview->findChild<QListWidget*>(QStringLiteral("renderPreviewImages"));
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentRow(), 0);
    // The item's user data holds the full path of the picture, which tells the second batch from
    // the first where the view names are the same.
    EXPECT_EQ(list->item(1)->data(Qt::UserRole).toString(), folder.filePath(QStringLiteral("02 - Kitchen A_B (2).png")));
    auto* detail = preview->findChild<QLabel*>(QStringLiteral("renderPreviewDetail"));
    EXPECT_EQ(detail->text(), QStringLiteral("640 × 360  ·  ") + folder.filePath(QStringLiteral("01 - Kitchen A_B (2).png")));
    preview->close();
}

// A saved orthographic view a hair wide has no camera matrix in float range:
// the live-rendering export refuses it as the path tracer does, with the same
// text, and the batch goes on with the next view.
TEST_F(SavedViewsTest, AViewWithoutAUsableCameraIsRefusedByEveryEngine)
{
    ruvo::MainWindow& main = shown({wt::box("box", -100, -100, 0, 200, 200, 300)});
    look(*main.viewport, 5, {0.0, 0.0, 100.0}, 1200.0);
    ruvo::CameraPose tiny = main.viewport->cameraPose();
    tiny.perspective = false;
    // 1e-40 is fine as a double but lies below the smallest normal float, about 1.2e-38. Its
    // reciprocal, 1e40, is beyond the largest float, about 3.4e38, so a matrix scaled by it can't
    // be held or inverted in float.
    tiny.distance = 1e-40;
    // Both views are written into the project in one commit, without the naming prompt. The
    // unusable one comes first, so a file for the second proves that the batch carried on after
    // the refusal.
    main.document.commit(QStringLiteral("Save camera view"), [&](ruvo::ProjectData& project) {
        project.savedViews.push_back({QStringLiteral("1"), QStringLiteral("Tiny"), tiny});
        project.savedViews.push_back({QStringLiteral("2"), QStringLiteral("Box"), main.viewport->cameraPose()});
    });
    for (const bool pathTraced : {false, true}) {
        SCOPED_TRACE(pathTraced ? "CPU path tracing" : "live rendering");
        // Messages pile up across rounds, and the check below compares the whole list, so each
        // engine starts with an empty one.
        messages.clear();
        QTemporaryDir folder;
        exportBatch(main, folder.path(), pathTraced);
        EXPECT_EQ(messages, QStringList{QStringLiteral(
                                "Some images could not be exported: Tiny — Camera matrix cannot be inverted for DXR")});
        // The number follows the view's place in the batch, not the count of files written: the
        // refused view uses up 01, and the next one is still 02.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("02 - Box.png")});
        for (auto* preview : main.findChildren<QDialog*>(QStringLiteral("renderImagePreview")))
            preview->close();
    }
}

// The export keeps control until the batch ends, so the cancelling is done by a timer that gets
// its turns while the batch handles events. Both rounds use the same window and the same five
// views, each with a fresh folder.
TEST_F(SavedViewsTest, CancellingDuringTheThirdOfFiveViewsKeepsTwoFilesAndTheCamera)
{
    ruvo::MainWindow& main = shown({wt::box("box", -100, -100, 0, 200, 200, 300)});
    main.document.commit(QStringLiteral("Save camera view"), [&main](ruvo::ProjectData& project) {
        for (int i = 0; i < 5; ++i) {
            // The yaw grows by 0, 20, 40, 60 and 80 degrees, so the camera really moves during the
            // batch and a pose that was not restored is noticed. Ids count from 0 and names from
            // 1: id 0 is V1.
            ruvo::CameraPose pose = main.viewport->cameraPose();
            pose.yaw += 20.0 * i;
            project.savedViews.push_back({QString::number(i), QStringLiteral("V%1").arg(i + 1), pose});
        }
    });
    const ruvo::CameraPose before = main.viewport->cameraPose();
    // The Cancel button, or Escape pressed afresh after a key held from before
    // the progress showed has repeated into it all along the second view.
    for (const bool heldKey : {false, true}) {
        SCOPED_TRACE(heldKey ? "a held key, then Escape" : "the Cancel button");
        messages.clear();
        QTemporaryDir folder;
        ruvo::shellDialogs().directory = [&folder](QWidget*, const QString&) { return folder.path(); };
        QTimer watch;
        // An interval of 0 makes the timer fire on every pass of the event loop, often enough to
        // catch each progress text. The handler looks the dialog up anew every time, because it
        // does not exist yet when the timer is started.
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&main, &watch, heldKey] {
            auto* progress = main.findChild<QProgressDialog*>(QStringLiteral("renderBatchProgress"));
            if (!progress || !progress->isVisible())
                return;
            // Keys reach a dialog's Escape shortcut only while it is the active
            // window; with no window manager the test gives it that.
            if (heldKey && QApplication::activeWindow() != progress)
                QApplication::setActiveWindow(progress);
            // The last constructor argument marks these presses as auto-repeats, as a key held
            // down sends them. They go in on every tick while the second view is being rendered,
            // and neither Escape nor Return may end the batch: it still has to reach the third
            // view for the real cancel.
            if (heldKey && progress->labelText().startsWith(QStringLiteral("Rendering 2 of 5"))) {
                for (const int key : {int(Qt::Key_Escape), int(Qt::Key_Return)}) {
                    QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
                    QApplication::sendEvent(progress, &repeat);
                }
                return;
            }
            // At this text two views are finished and the third is under way, hence exactly two
            // files and "2 images saved" afterwards.
            if (!progress->labelText().startsWith(QStringLiteral("Rendering 3 of 5")))
                return;
            // Stopped before the key or click, so that events handled while the batch winds down
            // can't make the timer cancel a second time.
            watch.stop();
            if (heldKey)
                QTest::keyClick(progress, Qt::Key_Escape);
            else
                QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
        });
        // The timer has to run before the command is given, since the command returns only after
        // the batch is over.
        watch.start();
        ModalSteps steps;
        steps.then(QStringLiteral("renderExportDialog"), [](QWidget& dialog) {
            auto* gallery = dialog.findChild<QListWidget*>(QStringLiteral("renderViewSelection"));
            QTest::keyClick(dialog.findChild<QComboBox*>(QStringLiteral("renderViewSource")), Qt::Key_Down);
            QTest::keyClick(dialog.findChild<QComboBox*>(QStringLiteral("renderImageSize")), Qt::Key_End);
            // Item rectangles are in the viewport's coordinates, so the clicks below go to
            // gallery->viewport() and not to the list itself. A plain click toggles a thumbnail
            // and leaves the others as they are, which is why one pass clears the full selection
            // and a second pass restores it.
            QPushButton* render = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            // Every thumbnail clicked off disables Render; one clicked on enables it.
            for (int row = 0; row < gallery->count(); ++row)
                QTest::mouseClick(gallery->viewport(), Qt::LeftButton, {}, gallery->visualItemRect(gallery->item(row)).center());
            EXPECT_TRUE(gallery->selectedItems().isEmpty());
            EXPECT_FALSE(render->isEnabled());
            for (int row = 0; row < gallery->count(); ++row)
                QTest::mouseClick(gallery->viewport(), Qt::LeftButton, {}, gallery->visualItemRect(gallery->item(row)).center());
            EXPECT_TRUE(render->isEnabled());
            QTest::mouseClick(render, Qt::LeftButton);
        });
        command(main, "exportRenderImage");
        ASSERT_TRUE(steps.done());
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), (QStringList{QStringLiteral("01 - V1.png"), QStringLiteral("02 - V2.png")}));
        // Cancelling must put the camera back just as a finished batch does.
        EXPECT_EQ(main.viewport->cameraPose(), before);
        EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("Cancelled. 2 images saved."));
        auto* preview = main.findChild<QDialog*>(QStringLiteral("renderImagePreview"));
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->findChild<QListWidget*>(QStringLiteral("renderPreviewImages"))->count(), 2);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
        // Deleted at once rather than closed, so that the next round's findChild can't pick up
        // this preview in place of its own.
        delete preview;
    }
}

TEST_F(SavedViewsTest, ThePreviewZoomsByButtonsAndWheelWithinItsLimits)
{
    ruvo::MainWindow& main = shown({});
    QTemporaryDir folder;
    // Larger than the preview's canvas, so that fitting it gives a scale other than 100% and, at
    // 100%, there is room to scroll in both directions.
    QImage picture(2400, 1800, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString path = folder.filePath(QStringLiteral("hall.png"));
    ASSERT_TRUE(picture.save(path));
    // The preview is opened directly with one name and path, so no rendering is involved.
    main.showRenderImagePreview({{QStringLiteral("Hall"), path}});
    auto* preview = main.findChild<QDialog*>(QStringLiteral("renderImagePreview"));
    ASSERT_TRUE(preview);
    // The fitted scale depends on the canvas size, so the window must be on screen before any
    // percentage is read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
    auto* percent = preview->findChild<QLabel*>(QStringLiteral("renderPreviewZoomPercent"));
    auto* canvas = preview->findChild<QGraphicsView*>(QStringLiteral("renderPreviewCanvas"));
    const auto click = [preview](const char* name, int times = 1) {
        auto* button = preview->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        for (int i = 0; i < times; ++i)
            QTest::mouseClick(button, Qt::LeftButton);
    };
    const QString fitted = percent->text();
    EXPECT_NE(fitted, QStringLiteral("100%"));
    click("renderPreviewNative");
    EXPECT_EQ(percent->text(), QStringLiteral("100%"));
    click("renderPreviewZoomIn");
    EXPECT_EQ(percent->text(), QStringLiteral("125%"));
    // The zoom stands at 1.25 here. Eleven more steps of 1.25 give about 14.6 and the twelfth
    // would pass 16, so 20 clicks are sure to run into the upper limit and stay there.
    click("renderPreviewZoomIn", 20);
    EXPECT_EQ(percent->text(), QStringLiteral("1600%"));
    // Zoomed, a resize keeps the scale.
    preview->resize(900, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(percent->text(), QStringLiteral("1600%"));
    // From 16 down to 0.02 is a factor of 800, about 30 steps at a ratio of 1.25, so 40 clicks
    // reach the lower limit with some to spare.
    click("renderPreviewZoomOut", 40);
    EXPECT_EQ(percent->text(), QStringLiteral("2%"));

    // One wheel notch zooms by 1.25 about the pointer, which keeps its picture point.
    click("renderPreviewNative");
    // A point a third of the way in, away from the middle: zooming about the centre of the canvas
    // would move it and fail the check below.
    const QPoint at(canvas->viewport()->width() / 3, canvas->viewport()->height() / 3);
    const QPointF under = canvas->mapToScene(at);
    // An angle delta of 120 is one notch of an ordinary wheel. The pixel delta stays empty, as it
    // does for a mouse without fine scrolling.
    QWheelEvent wheel(at, canvas->viewport()->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas->viewport(), &wheel);
    EXPECT_EQ(percent->text(), QStringLiteral("125%"));
    EXPECT_LT(QLineF(canvas->mapToScene(at), under).length(), 2.5); // scroll steps are whole pixels

    // Fitted again, the whole picture is in sight and follows the window.
    const auto wholeInSight = [canvas] {
        // The scene's outline is mapped to viewport pixels. It must lie inside the canvas, give or
        // take one pixel, and also come within 4 pixels of filling its width or its height;
        // without the second condition a picture shrunk to a dot would pass as fitted.
        const QRect shown = canvas->mapFromScene(canvas->sceneRect()).boundingRect();
        return canvas->viewport()->rect().adjusted(-1, -1, 1, 1).contains(shown)
            && (shown.width() >= canvas->viewport()->width() - 4 || shown.height() >= canvas->viewport()->height() - 4);
    };
    click("renderPreviewFit");
    EXPECT_TRUE(wholeInSight());
    const QString fittedNow = percent->text();
    // In fitted mode a resize must compute the scale again, unlike the zoomed case above, where
    // the percentage stayed at 1600%.
    preview->resize(preview->width() + 200, preview->height() + 150);
    QCoreApplication::processEvents();
    EXPECT_NE(percent->text(), fittedNow);
    EXPECT_TRUE(wholeInSight());
    preview->close();
}

// Two of the three views share a name, so an edit that looked its view up by name could hit the
// wrong one. The ids and poses compared at the end show which view was really changed.
TEST_F(SavedViewsTest, ManageRenameUpdateDeleteAreUndoStepsAndSurviveSaveAndOpen)
{
    ruvo::MainWindow& main = shown({wt::box("box", -100, -100, 0, 200, 200, 300)});
    QStringList names{QStringLiteral("Same"), QStringLiteral("Same"), QStringLiteral("Third")};
    // Each save takes the next name off the list, so the three saves below use it up exactly. The
    // callback refers to the local list and is replaced before the dialogs open.
    ruvo::shellDialogs().text = [&names](QWidget*, const QString&, const QString&, const QString&) {
        return std::optional<QString>(names.takeFirst());
    };
    for (int view = 0; view < 3; ++view) {
        // Each view gets its own direction and a distance of 2000, 2100 or 2200, so mixed-up poses
        // can't compare equal.
        look(*main.viewport, view, {0.0, 0.0, 0.0}, 2000.0 + 100.0 * view);
        command(main, "saveCameraView");
    }
    ASSERT_EQ(main.document.data().savedViews.size(), 3u);
    // A copy, not a reference: the edits below change the document's list, and undo is later
    // compared with this state.
    const std::vector<ruvo::SavedView> saved = main.document.data().savedViews;
    look(*main.viewport, 4, {10.0, 20.0, 30.0}, 2500.0);
    const ruvo::CameraPose current = main.viewport->cameraPose();
    // From here the prompt serves the rename. It must offer the current name of the chosen view,
    // and the blanks around the answer must be dropped.
    ruvo::shellDialogs().text = [](QWidget*, const QString&, const QString& label, const QString& text) {
        EXPECT_EQ(label, QStringLiteral("View name"));
        EXPECT_EQ(text, QStringLiteral("Same"));
        return std::optional<QString>(QStringLiteral("  Renamed  "));
    };

    QStringList labels;
    // The browser opens the manage dialog on top of itself, so it appears twice in the queue: once
    // to press Manage, and again after the manage dialog has closed.
    ModalSteps steps;
    steps.then(QStringLiteral("savedViewsDialog"), [](QWidget& dialog) {
        EXPECT_FALSE(dialog.findChild<QLabel*>(QStringLiteral("savedViewsEmpty"))->isVisible());
        pressLater(dialog.findChild<QPushButton*>(QStringLiteral("savedViewsManage")));
    });
    steps.then(QStringLiteral("manageSavedViewsDialog"), [&](QWidget& dialog) {
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("savedViewList"));
        const auto press = [&dialog](const char* name) {
            QTest::mouseClick(dialog.findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
        };
        // The second of two views named alike is renamed and updated alone.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        ASSERT_EQ(list->currentRow(), 1);
        press("savedViewRename");
        labels << lastLabel(main);
        // The renamed row must stay current, because the update that follows acts on the current
        // row.
        EXPECT_EQ(list->currentRow(), 1);
        // Update stores the viewport's present camera in the view, the pose kept in current above.
        press("savedViewUpdate");
        labels << lastLabel(main);
        // Deleting the last row leaves the new last row current.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
        press("savedViewDelete");
        labels << lastLabel(main);
        EXPECT_EQ(list->count(), 2);
        EXPECT_EQ(list->currentRow(), 1);
        // Closes the manage dialog and returns to the browser, where the third step is waiting.
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    steps.then(QStringLiteral("savedViewsDialog"), [&](QWidget& dialog) {
        auto* gallery = dialog.findChild<QListWidget*>(QStringLiteral("savedViewGallery"));
        ASSERT_EQ(gallery->count(), 2);
        EXPECT_EQ(gallery->item(1)->text(), QStringLiteral("Renamed"));
        // This click has to close the browser as well as pick the view, since no later step closes
        // it and the menu command must return.
        QTest::mouseClick(gallery->viewport(), Qt::LeftButton, {}, gallery->visualItemRect(gallery->item(0)).center());
    });
    clickMenuEntry(main, QStringLiteral("Camera"), "savedCameraViews");
    ASSERT_TRUE(steps.done()) << steps.waitingFor().toStdString();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Rename camera view"), QStringLiteral("Update camera view"),
                          QStringLiteral("Delete camera view")}));
    // Choosing the first thumbnail moved the camera to it.
    EXPECT_EQ(main.viewport->cameraPose(), saved[0].pose);

    const std::vector<ruvo::SavedView> edited = main.document.data().savedViews;
    ASSERT_EQ(edited.size(), 2u);
    // The namesake in the first row is untouched in every field, while the second keeps its id
    // under a new name and pose.
    EXPECT_EQ(edited[0], saved[0]);
    EXPECT_EQ(edited[1].id, saved[1].id);
    EXPECT_EQ(edited[1].name, QStringLiteral("Renamed"));
    EXPECT_EQ(edited[1].pose, current);

    // Each change is one step back, down to the three saved.
    for (int step = 0; step < 3; ++step)
        main.document.undo();
    EXPECT_EQ(main.document.data().savedViews, saved);
    for (int step = 0; step < 3; ++step)
        main.document.redo();
    EXPECT_EQ(main.document.data().savedViews, edited);

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("views.ruvo"));
    main.savePath(file, false);
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    main.document.markSaved();
    // Emptying the project first makes sure that the views found after opening come from the file
    // and not from memory.
    main.newProject();
    EXPECT_TRUE(main.document.data().savedViews.empty());
    main.openPath(file);
    EXPECT_EQ(main.document.data().savedViews, edited);
}

TEST_F(SavedViewsTest, EveryEditUndoesInOneStep)
{
    ruvo::MainWindow& main = shown({wt::box("box", -100, -100, 0, 200, 200, 300)});
    ruvo::shellDialogs().text = [](QWidget*, const QString&, const QString&, const QString&) {
        return std::optional<QString>(QStringLiteral("Only"));
    };
    command(main, "saveCameraView");
    ASSERT_EQ(main.document.data().savedViews.size(), 1u);
    main.document.undo();
    EXPECT_TRUE(main.document.data().savedViews.empty());
    main.document.redo();
    ASSERT_EQ(main.document.data().savedViews.size(), 1u);

    // Cancelled or blank names save nothing.
    for (const std::optional<QString> answer : {std::optional<QString>(), std::optional<QString>(QStringLiteral("   "))}) {
        // This answer is the loop's variable and hides the fixture's member of the same name. An
        // empty optional stands for a cancelled prompt, three blanks for a name with nothing left
        // after trimming.
        ruvo::shellDialogs().text = [answer](QWidget*, const QString&, const QString&, const QString&) { return answer; };
        command(main, "saveCameraView");
        EXPECT_EQ(main.document.data().savedViews.size(), 1u);
    }

    // Deleting the only view empties the browser.
    ModalSteps steps;
    steps.then(QStringLiteral("savedViewsDialog"), [](QWidget& dialog) {
        pressLater(dialog.findChild<QPushButton*>(QStringLiteral("savedViewsManage")));
    });
    steps.then(QStringLiteral("manageSavedViewsDialog"), [](QWidget& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("savedViewDelete")), Qt::LeftButton);
        // With the last view gone there is no current row to act on, so all three buttons must be
        // off.
        for (const char* name : {"savedViewRename", "savedViewUpdate", "savedViewDelete"})
            EXPECT_FALSE(dialog.findChild<QPushButton*>(QString::fromLatin1(name))->isEnabled()) << name;
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    steps.then(QStringLiteral("savedViewsDialog"), [](QWidget& dialog) {
        EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("savedViewsEmpty"))->isVisible());
        EXPECT_FALSE(dialog.findChild<QListWidget*>(QStringLiteral("savedViewGallery"))->isVisible());
        EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("savedViewsManage"))->isEnabled());
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    command(main, "savedCameraViews");
    ASSERT_TRUE(steps.done()) << steps.waitingFor().toStdString();
    EXPECT_TRUE(main.document.data().savedViews.empty());
    // A single undo brings the deleted view back, so emptying the list was one step like any other
    // edit.
    main.document.undo();
    EXPECT_EQ(main.document.data().savedViews.size(), 1u);
}

// Thumbnails are drawn one at a time, and just for the rows in view, so a long list does not block
// the window. The test stops the gallery's timer and calls loadNextThumbnail itself, to see what a
// single tick does.
TEST_F(SavedViewsTest, TheGalleryDrawsOneThumbnailPerTickAndOnlyInSight)
{
    ruvo::MainWindow& main = shown({wt::box("box", -100, -100, 0, 200, 200, 300)});
    look(*main.viewport, 0, {0.0, 0.0, 0.0}, 2400.0);
    // Fifty entries are far more than a gallery of 520 by 260 can show at once, which leaves
    // plenty of them out of sight.
    std::vector<ruvo::SavedView> views(50);
    for (std::size_t i = 0; i < views.size(); ++i)
        views[i] = {QString::number(i), QStringLiteral("View %1").arg(i + 1), main.viewport->cameraPose()};
    ruvo::SavedViewGallery gallery(main.viewport, nullptr);
    gallery.resize(520, 260);
    ruvo::fillSavedViewGallery(gallery, views);
    gallery.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gallery));
    gallery.thumbnailTimer().stop(); // the test takes the ticks itself
    // The user data of an item turns true once its thumbnail has been drawn, so this counts the
    // finished ones.
    const auto done = [&gallery] {
        int count = 0;
        for (int row = 0; row < gallery.count(); ++row)
            count += gallery.item(row)->data(Qt::UserRole).toBool() ? 1 : 0;
        return count;
    };
    const QRect sight = gallery.viewport()->rect();
    // A thumbnail cut by the edge counts as in sight, since a partial overlap is enough.
    int inSight = 0;
    for (int row = 0; row < gallery.count(); ++row)
        inSight += gallery.visualItemRect(gallery.item(row)).intersects(sight) ? 1 : 0;
    ASSERT_GT(inSight, 1);
    ASSERT_LT(inSight, 50);
    // Ticks may have run while the window came up; each further one draws one more.
    const int drawn = done();
    // At least one visible thumbnail must still be missing, or the loop below would check nothing.
    ASSERT_LT(drawn, inSight);
    // For example, with 1 drawn and 6 in sight, tick runs from 2 to 6: five calls, and the count
    // equals tick after each of them.
    for (int tick = drawn + 1; tick <= inSight; ++tick) {
        gallery.loadNextThumbnail();
        EXPECT_EQ(done(), tick);
    }
    gallery.loadNextThumbnail();
    EXPECT_EQ(done(), inSight); // the rest waits out of sight
    // An icon never enlarges its pixmap to the size asked for, so getting 288 by 180 back means
    // that the thumbnail was drawn at least that large.
    const QPixmap thumbnail = gallery.item(0)->icon().pixmap(QSize(288, 180));
    EXPECT_EQ(thumbnail.size(), QSize(288, 180));
    gallery.verticalScrollBar()->setValue(gallery.verticalScrollBar()->maximum());
    // Scrolling brings undrawn rows into view and must start the timer again. It is stopped once
    // more so that the next tick is the test's own.
    EXPECT_TRUE(gallery.thumbnailTimer().isActive());
    gallery.thumbnailTimer().stop();
    gallery.loadNextThumbnail();
    EXPECT_EQ(done(), inSight + 1);
    // Rows 0 to inSight - 1 were visible at first, so row inSight was the next in line. It stays
    // undrawn because the gallery now serves the rows at the bottom, not the list in order.
    EXPECT_FALSE(gallery.item(inSight)->data(Qt::UserRole).toBool()); // scrolled out of sight
}

// The typed name "view.jpg" becomes "view.jpg.png" on disk. A file dialog can ask only about the
// name that was typed, so the question about the real target has to come from the export itself.
TEST_F(SavedViewsTest, ANameWithAnotherExtensionAsksBeforeReplacingItsPngName)
{
    ruvo::MainWindow& main = shown({wt::box("box", -100, -100, 0, 200, 200, 300)});
    QTemporaryDir folder;
    const QString typed = folder.filePath(QStringLiteral("view.jpg"));
    const QString real = typed + QStringLiteral(".png");
    {
        // The inner scope closes the file, so its bytes are on disk before the export looks for
        // it.
        QFile earlier(real);
        earlier.open(QIODevice::WriteOnly);
        earlier.write("earlier");
    }
    // Replaces the interactive run of the dialog: it picks the last size, 640 by 360, and reports
    // acceptance, so no ModalSteps are needed here.
    ruvo::shellDialogs().dialog = [](QDialog& dialog) {
        auto* sizes = dialog.findChild<QComboBox*>(QStringLiteral("renderImageSize"));
        sizes->setCurrentIndex(sizes->count() - 1);
        return int(QDialog::Accepted);
    };
    ruvo::shellDialogs().saveFileName = [&typed](QWidget*, const QString&, const QString&, const QString& suffix) {
        EXPECT_EQ(suffix, QStringLiteral("png"));
        return typed;
    };
    // The reply given to the question box, whose title and text are collected in messages.
    answer = QMessageBox::No;
    command(main, "exportRenderImage");
    ASSERT_EQ(messages.size(), 1);
    // Asked in the window's language alone, under the dialog's title.
    EXPECT_EQ(messages.front(), QStringLiteral("Save render image: view.jpg.png already exists. Replace it?"))
        << messages.front().toStdString();
    QFile kept(real);
    kept.open(QIODevice::ReadOnly);
    EXPECT_EQ(kept.readAll(), QByteArray("earlier"));
    // Closed before the second export, so that an open handle can't stand in the way of replacing
    // the file.
    kept.close();

    messages.clear();
    answer = QMessageBox::Yes;
    command(main, "exportRenderImage");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(QImage(real).size(), QSize(640, 360));
    // The picture goes to the completed name alone; nothing may appear under the typed one.
    EXPECT_FALSE(QFile::exists(typed));
}

// With path tracing and its advanced rows shown, in either language, the
// export dialog's help text shows every line above the buttons.
TEST_F(SavedViewsTest, TheExportDialogShowsItsWholeHelpTextAboveTheButtons)
{
    for (const bool english : {true, false}) {
        SCOPED_TRACE(english ? "English" : "Chinese");
        ruvo::MainWindow& main = shownEmpty(english, QSize(1600, 900));
        ASSERT_TRUE(main.windowHandle() && main.windowHandle()->isExposed());
        // bilingual takes the Chinese text first and returns the one for the window's language.
        // This is just the beginning of the help text, which is enough to find its label below.
        const QString help = main.bilingual("每個視角各輸出一張 PNG", "Exports a PNG per view");
        const QString cpu = main.bilingual("路徑追蹤 · CPU", "Path tracing · CPU");
        ModalSteps steps;
        steps.then(QStringLiteral("renderExportDialog"), [&](QWidget& dialog) {
            auto* engine = dialog.findChild<QComboBox*>(QStringLiteral("renderExportEngine"));
            auto* advanced = dialog.findChild<QCheckBox*>(QStringLiteral("renderExportAdvanced"));
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            QLabel* note = nullptr;
            for (QLabel* label : dialog.findChildren<QLabel*>())
                if (label->text().startsWith(help))
                    note = label;
            ASSERT_TRUE(engine && advanced && buttons && note);
            engine->setFocus();
            // The loop also ends at the last entry, so a missing engine fails the assertion that
            // follows instead of looping for ever.
            while (engine->currentText() != cpu && engine->currentIndex() + 1 < engine->count())
                QTest::keyClick(engine, Qt::Key_Down);
            ASSERT_EQ(engine->currentText(), cpu);
            // Aimed 8 pixels from the left edge, at the box itself: the widget may be stretched
            // wider than its text, and a click in its empty middle would not toggle it.
            QTest::mouseClick(advanced, Qt::LeftButton, {}, QPoint(8, advanced->height() / 2));
            ASSERT_TRUE(advanced->isChecked());
            // The advanced rows make the dialog taller, so the positions are measured only after
            // they are visible and the layout has settled.
            ASSERT_TRUE(varno_test::waitUntil([&] {
                return dialog.findChild<QSpinBox*>(QStringLiteral("pathSamples"))->isVisible();
            }, 5000));
            settle();
            // The label and the buttons may have different parents, so both rectangles are mapped
            // to the dialog's coordinates before they are compared.
            const QRect noteArea(note->mapTo(&dialog, QPoint(0, 0)), note->size());
            const QRect buttonArea(buttons->mapTo(&dialog, QPoint(0, 0)), buttons->size());
            // heightForWidth is the height the wrapped text needs at its present width; a label
            // lower than that cuts off lines.
            EXPECT_GE(note->height(), note->heightForWidth(note->width())) << "lines cut off";
            // QRect's bottom is the last row inside it, so strictly less means that the two share
            // no row of pixels.
            EXPECT_LT(noteArea.bottom(), buttonArea.top()) << "under the buttons";
            EXPECT_TRUE(dialog.rect().contains(noteArea));
            EXPECT_TRUE(dialog.rect().contains(buttonArea));
            QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        main.exportRenderImage();
        EXPECT_TRUE(steps.done()) << steps.waitingFor().toStdString();
        // The window is destroyed at the end of each round, and the next round builds one in the
        // other language. Nothing may use main after the reset.
        window->document.markSaved();
        window.reset();
    }
}

} // namespace
