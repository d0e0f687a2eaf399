// The photoreal commands of a shown main window, run against the stand-in
// renderer (or VARNO_UNREAL_RENDERER): the save dialog is told the suffix so
// its overwrite question names the real file, the session renders and the 4K
// still lands at the chosen name and opens the preview; a live session
// follows a slider while the user still holds it.
#include "tests/app/shell/shown_window_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/wait_until.h"
#include "tests/unreal_bridge/glb_file.h"

#include "viewport/display/display_object.h"

#include "render/workspace/render_parameter_track.h"
#include "viewport/widget/viewport.h"

#include <QDialog>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

using varno_test::ScopedEnv;
using varno_test::waitUntil;

// Starts render sessions from a shown main window and checks both ends of the exchange: the dialog
// and document on one side, the files in the session folder on the other. Each test that starts a
// session sets the renderer's environment variables first, calls openUnrealRender and finds the
// visible session dialog. It then reads the session folder's path from the report file, and
// through that folder can release a held still, inspect the exported scene or read back the
// lighting. The session is over when the dialog object is destroyed, so the tests wait for that
// before their last checks.
class UnrealCommandTest : public shell_test::ShownWindowTest {};

// A 2 m square floor board, something for the renderer to show.
ruvo::Entity floorBoard()
{
    ruvo::Entity floor(ruvo::EntityKind::Rectangle);
    // Sizes are in millimetres: the exported scene is expected to span 2 m for 2000 and 0.05 m for
    // 50.
    floor.width = 2000;
    floor.depth = 2000;
    floor.height = 50;
    return floor;
}

// Searches the application's top-level windows by object name and skips hidden ones, so a dialog
// that is closed but not yet deleted does not count as a session. Returns null when there is none,
// which the cancelled save relies on.
QDialog* sessionDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "unrealSession" && w->isVisible())
            return qobject_cast<QDialog*>(w);
    return nullptr;
}

TEST_F(UnrealCommandTest, StillIsRenderedAndSavedUnderTheAskedName)
{
    ruvo::MainWindow& main = shown({floorBoard()});

    QTemporaryDir dir;
    const QString report = dir.filePath("folder.txt");
    // These variables must be in place before openUnrealRender, because a process takes its
    // environment when it starts.
    ScopedEnv mode("VARNO_FAKE_RENDERER", "still");
    // The hold keeps the session in its rendering state until the "continue" file appears, so the
    // status text can be observed before the still is finished.
    ScopedEnv hold("VARNO_FAKE_RENDERER_HOLD", "1");
    ScopedEnv where("VARNO_FAKE_RENDERER_REPORT", report.toUtf8());
    QStringList asked;
    // The hook keeps references to asked and dir, so it may be called only while this test's
    // locals exist. It returns a name without a suffix, yet the still is looked for at "living
    // room.png".
    ruvo::shellDialogs().saveFileName = [&](QWidget*, const QString& title, const QString& filter, const QString& suffix) {
        asked << title + " | " + filter + " | " + suffix;
        return dir.filePath("living room");
    };
    const QString renderer = qEnvironmentVariable("VARNO_UNREAL_RENDERER", QStringLiteral(VARNO_FAKE_UNREAL_RENDERER));
    main.runGuarded([&] { main.openUnrealRender(true, false, false, renderer); });
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], main.bilingual("寫實出圖 · 3840 × 2160", "Photorealistic render · 3840 × 2160")
                            + " | PNG (*.png) | png");

    // QPointer turns null when the dialog is deleted, so the later wait detects destruction and
    // not mere hiding.
    QPointer<QDialog> dialog = sessionDialog();
    ASSERT_TRUE(dialog);
    // The status line is taken as the first label directly under the dialog; another label placed
    // ahead of it would be read instead.
    QLabel* status = dialog->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).first();
    const QString rendering = main.bilingual("正在以寫實漫遊光影渲染 3840 × 2160…", "Rendering with walkthrough lighting at 3840 × 2160…");
    // This wait also covers the report file, which is opened next without a wait of its own.
    ASSERT_TRUE(waitUntil([&] { return status->text() == rendering; }));
    QFile folder(report);
    ASSERT_TRUE(folder.open(QIODevice::ReadOnly));
    // The whole report is used as the folder path without trimming, so a trailing newline would
    // break it. Opening "continue" for writing and closing it creates an empty file; its existence
    // is the signal.
    QFile go(QDir(QString::fromUtf8(folder.readAll())).filePath("continue"));
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.close();

    // Nothing here closes the dialog: a finished still has to end its session by itself.
    ASSERT_TRUE(waitUntil([&] { return !dialog; }));
    const QString saved = dir.filePath("living room.png");
    // A missing or unreadable file gives an invalid size, so this checks that the still exists as
    // well as its dimensions.
    EXPECT_EQ(QImageReader(saved, "png").size(), QSize(3840, 2160));
    // The saved still opens the preview with it alone, titled by its name.
    auto* preview = main.findChild<QDialog*>(QStringLiteral("renderImagePreview"));
    ASSERT_TRUE(preview);
    auto* images = preview->findChild<QListWidget*>(QStringLiteral("renderPreviewImages"));
    ASSERT_EQ(images->count(), 1);
    EXPECT_EQ(images->item(0)->text(), QStringLiteral("living room"));
    EXPECT_EQ(images->item(0)->data(Qt::UserRole).toString(), saved);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(UnrealCommandTest, SceneIsMeshedFromTheProjectNotFromTheView)
{
    ruvo::MainWindow& main = shown({floorBoard()});
    // The view's mesh of the floor becomes a marker triangle: the view's
    // meshes may be moved copies or incremental remeshes, so the scene meshes
    // every entity itself and shows the whole board.
    ASSERT_EQ(main.viewport->sceneRenderer.objects.size(), 1u);
    // A reference into the live renderer's list, so the two assignments overwrite the view's own
    // mesh in place. Had the export used that mesh, the position count and bounds below would not
    // match the board.
    ruvo::Mesh& viewMesh = main.viewport->sceneRenderer.objects.front().mesh;
    viewMesh.vertices = glb_file::markerTriangle()->vertices;
    viewMesh.faceRanges = glb_file::markerTriangle()->faceRanges;

    QTemporaryDir dir;
    const QString report = dir.filePath("folder.txt");
    ScopedEnv mode("VARNO_FAKE_RENDERER", "still");
    // No "continue" file is written in this test: the session stays held while scene.glb is read,
    // and closing the dialog ends it.
    ScopedEnv hold("VARNO_FAKE_RENDERER_HOLD", "1");
    ScopedEnv where("VARNO_FAKE_RENDERER_REPORT", report.toUtf8());
    ruvo::shellDialogs().saveFileName = [&](QWidget*, const QString&, const QString&, const QString&) {
        return dir.filePath("floor.png");
    };
    main.runGuarded([&] { main.openUnrealRender(true, false, false, QStringLiteral(VARNO_FAKE_UNREAL_RENDERER)); });
    QPointer<QDialog> dialog = sessionDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(report); }));
    QFile folder(report);
    ASSERT_TRUE(folder.open(QIODevice::ReadOnly));
    const QDir session(QString::fromUtf8(folder.readAll()));
    // A box has 6 faces of 2 triangles with 3 corners each, which gives the 36 positions expected
    // from mesh 0.
    const glb_file::MeshPositions board = glb_file::meshPositions(glb_file::readGlb(session.filePath("scene.glb")), 0);
    // Twelve triangles of the 2 x 2 m board, 50 mm thick, in metres with Y up.
    EXPECT_EQ(board.count, 36);
    // Width 2000 becomes x from 0 to 2, height 50 becomes y from 0 to 0.05, and depth 2000 runs
    // along negative Z, from -2 to 0.
    const double lo[3] = {0, 0, -2}, hi[3] = {2, 0.05, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(board.lo[i], lo[i], 1e-6) << i;
        EXPECT_NEAR(board.hi[i], hi[i], 1e-6) << i;
    }
    dialog->close();
    ASSERT_TRUE(waitUntil([&] { return !dialog; }));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(UnrealCommandTest, CancelledSaveOpensNoSessionAndNoRendererMeansNoEntries)
{
    ruvo::MainWindow& main = shown({ruvo::Entity(ruvo::EntityKind::Rectangle)});
    // An empty name is how the hook reports a cancelled dialog.
    ruvo::shellDialogs().saveFileName = [](QWidget*, const QString&, const QString&, const QString&) { return QString(); };
    main.runGuarded([&] { main.openUnrealRender(true, true, false, QStringLiteral(VARNO_FAKE_UNREAL_RENDERER)); });
    // Checked straight after the call with no wait, so the cancel must leave no visible session
    // dialog by the time the command returns.
    EXPECT_EQ(sessionDialog(), nullptr);
    // The test program's folder holds no renderer: the menu gets nothing.
    QMenu menu;
    main.addUnrealRenderEntries(&menu);
    EXPECT_TRUE(menu.actions().isEmpty());
}

// A file that cannot be opened or parsed gives an empty object, so a caller that polls sees
// "nothing yet" and tries again.
QJsonObject readJson(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// The lighting file the renderer took last, as it saw it; empty before the first.
QJsonObject lastLighting(const QString& folder)
{
    // A missing status file or key reads as revision 0. Revision 3, for example, leads to
    // lighting-3.seen.
    const int revision = readJson(QDir(folder).filePath("status.json"))["lightingRevision"].toInt();
    return revision > 0 ? readJson(QDir(folder).filePath(QStringLiteral("lighting-%1.seen").arg(revision))) : QJsonObject();
}

// Adds one point light, starts a walk session, then drags two sliders in turn. During each drag
// the lighting file must follow the handle while the stored value stays put; only the release may
// store it.
TEST_F(UnrealCommandTest, AHeldSliderReachesTheLiveSessionBeforeItsReleaseCommits)
{
    ruvo::MainWindow& main = shown({floorBoard()});
    command(main, "renderLights");
    auto* dock = main.findChild<QDockWidget*>(QStringLiteral("renderLightsDock"));
    ASSERT_TRUE(dock);
    QTest::mouseClick(dock->findChild<QPushButton*>(QStringLiteral("renderLightAddPoint")), Qt::LeftButton);
    // Exactly one light matters later: sentStrength accepts a lighting file only if it lists a
    // single emitter.
    ASSERT_EQ(main.document.data().renderLights.size(), 1u);
    // Each numeric row is a slider row; the long range runs on a cube-root curve.
    for (QDoubleSpinBox* box : dock->findChildren<QDoubleSpinBox*>()) {
        // A box and its slider are paired by name: the slider's object name is the box's name plus
        // "Slider".
        auto* track = dock->findChild<ruvo::RenderParameterTrack*>(box->objectName() + QStringLiteral("Slider"));
        ASSERT_TRUE(track) << box->objectName().toStdString();
        // t is the box value as a fraction of its range. On the range row, t = 0.125 puts the
        // handle at the cube root, 0.5, halfway along the track; on a linear row it would sit at
        // one eighth.
        const double t = (box->value() - box->minimum()) / (box->maximum() - box->minimum());
        const double exponent = box->objectName() == QStringLiteral("renderLight_range") ? 3.0 : 1.0;
        EXPECT_NEAR(track->value(), std::pow(t, 1.0 / exponent) * track->maximum(), 1.0) << box->objectName().toStdString();
    }

    QTemporaryDir dir;
    const QString report = dir.filePath("folder.txt");
    ScopedEnv mode("VARNO_FAKE_RENDERER", "walk");
    ScopedEnv where("VARNO_FAKE_RENDERER_REPORT", report.toUtf8());
    const QString renderer = qEnvironmentVariable("VARNO_UNREAL_RENDERER", QStringLiteral(VARNO_FAKE_UNREAL_RENDERER));
    main.runGuarded([&] { main.openUnrealRender(false, false, true, renderer); });
    QPointer<QDialog> dialog = sessionDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(report); }));
    QFile named(report);
    ASSERT_TRUE(named.open(QIODevice::ReadOnly));
    const QString folder = QString::fromUtf8(named.readAll());
    ASSERT_TRUE(waitUntil([&] { return dialog->findChild<QWidget*>("unrealRenderView") != nullptr; }));

    // Held on the brightness row: each poll sends the value under the handle; nothing is committed.
    auto* strength = dock->findChild<QDoubleSpinBox*>(QStringLiteral("renderLight_strength"));
    auto* track = dock->findChild<ruvo::RenderParameterTrack*>(QStringLiteral("renderLight_strengthSlider"));
    // The dock is raised again on each poll until the track shows. The track must be wider than 60
    // pixels, the longest drag made on it.
    ASSERT_TRUE(varno_test::waitUntil([&] {
        dock->raise();
        return track->isVisible() && track->width() > 60;
    }, 10000));
    const double before = strength->value();
    const std::size_t steps = main.document.undoIndex();
    const QPoint grip = shell_test::sliderHandle(track).center();
    // The button stays down from here until the release after the loop, so both moves belong to
    // one drag.
    QTest::mousePress(track, Qt::LeftButton, {}, grip);
    // Reads the newest lighting file on each call and divides the emitter's "cd" by 65 to get back
    // to strength: 130 gives 2. It returns -1 when there is not exactly one emitter, as before the
    // first file arrives.
    const auto sentStrength = [&folder] {
        const QJsonArray emitters = lastLighting(folder)["emitters"].toArray();
        return emitters.size() == 1 ? emitters[0].toObject().value("cd").toDouble() / 65.0 : -1.0;
    };
    // Both offsets are measured from the grip, so the handle goes to 30 and then 60 pixels; the
    // second move shows that sending goes on during the drag.
    for (const int dx : {30, 60}) {
        QTest::mouseMove(track, grip + QPoint(dx, 0));
        // Without this guard, a drag that moved nothing would pass the checks below on the old
        // value.
        ASSERT_NE(track->liveValue, before);
        const double held = track->liveValue;
        EXPECT_TRUE(waitUntil([&] { return std::abs(sentStrength() - held) < 1e-9; }, 10000))
            << "held " << held << ", sent " << sentStrength();
        // The box, the undo position and the document must all still hold the state from before
        // the press.
        EXPECT_EQ(strength->value(), before);
        EXPECT_EQ(main.document.undoIndex(), steps);
        EXPECT_EQ(main.document.data().renderLights.front().strength, before);
    }
    const double held = track->liveValue;
    // Released where the last move ended, so the committed value must equal the last live one.
    QTest::mouseRelease(track, Qt::LeftButton, {}, grip + QPoint(60, 0));
    EXPECT_DOUBLE_EQ(strength->value(), held);
    // The whole drag makes one undo step, however many moves it had.
    EXPECT_EQ(main.document.undoIndex(), steps + 1);
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Edit render light"));
    EXPECT_DOUBLE_EQ(main.document.data().renderLights.front().strength, held);

    // Held on the exposure row of the render workspace: the profile follows the handle.
    main.showRenderSettings();
    auto* exposure = main.findChild<ruvo::RenderParameterTrack*>(QStringLiteral("renderExposureSlider"));
    ASSERT_TRUE(exposure);
    ASSERT_TRUE(varno_test::waitUntil([&] { return exposure->isVisible() && exposure->width() > 60; }, 10000));
    const float stored = main.viewport->renderSettings().exposure;
    const QPoint exposureGrip = shell_test::sliderHandle(exposure).center();
    QTest::mousePress(exposure, Qt::LeftButton, {}, exposureGrip);
    QTest::mouseMove(exposure, exposureGrip + QPoint(50, 0));
    // The setting is a float, so the live value is rounded the same way here; this allows the
    // exact comparison after the release.
    const float shown = static_cast<float>(exposure->liveValue);
    ASSERT_NE(shown, stored);
    EXPECT_TRUE(waitUntil([&] {
        return std::abs(lastLighting(folder)["profile"].toObject().value("exposure").toDouble() - shown) < 1e-6;
    }, 10000)) << "held " << shown;
    EXPECT_EQ(main.viewport->renderSettings().exposure, stored);
    QTest::mouseRelease(exposure, Qt::LeftButton, {}, exposureGrip + QPoint(50, 0));
    EXPECT_EQ(main.viewport->renderSettings().exposure, shown);

    dialog->close();
    // Waiting for the dialog's destruction first lets the message check also catch anything
    // reported while the session shuts down.
    ASSERT_TRUE(waitUntil([&] { return !dialog; }));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

} // namespace
