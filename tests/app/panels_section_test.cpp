/*
 * Checks the section dock from the command that opens it to the drawing made from its plane, and
 * the rules for door hinges. The command resolves the selection to one root and stores it as the
 * target in the view's section state. The dock's axis, position, slider and check boxes then edit
 * that same state, with the target's bounds setting the range. Its button turns the current plane
 * into a stored drawing and opens it in the 2D workspace. The hinge test needs no window and works
 * on a plain list of entities.
 */
#include "shell/shell_test_support.h"

#include "app/shell/door_hinge_edit.h"
#include "app/shell/section_plane.h"
#include "drawings/workspace/drawing_workspace.h"
#include "tests/ai/observation/scene_fixtures.h"
#include "tests/support/error_text.h"
#include "tests/support/system_wheel.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_section_state.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QUuid>

namespace {

// Leaves the kind at its default; tests that need a group set it afterwards. An empty parent puts
// the entity at the top level.
ruvo::Entity box(const char* name, double width, double depth, double height, const QString& parent = {})
{
    ruvo::Entity e;
    e.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    e.name = QString::fromLatin1(name);
    e.width = width;
    e.depth = depth;
    e.height = height;
    e.parentId = parent;
    return e;
}

// The lookup starts from the dock, so a widget of the same name elsewhere in the window is not
// picked up. The dock is created on first use, so the section command must have run before in() is
// called.
class SectionTest : public shell_test::WindowTest {
protected:
    template <typename T>
    static T* in(ruvo::MainWindow& main, const char* name)
    {
        return main.findChild<QDockWidget*>("sectionDock")->findChild<T*>(QString::fromLatin1(name));
    }
};

TEST(SectionPlane, SliderAndTitleFollowThePlane)
{
    // The slider runs from 0 to 1000 across the range: 450 of 600 is three quarters, giving 750.
    // Positions beyond the ends are pinned, so 700 gives 1000 and -5 gives 0.
    EXPECT_EQ(ruvo::sectionSliderPosition(450, 0, 600), 750);
    EXPECT_EQ(ruvo::sectionSliderPosition(700, 0, 600), 1000);
    EXPECT_EQ(ruvo::sectionSliderPosition(-5, 0, 600), 0);
    EXPECT_EQ(ruvo::sectionSliderPosition(0.5, 0, 1), 500);
    // Axis 1 is written as Y and axis 2 as Z, and the number appears without trailing zeros.
    EXPECT_EQ(ruvo::sectionDrawingTitle("Cabinet", 1, 125.5), QString::fromUtf8("Cabinet · 剖面 Y=125.5 mm"));
    EXPECT_EQ(ruvo::sectionDrawingTitle("Top", 2, 0.1), QString::fromUtf8("Top · 剖面 Z=0.1 mm"));
}

TEST_F(SectionTest, TheCommandNeedsExactlyOneRootAndTargetsIt)
{
    ruvo::Entity group = box("Kitchen", 0, 0, 0);
    group.kind = ruvo::EntityKind::Group;
    ruvo::Entity inside = box("Door", 600, 18, 700, group.id);
    ruvo::Entity other = box("Table", 1200, 800, 740);
    ruvo::MainWindow& main = withProject({group, inside, other});
    QAction* command = main.command("sectionControls");
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->isEnabled());

    // The door belongs to the kitchen group and the table stands alone, so this selection has two
    // roots. The command refuses it in the status bar and does not even create the dock.
    main.viewport->selectObjects({inside.id, other.id});
    command->trigger();
    EXPECT_EQ(main.findChild<QDockWidget*>("sectionDock"), nullptr);
    EXPECT_EQ(main.statusBar()->currentMessage(), QString::fromUtf8("SECTION：請先選一件物件或一個群組，再開啟剖切。"));

    // A group with its own member is one root: the group.
    main.viewport->selectObjects({group.id, inside.id});
    command->trigger();
    ASSERT_NE(main.findChild<QDockWidget*>("sectionDock"), nullptr);
    EXPECT_EQ(main.viewport->sectionState->section.targetId, group.id);
    EXPECT_TRUE(main.viewport->sectionState->section.enabled);
    EXPECT_EQ(in<QLabel>(main, "sectionTarget")->text(), "Kitchen");

    main.viewport->selectObjects({other.id});
    command->trigger();
    // Running the command again points the existing dock at the new target; a second dock would
    // make the lookups by name ambiguous.
    EXPECT_EQ(main.findChildren<QDockWidget*>("sectionDock").size(), 1);
    EXPECT_EQ(main.viewport->sectionState->section.targetId, other.id);
    EXPECT_EQ(in<QLabel>(main, "sectionTarget")->text(), "Table");
}

TEST_F(SectionTest, SliderPositionAxisAndReverseDriveTheCut)
{
    ruvo::Entity table = box("Table", 600, 400, 700);
    ruvo::MainWindow& main = withProject({table});
    main.viewport->selectObjects({table.id});
    main.showSectionControls();
    auto* axis = in<QComboBox>(main, "sectionAxis");
    auto* position = in<QDoubleSpinBox>(main, "sectionPosition");
    auto* slider = in<QSlider>(main, "sectionSlider");
    const std::array<double, 6> bounds = main.viewport->currentSectionBounds();
    // The bounds hold three minimums followed by three maximums, so the axis index reads its
    // minimum at a and its maximum at a + 3.
    const int a = axis->currentIndex();
    const double lo = bounds[std::size_t(a)];
    // The range is kept at least 1 wide, so a target that is flat along the axis still gives the
    // slider something to divide by.
    const double hi = std::max(bounds[std::size_t(a + 3)], lo + 1);
    // The plane starts in the middle, rounded to three decimals as the position box shows it. That
    // rounding is why the offsets below are compared within 0.001.
    EXPECT_DOUBLE_EQ(position->value(), std::round((lo + hi) / 2 * 1000) / 1000);

    slider->setValue(500);
    EXPECT_NEAR(main.viewport->sectionState->section.offset, lo + (hi - lo) / 2, 1e-3);
    // The position box accepts a plane outside the target. The slider stops at its end, 1000, and
    // must not write that end back: the offset has to stay at hi + 100.
    position->setValue(hi + 100);
    EXPECT_EQ(slider->value(), 1000);
    EXPECT_NEAR(main.viewport->sectionState->section.offset, hi + 100, 1e-3);

    // Changing the axis puts the plane in the middle of the new range. The old offset was measured
    // along another direction, so it is not carried over.
    axis->setCurrentIndex((a + 1) % 3);
    const std::array<double, 6> turned = main.viewport->currentSectionBounds();
    const int b = axis->currentIndex();
    const double middle = (turned[std::size_t(b)] + std::max(turned[std::size_t(b + 3)], turned[std::size_t(b)] + 1)) / 2;
    EXPECT_NEAR(main.viewport->sectionState->section.offset, middle, 1e-3);
    EXPECT_EQ(main.viewport->sectionState->section.axis, b);

    in<QCheckBox>(main, "sectionReverse")->setChecked(true);
    EXPECT_TRUE(main.viewport->sectionState->section.flipped);
    in<QCheckBox>(main, "sectionEnabled")->setChecked(false);
    EXPECT_FALSE(main.viewport->sectionState->section.enabled);
    // The plane stays where it was, so a section drawing can still be made from it.
    EXPECT_TRUE(in<QPushButton>(main, "createViewportSection")->isEnabled());
}

// Passing over the dock's list, box and slider, the wheel changes no cut;
// the list takes it once it has the keyboard focus.
TEST_F(SectionTest, TheWheelChangesNothingItDoesNotHaveTheFocusOf)
{
    ruvo::Entity table = box("Table", 600, 400, 700);
    ruvo::MainWindow& main = withProject({table});
    // The controls need a visible window with a real layout, as the wheel is turned at the centre
    // of each one. Raising the dock brings it forward if it shares its area with others, and the
    // pending events finish the layout.
    main.resize(1600, 900);
    main.show();
    main.viewport->selectObjects({table.id});
    main.showSectionControls();
    main.findChild<QDockWidget*>("sectionDock")->raise();
    QCoreApplication::processEvents();
    auto* axis = in<QComboBox>(main, "sectionAxis");
    // A copy, not a reference, so it keeps the state from before the wheel turns.
    const ruvo::SectionSettings before = main.viewport->sectionState->section;
    // The casts give the list a single element type, which the loop needs.
    for (QWidget* control : {static_cast<QWidget*>(axis), static_cast<QWidget*>(in<QDoubleSpinBox>(main, "sectionPosition")),
                             static_cast<QWidget*>(in<QSlider>(main, "sectionSlider"))}) {
        SCOPED_TRACE(control->objectName().toStdString());
        ASSERT_TRUE(control->isVisible());
        // An angle of -120 is one notch of an ordinary wheel, enough to change a list or box that
        // accepts it.
        varno_test::turnWheel(control, control->rect().center(), -120);
        EXPECT_EQ(main.viewport->sectionState->section.axis, before.axis);
        EXPECT_EQ(main.viewport->sectionState->section.offset, before.offset);
    }
    // A widget has keyboard focus only inside the active window, so the window is activated before
    // the list asks for it.
    QApplication::setActiveWindow(&main);
    axis->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(axis->hasFocus());
    // The same notch at the same place now changes the axis, which shows that the earlier turns
    // were ignored for lack of focus and not because they failed to arrive.
    varno_test::turnWheel(axis, axis->rect().center(), -120);
    EXPECT_NE(main.viewport->sectionState->section.axis, before.axis);
}

TEST_F(SectionTest, ClosingTheDockSwitchesTheCutOff)
{
    ruvo::Entity table = box("Table", 600, 400, 700);
    ruvo::MainWindow& main = withProject({table});
    main.show();
    main.viewport->selectObjects({table.id});
    main.showSectionControls();
    // Asserted first, or the check after closing would also pass for a cut that was never on.
    ASSERT_TRUE(main.viewport->sectionState->section.enabled);
    main.findChild<QDockWidget*>("sectionDock")->close();
    EXPECT_FALSE(main.viewport->sectionState->section.enabled);
}

// A polygon mesh has no exact shape to box: the cut's frame holds its vertices,
// measured in the mesh's own placement.
TEST_F(SectionTest, AMeshTargetIsFramedByItsVerticesInItsOwnPlacement)
{
    ruvo::Entity chair = observation_test::meshEntity(observation_test::boxMesh({0, 0, 0}, {600, 400, 700}),
                                                      QStringLiteral("Chair"), {1000, 500, 0});
    // The turn and the offset of {1000, 500, 0} tell the two frames apart: bounds taken in world
    // space would not come out as 0 to 600, 400 and 700.
    chair.rotation = {0, 0, 30};
    ruvo::MainWindow& main = withProject({chair});
    main.viewport->selectObjects({chair.id});
    main.command("sectionControls")->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ASSERT_NE(main.findChild<QDockWidget*>("sectionDock"), nullptr);
    EXPECT_TRUE(main.viewport->sectionState->section.enabled);
    const std::array<double, 6> bounds = main.viewport->currentSectionBounds();
    const std::array<double, 6> local{0, 0, 0, 600, 400, 700};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(bounds[i], local[i], 1e-6) << i;
    const auto a = std::size_t(in<QComboBox>(main, "sectionAxis")->currentIndex());
    // The plane starts in the middle of the mesh's own extent along the chosen axis; across Y that
    // is (0 + 400) / 2 = 200.
    EXPECT_DOUBLE_EQ(in<QDoubleSpinBox>(main, "sectionPosition")->value(), (local[a] + local[a + 3]) / 2);
}

// The dock's plane becomes a section drawing of the target in the 2D tab, cut
// where the 3D view cuts: a 600 mm wide box cut across Y shows its 600 x 700 outline.
TEST_F(SectionTest, TheDocksPlaneBecomesASectionDrawingOfTheTarget)
{
    ruvo::Entity table = box("Table", 600, 400, 700);
    ruvo::MainWindow& main = withProject({table});
    main.show();
    main.viewport->selectObjects({table.id});
    main.showSectionControls();
    // Away from the middle at 200, so the drawing must take the dock's current position and not
    // the starting one. The axis is left as the dock chose it, which the expected title gives as
    // Y.
    in<QDoubleSpinBox>(main, "sectionPosition")->setValue(150.0);
    auto* create = in<QPushButton>(main, "createViewportSection");
    ASSERT_TRUE(create->isEnabled());
    QTest::mouseClick(create, Qt::LeftButton);

    ASSERT_EQ(main.document.data().drawings.size(), 1u);
    const ruvo::DrawingView& view = main.document.data().drawings.front();
    EXPECT_EQ(view.type, ruvo::DrawingSection);
    EXPECT_EQ(view.name, QString::fromUtf8("Table · 剖面 Y=150 mm"));
    EXPECT_EQ(view.sources, QList<QString>{table.id});
    EXPECT_EQ(view.sectionAxis, 1);
    EXPECT_EQ(view.sectionDepth, 150.0);
    // Making the drawing also switches to the 2D tab and loads the result there, so the cut can be
    // read from the workspace's current document.
    EXPECT_EQ(main.workspaces->currentWidget(), main.drawingWorkspace);
    ASSERT_TRUE(main.drawingWorkspace->currentDocument);
    const ruvo::DrawingDocument& cut = *main.drawingWorkspace->currentDocument;
    ASSERT_FALSE(cut.hatches.empty());
    // Gathers the points of the first hatch's loops just to measure their extent, so their order
    // and the joins between loops do not matter.
    QPolygonF outline;
    for (const std::vector<QPointF>& loop : cut.hatches.front().boundaries)
        for (const QPointF p : loop)
            outline.append(p);
    EXPECT_NEAR(outline.boundingRect().width(), 600.0, 1e-6);
    EXPECT_NEAR(outline.boundingRect().height(), 700.0, 1e-6);

    // A target removed since is refused and nothing is stored.
    main.document.erase(table.id);
    main.refresh();
    // Read after the erase, so that the comparison covers the refused attempt alone.
    const std::size_t steps = main.document.undoIndex();
    QTest::mouseClick(create, Qt::LeftButton);
    EXPECT_EQ(main.document.undoIndex(), steps);
    EXPECT_EQ(messages.last(), QString::fromUtf8("Operation not completed: 剖切物件已移除，請重新選取。"));
}

TEST(DoorHinge, AHingeLivesOnOneLevelOfADoor)
{
    std::vector<ruvo::Entity> entities;
    ruvo::Entity door = box("Door", 0, 0, 0);
    door.kind = ruvo::EntityKind::Group;
    ruvo::Entity leaf = box("Leaf", 400, 18, 700, door.id);
    ruvo::Entity knob = box("Knob", 20, 20, 20, door.id);
    // The list holds copies, so results are read from it and not from the variables above: index 0
    // is the door group, 1 the leaf and 2 the knob.
    entities = {door, leaf, knob};
    const ruvo::DoorHingeMetadata hinge{{0, 0, 0}, {0, 0, 700}, 90};

    ruvo::setDoorHinge(entities, leaf.id, hinge);
    EXPECT_TRUE(entities[1].doorHinge.has_value());
    // Setting it on the group clears it below.
    ruvo::setDoorHinge(entities, door.id, hinge);
    EXPECT_TRUE(entities[0].doorHinge.has_value());
    EXPECT_FALSE(entities[1].doorHinge.has_value());
    // Below an existing door it is refused; removing never looks around.
    EXPECT_EQ(varno_test::errorOf([&] { ruvo::setDoorHinge(entities, knob.id, hinge); }),
        "此板已屬另一道門；請選取該門群組修改，或先取消其門板設定。");
    // The knob has no hinge, and removing one that is not there is accepted quietly, even below a
    // hinged door.
    EXPECT_NO_THROW(ruvo::setDoorHinge(entities, knob.id, std::nullopt));
    ruvo::setDoorHinge(entities, door.id, std::nullopt);
    EXPECT_FALSE(entities[0].doorHinge.has_value());

    // Written straight into the list to get a locked member with its own hinge. Setting a hinge on
    // the group would have to clear this one, so the lock makes the whole call fail.
    entities[2].doorHinge = hinge;
    entities[2].locked = true;
    EXPECT_EQ(varno_test::errorOf([&] { ruvo::setDoorHinge(entities, door.id, hinge); }), "門群組內有已鎖定的門板，請先解鎖。");
    // A lock on the group also covers its members: the unlocked leaf is refused, even for a
    // removal.
    entities[0].locked = true;
    EXPECT_EQ(varno_test::errorOf([&] { ruvo::setDoorHinge(entities, leaf.id, std::nullopt); }), "門板或父群組已鎖定，請先解鎖。");
    // An id that is not in the list is reported as an error and not ignored.
    EXPECT_EQ(varno_test::errorOf([&] { ruvo::setDoorHinge(entities, "gone", hinge); }), "門板已移除，請重新選取。");
}

} // namespace
