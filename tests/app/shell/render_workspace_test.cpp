/*
 * Checks the render settings dock against the live viewport, the project document and its undo
 * history. A test opens a small scene, works the dock's controls with mouse and keys, lets pending
 * events run with settle, and then compares three places that must agree: the editor, the
 * viewport's render settings and the stored configuration. Many tests also count undo steps, since
 * one gesture should give one step and a mere refresh none. The picture tests go further and
 * compare grabbed or exported pixels with colours worked out here from the daylight panorama's
 * radiance.
 */
#include "tests/app/shell/shown_window_support.h"

#include "app/shell/main_window.h"
#include "app/shell/render_workspace_dock.h"
#include "app/dialogs/shell_dialogs.h"
#include "render/workspace/render_parameter_track.h"
#include "render/workspace/sun_dome.h"
#include "model/records/performance_log.h"
#include "model/records/render_material.h"
#include "viewport/widget/path_jobs.h"
#include "viewport/widget/viewport_path_state.h"
#include "viewport/widget/viewport_presentation_state.h"
#include "tests/support/daylight_sky.h"
#include "tests/support/file_bytes.h"
#include "tests/support/wait_until.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cmath>
#include <functional>
#include <memory>

namespace {

using shell_test::ShownWindowTest;

QRect handleOf(QSlider* slider)
{
    return shell_test::sliderHandle(slider);
}

// A flat (unencoded) Radiance panorama, twice as wide as high.
QByteArray radiancePicture(int width, int height)
{
    // The header ends with an empty line, and the resolution line after it gives the height first:
    // for 8 by 4 it reads -Y 4 +X 8.
    QByteArray bytes = QByteArrayLiteral("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n");
    bytes += QStringLiteral("-Y %1 +X %2\n").arg(height).arg(width).toLatin1();
    // Four bytes a pixel, three mantissas and a shared exponent, so 8 by 4 gives 128 bytes. No row
    // begins with the 2, 2 marker of run-length coding, so a reader takes the bytes as flat
    // pixels.
    for (int i = 0; i < width * height; ++i)
        bytes += QByteArray::fromRawData("\x80\x80\x80\x81", 4);
    return bytes;
}

// Fixture for the dock tests. The helpers take the window as an argument instead of keeping it,
// because a test may close its window and open another.
class RenderWorkspaceTest : public ShownWindowTest {
protected:
    // Shows one box centred on the origin in plan, aims the camera at it from 2400 mm and opens
    // the dock. The returned reference points into the fixture's window and is dead once that
    // window is reset.
    ruvo::MainWindow& openWorkspace()
    {
        ruvo::MainWindow& main = shown({wt::box("box", -100, -100, 0, 200, 200, 300)});
        look(*main.viewport, 0, {0.0, 0.0, 0.0}, 2400.0);
        main.showRenderSettings();
        settle();
        return main;
    }

    // A 60° perspective looking along +y, level, 1 m above the floor: the
    // horizon crosses the middle of the frame and the sky fills its top half.
    static void lookAlongYAtTheSky(ruvo::Viewport& view)
    {
        // Starts from the present pose so that fields not named here keep their values. With the
        // target at y = 3000 and a distance of 1000 the eye stands at (0, 2000, 1000).
        ruvo::CameraPose pose = view.cameraPose();
        pose.target = {0.0, 3000.0, 1000.0};
        pose.distance = 1000.0;
        pose.yaw = 0.0;
        pose.pitch = 0.0;
        pose.perspective = true;
        pose.fieldOfView = 60.0;
        view.setCameraPose(pose);
    }

    // A missing control is reported by name, but the test goes on with a null pointer; tests that
    // want to stop there assert on the result.
    template <typename T> static T* control(ruvo::MainWindow& main, const char* name)
    {
        T* found = ruvo::renderWorkspaceControl<T>(main, name);
        EXPECT_TRUE(found) << name;
        return found;
    }

    // The position in the undo history, not its length: it goes up by one with a commit and down
    // by one with an undo.
    static std::size_t steps(ruvo::MainWindow& main) { return main.document.undoIndex(); }
    static QString lastLabel(ruvo::MainWindow& main)
    {
        // The step applied last sits just below the undo index: at index 2 it is steps()[1]. At
        // index 0 nothing has been applied and the label is empty.
        return main.document.undoIndex() ? main.document.steps()[main.document.undoIndex() - 1].label : QString();
    }

    static QImage frame(ruvo::MainWindow& main) { return main.viewport->grabFramebuffer(); }

    // Share of sampled pixels that differ by more than a few levels.
    static double changed(const QImage& a, const QImage& b)
    {
        // Looks at one pixel in seven both ways, so a 70 by 70 image gives 100 samples. The size
        // comes from `a`, so `b` must be at least as large. An empty image counts as unchanged.
        int differing = 0, total = 0;
        for (int y = 0; y < a.height(); y += 7)
            for (int x = 0; x < a.width(); x += 7, ++total)
                if (!wt::near(a.pixelColor(x, y), b.pixelColor(x, y), 6))
                    ++differing;
        return total ? double(differing) / total : 0.0;
    }

    // Controls on a hidden page cannot be clicked, so tests change the page first: 1 holds the sun
    // and HDR controls, 2 the measuring and diagnostics.
    static void showTab(ruvo::MainWindow& main, int index)
    {
        control<QTabWidget>(main, "renderSettingsTabs")->setCurrentIndex(index);
        settle();
    }

    // Drags a slider's handle by `dx` pixels with the mouse, releasing there.
    static void dragSlider(QSlider* slider, int dx)
    {
        const QPoint start = handleOf(slider).center();
        QTest::mousePress(slider, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(slider, start + QPoint(dx * step / 4, 0));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, start + QPoint(dx, 0));
        settle();
    }
};

TEST_F(RenderWorkspaceTest, OpeningAndReopeningTheDockAddsNoUndoStepAndBuildsOneDock)
{
    ruvo::MainWindow& main = shown({wt::box("box", -100, -100, 0, 200, 200, 300)});
    // Opening the dock fills its controls from the document. If that filling were taken for user
    // edits, the count would rise or a configuration would turn up in the project.
    const std::size_t before = steps(main);
    main.showRenderSettings();
    settle();
    main.showRenderSettings();
    settle();
    // The second call has to find the existing dock; a second one would bring duplicate object
    // names, and lookups by name could then hit the wrong control.
    EXPECT_EQ(main.findChildren<QDockWidget*>(QStringLiteral("renderSettingsDock")).size(), 1);
    EXPECT_EQ(steps(main), before);
    EXPECT_TRUE(main.document.data().renderConfiguration.isEmpty());
    auto* tabs = control<QTabWidget>(main, "renderSettingsTabs");
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->count(), 3);
    // Doubled, so that the tab bar shows the ampersand rather than reading a mnemonic.
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Daylight && HDR"));
    // No project configuration: the automatic profile, shown in Chinese in either language.
    EXPECT_EQ(control<QComboBox>(main, "renderConfigurationMode")->currentIndex(), 0);
    EXPECT_TRUE(control<QLabel>(main, "renderProfileStatus")->text().startsWith(QStringLiteral("自動配置 · ")));
    auto* antiAliasing = control<QComboBox>(main, "renderAntiAliasing");
    EXPECT_EQ(antiAliasing->itemText(0), QStringLiteral("Off"));
    EXPECT_EQ(antiAliasing->itemText(3), QStringLiteral("MSAA 8×"));
    EXPECT_EQ(antiAliasing->currentData().toInt(), 4);
    // Without a ray-tracing adapter both switches are unusable and the line says raster.
    EXPECT_FALSE(control<QCheckBox>(main, "renderHardwareRayTracing")->isEnabled());
    EXPECT_FALSE(control<QCheckBox>(main, "renderLivePathPreview")->isEnabled());
    EXPECT_EQ(control<QLabel>(main, "renderRayTracingStatus")->text(),
              QStringLiteral("Live preview uses raster rendering. CPU path tracing is available for export."));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

// "Refine ray tracing when still" switched off stays off at the next start:
// in the dock, in the renderer status and for the frames.
TEST_F(RenderWorkspaceTest, TheLiveRefinementSwitchIsReadBackAsItWasStored)
{
    // Both values are run because one of them equals the default, and for that one alone a setting
    // that was never stored would still look right.
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "on" : "off");
        // An earlier run leaves the switch as it was set; the window is then closed.
        openWorkspace().viewport->setLivePathPreview(stored);
        // Marked saved first, so the window is closed over a document with no unsaved changes. The
        // reset destroys the window, and the next call builds a new one that has to read the
        // stored switch.
        window->document.markSaved();
        window.reset();
        ruvo::MainWindow& main = openWorkspace();
        EXPECT_EQ(control<QCheckBox>(main, "renderLivePathPreview")->isChecked(), stored);
        EXPECT_EQ(main.viewport->livePathPreviewEnabled(), stored);
        // Compared as a JSON value, type included: a missing key gives undefined, which does not
        // equal false, so the check also holds the key in place.
        EXPECT_EQ(main.viewport->renderBackendStatus().value(QStringLiteral("live_path_enabled")), QJsonValue(stored));
        window->document.markSaved();
        window.reset();
    }
}

TEST_F(RenderWorkspaceTest, SwitchingProfilesIsOneUndoStepEachAndTheRefreshAddsNone)
{
    ruvo::MainWindow& main = openWorkspace();
    auto* mode = control<QComboBox>(main, "renderConfigurationMode");
    const std::size_t before = steps(main);
    // Kept to show that going to manual takes over the value in use and does not fall back to a
    // default.
    const float exposure = main.viewport->renderSettings().exposure;
    // Manual keeps the values the automatic profile had and clears both automatic marks.
    QTest::keyClick(mode, Qt::Key_Down);
    settle();
    EXPECT_EQ(steps(main), before + 1);
    EXPECT_EQ(lastLabel(main), QStringLiteral("Scene rendering configuration"));
    EXPECT_FALSE(main.viewport->automaticRenderProfile());
    EXPECT_FLOAT_EQ(main.viewport->renderSettings().exposure, exposure);
    EXPECT_FALSE(control<QCheckBox>(main, "renderAutoExposure")->isChecked());
    EXPECT_TRUE(control<QLabel>(main, "renderProfileStatus")->text().startsWith(QStringLiteral("手動配置已保留 · ")));
    // Back to automatic: one more step.
    QTest::keyClick(mode, Qt::Key_Up);
    settle();
    EXPECT_EQ(steps(main), before + 2);
    EXPECT_TRUE(main.viewport->automaticRenderProfile());
    // Undo shows the manual profile again through the refresh, which commits nothing.
    main.document.undo();
    settle();
    // Two commits and one undo leave the index one above the start, with the automatic step
    // waiting to be redone.
    EXPECT_EQ(steps(main), before + 1);
    EXPECT_EQ(mode->currentIndex(), 1);
    EXPECT_FALSE(main.document.canRedo() && steps(main) != before + 1);
    main.refresh();
    settle();
    EXPECT_EQ(steps(main), before + 1);
    // Redo is still possible after two refreshes. A commit hidden in a refresh would have moved
    // the index and put a new step in place of the one undone.
    EXPECT_TRUE(main.document.canRedo());
}

TEST_F(RenderWorkspaceTest, DraggingTheExposureSliderChangesTheLiveViewAsOneUndoStepAtRelease)
{
    ruvo::MainWindow& main = openWorkspace();
    // The live view has to be on, since the test later compares frames to see the exposure take
    // effect.
    main.findChild<QAction*>(QStringLiteral("liveRender"))->setChecked(true);
    ASSERT_TRUE(main.viewport->presentationMode()) << main.viewport->lastRenderError().toStdString();
    EXPECT_TRUE(control<QCheckBox>(main, "renderEnabled")->isChecked());
    auto* slider = control<ruvo::RenderParameterTrack>(main, "renderExposureSlider");
    auto* editor = control<QDoubleSpinBox>(main, "renderExposure");
    ASSERT_TRUE(slider && editor);
    const QImage before = frame(main);
    const std::size_t stepsBefore = steps(main);
    // The committed value. The editor must keep showing it during the drag, and the final undo
    // must bring it back.
    const double start = editor->value();

    const QPoint grip = handleOf(slider).center();
    // Pressing at the centre of the handle takes hold of it, so the value changes through the
    // moves that follow and not through the press.
    QTest::mousePress(slider, Qt::LeftButton, {}, grip);
    QTest::mouseMove(slider, grip + QPoint(40, 0));
    QTest::mouseMove(slider, grip + QPoint(80, 0));
    // While held: the value label shows the live value, nothing is committed.
    EXPECT_EQ(editor->value(), start);
    EXPECT_EQ(steps(main), stepsBefore);
    // The track being dragged is shared by all tracks through this static pointer. It must be
    // empty again after release, as checked below, or the drag would seem to go on.
    EXPECT_EQ(ruvo::RenderParameterTrack::activeTrack, slider);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, grip + QPoint(80, 0));
    settle();

    // The 80 pixels of travel must be worth more than half a unit, so a slip of a single tick
    // would not pass.
    EXPECT_GT(editor->value(), start + 0.5);
    // The editor holds a double and the settings a float, so the editor's value is narrowed before
    // the two are compared.
    EXPECT_FLOAT_EQ(main.viewport->renderSettings().exposure, static_cast<float>(editor->value()));
    EXPECT_EQ(steps(main), stepsBefore + 1);
    EXPECT_EQ(lastLabel(main), QStringLiteral("Scene rendering configuration"));
    EXPECT_TRUE(ruvo::RenderParameterTrack::activeTrack.isNull());
    // At least one sampled pixel in twenty has to differ visibly, which shows that the exposure
    // reached the renderer and not just the controls.
    EXPECT_GT(changed(before, frame(main)), 0.05);
    EXPECT_EQ(control<QComboBox>(main, "renderSunPreset")->currentIndex(), 0);
    // Stored in the project, not in the settings store.
    EXPECT_DOUBLE_EQ(main.document.data().renderConfiguration.value(QStringLiteral("exposure")).toDouble(),
                     static_cast<double>(static_cast<float>(editor->value())));
    EXPECT_FALSE(QSettings().contains(QStringLiteral("renderBeta/exposure")));
    main.document.undo();
    settle();
    EXPECT_DOUBLE_EQ(editor->value(), start);
}

TEST_F(RenderWorkspaceTest, DraggingTheSunDomeMovesTheSunInTheViewAndCommitsOnceAtRelease)
{
    ruvo::MainWindow& main = openWorkspace();
    main.findChild<QAction*>(QStringLiteral("liveRender"))->setChecked(true);
    ASSERT_TRUE(main.viewport->presentationMode());
    showTab(main, 1);
    auto* dome = control<ruvo::SunDome>(main, "renderSunDome");
    auto* elevation = control<QDoubleSpinBox>(main, "renderElevation");
    ASSERT_TRUE(dome && elevation);
    // A dome that is not shown has no dependable layout, and the points used below are worked out
    // from its layout.
    ASSERT_TRUE(dome->isVisible());
    // Manual first, so the automatic profile does not place the sun.
    QTest::keyClick(control<QComboBox>(main, "renderConfigurationMode"), Qt::Key_Down);
    settle();
    const QImage before = frame(main);
    const std::size_t stepsBefore = steps(main);
    // The later checks ask for a drop of more than 10 degrees while the drag ends at 12, so the
    // starting sun has to stand above 22 degrees.
    const double startElevation = main.viewport->renderSettings().sunElevation;

    const QPoint sun = dome->sunPoint().toPoint();
    // The target keeps the shown azimuth and changes only the height, so the drag runs along the
    // sun's arc.
    const QPoint low = dome->arcPoint(dome->shownAzimuth(), 12.0).toPoint();
    QTest::mousePress(dome, Qt::LeftButton, {}, sun);
    // Pressing on the sun itself has to start an arc drag; the mode is fixed at the press, before
    // any movement.
    EXPECT_EQ(dome->drag(), ruvo::SunDome::Arc);
    for (int step = 1; step <= 5; ++step)
        QTest::mouseMove(dome, sun + (low - sun) * step / 5);
    // The editors follow the drag; the project does not.
    EXPECT_LT(elevation->value(), startElevation - 10.0);
    EXPECT_EQ(steps(main), stepsBefore);
    // Grabbed with the button still down: the view already follows the sun although the project
    // has no new step.
    const QImage dragged = frame(main);
    EXPECT_GT(changed(before, dragged), 0.01);
    QTest::mouseRelease(dome, Qt::LeftButton, {}, low);
    settle();

    EXPECT_EQ(steps(main), stepsBefore + 1);
    EXPECT_EQ(lastLabel(main), QStringLiteral("Scene rendering configuration"));
    // The release must commit the angle the dome shows, so viewport and dome are compared with
    // each other and not with the 12 degrees aimed at, which pixel rounding shifts a little.
    EXPECT_NEAR(main.viewport->renderSettings().sunElevation, dome->shownElevation(), 1e-4);
    EXPECT_LT(main.viewport->renderSettings().sunElevation, startElevation - 10.0);
    EXPECT_GT(changed(before, frame(main)), 0.01);

    // Arrow keys commit after every step.
    dome->setFocus();
    // One key press is a whole gesture of its own, so it brings a second step on top of the one
    // from the drag.
    QTest::keyClick(dome, Qt::Key_Up, Qt::ShiftModifier);
    settle();
    EXPECT_EQ(steps(main), stepsBefore + 2);
    EXPECT_NEAR(elevation->value(), dome->shownElevation(), 1e-6);
}

// A sun drag that starts while ray tracing is on first starts the live path preview over, so no
// job goes on tracing the old sun; the preview state is read at the press, before any frame.
TEST_F(RenderWorkspaceTest, ASunDragStartsTheLivePathPreviewOverWhileRayTracingIsOn)
{
    ruvo::MainWindow& main = openWorkspace();
    command(main, "liveRender");
    ASSERT_TRUE(main.viewport->presentationMode()) << main.viewport->lastRenderError().toStdString();
    showTab(main, 1);
    QTest::keyClick(control<QComboBox>(main, "renderConfigurationMode"), Qt::Key_Down);
    settle();
    auto* dome = control<ruvo::SunDome>(main, "renderSunDome");
    auto* track = control<ruvo::RenderParameterTrack>(main, "renderElevationSlider");
    ASSERT_TRUE(dome && track);
    // The test reaches into the viewport's own state and plays the part of a running path preview,
    // so no tracing has to take place.
    ruvo::ViewportPathState& path = *main.viewport->pathState;
    ruvo::ViewportPresentationState& presentation = *main.viewport->presentationState;
    // One way of starting a sun drag, together with whether it should throw the running preview
    // away.
    struct Case {
        const char* what;
        bool rayTracing;
        std::function<void()> press;
        std::function<void()> release;
        bool startsOver;
    };
    // The sun's position is asked for at the moment of the press, because the cases run one after
    // another on the same dome.
    const auto domePress = [&] { QTest::mousePress(dome, Qt::LeftButton, {}, dome->sunPoint().toPoint()); };
    const auto domeRelease = [&] { QTest::mouseRelease(dome, Qt::LeftButton, {}, dome->sunPoint().toPoint()); };
    // Shared by the slider's press and release. The handle has moved 30 pixels by the time of
    // release, so asking for its place again would give a different point.
    QPoint grip;
    const auto trackPress = [&] {
        grip = handleOf(track).center();
        QTest::mousePress(track, Qt::LeftButton, {}, grip);
        QTest::mouseMove(track, grip + QPoint(30, 0));
    };
    const auto trackRelease = [&] { QTest::mouseRelease(track, Qt::LeftButton, {}, grip + QPoint(30, 0)); };
    // The middle case is the counterpart: the same press without ray tracing must leave the job
    // alone, so starting over is tied to the mode and not to the drag.
    const Case cases[] = {
        {"the dome with ray tracing", true, domePress, domeRelease, true},
        {"the dome without ray tracing", false, domePress, domeRelease, false},
        {"the elevation slider with ray tracing", true, trackPress, trackRelease, true},
    };
    for (const Case& c : cases) {
        // By hand: the switch refuses ray tracing on a computer without a DXR adapter.
        presentation.hardwareRayTracing = c.rayTracing;
        // What a live job tracing the settled view leaves.
        path.liveKey = "settled view";
        // Any count above zero would do; 24 lets the check tell a preview that was kept from one
        // set back to 0.
        path.liveSamples = 24;
        path.liveJob = std::make_shared<ruvo::LivePathJob>();
        // A second owner of the job. The viewport may let go of its own pointer when it starts
        // over, and the cancel flag still has to be readable afterwards.
        const std::shared_ptr<ruvo::LivePathJob> job = path.liveJob;
        // Remembered because starting over must move the counter on, while a preview that is kept
        // must leave it where it is.
        const std::uint64_t generation = path.generation;

        c.press();
        EXPECT_TRUE(presentation.sunPreview.active) << c.what;
        // With ray tracing the job is cancelled, the samples drop to 0, the key is emptied and the
        // generation grows; without it all four stay as they were set.
        EXPECT_EQ(job->cancel.load(), c.startsOver) << c.what;
        EXPECT_EQ(path.liveSamples, c.startsOver ? 0 : 24) << c.what;
        EXPECT_EQ(path.liveKey.isEmpty(), c.startsOver) << c.what;
        EXPECT_EQ(path.generation > generation, c.startsOver) << c.what;
        c.release();
        // The pretended state is taken away before settle runs, so that no frame is drawn from a
        // job that never traced anything and the next case starts alike.
        presentation.hardwareRayTracing = false;
        path.liveJob.reset();
        path.liveKey.clear();
        path.liveSamples = 0;
        settle();
        // The sun preview belongs to the drag: it is active from the press and has to be gone once
        // the release has been handled.
        EXPECT_FALSE(presentation.sunPreview.active) << c.what;
    }
}

TEST_F(RenderWorkspaceTest, PresetsWriteTheirValuesAndReturnToCustomOnAManualChange)
{
    ruvo::MainWindow& main = openWorkspace();
    showTab(main, 1);
    auto* preset = control<QComboBox>(main, "renderSunPreset");
    auto* azimuth = control<QDoubleSpinBox>(main, "renderAzimuth");
    preset->setFocus();
    // Warm sunset, then overcast: the common values come first, so the azimuth is 35 again.
    QTest::keyClick(preset, Qt::Key_Down);
    // From Custom at entry 0, three presses of Down pass over entries 1 and 2 and stop at 3. The
    // presets passed on the way are applied too, so entry 3 must overwrite what they set.
    QTest::keyClick(preset, Qt::Key_Down);
    QTest::keyClick(preset, Qt::Key_Down);
    settle();
    EXPECT_EQ(preset->currentIndex(), 3);
    EXPECT_DOUBLE_EQ(azimuth->value(), 120.0);
    QTest::keyClick(preset, Qt::Key_Down);
    settle();
    EXPECT_DOUBLE_EQ(azimuth->value(), 35.0);
    // The second value checked for overcast. Together with the azimuth it shows that the preset
    // writes both the common values and its own.
    EXPECT_FLOAT_EQ(main.viewport->renderSettings().shadowStrength, 0.25f);
    EXPECT_EQ(preset->currentIndex(), 4);
    // A manual change shows Custom without applying it.
    auto* sunlight = control<QDoubleSpinBox>(main, "renderSunlight");
    sunlight->setFocus();
    // Selecting the old text makes the typed 2.5 replace it instead of being inserted into it;
    // Return then commits the value.
    sunlight->selectAll();
    QTest::keyClicks(sunlight, QStringLiteral("2.5"));
    QTest::keyClick(sunlight, Qt::Key_Return);
    settle();
    EXPECT_FLOAT_EQ(main.viewport->renderSettings().sunlight, 2.5f);
    // The preset box falls back to entry 0 while the sunlight stays at 2.5, so showing Custom must
    // not write any values itself.
    EXPECT_EQ(preset->currentIndex(), 0);
    // Window light keeps the azimuth and sets the arc to 30 degrees.
    control<QPushButton>(main, "renderWindowLightPreset")->click();
    settle();
    // The 35 comes from the overcast preset chosen earlier; it would be 120 if the sunset's
    // azimuth had survived.
    EXPECT_FLOAT_EQ(main.viewport->renderSettings().sunAzimuth, 35.0f);
    EXPECT_FLOAT_EQ(main.viewport->renderSettings().sunElevation, 30.0f);
    EXPECT_TRUE(main.viewport->renderSettings().volumetrics);
    // Reset: volumetrics off, natural daylight shown, manual profile.
    control<QPushButton>(main, "renderReset")->click();
    settle();
    // Window light switched volumetrics on just before, so this shows that the reset really clears
    // them. The check box is compared as well, since it has to follow the settings.
    EXPECT_FALSE(main.viewport->renderSettings().volumetrics);
    EXPECT_FALSE(control<QCheckBox>(main, "renderVolumetrics")->isChecked());
    EXPECT_EQ(preset->currentIndex(), 1);
    EXPECT_FALSE(main.viewport->automaticRenderProfile());
}

TEST_F(RenderWorkspaceTest, DiagnosticsAreSavedUnderTheNameTheDialogAskedAbout)
{
    ruvo::MainWindow& main = openWorkspace();
    showTab(main, 2);
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("report.json"));
    // A file with known contents stands under the final name, so an overwrite without asking would
    // show in its bytes.
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    QString suffix;
    // Stands in for running the diagnostics box. It finds the save button by its text and clicks
    // it, so the box knows which button was used; a dialog of another kind is turned down.
    ruvo::shellDialogs().dialog = [](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        if (!box)
            return int(QDialog::Rejected);
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("Save diagnostics…"))
                button->click();
        return 0;
    };
    ruvo::shellDialogs().saveFileName = [&](QWidget*, const QString&, const QString&, const QString& wanted) {
        suffix = wanted;
        // The name is returned without a suffix, so the code that saves has to add .json itself
        // and must ask about the completed name.
        return folder.filePath(QStringLiteral("report"));
    };
    // "report" is written as report.json, which is there already: asked, and "No" keeps it.
    answer = QMessageBox::No;
    control<QPushButton>(main, "renderGpuDiagnostics")->click();
    settle();
    EXPECT_EQ(suffix, QStringLiteral("json"));
    // Exactly one question and no further message: refusing to replace the file is not an error.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().contains(QStringLiteral("report.json already exists. Replace it?")))
        << messages.front().toStdString();
    EXPECT_EQ(varno_test::fileBytes(target), QByteArray("old"));
    messages.clear();
    answer = QMessageBox::Yes;
    control<QPushButton>(main, "renderGpuDiagnostics")->click();
    settle();
    // The second run asks again, and the messages are cleared after it so that the last check
    // would show a failure reported during writing.
    ASSERT_EQ(messages.size(), 1);
    messages.clear();
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QJsonObject report = QJsonDocument::fromJson(written.readAll()).object();
    EXPECT_FALSE(report.value(QStringLiteral("hardware_ray_tracing_active")).toBool());
    // These four parts have to be objects. A missing key would give undefined and fail here, with
    // the key's name printed.
    for (const char* key : {"ray_tracing", "dlss_export", "path_export", "viewport"})
        EXPECT_TRUE(report.value(QString::fromLatin1(key)).isObject()) << key;
    EXPECT_EQ(report.value(QStringLiteral("version")).toString(), QStringLiteral("1.0.0"));
    // The renderer's name comes from the graphics context, so an empty one would mean the report
    // was put together without asking it.
    EXPECT_FALSE(report.value(QStringLiteral("viewport")).toObject().value(QStringLiteral("gl_renderer")).toString().isEmpty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(RenderWorkspaceTest, HdrImportIsOneUndoStepAndAnOversizedPanoramaChangesNothing)
{
    ruvo::MainWindow& main = openWorkspace();
    showTab(main, 1);
    QTemporaryDir folder;
    const QString good = folder.filePath(QStringLiteral("sky.hdr"));
    const QString big = folder.filePath(QStringLiteral("big.hdr"));
    {
        QFile file(good);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(radiancePicture(8, 4));
        QFile large(big);
        ASSERT_TRUE(large.open(QIODevice::WriteOnly));
        // 32 MiB is 33,554,432 bytes, so this is the smallest size that is refused. The file has
        // no valid header either, yet the message speaks of the size, which must therefore be
        // judged first.
        ASSERT_TRUE(large.resize(33'554'433));
    }
    // This local hides the fixture's member of the same name, which answers message boxes; here it
    // is the file the open dialog returns, changed later through the reference.
    QString answer = big;
    ruvo::shellDialogs().openFileName = [&answer](QWidget*, const QString&, const QString&) { return answer; };
    auto* source = control<QComboBox>(main, "renderHdrSource");
    const std::size_t before = steps(main);
    // Choosing the imported panorama without one opens the import.
    source->setFocus();
    QTest::keyClick(source, Qt::Key_Down);
    QTest::keyClick(source, Qt::Key_Down);
    settle();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("HDR import failed: HDR import supports up to 32 MiB per panorama"));
    // The first Down passes entry 1, which may commit a step of its own. The failed import adds
    // none, so the count depends only on the entry the box has gone back to.
    EXPECT_EQ(steps(main), before + (source->currentIndex() == 1 ? 1 : 0));
    EXPECT_TRUE(main.document.data().hdrImage.isEmpty());
    EXPECT_NE(source->currentIndex(), 2);

    // Counted afresh, because the failed attempt may have left that one step behind.
    const std::size_t beforeImport = steps(main);
    answer = good;
    // One press is enough now, as the box was left on the entry before the imported panorama.
    QTest::keyClick(source, Qt::Key_Down);
    settle();
    EXPECT_EQ(steps(main), beforeImport + 1);
    EXPECT_EQ(lastLabel(main), QStringLiteral("Import HDR panorama"));
    // The project keeps the file's bytes as they are, so they can be compared with the generated
    // picture directly.
    EXPECT_EQ(main.document.data().hdrImage, radiancePicture(8, 4));
    EXPECT_EQ(source->currentIndex(), 2);
    EXPECT_TRUE(control<QDoubleSpinBox>(main, "renderHdrIntensity")->isEnabled());
    main.document.undo();
    settle();
    // Picture and source choice were made in one step, so a single undo has to take both back.
    EXPECT_TRUE(main.document.data().hdrImage.isEmpty());
    EXPECT_NE(source->currentIndex(), 2);
}

using Rgb = std::array<double, 3>;

// The displayed colour of background radiance `c`: scaled by the HDR
// intensity, the exposure and the white-balance gains, then the photographic
// shoulder on luminance and sRGB encoding.
QColor presented(Rgb c, const varno::render::Settings& s)
{
    // The usual Rec. 709 weights for linear red, green and blue; they add up to 1, so a grey keeps
    // its value as luminance.
    const auto luminance = [](const Rgb& v) { return 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2]; };
    // The white-balance illuminant, linear between the table's temperatures.
    const double ks[] = {2000, 3000, 4500, 6500, 10000};
    const Rgb ls[] = {{1.0, 0.35, 0.10}, {1.0, 0.55, 0.30}, {1.0, 0.78, 0.58}, {1.0, 1.0, 1.0}, {0.68, 0.80, 1.0}};
    // Clamped to the ends of the table, so the search below finds an interval for any temperature,
    // and 2000 itself lands in the first one with t = 0.
    const double k = std::clamp(double(s.whiteBalance), 2000.0, 10000.0);
    Rgb illuminant = ls[4];
    for (int i = 1; i < 5; ++i)
        if (k <= ks[i]) {
            // Worked example: 5500 K lies halfway between 4500 and 6500, so t is 0.5 and the
            // illuminant becomes (1.0, 0.89, 0.79).
            const double t = (k - ks[i - 1]) / (ks[i] - ks[i - 1]);
            for (int j = 0; j < 3; ++j)
                illuminant[j] = ls[i - 1][j] * (1 - t) + ls[i][j] * t;
            break;
        }
    // Dividing by the illuminant takes its tint out, and its luminance keeps the brightness in
    // range. At 6500 K the gains are 1; at 3000 K the luminance is about 0.628, so red is scaled
    // by 0.63 and blue by 2.09.
    for (int j = 0; j < 3; ++j)
        c[j] *= s.hdrIntensity * s.exposure * luminance(illuminant) / illuminant[j];
    const double l = luminance(c);
    // The shoulder reaches white at a luminance of 4: 1 becomes 0.53 and 4 becomes exactly 1.
    const double mapped = l * (1 + l / 16) / (1 + l);
    int bytes[3];
    for (int j = 0; j < 3; ++j) {
        // All three channels are scaled by the same factor, which keeps their ratios until one of
        // them is clipped at 1. The division needs a luminance above zero, so black is not a valid
        // input.
        const double v = std::clamp(c[j] * mapped / l, 0.0, 1.0);
        // The sRGB curve, with its straight part near black. A linear 0.5 is encoded as about
        // 0.735 and gives the byte 188.
        bytes[j] = int(std::lround(255 * (v < 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055)));
    }
    return QColor(bytes[0], bytes[1], bytes[2]);
}

// With the presentation display on, choosing "varno Daylight" in the dock puts
// the shipped panorama behind the scene: seen along +y, each height of the sky
// shows that row's colour. The choice is kept in the project, and the export
// writes an image with the same sky.
TEST_F(RenderWorkspaceTest, TheDaylightPanoramaShowsBehindTheSceneAndInTheExportedImage)
{
    // The dock is not opened here as in the other tests; the renderDaylight command has to bring
    // it up on the right page.
    ruvo::MainWindow& main = shown({wt::box("box", -100, -100, 0, 200, 200, 300)});
    ruvo::Viewport& view = *main.viewport;
    lookAlongYAtTheSky(view);
    command(main, "liveRender");
    ASSERT_TRUE(view.presentationMode()) << view.lastRenderError().toStdString();
    // Taken before the panorama is chosen. The same pixels must not match the expected sky here,
    // or the later match would prove nothing.
    const QImage plain = frame(main);

    command(main, "renderDaylight");
    settle();
    auto* source = control<QComboBox>(main, "renderHdrSource");
    ASSERT_TRUE(source->isVisible());
    ASSERT_EQ(source->itemText(1), QStringLiteral("varno Daylight"));
    QTest::mouseClick(source, Qt::LeftButton);
    QAbstractItemView* list = source->view();
    // The popup may need a moment to appear, and keys sent before it is up would not reach a
    // visible list.
    ASSERT_TRUE(varno_test::waitUntil([&] { return list->isVisible(); }));
    // The list ignores a release just after it opened; the keys choose at once.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    settle();
    ASSERT_EQ(source->currentIndex(), 1);
    EXPECT_EQ(main.document.data().renderConfiguration.value(QStringLiteral("hdrEnvironment")).toInt(), 1);

    const QImage lit = frame(main);
    ASSERT_TRUE(view.presentationMode());
    ASSERT_TRUE(view.lastRenderError().isEmpty()) << view.lastRenderError().toStdString();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    const varno::render::Settings& settings = view.renderSettings();
    const ruvo::Vec3 eye = view.orbitEye();
    // Finds the pixel for a height of the sky by projecting a point 50 m from the eye in the plane
    // of +y and up. The projection gives logical coordinates, so they are multiplied by the
    // image's pixel ratio.
    const auto pixel = [&](const QImage& image, double elevation) {
        const double e = elevation * M_PI / 180.0;
        const QPointF at = view.projectToScreen(eye + 50000.0 * ruvo::Vec3{0.0, std::cos(e), std::sin(e)});
        const qreal ratio = image.devicePixelRatio();
        return image.pixelColor(int(at.x() * ratio), int(at.y() * ratio));
    };
    // All three lie below 30 degrees, half the field of view, and so inside the frame. The box
    // stands at the origin, behind the eye, and covers none of them.
    for (double elevation : {3.0, 12.0, 24.0}) {
        const QColor expected = presented(varno_test::daylightRadiance(elevation), settings);
        // The lit frame may be off by 6 levels, while the frame without the panorama has to be
        // further than 12 away, so the two outcomes cannot overlap.
        EXPECT_TRUE(wt::colourNear(pixel(lit, elevation), expected, 6)) << elevation;
        EXPECT_FALSE(wt::near(pixel(plain, elevation), expected, 12)) << elevation << " without the panorama";
    }
    // Higher up the sky is bluer against red, as the panorama's rows are.
    EXPECT_GT(pixel(lit, 24).blue() - pixel(lit, 24).red(), pixel(lit, 3).blue() - pixel(lit, 3).red() + 10);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("daylight.png"));
    // The answers for the export dialogs are put in place first, because the command opens them
    // and needs the path at once.
    shell_test::answerRenderExport(path);
    command(main, "exportRenderImage");
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    const QImage written(path);
    ASSERT_EQ(written.size(), QSize(640, 360));
    // The same camera: the middle column looks along +y, 30 degrees up at the top row.
    for (double elevation : {3.0, 12.0, 24.0}) {
        // The upper half has 180 rows for 30 degrees, spaced by the tangent. 3 degrees falls on
        // row 163, 12 on row 113 and 24 on row 41.
        const double row = 180.0 * (1.0 - std::tan(elevation * M_PI / 180.0) / std::tan(M_PI / 6.0));
        EXPECT_TRUE(wt::colourNear(written.pixelColor(320, int(row)), presented(varno_test::daylightRadiance(elevation), settings), 8))
            << elevation;
    }
}

// A mirror standing in front of the camera shows the daylight panorama behind it, its sky row by
// row, whether the backdrop switch is on or off; the switch decides only what shows around the
// mirror. The panorama's one upload is timed in the saved performance log, besides being counted.
TEST_F(RenderWorkspaceTest, AMirrorShowsTheDaylightPanoramaWithTheBackdropOnAndOff)
{
    // The mirror's front stands 3 m from the eye. Its top is seen at about 28 degrees and its
    // edges at about 11 degrees to either side, so the heights tested fall on it and a look 25
    // degrees aside misses it.
    ruvo::Entity mirror = wt::box("mirror", -600, 5000, 0, 1200, 20, 2600, QColor(128, 128, 128));
    mirror.renderMaterial = QStringLiteral("mirror");
    ruvo::MainWindow& main = shown({});
    ruvo::ProjectData project = main.document.data();
    project.objects = {mirror};
    ruvo::RenderMaterial silvered;
    silvered.name = QStringLiteral("Mirror");
    silvered.mirror = true;
    silvered.roughness = 0.04;
    silvered.tint = QColor(255, 255, 255);
    // The key has to be the one the entity names as its material, or the box would not find the
    // mirror.
    project.renderMaterials.insert(QStringLiteral("mirror"), silvered);
    varno::render::Settings daylight;
    // The panorama is already part of the project when it is loaded, so here the dock has to show
    // a stored choice instead of making one.
    daylight.hdrEnvironment = 1;
    project.renderConfiguration = ruvo::renderSettingsToJson(daylight, false);
    main.document.reset(project);
    main.refresh();
    ruvo::Viewport& view = *main.viewport;
    lookAlongYAtTheSky(view);
    ruvo::PerformanceLog& log = ruvo::PerformanceLog::instance();
    // Emptied and switched on before the live view starts, because the panorama is uploaded once
    // and a log started later would miss it.
    log.clear();
    log.setEnabled(true);
    // The log is a single shared instance, so it is switched off and emptied on every way out,
    // including the early return of a failed ASSERT; later tests would otherwise go on filling it.
    const auto quiet = qScopeGuard([&log] {
        log.setEnabled(false);
        log.clear();
    });
    command(main, "liveRender");
    ASSERT_TRUE(view.presentationMode()) << view.lastRenderError().toStdString();
    command(main, "renderDaylight");
    settle();
    ASSERT_EQ(control<QComboBox>(main, "renderHdrSource")->currentIndex(), 1);
    auto* backdrop = control<QCheckBox>(main, "renderHdrBackground");
    ASSERT_TRUE(backdrop->isChecked());

    const ruvo::Vec3 eye = view.orbitEye();
    // The pixel that looks `azimuth` degrees right of +y and `elevation` degrees up.
    const auto pixel = [&](const QImage& image, double azimuth, double elevation) {
        // Azimuth turns the direction to the right and elevation lifts it: (0, 12) gives about (0,
        // 0.98, 0.21). The length of 1 m does not matter, as points along one ray fall on the same
        // pixel.
        const double a = azimuth * M_PI / 180.0;
        const double e = elevation * M_PI / 180.0;
        const ruvo::Vec3 direction{std::cos(e) * std::sin(a), std::cos(e) * std::cos(a), std::sin(e)};
        const QPointF at = view.projectToScreen(eye + 1000.0 * direction);
        const qreal ratio = image.devicePixelRatio();
        return image.pixelColor(int(at.x() * ratio), int(at.y() * ratio));
    };
    // The switch is on at the start, so the first pass tests it untouched and the second clicks it
    // off. The order cannot be turned round without changing the click.
    for (const bool backdropOn : {true, false}) {
        if (!backdropOn) {
            // The check box sits low on a scrolled page; it is brought into sight as a user would.
            for (QWidget* up = backdrop->parentWidget(); up; up = up->parentWidget())
                if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                    // The nearest scroll area around the box is the one that moves it; the search
                    // stops there.
                    scroll->ensureWidgetVisible(backdrop);
                    break;
                }
            // Clicked near the left edge, where the box itself is drawn, and not in the middle of
            // a widget that may be much wider than its text.
            QTest::mouseClick(backdrop, Qt::LeftButton, {}, QPoint(8, backdrop->height() / 2));
            settle();
            ASSERT_FALSE(backdrop->isChecked());
        }
        const QImage image = frame(main);
        ASSERT_TRUE(view.lastRenderError().isEmpty()) << view.lastRenderError().toStdString();
        ASSERT_EQ(view.renderSettings().hdrBackground, backdropOn);
        for (double elevation : {6.0, 12.0, 20.0}) {
            // Straight ahead the mirror, 3 m off, turns the view back over the camera at the same height
            // of the sky; 25 degrees aside the view passes it.
            const QColor expected = presented(varno_test::daylightRadiance(elevation), view.renderSettings());
            // The mirror faces the camera, so a reflection turns the view round but keeps its
            // height, and the same row of the sky is expected.
            const QColor inMirror = pixel(image, 0.0, elevation);
            const QColor aside = pixel(image, 25.0, elevation);
            EXPECT_TRUE(wt::colourNear(inMirror, expected, 6))
                << elevation << (backdropOn ? " backdrop on: " : " backdrop off: ") << inMirror.name().toStdString()
                << " for " << expected.name().toStdString();
            // An equality on purpose: aside of the mirror the sky must show with the backdrop on
            // and must not show with it off.
            EXPECT_EQ(wt::near(aside, expected, 12), backdropOn)
                << elevation << (backdropOn ? " backdrop on: " : " backdrop off: ") << aside.name().toStdString();
        }
    }

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("performance.json"));
    ruvo::shellDialogs().saveFileName
        = [path](QWidget*, const QString&, const QString&, const QString&) { return path; };
    QAction* save = nullptr;
    // The action is found by its menu text, so that wording, with the single ellipsis character,
    // has to stay in step with the menu.
    for (QAction* each : main.findChildren<QAction*>())
        if (each->text() == QStringLiteral("Save Performance Log…"))
            save = each;
    ASSERT_TRUE(save);
    save->trigger();
    const QJsonObject report = QJsonDocument::fromJson(varno_test::fileBytes(path)).object();
    const QJsonObject timing = report.value("timings").toObject().value("hdr_environment_upload").toObject();
    // Several frames were drawn and the backdrop was switched in between, yet the count has to be
    // 1: neither may upload the panorama again.
    EXPECT_EQ(timing.value("count").toDouble(), 1.0);
    EXPECT_GT(timing.value("max_ms").toDouble(), 0.0);
    // The upload is counted a second time on its own, apart from the timing, and the two numbers
    // have to agree.
    EXPECT_EQ(report.value("counters").toObject().value("hdr_environment_uploads").toDouble(), 1.0);
}

TEST_F(RenderWorkspaceTest, MeasuringTheSceneAppliesTheRecommendedLiveQuality)
{
    ruvo::MainWindow& main = openWorkspace();
    showTab(main, 2);
    const std::size_t before = steps(main);
    // The measurement has to be finished by the time the click and settle are done, since the
    // label is read next without waiting.
    control<QPushButton>(main, "renderMeasureGpu")->click();
    settle();
    const QString text = control<QLabel>(main, "renderGpuMeasureStatus")->text();
    ASSERT_TRUE(text.startsWith(QStringLiteral("Measured 960×540 detailed median "))) << text.toStdString();
    // The recommendation depends on the computer, so no fixed level is expected. The test asks for
    // at least 1 and for the dock to show the same level as the viewport.
    const int recommended = main.viewport->renderSettings().previewQuality;
    EXPECT_GE(recommended, 1);
    EXPECT_EQ(control<QComboBox>(main, "renderPreviewQuality")->currentIndex(), recommended);
    // Applying the recommendation is an edit like any other and can be undone in one step.
    EXPECT_EQ(steps(main), before + 1);
    // The button must be usable again afterwards, so that a scene can be measured more than once.
    EXPECT_TRUE(control<QPushButton>(main, "renderMeasureGpu")->isEnabled());
}

} // namespace
