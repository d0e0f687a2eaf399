// The interior lights dock of a shown window under real input: a light added
// with its button lands above the scene, or under the ceiling the scene
// analysis finds, and is dragged in the view with the mouse as one undo step
// that Undo takes back exactly; the fields edit the current light, copy and
// delete work on it; the ceiling layout fills a room once, also the hollow of
// a single solid about the room but never its material or what lies outside
// its walls, and measures a polygon mesh in it by its vertices; the fixture
// command is there beside them.
#include "tests/ai/observation/scene_fixtures.h"
#include "tests/app/shell/shown_window_support.h"
#include "tests/support/system_wheel.h"
#include "tests/support/wait_until.h"
#include "tests/viewport/widget/widget_test_support.h"

#include "model/document/project_file.h"
#include "render/workspace/render_parameter_track.h"

#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_selection_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <gp_Pnt.hxx>

namespace {

// The walls of a 4200 × 3000 room, 200 mm thick and `height` high, as one
// ring solid (what Offset and Push/Pull make of a rectangle).
ruvo::Entity ringWalls(double height)
{
    const TopoDS_Shape outer = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(4200, 3000, height)).Shape();
    const TopoDS_Shape inner = BRepPrimAPI_MakeBox(gp_Pnt(200, 200, -10), gp_Pnt(4000, 2800, height + 10)).Shape();
    BRepAlgoAPI_Cut ring(outer, inner);
    EXPECT_TRUE(ring.IsDone());
    return observation_test::brepEntity(ring.Shape(), QStringLiteral("Walls"));
}

// An L of 200 mm walls 2600 high: a 4200 × 4200 square less its 2100 × 2100
// corner towards +x and +y, as one solid.
ruvo::Entity lWalls()
{
    TopoDS_Shape walls = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(4200, 4200, 2600)).Shape();
    for (const auto& [from, to] : {std::pair{gp_Pnt(2100, 2100, -10), gp_Pnt(4300, 4300, 2610)},
                                   {gp_Pnt(200, 200, -10), gp_Pnt(4000, 1900, 2610)},
                                   {gp_Pnt(200, 200, -10), gp_Pnt(1900, 4000, 2610)}}) {
        BRepAlgoAPI_Cut cut(walls, BRepPrimAPI_MakeBox(from, to).Shape());
        EXPECT_TRUE(cut.IsDone());
        walls = cut.Shape();
    }
    return observation_test::brepEntity(walls, QStringLiteral("Walls"));
}

// A room modelled as one closed solid: a 4200 × 3000 × 2900 block with the
// room's air cut out of its inside, 200 mm walls, a 100 mm floor and a 200 mm top.
ruvo::Entity hollowRoom()
{
    const TopoDS_Shape block = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(4200, 3000, 2900)).Shape();
    const TopoDS_Shape air = BRepPrimAPI_MakeBox(gp_Pnt(200, 200, 100), gp_Pnt(4000, 2800, 2700)).Shape();
    BRepAlgoAPI_Cut room(block, air);
    EXPECT_TRUE(room.IsDone());
    return observation_test::brepEntity(room.Shape(), QStringLiteral("Room"));
}

class RenderLightsPanelTest : public shell_test::ShownWindowTest {
protected:
    template <typename T> static T* part(ruvo::MainWindow& main, const char* name)
    {
        auto* found = main.findChild<QDockWidget*>(QStringLiteral("renderLightsDock"))
                          ->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    static void press(ruvo::MainWindow& main, const char* name)
    {
        auto* button = part<QPushButton>(main, name);
        ASSERT_TRUE(button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static QAction* undo(ruvo::MainWindow& main)
    {
        for (QAction* each : main.findChildren<QAction*>())
            if (each->property("commandId").toString() == QStringLiteral("Undo"))
                return each;
        return nullptr;
    }
    static const ruvo::RenderLight& only(ruvo::MainWindow& main)
    {
        EXPECT_EQ(main.document.data().renderLights.size(), 1u);
        return main.document.data().renderLights.front();
    }
};

TEST_F(RenderLightsPanelTest, ALightAddedInTheDockIsDraggedInTheViewAsOneUndoStep)
{
    ruvo::MainWindow& main = shown({wt::box(QStringLiteral("b"), 0, 0, 0, 400, 200, 900)});
    command(main, "renderLights");
    command(main, "renderLights");
    ASSERT_EQ(main.findChildren<QDockWidget*>(QStringLiteral("renderLightsDock")).size(), 1);
    auto* list = part<QListWidget>(main, "renderLightList");
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(part<QLineEdit>(main, "renderLightName")->isEnabled());
    EXPECT_FALSE(part<QDoubleSpinBox>(main, "renderLight_x")->isEnabled());

    // Nothing selected and no ceiling: the light goes 300 mm above the scene's top.
    press(main, "renderLightAddPoint");
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    const ruvo::RenderLight added = only(main);
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Add render light"));
    EXPECT_EQ(added.name, QStringLiteral("Point 1"));
    EXPECT_FALSE(added.spot);
    EXPECT_EQ(added.position, (ruvo::Vec3{200, 100, 1200}));
    EXPECT_DOUBLE_EQ(added.temperature, 2800) << "balanced as a decorative point light";
    ruvo::Viewport& view = *main.viewport;
    EXPECT_EQ(view.selectionState->selectedLightId, added.id);
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(part<QDoubleSpinBox>(main, "renderLight_z")->value(), 1200);
    for (const char* key : {"renderLight_linearLength", "renderLight_outerAngle", "renderLight_azimuth"})
        EXPECT_FALSE(part<QDoubleSpinBox>(main, key)->isEnabled()) << key;
    EXPECT_TRUE(part<QDoubleSpinBox>(main, "renderLight_range")->isEnabled());

    // The mouse drags the light's centre across the view. From above the
    // upward arm lies a hair beside the centre: the press is on the centre
    // itself, not at the nearest whole pixel, which may lie nearer the arm.
    look(view, 0, {200, 100, 0}, 3000);
    const QPointF from = view.projectToScreen(added.position);
    const QPointF to = from + QPointF(80, 40);
    const std::size_t steps = main.document.undoIndex();
    mouse(view, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(view, QEvent::MouseMove, from + QPointF(40, 20), Qt::NoButton, Qt::LeftButton);
    mouse(view, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(main.document.undoIndex(), steps + 1);
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Edit light control"));
    const ruvo::RenderLight moved = only(main);
    EXPECT_NE(moved.position, added.position);
    // The press took the centre, which moves in its plane.
    EXPECT_NEAR(moved.position.z, added.position.z, 1.0);
    EXPECT_NEAR(view.projectToScreen(moved.position).x(), to.x(), 6);
    EXPECT_NEAR(view.projectToScreen(moved.position).y(), to.y(), 6);
    EXPECT_EQ(part<QDoubleSpinBox>(main, "renderLight_x")->value(), std::round(moved.position.x * 10) / 10);

    QAction* back = undo(main);
    ASSERT_TRUE(back && back->isEnabled());
    back->trigger();
    EXPECT_EQ(only(main), added);
    EXPECT_EQ(part<QDoubleSpinBox>(main, "renderLight_x")->value(), 200);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(RenderLightsPanelTest, TheFieldsEditCopyAndDeleteTheCurrentLight)
{
    ruvo::MainWindow& main = shown({wt::box(QStringLiteral("b"), 0, 0, 0)});
    command(main, "renderLights");
    press(main, "renderLightAddSpot");
    ASSERT_EQ(main.document.data().renderLights.size(), 1u);

    // An inner beam typed wider than the outer one is kept just inside it.
    auto* outer = part<QDoubleSpinBox>(main, "renderLight_outerAngle");
    auto* inner = part<QDoubleSpinBox>(main, "renderLight_innerAngle");
    outer->setValue(60);
    inner->setValue(80);
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Edit render light"));
    EXPECT_DOUBLE_EQ(only(main).outerAngle, 60);
    EXPECT_DOUBLE_EQ(only(main).innerAngle, 59.9);
    EXPECT_DOUBLE_EQ(inner->value(), 59.9);

    // Spot to strip by the keyboard: the strip takes the length field's 1200.
    auto* type = part<QComboBox>(main, "renderLightType");
    type->setFocus();
    QTest::keyClick(type, Qt::Key_Down);
    EXPECT_EQ(only(main).linearLength, 1200);
    EXPECT_FALSE(only(main).spot);
    EXPECT_TRUE(part<QDoubleSpinBox>(main, "renderLight_linearLength")->isEnabled());
    EXPECT_TRUE(part<QDoubleSpinBox>(main, "renderLight_azimuth")->isEnabled());
    EXPECT_FALSE(part<QDoubleSpinBox>(main, "renderLight_elevation")->isEnabled());

    // A cleared name keeps the old one; a switched-off light is listed as off.
    auto* name = part<QLineEdit>(main, "renderLightName");
    name->clear();
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(only(main).name, QStringLiteral("Spot 1"));
    part<QCheckBox>(main, "renderLightEnabled")->setFocus();
    QTest::keyClick(part<QCheckBox>(main, "renderLightEnabled"), Qt::Key_Space);
    EXPECT_FALSE(only(main).enabled);
    auto* list = part<QListWidget>(main, "renderLightList");
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Off · Spot 1"));

    const ruvo::RenderLight original = only(main);
    press(main, "renderLightDuplicate");
    const auto& lights = main.document.data().renderLights;
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Copy render light"));
    EXPECT_EQ(lights[1].name, QStringLiteral("Spot 1 Copy"));
    EXPECT_EQ(lights[1].position.x, original.position.x + 300);
    EXPECT_NE(lights[1].id, original.id);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(main.viewport->selectionState->selectedLightId, lights[1].id);

    const QString copyId = lights[1].id;
    press(main, "renderLightDelete");
    EXPECT_TRUE(main.viewport->selectionState->selectedLightId.isEmpty()) << "the deleted light is not held selected";
    EXPECT_NE(main.viewport->selectionState->selectedLightId, copyId);
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Delete render light"));
    ASSERT_EQ(main.document.data().renderLights.size(), 1u);
    EXPECT_EQ(only(main), original);
    EXPECT_EQ(list->currentRow(), 0);

    // Above the selection: refused with nothing selected, else 300 mm over its box.
    press(main, "renderLightAboveSelection");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.takeFirst(), QStringLiteral("Operation not completed: 請先選擇要照射的物件。"));
    part<QDoubleSpinBox>(main, "renderLight_x")->setValue(700);
    EXPECT_EQ(only(main).position.x, 700);
    main.viewport->selectObject(QStringLiteral("b"));
    press(main, "renderLightAboveSelection");
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Position render light"));
    EXPECT_EQ(only(main).position, (ruvo::Vec3{50, 50, 400}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(RenderLightsPanelTest, CeilingLightsFillARoomOnceAndTheFixtureCommandWaits)
{
    // A 4200 × 3000 room: its floor and, 2600 above it, a ceiling board.
    ruvo::MainWindow& main = shown({wt::box(QStringLiteral("Floor"), 0, 0, -20, 4200, 3000, 20),
        wt::box(QStringLiteral("Ceiling"), 0, 0, 2600, 4200, 3000, 20)});
    command(main, "autoRenderLights");
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    const auto& lights = main.document.data().renderLights;
    ASSERT_EQ(lights.size(), 4u);
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Place room lights"));
    const ruvo::Vec3 at[] = {{1050, 750, 2510}, {3150, 750, 2510}, {1050, 2250, 2510}, {3150, 2250, 2510}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(lights[i].position.x, at[i].x, 1e-6) << i;
        EXPECT_NEAR(lights[i].position.y, at[i].y, 1e-6) << i;
        EXPECT_NEAR(lights[i].position.z, at[i].z, 1e-6) << i;
        EXPECT_DOUBLE_EQ(lights[i].temperature, 3200) << "balanced";
    }
    EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("Added 4 lights."));
    ASSERT_TRUE(main.findChild<QDockWidget*>(QStringLiteral("renderLightsDock")));
    EXPECT_EQ(part<QListWidget>(main, "renderLightList")->count(), 4);

    const std::size_t steps = main.document.undoIndex();
    press(main, "renderLightAutoLayout");
    EXPECT_EQ(main.document.undoIndex(), steps);
    EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("No suitable additional light locations were found."));

    QAction* fixtures = main.command(QStringLiteral("aiRenderFixtures"));
    ASSERT_TRUE(fixtures);
    EXPECT_TRUE(fixtures->isEnabled());
    EXPECT_TRUE(main.command(QStringLiteral("liveRender"))->isEnabled());
    EXPECT_TRUE(part<QPushButton>(main, "aiRenderFixtureButton")->isEnabled());
    EXPECT_TRUE(main.command(QStringLiteral("renderLights"))->isEnabled());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(RenderLightsPanelTest, ASpotAddedWithNothingSelectedHangsUnderTheCeilingTheSceneAnalysisFinds)
{
    // Ring walls up to 2600 closed by a 600 mm slab: too thick for a ceiling board,
    // but the probe from the room's middle meets its underside.
    ruvo::MainWindow& main = shown({ringWalls(2600), wt::box(QStringLiteral("Slab"), 0, 0, 2600, 4200, 3000, 600)});
    command(main, "renderLights");
    press(main, "renderLightAddSpot");
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // min(floor + 2600, ceiling - 300) under the middle of the scene.
    EXPECT_EQ(only(main).position, (ruvo::Vec3{2100, 1500, 2300}));
    EXPECT_TRUE(only(main).spot);
}

TEST_F(RenderLightsPanelTest, CeilingLightsFillTheHollowOfAnObjectAboutTheRoomButNotItsMaterial)
{
    struct Light {
        int number; // of the grid cell
        ruvo::Vec3 at;
    };
    struct Case {
        const char* name;
        std::vector<ruvo::Entity> objects;
        const char* selected; // clicked in the outliner; none: nothing selected
        std::vector<Light> lights;
    };
    const Light cells[] = {{1, {1050, 750, 2510}}, {2, {3150, 750, 2510}}, {3, {1050, 2250, 2510}},
                           {4, {3150, 2250, 2510}}};
    ruvo::Entity secondRoom = ringWalls(2600);
    secondRoom.id = QStringLiteral("second");
    secondRoom.position = {4400, 0, 0};
    const Case cases[] = {
        {"walls alone", {ringWalls(2600)}, nullptr, {cells[0], cells[1], cells[2], cells[3]}},
        {"under a 600 mm slab", {ringWalls(2600), wt::box(QStringLiteral("Slab"), 0, 0, 2600, 4200, 3000, 600)},
         nullptr, {cells[0], cells[1], cells[2], cells[3]}},
        // A cupboard up to 2500 stands under the first cell.
        {"with a cupboard", {ringWalls(2600), wt::box(QStringLiteral("Cupboard"), 800, 200, 0, 500, 600, 2500)},
         nullptr, {cells[1], cells[2], cells[3]}},
        // The notch's cell lies outside the walls: open towards +x and +y.
        {"an L of walls", {lWalls()}, nullptr,
         {{1, {1050, 1050, 2510}}, {2, {3150, 1050, 2510}}, {3, {1050, 3150, 2510}}}},
        // Every cell lies in the 200 mm top, 90 mm under the solid's top.
        {"a room in one hollow solid", {hollowRoom()}, nullptr, {}},
        {"a solid block", {wt::box(QStringLiteral("Block"), 0, 0, 0, 4200, 3000, 2700)}, nullptr, {}},
        {"the second of two rooms side by side", {ringWalls(2600), secondRoom}, "second",
         {{1, {5450, 750, 2510}}, {2, {7550, 750, 2510}}, {3, {5450, 2250, 2510}}, {4, {7550, 2250, 2510}}}},
    };
    // One window in the Chinese interface shows each row's project in turn.
    ruvo::MainWindow& main = shownEmpty(false, QSize(1200, 800));
    command(main, "renderLights");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ruvo::ProjectData project;
        project.objects = c.objects;
        main.document.reset(project);
        main.refresh();
        main.viewport->grabFramebuffer();
        if (c.selected)
            chooseInOutliner(main, QString::fromLatin1(c.selected));
        press(main, "renderLightAutoLayout");
        ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        const auto& lights = main.document.data().renderLights;
        const QString status = c.lights.empty() ? QStringLiteral("暫未搵到適合新增嘅燈位。")
                                                : QStringLiteral("已加入 %1 盞燈並自動配光。").arg(c.lights.size());
        EXPECT_EQ(main.statusBar()->currentMessage().toStdString(), status.toStdString());
        EXPECT_EQ(lights.size(), c.lights.size());
        if (lights.size() != c.lights.size())
            continue;
        for (std::size_t i = 0; i < lights.size(); ++i) {
            const Light& expected = c.lights[i];
            EXPECT_EQ(lights[i].name, QStringLiteral("自動射燈 %1 / Auto spot %1").arg(expected.number));
            EXPECT_NEAR(lights[i].position.x, expected.at.x, 1e-6) << i;
            EXPECT_NEAR(lights[i].position.y, expected.at.y, 1e-6) << i;
            EXPECT_NEAR(lights[i].position.z, expected.at.z, 1e-6) << i;
        }
    }
    main.document.markSaved();
}

TEST_F(RenderLightsPanelTest, CeilingLightsMeasureAPolygonMeshInTheRoomByItsVertices)
{
    struct Case {
        const char* name;
        ruvo::Vec3 position, rotation; // of the mesh, in a group moved 100 mm along x
        std::vector<ruvo::Vec3> lights;
    };
    const Case cases[] = {
        // A sofa on the floor takes no light place: the room's grid as without it.
        {"Sofa", {1200, 200, 0}, {}, {{1050, 750, 2510}, {3150, 750, 2510}, {1050, 2250, 2510}, {3150, 2250, 2510}}},
        // A pendant turned a quarter about Z spans x 1800..2000, y 1300..1700, z 2200..2400
        // in the group: its light hangs 45 mm below the middle of its bottom.
        {"Pendant lamp", {1900, 1300, 2200}, {0, 0, 90}, {{1900, 1500, 2155}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ruvo::Entity group(ruvo::EntityKind::Group);
        group.name = QStringLiteral("Furnishings");
        group.position = {100, 0, 0};
        ruvo::Entity mesh = observation_test::meshEntity(
            observation_test::boxMesh({0, 0, 0}, {400, 200, 200}), QString::fromLatin1(c.name), c.position);
        mesh.rotation = c.rotation;
        mesh.parentId = group.id;
        ruvo::MainWindow& main = shown({wt::box(QStringLiteral("Floor"), 0, 0, -20, 4200, 3000, 20),
                                        wt::box(QStringLiteral("Ceiling"), 0, 0, 2600, 4200, 3000, 20), group, mesh});
        command(main, "autoRenderLights");
        ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        const auto& lights = main.document.data().renderLights;
        ASSERT_EQ(lights.size(), c.lights.size());
        for (std::size_t i = 0; i < lights.size(); ++i) {
            EXPECT_NEAR(lights[i].position.x, c.lights[i].x, 1e-6) << i;
            EXPECT_NEAR(lights[i].position.y, c.lights[i].y, 1e-6) << i;
            EXPECT_NEAR(lights[i].position.z, c.lights[i].z, 1e-6) << i;
        }
        if (c.lights.size() == 1)
            EXPECT_EQ(lights.front().name, QString::fromLatin1(c.name));
        EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("Added %1 lights.").arg(c.lights.size()));
        main.document.markSaved();
        window.reset();
    }
}

TEST_F(RenderLightsPanelTest, TheWheelScrollsThePanelOverListsAndSlidersUntilOneHasTheFocus)
{
    ruvo::MainWindow& main = shown({wt::box(QStringLiteral("b"), 0, 0, 0)});
    main.resize(1600, 700);
    command(main, "renderLights");
    press(main, "renderLightAddPoint");
    main.document.markSaved();
    main.refresh();
    settle();
    ASSERT_FALSE(main.windowTitle().contains(QLatin1Char('*')));
    const ruvo::RenderLight point = only(main);
    const std::size_t steps = main.document.undoIndex();

    auto* type = part<QComboBox>(main, "renderLightType");
    auto* strength = part<ruvo::RenderParameterTrack>(main, "renderLight_strengthSlider");
    ASSERT_TRUE(type && strength);
    for (QWidget* control : {static_cast<QWidget*>(type), static_cast<QWidget*>(strength)}) {
        SCOPED_TRACE(control->objectName().toStdString());
        QScrollBar* bar = varno_test::barWithRoomBelow(control);
        ASSERT_TRUE(bar) << "the panel must be taller than its dock";
        const int scrolled = bar->value();
        // Passing over the control, the wheel scrolls the panel and the light stays as it was.
        varno_test::turnWheel(control, control->rect().center(), -120);
        settle();
        EXPECT_GT(bar->value(), scrolled);
        EXPECT_EQ(type->currentIndex(), 0);
        EXPECT_EQ(only(main), point);
        EXPECT_EQ(main.document.undoIndex(), steps);
        EXPECT_FALSE(main.windowTitle().contains(QLatin1Char('*')));
    }

    // Given the focus from the keyboard, the list takes the wheel: the point becomes a spot.
    QApplication::setActiveWindow(&main);
    type->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(varno_test::scrolledIntoView(type));
    ASSERT_TRUE(type->hasFocus());
    varno_test::turnWheel(type, type->rect().center(), -120);
    settle();
    EXPECT_EQ(type->currentIndex(), 1);
    EXPECT_TRUE(only(main).spot);
    EXPECT_EQ(main.document.undoIndex(), steps + 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// X typed and entered, then Z typed: a refresh of the window that lands before
// Z's Enter (here an agent moving the light along Y) shows the new Y and keeps
// the typed Z, which Enter then commits with X.
TEST_F(RenderLightsPanelTest, AFieldBeingTypedInKeepsItsTextThroughARefreshOfThePanel)
{
    ruvo::MainWindow& main = shown({wt::box(QStringLiteral("b"), 0, 0, 0)});
    command(main, "renderLights");
    press(main, "renderLightAddPoint");
    const ruvo::RenderLight added = only(main);
    QApplication::setActiveWindow(&main);
    const auto typeInto = [&](const char* name, const char* text) {
        auto* box = part<QDoubleSpinBox>(main, name);
        ASSERT_TRUE(varno_test::scrolledIntoView(box));
        QTest::mouseClick(box->findChild<QLineEdit*>(), Qt::LeftButton);
        ASSERT_TRUE(box->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(text));
    };
    typeInto("renderLight_x", "500");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(only(main).position.x, 500);

    typeInto("renderLight_z", "2000");
    main.document.commit(QStringLiteral("Agent light move"), [&](ruvo::ProjectData& project) {
        project.renderLights.front().position.y = 777;
    });
    auto* y = part<QDoubleSpinBox>(main, "renderLight_y");
    ASSERT_TRUE(varno_test::waitUntil([&] { return y->value() == 777; }, 5000)) << "the panel refreshes on its own";
    auto* z = part<QDoubleSpinBox>(main, "renderLight_z");
    EXPECT_EQ(z->cleanText(), QStringLiteral("2000"));
    ASSERT_TRUE(z->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(only(main).position, (ruvo::Vec3{500, 777, 2000}));
    EXPECT_EQ(z->value(), 2000);
    EXPECT_NE(added.position.z, 2000);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// At 1600 px, in either language, the panel needs no sideways scrolling and
// its help text shows every line.
TEST_F(RenderLightsPanelTest, TheHelpTextShowsWholeWithoutSidewaysScrolling)
{
    for (const bool english : {true, false}) {
        SCOPED_TRACE(english ? "English" : "Chinese");
        ruvo::MainWindow& main = shownEmpty(english, QSize(1600, 900));
        ASSERT_TRUE(main.windowHandle() && main.windowHandle()->isExposed());
        main.showRenderLights();
        auto* dock = main.findChild<QDockWidget*>(QStringLiteral("renderLightsDock"));
        ASSERT_TRUE(dock);
        auto* scroll = dock->findChild<QScrollArea*>();
        ASSERT_TRUE(scroll);
        const QString start = main.bilingual("有選取時，新燈放在所選物件上方", "New lights go 300 mm above");
        QLabel* help = nullptr;
        for (QLabel* label : scroll->widget()->findChildren<QLabel*>())
            if (label->text().startsWith(start))
                help = label;
        ASSERT_TRUE(help);
        help->show();
        ASSERT_TRUE(varno_test::waitUntil([&] {
            settle();
            return dock->isVisible() && help->isVisible() && help->width() > 0;
        }, 10000));
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "content " << scroll->widget()->width()
                                                               << " in " << scroll->viewport()->width();
        const QRect shown(help->mapTo(scroll->viewport(), QPoint(0, 0)), help->size());
        EXPECT_LE(shown.right(), scroll->viewport()->rect().right());
        EXPECT_GE(help->height(), help->heightForWidth(help->width()));
        window.reset();
    }
}

// A lamp picked in the dock, then another project opened: as in the view, no
// light of the project now shown is current in the dock, also after the next
// edit, until one is picked.
TEST_F(RenderLightsPanelTest, AnotherProjectOpensWithNoLightCurrentInTheDock)
{
    const auto light = [](const char* id, const char* name, double x) {
        ruvo::RenderLight made;
        made.id = QString::fromLatin1(id);
        made.name = QString::fromLatin1(name);
        made.position = {x, 0, 2400};
        return made;
    };
    const struct {
        const char* name;
        bool sameLamp; // the file holds the lamp picked, under its own id
    } cases[] = {{"this project saved as another file", true}, {"another project with a lamp of its own", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ruvo::MainWindow& main = shown({wt::box(QStringLiteral("b"), 0, 0, 0)});
        main.document.commit(QStringLiteral("Add render light"), [&](ruvo::ProjectData& project) {
            project.renderLights = {light("spot", "Spot", 0), light("lamp", "Lamp", 500)};
        });
        main.refresh();
        QTemporaryDir folder;
        const QString other = folder.filePath(QStringLiteral("other.ruvo"));
        ruvo::ProjectData held = main.document.data();
        if (!c.sameLamp) {
            held = ruvo::ProjectData();
            held.objects = {wt::box(QStringLiteral("c"), 0, 0, 0)};
            held.renderLights = {light("lamp-2", "Lamp", 900)};
        }
        ruvo::saveProjectFile(other, held, false);
        main.document.markSaved();

        command(main, "renderLights");
        auto* list = part<QListWidget>(main, "renderLightList");
        auto* name = part<QLineEdit>(main, "renderLightName");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        ASSERT_EQ(main.viewport->selectionState->selectedLightId, QStringLiteral("lamp"));
        ASSERT_EQ(name->text(), QStringLiteral("Lamp"));

        ruvo::shellDialogs().openFileName = [&](QWidget*, const QString&, const QString&) { return other; };
        for (QAction* each : main.findChildren<QAction*>())
            if (each->property("commandId") == QStringLiteral("Open…"))
                each->trigger();
        ASSERT_EQ(main.currentPath, other) << messages.join('\n').toStdString();
        ASSERT_EQ(list->count(), int(held.renderLights.size()));
        EXPECT_TRUE(main.viewport->selectionState->selectedLightId.isEmpty());
        const auto nothingCurrent = [&] {
            EXPECT_EQ(list->currentItem(), nullptr);
            EXPECT_TRUE(list->selectedItems().isEmpty());
            EXPECT_EQ(name->text(), QString());
            EXPECT_FALSE(name->isEnabled());
            EXPECT_FALSE(part<QDoubleSpinBox>(main, "renderLight_x")->isEnabled());
        };
        nothingCurrent();
        main.document.add(wt::box(QStringLiteral("d"), 400, 0, 0));
        settle();
        nothingCurrent();

        // Picked in the list, a light is the view's again.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        EXPECT_EQ(main.viewport->selectionState->selectedLightId, held.renderLights[0].id);
        EXPECT_EQ(name->text(), held.renderLights[0].name);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        main.document.markSaved();
        window.reset();
    }
}

} // namespace
