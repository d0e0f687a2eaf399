// The Rig page in the real window: a humanoid rig bound, a bone posed and
// the pose reset, each one undo step; refusals leave the mesh as it was.
#include "page_input.h"
#include "workbench_window.h"

#include "mesh/core/ellipsoid_mesh.h"
#include "model/document/document.h"
#include "tests/support/modal_steps.h"
#include "tests/support/system_wheel.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>

using workbench_test::waitUntil;

namespace {

// A standing figure-like ellipsoid, 1.7 m tall, its feet at z = 0.
ruvo::Entity figure()
{
    // The three radii are half the extents stored below: 250, 120 and 850 give 500 by 240 by 1700.
    ruvo::Entity entity(ruvo::EntityKind::Mesh);
    entity.id = "a";
    ruvo::PolygonMesh mesh = ruvo::makeEllipsoidMesh({250, 120, 850}, 32, 24);
    // The ellipsoid is built around the origin, so lifting it by its vertical radius puts the
    // lowest point at z = 0.
    for (ruvo::Vec3& v : mesh.vertices)
        v.z += 850;
    entity.geometryData = ruvo::encodePolygonMeshData(mesh);
    entity.width = 500;
    entity.depth = 240;
    entity.height = 1700;
    return entity;
}

// A flat square: no height to stand a skeleton in.
ruvo::Entity sheet()
{
    // Uses the same id as the figure and lies at z = 850, so the fixture's click point and mesh
    // lookup work for both shapes.
    ruvo::Entity entity(ruvo::EntityKind::Mesh);
    entity.id = "a";
    ruvo::PolygonMesh mesh;
    mesh.vertices = {{-300, -300, 850}, {300, -300, 850}, {300, 300, 850}, {-300, 300, 850}};
    mesh.triangles = {{0, 1, 2}, {0, 2, 3}};
    entity.geometryData = ruvo::encodePolygonMeshData(mesh);
    entity.width = entity.depth = 600;
    entity.height = 0;
    return entity;
}

// Each test shows a single mesh with the id "a"; the helpers look it up by that id and go through
// the page's widgets by object name.
class RigPageTest : public workbench_test::WorkbenchPageTest {
protected:
    // Tab 3 is the last of the dock's four. The point (0, 0, 850) is the centre of the figure and
    // also lies on the sheet.
    ruvo::PolygonWorkbench& rigPage(ruvo::MainWindow& main) { return onPage(main, {0, 0, 850}, 3); }
    static ruvo::PolygonMesh meshOf(ruvo::MainWindow& main)
    {
        // Decodes the stored blob anew on each call, so a test sees what was committed and not
        // what the page shows.
        return ruvo::decodePolygonMeshData(main.document.find("a")->geometryData);
    }
    static QComboBox* bones(ruvo::PolygonWorkbench& dock) { return dock.findChild<QComboBox*>("polygonBones"); }
    // Presses a button and waits for the status it should end with.
    static void pressUntil(ruvo::PolygonWorkbench& dock, const char* button, const QString& expected)
    {
        // The press can return before the edit is finished, so its end is recognised by the status
        // text.
        press(dock, button);
        ASSERT_TRUE(waitUntil([&] { return status(dock) == expected; })) << button << ": " << status(dock).toStdString();
    }
};

TEST_F(RigPageTest, TheWheelScrollsThePageInsteadOfTurningAPoseAngleItPasses)
{
    ruvo::MainWindow& main = shown({figure()});
    // A low window makes the page taller than the dock; without that there would be nothing to
    // scroll.
    main.resize(1100, 520);
    ruvo::PolygonWorkbench& dock = rigPage(main);
    pressUntil(dock, "polygonBindHumanoid", "Bind humanoid rig");
    // The list is filled after the status appears. The angle box below is usable only with a bone
    // chosen, so the test has to bind and wait first.
    ASSERT_TRUE(waitUntil([&] { return bones(dock)->count() == 19; }));
    workbench_test::chooseItem(bones(dock), 2);
    auto* angle = dock.findChild<QDoubleSpinBox*>("polygonRotationX");
    ASSERT_TRUE(angle && angle->isEnabled());
    QScrollBar* bar = varno_test::barWithRoomBelow(angle);
    ASSERT_TRUE(bar) << "the page must be taller than the dock";
    const int scrolled = bar->value();

    // One notch down over a box without focus: the page must scroll and the angle stay at 0.
    varno_test::turnWheel(angle, angle->rect().center(), -120);
    EXPECT_EQ(angle->value(), 0.0);
    EXPECT_GT(bar->value(), scrolled);

    // Clicked into, the box takes the wheel.
    ASSERT_TRUE(varno_test::scrolledIntoView(angle));
    // The click can only give the box keyboard focus while its window is the active one.
    QApplication::setActiveWindow(&main);
    QTest::mouseClick(angle, Qt::LeftButton, {}, angle->rect().center());
    ASSERT_TRUE(angle->hasFocus());
    varno_test::turnWheel(angle, angle->rect().center(), 120);
    // One notch up raises the angle by a single step of 1.
    EXPECT_EQ(angle->value(), 1.0);
}

TEST_F(RigPageTest, BindsPosesAndResetsAsOneUndoStepEach)
{
    ruvo::MainWindow& main = shown({figure()});
    ruvo::PolygonWorkbench& dock = rigPage(main);
    // The base for the counts below: binding, posing and resetting must add exactly one step each.
    const std::size_t steps = main.document.undoIndex();

    pressUntil(dock, "polygonBindHumanoid", "Bind humanoid rig");
    ASSERT_TRUE(meshOf(main).rig);
    EXPECT_EQ(meshOf(main).rig->bones.size(), 19u);
    ASSERT_TRUE(waitUntil([&] { return bones(dock)->count() == 19; }));
    EXPECT_EQ(bones(dock)->itemText(0), "Pelvis");
    EXPECT_EQ(main.document.undoIndex(), steps + 1);

    // Bone 2 turned 30° about X.
    workbench_test::chooseItem(bones(dock), 2);
    // Typing changes only the box; the document is not touched until the pose is applied.
    workbench_test::typeValue(dock.findChild<QDoubleSpinBox*>("polygonRotationX"), "30");
    // Read before posing, to show that the pose changes the stored height and that the reset
    // brings back the same value.
    const double restHeight = main.document.find("a")->height;
    pressUntil(dock, "polygonApplyPose", "Pose mesh bone");
    // Only X was typed, so the other two angles must stay exactly 0.
    EXPECT_EQ(meshOf(main).rig->bones[2].rotation, (ruvo::Vec3{30, 0, 0}));
    EXPECT_TRUE(meshOf(main).rig->isPosed());
    EXPECT_NE(main.document.find("a")->height, restHeight); // the posed extents
    EXPECT_EQ(main.document.undoIndex(), steps + 2);

    // Another bone shows its own pose; coming back shows the stored one.
    workbench_test::chooseItem(bones(dock), 1);
    EXPECT_EQ(dock.findChild<QDoubleSpinBox*>("polygonRotationX")->value(), 0);
    workbench_test::chooseItem(bones(dock), 2);
    EXPECT_EQ(dock.findChild<QDoubleSpinBox*>("polygonRotationX")->value(), 30);

    pressUntil(dock, "polygonResetPose", "Reset pose");
    EXPECT_FALSE(meshOf(main).rig->isPosed());
    EXPECT_EQ(main.document.find("a")->height, restHeight);
    EXPECT_EQ(dock.findChild<QDoubleSpinBox*>("polygonRotationX")->value(), 0);
    EXPECT_EQ(main.document.undoIndex(), steps + 3);

    // Binding again asks first; Cancel changes nothing.
    varno_test::ModalSteps answers;
    QString question;
    // Queued before the press because the question box is modal and holds up the press until it is
    // answered. The title is kept for a check afterwards.
    answers.then({}, [&](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        ASSERT_TRUE(box);
        question = box->windowTitle();
        QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
    });
    const QByteArray blob = main.document.find("a")->geometryData;
    press(dock, "polygonBindHumanoid");
    // A filled title also proves that the box appeared and the handler ran.
    EXPECT_EQ(question, "Rebuild humanoid rig");
    EXPECT_EQ(main.document.find("a")->geometryData, blob);
    EXPECT_EQ(main.document.undoIndex(), steps + 3);
}

TEST_F(RigPageTest, PaintsTheChosenBonesWeightsUnderTheBrush)
{
    ruvo::MainWindow& main = shown({figure()});
    ruvo::PolygonWorkbench& dock = rigPage(main);
    pressUntil(dock, "polygonBindHumanoid", "Bind humanoid rig");
    ASSERT_TRUE(waitUntil([&] { return bones(dock)->count() == 19; }));
    workbench_test::chooseItem(bones(dock), 4); // Head, far from where the brush lands
    // Decoded before the stroke, to compare weights vertex by vertex afterwards.
    const ruvo::PolygonMesh before = meshOf(main);
    const std::size_t steps = main.document.undoIndex();

    press(dock, "polygonStartWeights");
    EXPECT_EQ(status(dock), "Drag on the mesh to brush. Esc exits.");
    ruvo::Viewport& view = *main.viewport;
    // The stroke runs 300 mm up the middle of the figure, around its half height of 850.
    const QPointF from = view.projectToScreen({0, 0, 700});
    const QPointF to = view.projectToScreen({0, 0, 1000});
    // Hovers first without a button, then presses, drags and releases. Qt reports no button of its
    // own for a move and lists the held one separately, which is why the drag passes NoButton and
    // LeftButton.
    mouse(view, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(view, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    // The stroke is committed after the release, and however many moves it had, it counts as one
    // undo step.
    ASSERT_TRUE(waitUntil([&] { return status(dock) == "Paint bone weights"; })) << status(dock).toStdString();
    EXPECT_EQ(main.document.undoIndex(), steps + 1);

    const ruvo::PolygonMesh after = meshOf(main);
    // Painting changes weights only. Unchanged vertices also make it valid to compare the two
    // meshes by index.
    EXPECT_EQ(after.vertices, before.vertices);
    // Bone 4 may sit in any influence slot of a vertex, so its weight is summed over all of them.
    // A vertex without that bone gives 0.
    const auto headWeight = [](const ruvo::MeshWeights& w) {
        double sum = 0;
        for (const ruvo::MeshInfluence& i : w)
            sum += i.bone == 4 ? i.weight : 0.0;
        return sum;
    };
    // Counts vertices whose weight for the chosen bone rose by more than rounding noise.
    int gained = 0;
    for (std::size_t v = 0; v < after.vertices.size(); ++v)
        gained += headWeight(after.rig->weights[v]) > headWeight(before.rig->weights[v]) + 1e-9;
    EXPECT_GT(gained, 0);
}

TEST_F(RigPageTest, AddBoneProposesTheNextBone)
{
    // The figure has no rig yet, so the first bone also has to create one.
    ruvo::MainWindow& main = shown({figure()});
    ruvo::PolygonWorkbench& dock = rigPage(main);
    varno_test::ModalSteps answers;
    QString title, name;
    // Notes the title and the proposed name, then accepts the dialog without changing its fields.
    answers.then({}, [&](QWidget& modal) {
        title = modal.windowTitle();
        name = modal.findChild<QLineEdit*>()->text();
        auto* buttons = modal.findChild<QDialogButtonBox*>();
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    press(dock, "polygonAddBone");
    ASSERT_TRUE(waitUntil([&] { return status(dock) == "Add bone"; })) << status(dock).toStdString();
    EXPECT_EQ(title, "Add bone");
    EXPECT_EQ(name, "Bone 1");
    const ruvo::PolygonMesh mesh = meshOf(main);
    ASSERT_TRUE(mesh.rig);
    ASSERT_EQ(mesh.rig->bones.size(), 1u);
    // The proposal starts in the middle of the box, whose height runs from 0 to 1700, and is a
    // quarter of that height long: 1700 / 4 = 425, so the tail is at 1275.
    EXPECT_EQ(mesh.rig->bones[0].head, (ruvo::Vec3{0, 0, 850}));
    EXPECT_EQ(mesh.rig->bones[0].tail, (ruvo::Vec3{0, 0, 850 + 425}));
    // The page makes the new bone the current one.
    EXPECT_EQ(bones(dock)->currentText(), "Bone 1");
}

TEST_F(RigPageTest, RefusalsLeaveTheMeshAsItWas)
{
    // The sheet has no rig and no height, so each button below has a reason to refuse.
    ruvo::MainWindow& main = shown({sheet()});
    ruvo::PolygonWorkbench& dock = rigPage(main);
    const struct {
        const char* button;
        const char* message;
    } cases[] = {
        {"polygonBindHumanoid", "The humanoid binding needs a 3D mesh standing along local Z."},
        {"polygonEditBone", "Select a bone first."},
        {"polygonRemoveBone", "Select a bone first."},
        {"polygonApplyPose", "Select a bone first."},
        {"polygonRebind", "Add bones before binding."},
        {"polygonBakePose", "There is no bone rig to bake."},
        {"polygonStartWeights", "Select a bone first."},
    };
    for (const auto& c : cases) {
        // Read again for each case, so a failure names the button that changed the document.
        const std::size_t revision = main.document.revision();
        const QByteArray blob = main.document.find("a")->geometryData;
        press(dock, c.button);
        ASSERT_TRUE(waitUntil([&] { return status(dock) == c.message; })) << c.button << ": " << status(dock).toStdString();
        EXPECT_EQ(main.document.revision(), revision) << c.button;
        EXPECT_EQ(main.document.find("a")->geometryData, blob) << c.button;
    }
}

} // namespace
