/*
 * Drives the autosave, cursor, grid, snapping and performance dialogs through their real controls
 * and checks what reaches the host, QSettings and the live records. A test first hands a callback
 * to f.onDialog, then calls a show function; the callback works the open dialog and must end by
 * pressing OK or Cancel, and the assertions after the show call see the outcome. The host's
 * pointers and callbacks lead back to locals of the test, so those have to exist before the dialog
 * opens. QSettings is the state shared between tests, and it is cleared around each of them.
 */
#include "settings_fixture.h"

#include "app/settings/grid_settings.h"
#include "app/settings/performance_dialog.h"
#include "app/settings/settings_dialogs.h"
#include "viewport/display/geometry_pool.h"
#include "viewport/display/preview_renderer.h"
#include "viewport/snapping/snap_settings.h"
#include "viewport/widget/viewport_display_state.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>

using namespace ruvo;

// QSettings outlives a single test, so it is cleared before, in case something was left over, and
// after, so nothing leaks out. The fixture member is built afresh for each test, which drops host
// callbacks that captured an earlier test's locals.
class SettingsDialogs : public ::testing::Test {
protected:
    void SetUp() override { clearSettings(); }
    void TearDown() override { clearSettings(); }
    SettingsFixture f;
};

TEST_F(SettingsDialogs, AutosaveOpensClampedAndStoresBothKeysOnOk)
{
    struct Case {
        QVariant stored;
        int shown;
    };
    // The interval is held to 10..3600 seconds on opening: 5 shows as 10, 7200 as 3600, and 600
    // passes unchanged. The invalid QVariant stands for a missing key, which shows the default of
    // 30.
    for (const Case& c : {Case{5, 10}, Case{7200, 3600}, Case{QVariant(), 30}, Case{600, 600}}) {
        clearSettings();
        if (c.stored.isValid())
            QSettings().setValue("autosave/seconds", c.stored);
        // No case expects 0 or an unchecked box, so a callback that never ran would fail the
        // checks below.
        int shown = 0;
        bool checked = false;
        f.onDialog([&](QDialog& d) {
            shown = child<QSpinBox>(d, "autosaveSeconds")->value();
            checked = child<QCheckBox>(d, "autosaveEnabled")->isChecked();
            pressCancel(d);
        });
        showAutosaveSettings(f.host);
        EXPECT_EQ(shown, c.shown);
        EXPECT_TRUE(checked);
        // For the missing key both sides are invalid variants, so this also proves that opening
        // the dialog does not write the default.
        EXPECT_EQ(QSettings().value("autosave/seconds"), c.stored); // Cancel stores nothing
    }

    int applied = 0;
    f.host.applyAutosaveSettings = [&] { ++applied; };
    // Starts as true so that the check for false can pass only if unticking the box really
    // disabled the interval.
    bool intervalEnabled = true;
    f.onDialog([&](QDialog& d) {
        child<QCheckBox>(d, "autosaveEnabled")->setChecked(false);
        intervalEnabled = child<QSpinBox>(d, "autosaveSeconds")->isEnabled();
        // setValue works on a disabled box too, so the new interval is stored although autosave is
        // switched off.
        child<QSpinBox>(d, "autosaveSeconds")->setValue(99999); // held to 3600 by the box
        pressOk(d);
    });
    showAutosaveSettings(f.host);
    EXPECT_FALSE(intervalEnabled);
    EXPECT_EQ(QSettings().value("autosave/enabled").toBool(), false);
    EXPECT_EQ(QSettings().value("autosave/seconds").toInt(), 3600);
    EXPECT_EQ(applied, 1);
}

TEST_F(SettingsDialogs, CursorDialogTiesSliderPreviewsAndStoresEveryValue)
{
    // The host gets pointers to these locals, so the dialog edits them directly and the checks
    // read them back without going through QSettings.
    int crosshair = 16;
    double textHeight = 14.0;
    int cursor = 40;
    int drawingRefreshes = 0;
    QLineEdit measurement;
    QFont font = measurement.font();
    font.setPixelSize(20);
    measurement.setFont(font);
    SnapSettings snap;
    // A fractional size, an inactive state and an unusual axis sensitivity are chosen to show up
    // later: the first is rounded by the integer box, the other two have to survive a save that
    // never touched them.
    snap.markerSize = 10.5;
    snap.active = false;
    snap.axisSensitivity = 33;
    f.host.crosshairSize = &crosshair;
    f.host.dimensionTextHeight = &textHeight;
    f.host.cursorSize = [&] { return cursor; };
    f.host.setCursorSize = [&](int s) { cursor = std::clamp(s, 24, 128); };
    f.host.updateDrawingCursor = [&] { ++drawingRefreshes; };
    f.host.measurementInput = &measurement;
    f.host.snapSettings = &snap;

    f.onDialog([&](QDialog& d) {
        auto* slider = child<QSlider>(d, "cursorSizeSlider");
        auto* box = child<QSpinBox>(d, "cursorSize");
        EXPECT_EQ(box->value(), 40);
        EXPECT_EQ(child<QSpinBox>(d, "cursorSnapMarker")->value(), 11); // 10.5 rounds away from zero
        EXPECT_EQ(child<QSpinBox>(d, "measurementFontSize")->value(), 20);
        // The slider and the box are tied both ways, so each is moved once and the other one read:
        // 64 goes from slider to box, 48 from box to slider.
        slider->setValue(64);
        EXPECT_EQ(box->value(), 64);
        box->setValue(48);
        EXPECT_EQ(slider->value(), 48);
        auto* preview = child<QLabel>(d, "cursorPreview_9");
        ASSERT_NE(preview, nullptr);
        // The size is compared in device-independent pixels, so the check holds on a scaled
        // display, where the pixmap itself has more pixels.
        EXPECT_EQ(preview->pixmap().deviceIndependentSize().toSize(), QSize(48, 48));
        EXPECT_EQ(preview->cursor().hotSpot(), QPoint(8, 8));
        buttonWithText(d, "Restore Defaults")->click();
        // 40 is the default size as well as the value the dialog opened with; the box stood at 48
        // just before the click.
        EXPECT_EQ(box->value(), 40);
        pressCancel(d);
    });
    showCursorSettings(f.host);
    EXPECT_EQ(crosshair, 16);
    EXPECT_FALSE(QSettings().contains("cursor/size"));
    EXPECT_FALSE(QSettings().contains("snapping/markerSize"));

    f.onDialog([&](QDialog& d) {
        child<QSpinBox>(d, "cursorSize")->setValue(56);
        child<QSpinBox>(d, "crosshairSize")->setValue(0); // 0 turns the crosshair off
        child<QSpinBox>(d, "cursorSnapRadius")->setValue(200); // held at 96
        child<QSpinBox>(d, "measurementFontSize")->setValue(30);
        child<QSpinBox>(d, "dimensionFontSize")->setValue(2); // held at 6
        pressOk(d);
    });
    showCursorSettings(f.host);
    EXPECT_EQ(crosshair, 0);
    EXPECT_DOUBLE_EQ(textHeight, 6.0);
    EXPECT_EQ(cursor, 56);
    EXPECT_EQ(measurement.font().pixelSize(), 30);
    // One OK gives one refresh however many values changed. The count also covers the cancelled
    // dialog above, which must add none.
    EXPECT_EQ(drawingRefreshes, 1);
    QSettings s;
    EXPECT_EQ(s.value("cursor/size").toInt(), 56);
    EXPECT_EQ(s.value("cursor/crosshairSize").toInt(), 0);
    EXPECT_EQ(s.value("cursor/measurementFont").toInt(), 30);
    EXPECT_EQ(s.value("dimension/textHeight").toInt(), 6);
    // The marker box was not touched in this dialog, yet OK writes what it shows, so the 10.5 from
    // the start is stored as 11.
    EXPECT_EQ(s.value("snapping/markerSize").toDouble(), 11.0);
    EXPECT_EQ(s.value("snapping/sensitivity").toDouble(), 96.0);
    // The whole snapping group is saved as it stands.
    EXPECT_EQ(s.value("snapping/enabled").toBool(), false);
    EXPECT_EQ(s.value("snapping/axisSensitivity").toDouble(), 33.0);
}

TEST_F(SettingsDialogs, GridDialogEditsTheViewsRecord)
{
    GridSettings grid;
    int repaints = 0;
    f.host.grid = &grid;
    f.host.repaintViewport = [&] { ++repaints; };
    // Answers at once with a fixed colour, so no second modal dialog opens on top of the one being
    // driven.
    f.host.chooseColor = [](const QColor&, QWidget*) { return QColor("#123456"); };

    f.onDialog([&](QDialog& d) {
        buttonWithText(d, "#637080")->click(); // picks #123456
        pressCancel(d);
    });
    showGridSettings(f.host);
    // The picked colour lives in the dialog until OK; after Cancel the record still holds the old
    // one, which is also why the next dialog can find its button by the same text.
    EXPECT_EQ(grid.colour.name(), "#637080");
    EXPECT_FALSE(QSettings().contains("grid/color"));

    f.onDialog([&](QDialog& d) {
        buttonWithText(d, "#637080")->click();
        // The button's text is the colour name, so it has to follow the pick.
        EXPECT_NE(buttonWithText(d, "#123456"), nullptr);
        child<QDoubleSpinBox>(d, "Major Grid Interval")->setValue(2.7);
        child<QDoubleSpinBox>(d, "Grid Spacing (mm)")->setValue(0.001); // held at 0.1
        child<QDoubleSpinBox>(d, "Origin Z")->setValue(250);
        // The combo box is looked up by type alone, so this relies on the plane selector being the
        // first one found in the dialog.
        d.findChild<QComboBox*>()->setCurrentIndex(1);
        pressOk(d);
    });
    showGridSettings(f.host);
    // The fraction is cut off, not rounded: 2.7 becomes 2, where rounding would give 3.
    EXPECT_EQ(grid.majorInterval, 2);
    EXPECT_EQ(grid.spacing, 0.1);
    EXPECT_EQ(grid.plane, 1);
    EXPECT_EQ(repaints, 1);
    QSettings s;
    // OK writes the whole record, including fields such as opacity and x that this test never
    // edits.
    for (const char* key : {"visible", "spacing", "majorInterval", "opacity", "plane", "x", "y", "z", "color"})
        EXPECT_TRUE(s.contains(QStringLiteral("grid/") + key)) << key;
    EXPECT_EQ(s.value("grid/color").toString(), "#123456");
    EXPECT_EQ(s.value("grid/majorInterval").toInt(), 2);
    EXPECT_EQ(s.value("grid/z").toDouble(), 250.0);
}

TEST_F(SettingsDialogs, SnapDialogResetsDisablesAndAlwaysSwitchesSnappingOn)
{
    // The dialog is given no pointer to these two; it can reach them through the window by object
    // name, so the names and the parent matter.
    auto* gridToggle = new QCheckBox(f.window.get());
    gridToggle->setObjectName("gridSnapToggle");
    auto* snapToggle = new QAction(f.window.get());
    snapToggle->setObjectName("geometrySnapToggle");
    snapToggle->setCheckable(true);
    // Counts toggled signals from both controls. The dialog must bring them into line with the new
    // settings without setting off their slots.
    int toggleSlots = 0;
    QObject::connect(gridToggle, &QCheckBox::toggled, [&] { ++toggleSlots; });
    QObject::connect(snapToggle, &QAction::toggled, [&] { ++toggleSlots; });

    {
        // Saves a state with snapping off and one kind off. The scope ends the object, so later
        // checks depend on what was stored and not on this copy.
        SnapSettings off;
        off.active = false;
        off.kinds["Midpoint"] = false;
        off.save();
    }
    QStringList order;
    f.onDialog([&](QDialog& d) {
        // findChildren returns the boxes in the order they were added to their parents, so the
        // first and last names pin down the layout order.
        for (QCheckBox* box : d.findChildren<QCheckBox*>())
            order.append(box->objectName());
        pressOk(d); // no change at all
    });
    showSnapSettings(f.host);
    EXPECT_EQ(order.first(), "snap_Auto Alignment");
    EXPECT_EQ(order.last(), "snap_Grid Snap");
    EXPECT_EQ(order.size(), 15);
    // Pressing OK switches snapping on even with no edit, while the disabled Midpoint kind stays
    // off.
    EXPECT_TRUE(SnapSettings().active);
    EXPECT_FALSE(SnapSettings().kinds.value("Midpoint"));
    EXPECT_TRUE(snapToggle->isChecked());
    // The action went from unchecked to checked, which normally emits toggled, so a count of 0
    // means its signals were held back.
    EXPECT_EQ(toggleSlots, 0);

    const SnapSettings before;
    f.onDialog([&](QDialog& d) {
        buttonWithText(d, "Reset to Default")->click();
        pressCancel(d);
    });
    showSnapSettings(f.host);
    EXPECT_EQ(SnapSettings(), before);

    f.onDialog([&](QDialog& d) {
        buttonWithText(d, "Enable All")->click();
        child<QSpinBox>(d, "snapPriority_On Face")->setValue(-40); // held at -10
        child<QDoubleSpinBox>(d, "snapReleaseFactor")->setValue(9);
        // Reset comes after three edits and before one. The enabled kinds, the -10 priority and
        // the release factor are wiped, and only the Tangent priority, set afterwards and held at
        // 10, remains different.
        buttonWithText(d, "Reset to Default")->click();
        child<QSpinBox>(d, "snapPriority_Tangent")->setValue(15); // held at 10
        pressOk(d);
    });
    showSnapSettings(f.host);
    SnapSettings defaults;
    snapKinds(defaults);
    defaults.priorities["Tangent"] = 10;
    EXPECT_EQ(SnapSettings(), defaults);

    f.onDialog([&](QDialog& d) {
        buttonWithText(d, "Enable All")->click();
        buttonWithText(d, "Disable All")->click();
        pressOk(d);
    });
    showSnapSettings(f.host);
    const SnapSettings none;
    // Disabling every kind is not the same as switching snapping off: the master flag stays true
    // while the grid and each kind are false.
    EXPECT_TRUE(none.active);
    EXPECT_FALSE(none.grid);
    for (bool on : none.kinds)
        EXPECT_FALSE(on);
    EXPECT_FALSE(gridToggle->isChecked());
}

TEST_F(SettingsDialogs, PerformanceFiguresFollowTheControls)
{
    struct Case {
        int processors;
        std::uint64_t memory;
        int threads, window;
        QString expected;
    };
    const std::uint64_t gib = 1ull << 30;
    // A window of 0 means the batch size follows the processor count: 16 processors give 16
    // objects, while an explicit 3 is used as it stands. In these rows the jobs are half the
    // processors and the hidden budget is a sixteenth of memory, so 32 GiB gives 2048 MiB; unknown
    // memory, given as 0, gives 256 MiB.
    const Case cases[] = {
        {16, 32 * gib, 0, 0, "up to 8 independent jobs · 16 objects/batch\nHidden cache budget 2048 MiB · Exact cache budget 64 MiB"},
        {4, 8 * gib, 0, 3, "up to 2 independent jobs · 3 objects/batch\nHidden cache budget 512 MiB"},
        {2, 0, 0, 0, "up to 1 independent jobs · 2 objects/batch\nHidden cache budget 256 MiB"},
    };
    for (const Case& c : cases) {
        f.host.logicalProcessors = [&] { return c.processors; };
        f.host.totalMemoryBytes = [&] { return c.memory; };
        QString status;
        f.onDialog([&](QDialog& d) {
            child<QSpinBox>(d, "geometryQueueWindow")->setValue(c.window);
            status = child<QLabel>(d, "performanceResourceStatus")->text();
            pressCancel(d);
        });
        showPerformanceSettings(f.host);
        EXPECT_TRUE(status.contains(c.expected)) << status.toStdString();
    }
    // The window was set in each round, but every dialog was cancelled.
    EXPECT_FALSE(QSettings().contains("performance/geometryQueueWindow"));
}

TEST_F(SettingsDialogs, PerformanceFiguresAreWhatTheGeometryPoolAndHiddenCacheApply)
{
    // On this machine: the apply line before OK against the pool's and the
    // cache's own reading of the stored values after it.
    struct Case {
        int threads, window, hidden;
        bool retain;
    };
    // No clearing is needed between cases, because each one sets all four controls and OK
    // overwrites what the previous case stored. The last case asks for very large values, so
    // limits applied by the boxes must agree with those applied by the readers.
    for (const Case& c : {Case{0, 0, 0, true}, Case{3, 0, 0, true}, Case{0, 5, 100, true}, Case{1, 0, 0, false},
             Case{64, 256, 65536, true}}) {
        QString status;
        f.onDialog([&](QDialog& d) {
            child<QSpinBox>(d, "geometryThreads")->setValue(c.threads);
            child<QSpinBox>(d, "geometryQueueWindow")->setValue(c.window);
            child<QCheckBox>(d, "retainHiddenGeometry")->setChecked(c.retain);
            child<QSpinBox>(d, "hiddenCacheMiB")->setValue(c.hidden);
            status = child<QLabel>(d, "performanceResourceStatus")->text();
            pressOk(d);
        });
        showPerformanceSettings(f.host);
        const int workers = geometryThreadCount();
        const int window = geometryQueueWindow();
        // Jobs are limited by the smaller of workers and window: with 8 workers and a window of 5
        // the line reads 5 jobs and 5 objects per batch. The budget is in bytes, and dividing by
        // 1048576 turns it into the MiB that the dialog shows.
        const QString applied = QStringLiteral("up to %1 independent jobs · %2 objects/batch\nHidden cache budget %3 MiB")
                                    .arg(std::min(workers, window))
                                    .arg(window)
                                    .arg(hiddenCacheBudgetBytes() / 1048576);
        EXPECT_TRUE(status.contains(applied)) << status.toStdString() << "\n" << applied.toStdString();
    }
}

TEST_F(SettingsDialogs, PerformanceCouplesBoxesPresetsAndStoresOnOk)
{
    f.host.logicalProcessors = [] { return 8; };
    f.host.totalMemoryBytes = [] { return 64ull << 30; };
    // More threads than the 8 processors reported above, so the dialog has to lower it on opening.
    QSettings().setValue("performance/geometryThreads", 12);
    bool overlay = true;
    int applied = 0;
    f.host.performanceOverlay = [&] { return overlay; };
    f.host.setPerformanceOverlay = [&](bool on) { overlay = on; };
    f.host.applyResourceSettings = [&] { ++applied; };
    QAction* overlayAction = f.command("Developer Performance Overlay");
    // Checked before the counter is connected, so this change is not counted.
    overlayAction->setChecked(true);
    int overlaySlots = 0;
    QObject::connect(overlayAction, &QAction::toggled, [&] { ++overlaySlots; });

    f.onDialog([&](QDialog& d) {
        auto* preset = child<QComboBox>(d, "resourcePreset");
        auto* threads = child<QSpinBox>(d, "geometryThreads");
        auto* hiddenMiB = child<QSpinBox>(d, "hiddenCacheMiB");
        auto* hiddenGiB = child<QDoubleSpinBox>(d, "hiddenCacheGiB");
        EXPECT_EQ(threads->value(), 8); // 12 held to the processor count
        EXPECT_EQ(preset->currentIndex(), 0);
        // The two boxes show one budget in two units: 1.5 GiB is 1.5 * 1024 = 1536 MiB, and 100
        // MiB is 100 / 1024 = 0.0977, shown as 0.098 GiB.
        hiddenGiB->setValue(1.5);
        EXPECT_EQ(hiddenMiB->value(), 1536);
        hiddenMiB->setValue(100);
        EXPECT_EQ(hiddenGiB->text(), "0.098 GiB");
        // Setting the index from code does not emit activated, so the signal is sent by hand as if
        // the user had chosen the entry. Emitting it does not move the combo box, so the dialog's
        // own handler must set index 3.
        emit preset->activated(3);
        EXPECT_EQ(preset->currentIndex(), 3);
        EXPECT_EQ(threads->value(), 6);
        EXPECT_EQ(hiddenMiB->value(), 4096);
        EXPECT_EQ(child<QSpinBox>(d, "undoSteps")->value(), 200);
        // Unticking departs from the preset, so the selector falls back to index 0, Custom. The
        // budget counts as 0, but the box keeps its 4096, which is what gets stored once the
        // option is ticked again.
        child<QCheckBox>(d, "retainHiddenGeometry")->setChecked(false);
        EXPECT_FALSE(hiddenMiB->isEnabled());
        EXPECT_FALSE(hiddenGiB->isEnabled());
        EXPECT_EQ(preset->currentIndex(), 0);
        EXPECT_TRUE(child<QLabel>(d, "performanceResourceStatus")->text().contains("Hidden cache budget 0 MiB"));
        child<QCheckBox>(d, "retainHiddenGeometry")->setChecked(true);
        child<QSpinBox>(d, "exactValidationCacheMiB")->setValue(10); // stored as 64
        pressOk(d);
    });
    showPerformanceSettings(f.host);
    // This object is read again after the second dialog. QSettings objects for the same location
    // in one process see each other's changes at once, so it need not be recreated.
    QSettings s;
    EXPECT_EQ(s.value("performance/geometryThreads").toInt(), 6);
    EXPECT_EQ(s.value("performance/hiddenCacheMiB").toInt(), 4096);
    EXPECT_EQ(s.value("performance/exactValidationCacheMiB").toInt(), 64);
    EXPECT_EQ(s.value("performance/undoSteps").toInt(), 200);
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(overlay);

    f.onDialog([&](QDialog& d) {
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::RestoreDefaults)->click();
        // Restoring the defaults selects preset 2, whose thread count and hidden cache are stored
        // as 0, so the actual figures are worked out from the machine.
        EXPECT_EQ(child<QComboBox>(d, "resourcePreset")->currentIndex(), 2);
        pressOk(d);
    });
    showPerformanceSettings(f.host);
    EXPECT_EQ(s.value("performance/geometryThreads").toInt(), 0);
    EXPECT_EQ(s.value("performance/hiddenCacheMiB").toInt(), 0);
    EXPECT_EQ(s.value("performance/workerIdleSeconds").toInt(), 30);
    EXPECT_EQ(s.value("performance/undoSteps").toInt(), 100);
    EXPECT_FALSE(overlay);
    EXPECT_FALSE(overlayAction->isChecked());
    // The overlay action was unchecked by the dialog, yet its slot never ran; otherwise the
    // overlay would be switched a second time through the action.
    EXPECT_EQ(overlaySlots, 0);
}

TEST_F(SettingsDialogs, PerformancePresetValuesByMachine)
{
    // Unknown memory gives 512 MiB. Otherwise the preset is an eighth of memory held to 128..4096:
    // 8 GiB gives 1024, 512 MiB would give 64 and is raised to 128, and 64 GiB would give 8192 and
    // is cut to 4096.
    EXPECT_EQ(presetHiddenCacheMiB(0), 512);
    EXPECT_EQ(presetHiddenCacheMiB(1ull << 30), 128);
    EXPECT_EQ(presetHiddenCacheMiB(512ull << 20), 128);
    EXPECT_EQ(presetHiddenCacheMiB(8ull << 30), 1024);
    EXPECT_EQ(presetHiddenCacheMiB(16ull << 30), 2048);
    EXPECT_EQ(presetHiddenCacheMiB(32ull << 30), 4096);
    EXPECT_EQ(presetHiddenCacheMiB(64ull << 30), 4096);
    // Preset 1 uses at most 2 threads and never more than the processors. Preset 3 leaves two
    // processors free but keeps at least one thread, so 2 processors give 1; on 128 processors it
    // stops at 62, not 126.
    for (auto [processors, saveMemory, moreCache] : {std::tuple{1, 1, 1}, {2, 2, 1}, {128, 2, 62}}) {
        // The count is copied under a new name because C++17 does not let a lambda capture a
        // structured binding directly.
        f.host.logicalProcessors = [p = processors] { return p; };
        int saved = -1, more = -1;
        f.onDialog([&](QDialog& d) {
            auto* preset = child<QComboBox>(d, "resourcePreset");
            emit preset->activated(1);
            saved = child<QSpinBox>(d, "geometryThreads")->value();
            emit preset->activated(3);
            more = child<QSpinBox>(d, "geometryThreads")->value();
            emit preset->activated(0); // Custom changes nothing
            EXPECT_EQ(child<QSpinBox>(d, "geometryThreads")->value(), more);
            pressCancel(d);
        });
        showPerformanceSettings(f.host);
        EXPECT_EQ(saved, saveMemory) << processors;
        EXPECT_EQ(more, moreCache) << processors;
    }
}

TEST_F(SettingsDialogs, PerformanceWarnsOfSoftwareRendering)
{
    // Captured by reference, so changing it while the dialog is open changes what the next
    // graphics query reports.
    bool software = true;
    f.host.graphicsInfo = [&] {
        // No driver entry is given, which is why the label must fall back to Unknown.
        return QJsonObject{{"gl_renderer", "llvmpipe"}, {"software_renderer_suspected", software}};
    };
    f.onDialog([&](QDialog& d) {
        auto* label = child<QLabel>(d, "performanceGraphicsStatus");
        EXPECT_TRUE(label->text().startsWith("3D GPU: llvmpipe\nDriver: Unknown"));
        EXPECT_TRUE(label->text().endsWith("Windows graphics preference."));
        EXPECT_EQ(label->styleSheet(), "color: #e1a343");
        // Changing the flag alone does not redraw the label; the undo edit below makes the dialog
        // query the graphics again and drop the warning colour.
        software = false;
        child<QSpinBox>(d, "undoSteps")->setValue(50); // any change refreshes
        EXPECT_EQ(label->styleSheet(), "");
        EXPECT_TRUE(child<QLabel>(d, "performanceHardware")->text().startsWith("CPU: "));
        pressCancel(d);
    });
    showPerformanceSettings(f.host);
}

TEST_F(SettingsDialogs, StoredValuesOutOfRangeOpenClamped)
{
    struct Case {
        std::function<void(SettingsHost&)> open;
        const char* key;
        QVariant stored;
        const char* control;
        double shown;
    };
    // Each row stores a value beyond one end of its control's range and names the limit that must
    // be shown, such as a release factor of 7 opening as 2.5. The limits are written out here, so
    // changing a range in a dialog means changing its row.
    const Case cases[] = {
        {showAutosaveSettings, "autosave/seconds", -5, "autosaveSeconds", 10},
        {showPerformanceSettings, "performance/undoSteps", 5000, "undoSteps", 1000},
        {showPerformanceSettings, "performance/undoSteps", 2, "undoSteps", 10},
        {showPerformanceSettings, "performance/workerIdleSeconds", 1, "geometryWorkerIdleSeconds", 5},
        {showPerformanceSettings, "performance/hiddenCacheMiB", 999999, "hiddenCacheMiB", 65536},
        {showPerformanceSettings, "performance/exactValidationCacheMiB", 99999, "exactValidationCacheMiB", 16384},
        {showPerformanceSettings, "performance/geometryQueueWindow", 1000, "geometryQueueWindow", 256},
        {showCursorSettings, "cursor/size", 500, "cursorSize", 128},
        {showCursorSettings, "cursor/crosshairSize", 900, "crosshairSize", 256},
        {showCursorSettings, "snapping/markerSize", 1, "cursorSnapMarker", 4},
        {showCursorSettings, "snapping/sensitivity", 500, "cursorSnapRadius", 96},
        {showCursorSettings, "cursor/measurementFont", 4, "measurementFontSize", 12},
        {showCursorSettings, "dimension/textHeight", 1000, "dimensionFontSize", 256},
        {showSnapSettings, "snapping/axisSensitivity", 1, "snapAxisSensitivity", 3},
        {showSnapSettings, "snapping/releaseFactor", 7, "snapReleaseFactor", 2.5},
        {showSnapSettings, "snapping/priority/Endpoint", 40, "snapPriority_Endpoint", 10},
    };
    for (const Case& c : cases) {
        // Several rows open the same dialog, so a value left by one row must not reach the next.
        clearSettings();
        QSettings().setValue(QString::fromUtf8(c.key), c.stored);
        // No row expects -1, so a control that was not found under either type fails the
        // comparison instead of passing unnoticed.
        double shown = -1;
        f.onDialog([&](QDialog& d) {
            // A row does not say which kind of box it means. The integer box is tried first, and a
            // null result leads on to the decimal one, as for the release factor.
            if (auto* box = child<QSpinBox>(d, c.control))
                shown = box->value();
            else if (auto* decimal = child<QDoubleSpinBox>(d, c.control))
                shown = decimal->value();
            pressCancel(d);
        });
        c.open(f.host);
        EXPECT_DOUBLE_EQ(shown, c.shown) << c.key << " = " << c.stored.toString().toStdString();
        EXPECT_EQ(QSettings().value(QString::fromUtf8(c.key)), c.stored) << c.key; // Cancel writes nothing back
    }
}
