/*
 * Drives the measurement bar, its tool options and the turn profile panel of a main window, then
 * checks what reaches the view, the settings and the error messages. Widgets are found by object
 * name and worked by mouse, keys or setters, so a renamed object breaks a lookup here. Values flow
 * from a control into the viewport's state or properties, and for some of them on into QSettings.
 * The tests of remembered values destroy the window and open another, because a second window can
 * know the value only from the settings. The last test builds the turn profile panel without the
 * window's own copy, to watch its callback.
 */
#include "shell/shell_test_support.h"

#include "app/shell/turn_profile_controls.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_selection_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using MeasurementsTest = shell_test::WindowTest;

// The window is opened but not shown here, so isVisible() would be false for each child.
// isVisibleTo(&main) asks instead whether the child would appear along with the window, which
// makes the hidden option rows a real result.
TEST_F(MeasurementsTest, TheBarSitsInAFixedBottomDockWithItsToolOptionsHidden)
{
    ruvo::MainWindow& main = open(true);
    auto* dock = main.findChild<QDockWidget*>("measurementsDock");
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->windowTitle(), "Measurements");
    EXPECT_EQ(dock->features(), QDockWidget::NoDockWidgetFeatures);
    EXPECT_EQ(main.dockWidgetArea(dock), Qt::BottomDockWidgetArea);
    EXPECT_EQ(main.measurementInput->objectName(), "measurements");
    EXPECT_EQ(main.measurementInput->font().pixelSize(), 16);
    // Compared with the draw state and not with a literal, so the check holds for whatever
    // thickness the view starts with.
    EXPECT_EQ(main.boardThicknessBox->value(), main.viewport->drawState->boardThickness);
    EXPECT_FALSE(main.boardControls->isVisibleTo(&main));
    auto* sphere = main.findChild<QComboBox*>("sphereForm");
    // Asserted, because the next line reads index 4, the last of five entries.
    ASSERT_EQ(sphere->count(), 5);
    EXPECT_EQ(sphere->itemText(4), "Inward into face");
    EXPECT_EQ(main.viewport->property("sphereForm").toInt(), 0);
    sphere->setCurrentIndex(3);
    // The view receives the list index itself: choosing row 3 gives the property the value 3.
    // Reordering the rows would therefore change what a number means to the view.
    EXPECT_EQ(main.viewport->property("sphereForm").toInt(), 3);
    EXPECT_FALSE(main.findChild<QWidget*>("turnProfileOptions")->isVisibleTo(&main));

    main.boardThicknessBox->setValue(25);
    EXPECT_EQ(main.viewport->drawState->boardThickness, 25.0);
}

TEST_F(MeasurementsTest, TheInputFontIsClampedTo12To48Pixels)
{
    // Sizes below 12 rise to 12 and sizes above 48 drop to 48, so 5 becomes 12 and 100 becomes 48,
    // while 12 and 30 pass unchanged. The first pair spells out its type so that the bare braces
    // after it can be deduced.
    for (const auto& [stored, pixels] : {std::pair{5, 12}, {12, 12}, {30, 30}, {100, 48}}) {
        // The number has to be stored before the window is opened, since the font is checked on a
        // newly built input. The stored value is printed on failure to tell the rounds apart.
        QSettings().setValue("cursor/measurementFont", stored);
        window.reset();
        EXPECT_EQ(open(true).measurementInput->font().pixelSize(), pixels) << stored;
    }
}

TEST_F(MeasurementsTest, RegionFiltersPassAnExplicitMaskAndRememberTheirRow)
{
    // The window must really be shown in this test: isVisible() is checked on the row, and the
    // clicks go to widgets on screen.
    ruvo::MainWindow& main = open(true);
    main.show();
    auto* row = main.findChild<QWidget*>("regionSelectionFilters");
    auto* toggle = main.findChild<QToolButton*>("regionFiltersToggle");
    auto* hint = main.findChild<QLabel*>("regionSelectionHint");
    // Bound to the first window. After the restart the boxes are looked up on the new window
    // instead, as this reference is dead by then.
    const auto box = [&](const char* name) { return main.findChild<QCheckBox*>(name); };
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(row->isVisible());
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(row->isVisible());
    EXPECT_TRUE(QSettings().value("selection/showFilters").toBool());

    // The boxes start checked, so one click on each clears it and the four clicks together empty
    // the mask.
    for (const char* name : {"regionPoints", "regionEdges", "regionFaces", "regionObjects"}) {
        EXPECT_TRUE(box(name)->isChecked()) << name;
        QTest::mouseClick(box(name), Qt::LeftButton);
    }
    // An empty mask is a real choice that selects nothing; it does not fall back to selecting
    // everything. Both the stored state and the value the view reports must say 0, and the hint
    // tells the user.
    EXPECT_EQ(main.viewport->selectionState->regionSelectionTypes, 0);
    EXPECT_EQ(main.viewport->regionTypesShown(), 0);
    EXPECT_EQ(hint->text(), "No types checked: box selection selects nothing");
    QTest::mouseClick(box("regionFaces"), Qt::LeftButton);
    QTest::mouseClick(box("regionObjects"), Qt::LeftButton);
    // Faces and objects together make 12. With all four types the mask is 15, which leaves 3 for
    // points and edges.
    EXPECT_EQ(main.viewport->selectionState->regionSelectionTypes, 12);
    EXPECT_EQ(hint->text(), "Left → right: enclosed   Right → left: crossing   Shift: toggle hits");

    // The next start takes the stored mask and the shown row.
    window.reset();
    // Opened in the other language too, so the mask and the shown row are seen not to depend on
    // the interface language. This window is not shown, hence isVisibleTo below.
    ruvo::MainWindow& again = open(false);
    EXPECT_EQ(again.viewport->selectionState->regionSelectionTypes, 12);
    EXPECT_TRUE(again.findChild<QWidget*>("regionSelectionFilters")->isVisibleTo(&again));
    EXPECT_FALSE(again.findChild<QCheckBox*>("regionPoints")->isChecked());
    EXPECT_TRUE(again.findChild<QCheckBox*>("regionFaces")->isChecked());
    EXPECT_TRUE(again.findChild<QCheckBox*>("regionObjects")->isChecked());
    EXPECT_EQ(again.findChild<QLabel*>("regionSelectionHint")->text(),
        QString::fromUtf8("左→右：完整包圍\u3000右→左：交叉\u3000Shift：增減選取"));

    // "All types" goes through the viewport too, so it is stored as well.
    QTest::mouseClick(again.findChild<QPushButton*>("regionAllTypes"), Qt::LeftButton);
    // The click adds the missing points and edges: 12 + 3 gives the 15 found in the settings.
    EXPECT_TRUE(again.findChild<QCheckBox*>("regionPoints")->isChecked());
    EXPECT_EQ(QSettings().value("selection/regionTypes").toInt(), 15);
}

// Types the thickness as a user would, to cover the path from key presses through the commit to
// the view and the settings, which setValue() would bypass.
TEST_F(MeasurementsTest, TypedBoardThicknessIsStoredAndCheckedByTheView)
{
    ruvo::MainWindow& main = open(true);
    main.show();
    main.toolActions.at(28)->trigger(); // Board shows its thickness box
    QDoubleSpinBox* thickness = main.boardThicknessBox;
    ASSERT_TRUE(thickness->isVisible());
    QTest::mouseDClick(thickness->findChild<QLineEdit*>(), Qt::LeftButton);
    // Selecting the whole text first makes the typed digits replace the old value. Without it,
    // "25" would be inserted into the number already there.
    QTest::keyClick(thickness, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(thickness, "25");
    // Return commits the typed text; the view and the settings are checked after it.
    QTest::keyClick(thickness, Qt::Key_Return);
    EXPECT_EQ(main.viewport->drawState->boardThickness, 25.0);
    EXPECT_EQ(QSettings().value("drawing/boardThickness").toDouble(), 25.0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    window.reset();
    EXPECT_EQ(open(true).boardThicknessBox->value(), 25.0);
}

// Covers both directions of the panel: its controls write properties on the view, and
// showTurnProfileStage() sets its buttons and rows for a given stage and returns the prompt to
// display. The stages are passed in directly, without drawing a profile.
TEST_F(MeasurementsTest, TheTurnProfilePanelMirrorsItsChoicesAndFollowsTheStage)
{
    ruvo::MainWindow& main = open(true);
    QWidget* panel = main.findChild<QWidget*>("turnProfileOptions");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(main.viewport->property("turnProfileRadius").toDouble(), 10.0);
    EXPECT_EQ(main.viewport->property("turnProfileMirror").toBool(), false);
    auto* radius = panel->findChild<QDoubleSpinBox*>("turnProfileRadius");
    // Visibility is asked relative to the panel, because the panel itself is hidden while its tool
    // is not current. The radius row appears once segment index 2 is chosen.
    EXPECT_FALSE(radius->isVisibleTo(panel));
    panel->findChild<QComboBox*>("turnProfileSegment")->setCurrentIndex(2);
    EXPECT_TRUE(radius->isVisibleTo(panel));
    EXPECT_EQ(main.viewport->property("turnProfileSegment").toInt(), 2);
    panel->findChild<QCheckBox*>("turnProfileMirror")->setChecked(true);
    EXPECT_TRUE(main.viewport->property("turnProfileMirror").toBool());

    auto* advance = panel->findChild<QPushButton*>("turnProfileAdvance");
    EXPECT_EQ(ruvo::showTurnProfileStage(panel, 0, false), "1. Click to start the axis");
    EXPECT_FALSE(panel->findChild<QPushButton*>("turnProfileBack")->isEnabled());
    EXPECT_EQ(ruvo::showTurnProfileStage(panel, 2, false), "2. Click the outline or enter dimensions and choose Add point");
    // At stage 2 the last argument decides whether the user may go on: false keeps the button
    // disabled, true enables it with the text "Preview". At stage 4 the button is enabled even
    // with false and reads "Finish".
    EXPECT_FALSE(advance->isEnabled());
    EXPECT_FALSE(panel->findChild<QComboBox*>("turnProfileAxis")->isVisibleTo(panel));
    ruvo::showTurnProfileStage(panel, 2, true);
    // The window disables the whole panel while another tool is current.
    EXPECT_TRUE(advance->isEnabledTo(panel));
    EXPECT_EQ(advance->text(), "Preview");
    ruvo::showTurnProfileStage(panel, 3, true);
    EXPECT_FALSE(panel->findChild<QToolButton*>("turnProfileMore")->isEnabled());
    ruvo::showTurnProfileStage(panel, 4, false);
    EXPECT_TRUE(advance->isEnabledTo(panel));
    EXPECT_EQ(advance->text(), "Finish");
    // Stage 7 has no prompt, and the caller gets an empty string for it.
    EXPECT_TRUE(ruvo::showTurnProfileStage(panel, 7, false).isEmpty());

    ruvo::showTurnProfileValues(panel, 120, 45);
    EXPECT_EQ(panel->findChild<QDoubleSpinBox*>("turnProfileDiameter")->value(), 45.0);
}

TEST_F(MeasurementsTest, EscapeTakesTheTurnProfilePanelBackToTheAxisStart)
{
    ruvo::MainWindow& main = open(true);
    main.show();
    main.toolActions.at(34)->trigger();
    QWidget* panel = main.findChild<QWidget*>("turnProfileOptions");
    auto* back = panel->findChild<QPushButton*>("turnProfileBack");
    auto* advance = panel->findChild<QPushButton*>("turnProfileAdvance");
    auto* axis = panel->findChild<QComboBox*>("turnProfileAxis");
    // Three typed entries bring the tool to a stage where Back and Preview are both available and
    // the axis list is hidden.
    for (const char* typed : {"0,0,0", "0,40", "100,40"}) {
        QTest::keyClicks(main.measurementInput, typed);
        QTest::keyClick(main.measurementInput, Qt::Key_Return);
    }
    // These three are asserted because Escape must reverse them. If the tool had never advanced,
    // the checks after the key would hold without any reset.
    ASSERT_TRUE(back->isEnabled()) << messages.join('\n').toStdString();
    ASSERT_TRUE(advance->isEnabled());
    ASSERT_FALSE(axis->isVisibleTo(panel));

    // No mouse move follows: the reset itself must bring the panel back.
    QTest::keyClick(main.viewport, Qt::Key_Escape);
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(advance->isEnabled());
    EXPECT_TRUE(axis->isVisibleTo(panel));
    EXPECT_TRUE(axis->isEnabled());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(MeasurementsTest, AddPointTakesTheTypedButUnconfirmedNumbers)
{
    ruvo::MainWindow& main = open(true);
    QWidget parent;
    // Starting at -1 shows whether the callback ran at all: the expected diameter is 0, which a
    // variable starting at 0 would match by accident.
    double position = -1, diameter = -1;
    QWidget* panel = ruvo::createTurnProfileControls(*main.viewport, true, &parent,
        {.addDimension = [&](double p, double d) { position = p; diameter = d; }});
    auto* box = panel->findChild<QDoubleSpinBox*>("turnProfilePosition");
    auto* edit = box->findChild<QLineEdit*>();
    // Puts text into the editor without Return or a change of focus, so the number is still
    // unconfirmed when Add point is clicked. The callback must nevertheless receive 250, with 0
    // from the diameter box that was left alone.
    edit->setText("250");
    panel->findChild<QPushButton*>("turnProfileAdd")->click();
    EXPECT_EQ(position, 250.0);
    EXPECT_EQ(diameter, 0.0);
}

} // namespace
