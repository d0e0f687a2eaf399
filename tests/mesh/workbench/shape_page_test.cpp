/*
 * Drives the workbench dock the way a user does, with clicks, typed values, button presses and
 * answered dialogs, then checks the document, viewport and status label. A test shows a window
 * holding chosen entities, opens the dock, waits until its target follows the selection, presses a
 * button and waits for the status text. The model is then compared with copies taken beforehand,
 * often together with the undo index or the revision. Dialog answers must be armed before the
 * press that opens the dialog. The last test runs the same edits through the dock and through the
 * tool call and compares the results.
 */
#include "workbench_window.h"

#include "mcp/tools/tool_dispatcher.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QSpinBox>

#include <cmath>

using workbench_test::ball;
using workbench_test::waitUntil;

namespace {

class ShapePageTest : public workbench_test::WorkbenchWindowTest {
protected:
    // Presses a page button and waits until the status label answers.
    void run(ruvo::PolygonWorkbench& dock, const char* button, const QString& expected)
    {
        // A wrong or late status is reported with the button's name but does not stop the test, so
        // the checks after it still run.
        press(dock, button);
        EXPECT_TRUE(waitUntil([&] { return status(dock) == expected; }))
            << button << ": " << status(dock).toStdString();
    }

    // Answers the fusion's spacing prompt with a typed value.
    void typeSpacing(const QString& value)
    {
        // Call this before the press that opens the prompt, because a modal prompt keeps its own
        // event loop running inside that press. The value is copied into the lambda, which runs
        // after this function has returned. Ctrl+A selects the number already in the box so that
        // the typed one replaces it, and Return accepts the dialog.
        whenModal<QInputDialog>([value](QInputDialog* dialog) {
            auto* box = dialog->findChild<QDoubleSpinBox*>();
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, value);
            QTest::keyClick(box, Qt::Key_Return);
        });
    }

    static ruvo::Bounds worldBounds(ruvo::MainWindow& main, const ruvo::Entity& entity)
    {
        // Geometry data holds local coordinates, so the bounds are taken through the world
        // transform, which needs the whole object list to reach the placements of parent groups.
        const auto& objects = main.document.data().objects;
        return ruvo::polygonMeshBounds(ruvo::decodePolygonMeshData(entity.geometryData),
                                       ruvo::worldTransform(objects, entity.id));
    }

    // Relies on new objects being appended to the list, which must not be empty. The reference
    // points into the live document, so the tests copy the entity before they edit or undo
    // anything.
    static const ruvo::Entity& newest(ruvo::MainWindow& main) { return main.document.data().objects.back(); }
};

TEST_F(ShapePageTest, ApplySubdLevelIsOneUndoStepThatUndoRestoresExactly)
{
    // This ball has a radius of about 120, as the bounds in the fusion test show, so at z = 200 it
    // spans roughly z 80 to 320.
    ruvo::MainWindow& main = shown({ball("a", {0, 0, 200})});
    main.viewport->fitAll();
    ruvo::PolygonWorkbench& dock = openWorkbench(main);
    clickAt(main, {0, 0, 200});
    ASSERT_TRUE(waitUntil([&] { return dock.target().id == "a"; }));
    // A full copy, since the object behind the pointer changes with the edits below and the final
    // comparison needs the old state.
    const ruvo::Entity before = *main.document.find("a");
    const std::size_t steps = main.document.undoIndex();

    type<QSpinBox>(dock, "polygonSubdLevel", "2");
    run(dock, "polygonApplySubd", "SubD surface");
    const ruvo::Entity& after = *main.document.find("a");
    EXPECT_TRUE(after.meshEditing.contains("subd"));
    EXPECT_GT(ruvo::decodePolygonMeshData(after.geometryData).triangles.size(),
              ruvo::decodePolygonMeshData(before.geometryData).triangles.size());
    EXPECT_EQ(main.document.undoIndex(), steps + 1);
    EXPECT_EQ(main.document.steps().back().label, "SubD surface");

    // Baking keeps the evaluated surface and drops the cage.
    const QByteArray evaluated = after.geometryData;
    run(dock, "polygonBakeSubd", "Bake SubD to mesh");
    EXPECT_FALSE(main.document.find("a")->meshEditing.contains("subd"));
    EXPECT_EQ(main.document.find("a")->geometryData, evaluated);

    // The first undo takes back the bake and the second the SubD level. The entity must then equal
    // the copy in every compared field, and the undo index must be back at its starting value.
    main.undoAction->trigger();
    main.undoAction->trigger();
    EXPECT_EQ(*main.document.find("a"), before);
    EXPECT_EQ(main.document.undoIndex(), steps);
}

TEST_F(ShapePageTest, MoveVertexRaisesTheChosenCornerOfThePickedTriangle)
{
    ruvo::MainWindow& main = shown({ball("a", {0, 0, 200})});
    main.viewport->fitAll();
    ruvo::PolygonWorkbench& dock = openWorkbench(main);
    clickAt(main, {0, 0, 200});
    ASSERT_TRUE(waitUntil([&] { return dock.target().id == "a"; }));
    const ruvo::PolygonMesh before = ruvo::decodePolygonMeshData(main.document.find("a")->geometryData);

    // The face box counts from 1, so "1" means triangles[0] in the decoded mesh.
    type<QSpinBox>(dock, "polygonFace", "1");
    // The corner box is found by position, as the first combo box under the face box's parent.
    // Another combo box placed ahead of it there would be picked instead.
    auto* corner = dock.findChild<QSpinBox*>("polygonFace")->parentWidget()->findChildren<QComboBox*>().front();
    corner->setFocus();
    QTest::keyClick(corner, Qt::Key_End); // corner "3"
    type<QDoubleSpinBox>(dock, "polygonOffsetZ", "10");
    run(dock, "polygonMoveVertex", "Move mesh vertex");

    const ruvo::PolygonMesh after = ruvo::decodePolygonMeshData(main.document.find("a")->geometryData);
    // The vertex index is read from the mesh before the edit: face 1 is triangle 0, and corner "3"
    // is its entry 2.
    const std::uint32_t moved = before.triangles[0][2];
    // The vertices are compared exactly and by index, so the edit may neither reorder them nor
    // disturb a neighbour. Just the chosen vertex may differ, by 10 in z.
    for (std::size_t v = 0; v < before.vertices.size(); ++v) {
        ruvo::Vec3 expected = before.vertices[v];
        if (v == moved)
            expected.z += 10.0;
        EXPECT_EQ(after.vertices[v], expected) << v;
    }
}

TEST_F(ShapePageTest, CreatesBaseMeshesStandingOnTheWorldOrigin)
{
    ruvo::MainWindow& main = shown({});
    ruvo::PolygonWorkbench& dock = openWorkbench(main);
    // The camera is first turned away from the default angle. Otherwise the checks for yaw 40 and
    // pitch 35 could pass without the camera having moved.
    ruvo::CameraPose turned = main.viewport->cameraPose();
    turned.yaw = 120.0;
    turned.pitch = 10.0;
    main.viewport->setCameraPose(turned);

    // The first object of a project turns the camera to the default angle and frames it.
    run(dock, "polygonCreateEllipsoid", "Polygon ellipsoid");
    const ruvo::CameraPose framed = main.viewport->cameraPose();
    EXPECT_DOUBLE_EQ(framed.yaw, 40.0);
    EXPECT_DOUBLE_EQ(framed.pitch, 35.0);
    const ruvo::Entity ellipsoid = newest(main);
    EXPECT_EQ(ellipsoid.name, "Polygon ellipsoid");
    EXPECT_EQ(ellipsoid.color, QColor("#7FAEB1"));
    const ruvo::Bounds box = worldBounds(main, ellipsoid);
    // The base rests on z = 0 instead of the centre lying there, so the full height of 1700 is the
    // upper bound, while x and y reach half the width and half the depth: 130 and 90.
    EXPECT_NEAR(box.min.z, 0.0, 1e-6);
    EXPECT_NEAR(box.max.z, 1700.0, 1e-6);
    EXPECT_NEAR(box.max.x, 130.0, 1e-6);
    EXPECT_NEAR(box.max.y, 90.0, 1.0); // 48 segments: the widest ring may miss the y axis
    EXPECT_EQ(main.viewport->selectedId(), ellipsoid.id);
    EXPECT_TRUE(waitUntil([&] { return dock.target().id == ellipsoid.id; }));
    EXPECT_EQ(main.document.steps().back().label, "Polygon ellipsoid");

    type<QDoubleSpinBox>(dock, "polygonSizeZ", "1600");
    run(dock, "polygonCreateBody", "Human base mesh");
    const ruvo::Entity body = newest(main);
    EXPECT_EQ(body.color, QColor("#B28771"));
    // Framing belongs to the first object. Adding a second one must leave the camera exactly where
    // the first left it.
    EXPECT_EQ(main.viewport->cameraPose(), framed);
    const ruvo::Bounds standing = worldBounds(main, body);
    EXPECT_NEAR(standing.min.z, 0.0, 1e-6);
    EXPECT_NEAR(standing.max.z - standing.min.z, 1600.0, 1e-3);

    // The box allows 1 mm; the body needs 10.
    type<QDoubleSpinBox>(dock, "polygonSizeZ", "5");
    run(dock, "polygonCreateBody", "Enter a body height between 10 and 20,000 mm.");
    // Still the ellipsoid and the body: the refused height of 5 added nothing.
    EXPECT_EQ(main.document.data().objects.size(), 2u);

    // One undo removes the body and leaves the ellipsoid, which also shows that the refused press
    // put no step of its own on the stack.
    main.undoAction->trigger();
    EXPECT_EQ(main.document.data().objects.size(), 1u);
}

TEST_F(ShapePageTest, BaseMeshInsideAnOpenGroupKeepsItsWorldPlace)
{
    ruvo::Entity group(ruvo::EntityKind::Group);
    group.id = "g";
    // A mesh added with a zero local position would inherit this placement and be centred at (500,
    // -200) with its base at z = 100. The checks below expect it at the world origin, so the local
    // placement has to cancel the group's.
    group.position = {500, -200, 100};
    group.rotation = {0, 0, 30};
    ruvo::MainWindow& main = shown({group, ball("inside", {0, 0, 0})});
    // Opens the group for editing, which is what makes the new mesh its child.
    main.viewport->selection.editContext = "g";
    ruvo::PolygonWorkbench& dock = openWorkbench(main);
    run(dock, "polygonCreateEllipsoid", "Polygon ellipsoid");
    const ruvo::Entity made = newest(main);
    EXPECT_EQ(made.parentId, "g");
    const ruvo::Bounds box = worldBounds(main, made);
    EXPECT_NEAR(box.min.z, 0.0, 1e-6);
    // The midpoint of the world bounds gives the centre, whichever way the ellipsoid is turned
    // inside the group.
    EXPECT_NEAR((box.min.x + box.max.x) / 2.0, 0.0, 1.0);
    EXPECT_NEAR((box.min.y + box.max.y) / 2.0, 0.0, 1.0);
}

TEST_F(ShapePageTest, FusesTwoOverlappingMeshesIntoOneAndHidesTheSources)
{
    ruvo::Entity a = ball("a", {0, 0, 200});
    a.layer = "Sculpt";
    a.color = QColor("#336699");
    a.rotation = {0, 0, 90}; // B reaches A's frame through both placements
    ruvo::MainWindow& main = shown({a, ball("b", {150, 0, 200})});
    main.viewport->fitAll();
    ruvo::PolygonWorkbench& dock = openWorkbench(main);
    // Ball a spans x from -120 to 120 and ball b from 30 to 270. The points -60 and 210 each lie
    // in one ball's own part, so neither click is ambiguous. The second click extends the
    // selection, and the order a, b is asserted because a supplies the properties of the result.
    clickAt(main, {-60, 0, 200});
    clickAt(main, {210, 0, 200}, true);
    ASSERT_EQ(main.viewport->selection.selectedIds(), (QList<QString>{"a", "b"}));
    const std::size_t steps = main.document.undoIndex();

    typeSpacing("8");
    run(dock, "polygonFuseMeshes", "Fuse meshes");
    const ruvo::Entity fused = newest(main);
    // The result has its own name but takes layer and colour from a, the mesh selected first.
    EXPECT_EQ(fused.name, "Fuse meshes");
    EXPECT_EQ(fused.layer, "Sculpt");
    EXPECT_EQ(fused.color, QColor("#336699"));
    EXPECT_FALSE(main.document.find("a")->visible);
    EXPECT_FALSE(main.document.find("b")->visible);
    EXPECT_EQ(main.viewport->selectedId(), fused.id);
    // Adding the fused mesh and hiding both sources count as a single step, so the one undo below
    // has to reverse all of it.
    EXPECT_EQ(main.document.undoIndex(), steps + 1);
    // The union spans both balls, as they are seen.
    const ruvo::Bounds box = worldBounds(main, fused);
    // The expected edges are 0 - 120 and 150 + 120 in x, and twice 120 in y. The tolerance equals
    // the typed spacing of 8, since the surface is rebuilt from samples that far apart.
    EXPECT_NEAR(box.min.x, -120.0, 8.0);
    EXPECT_NEAR(box.max.x, 270.0, 8.0);
    EXPECT_NEAR(box.max.y - box.min.y, 240.0, 8.0);
    // The fused mesh keeps a's quarter turn, so its stored vertices are in a turned frame while
    // the world bounds above stay put.
    EXPECT_EQ(fused.rotation, a.rotation);

    main.undoAction->trigger();
    // The id comes from the copy made earlier, which outlives the removed object.
    EXPECT_EQ(main.document.find(fused.id), nullptr);
    EXPECT_TRUE(main.document.find("a")->visible);
    EXPECT_TRUE(main.document.find("b")->visible);
}

TEST_F(ShapePageTest, RefineSurfaceOpensItsPreviewAndAppliesAsOneStep)
{
    ruvo::MainWindow& main = shown({ball("a", {0, 0, 200})});
    ruvo::PolygonWorkbench& dock = openWorkbench(main);
    main.viewport->selectObject("a");
    ASSERT_TRUE(waitUntil([&] { return dock.target().id == "a"; }));
    const QByteArray before = main.document.find("a")->geometryData;
    const std::size_t steps = main.document.undoIndex();
    // The dialog computes its first preview as it opens; Apply is clicked once
    // that is done. The answer must not block: the preview's own wait may be
    // the loop that delivers it.
    bool applied = false;
    QTimer applyPoll;
    QObject::connect(&applyPoll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A tick may come before the dialog is up, or while it is disabled. Such ticks do nothing,
        // and the timer simply tries again 10 ms later.
        if (!dialog || dialog->objectName() != "polygonRefineDialog" || !dialog->isEnabled())
            return;
        auto* apply = dialog->findChild<QPushButton*>("polygonRefineApply");
        if (!apply->isEnabled())
            return;
        // Stopped before the click, so that a tick delivered while the click is being handled
        // cannot press Apply a second time.
        applyPoll.stop();
        applied = true;
        QTest::mouseClick(apply, Qt::LeftButton);
    });
    // Must be running before the press, because the dialog takes over the event loop from inside
    // it.
    applyPoll.start(10);
    press(dock, "polygonRefineSurface");
    // Checked without waiting, as the dialog has come and gone by the time the press returns. If
    // it never appeared, this is still false.
    EXPECT_TRUE(applied);
    EXPECT_EQ(main.document.undoIndex(), steps + 1);
    EXPECT_NE(main.document.find("a")->geometryData, before);
}

TEST_F(ShapePageTest, LoftsTwoCircleProfilesIntoAnEditableSubdSurface)
{
    ruvo::Entity low(ruvo::EntityKind::Circle);
    low.id = "low";
    low.radius = 100.0;
    low.height = 0.0;
    // The copy also takes over the id, so it needs its own. Two flat circles of radius 100 that
    // lie 300 apart in z give the loft its expected height of 300.
    ruvo::Entity high = low;
    high.id = "high";
    high.position = {0, 0, 300};
    ruvo::MainWindow& main = shown({low, high});
    ruvo::PolygonWorkbench& dock = openWorkbench(main);
    main.viewport->selectObjects({"low", "high"});
    run(dock, "polygonLoftCage", "SubD profile loft");
    const ruvo::Entity loft = newest(main);
    EXPECT_EQ(loft.kind, ruvo::EntityKind::Mesh);
    EXPECT_TRUE(loft.meshEditing.contains("subd"));
    EXPECT_NEAR(loft.height, 300.0, 1.0);
    EXPECT_EQ(main.viewport->selectedId(), loft.id);
}

// Each refusal shows its message and leaves the model as it was.
TEST_F(ShapePageTest, RefusalsShowTheirMessagesAndChangeNothing)
{
    ruvo::Entity open = ball("open", {0, 900, 200});
    ruvo::PolygonMesh cut = ruvo::decodePolygonMeshData(open.geometryData);
    // Removing one triangle leaves a hole, so the mesh is no longer closed. The UVs are dropped
    // too, so that they cannot disagree with the shortened triangle list.
    cut.triangles.pop_back();
    cut.uvs.clear();
    open.geometryData = ruvo::encodePolygonMeshData(cut);
    ruvo::Entity grouped = ball("grouped", {0, 0, 0});
    // Sits in group g while "a" has no parent, which gives the pair for the "two groups" case.
    grouped.parentId = "g";
    ruvo::Entity group(ruvo::EntityKind::Group);
    group.id = "g";
    group.position = {0, -900, 200};
    ruvo::Entity locked = ball("locked", {-900, 900, 200});
    locked.locked = true;
    ruvo::MainWindow& main = shown({ball("a", {0, 0, 200}), ball("far", {900, 0, 200}), open, group, grouped,
                                    wt::box("board", -900, 0, 100), locked});
    ruvo::PolygonWorkbench& dock = openWorkbench(main);

    // One refusal: what to select, which button to press and the message to expect. A null spacing
    // means the refusal comes before the prompt, while "8" marks the cases that are refused only
    // after a spacing was entered.
    struct Case {
        const char* what;
        QList<QString> selection;
        const char* button;
        const char* spacing; // answer of the fusion prompt, or none
        QString message;
    };
    // In the "apart" case, a ends at x = 120 and far begins at 780, so sampling finds two pieces.
    // The "open mesh" case overlaps nothing either, but the complaint about the hole is the one
    // shown.
    const Case cases[] = {
        {"one mesh to fuse", {"a"}, "polygonFuseMeshes", nullptr, "Select two closed meshes in the same group to fuse."},
        {"mesh and board", {"a", "board"}, "polygonFuseMeshes", nullptr,
         "Select two closed meshes in the same group to fuse."},
        {"two groups", {"a", "grouped"}, "polygonFuseMeshes", nullptr,
         "Select two closed meshes in the same group to fuse."},
        {"apart", {"a", "far"}, "polygonFuseMeshes", "8",
         "The meshes did not form one closed connected piece. Check the overlap and sampling size."},
        {"open mesh", {"open", "a"}, "polygonFuseMeshes", "8",
         "Voxel solid operations need a closed, consistently wound mesh. Inspect and repair its boundary and winding "
         "first."},
        {"one profile", {"board"}, "polygonLoftCage", nullptr, "Select 2–24 separate closed CAD profile objects."},
        {"mesh profile", {"board", "a"}, "polygonLoftCage", nullptr,
         "Select closed CAD profiles rather than meshes, guides or groups."},
        {"soft move on a locked mesh", {"locked"}, "polygonSoftSubdControls", nullptr,
         "Unlock the mesh before editing."},
        {"bake plain mesh", {"a"}, "polygonBakeSubd", nullptr, "Apply a SubD level before baking."},
        {"extrude without a triangle", {"open"}, "polygonExtrude", nullptr, "Select a mesh triangle first."},
    };
    for (const Case& each : cases) {
        main.viewport->selectObjects(each.selection);
        // The dock targets a mesh only when it is the sole selection. For example, {"a"} gives
        // "a", while {"a", "far"} gives no target.
        const ruvo::Entity* single = each.selection.size() == 1 ? main.document.find(each.selection[0]) : nullptr;
        const QString target = single && single->kind == ruvo::EntityKind::Mesh ? single->id : QString();
        // The dock follows the selection with a delay, and a press made too early would act on the
        // target of the previous case.
        ASSERT_TRUE(waitUntil([&] { return dock.target().id == target; })) << each.what;
        // The revision shows that no edit was committed, and the copied list shows that the
        // contents are the same as well.
        const std::size_t revision = main.document.revision();
        const auto objects = main.document.data().objects;
        // Armed only for cases that reach the prompt, so that no answer is left waiting for a
        // dialog of a later case.
        if (each.spacing)
            typeSpacing(QString::fromLatin1(each.spacing));
        run(dock, each.button, each.message);
        EXPECT_EQ(main.document.revision(), revision) << each.what;
        EXPECT_EQ(main.document.data().objects, objects) << each.what;
    }
}

TEST_F(ShapePageTest, CancellingThePromptsChangesNothing)
{
    ruvo::MainWindow& main = shown({ball("a", {0, 0, 200}), ball("b", {150, 0, 200})});
    ruvo::PolygonWorkbench& dock = openWorkbench(main);
    main.viewport->selectObjects({"a", "b"});
    const std::size_t revision = main.document.revision();
    whenModal<QInputDialog>([](QInputDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    press(dock, "polygonFuseMeshes");
    // The poll stops once it has found and answered its dialog. If it were still active, the
    // prompt would never have opened and the checks below would prove nothing.
    EXPECT_FALSE(modalPoll.isActive());
    EXPECT_EQ(status(dock), "");

    whenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    press(dock, "polygonImportHumanTemplate");
    EXPECT_FALSE(modalPoll.isActive());
    EXPECT_EQ(status(dock), "");
    // One comparison covers both cancelled actions, as the revision was read before the first of
    // them.
    EXPECT_EQ(main.document.revision(), revision);
}

} // namespace

TEST_F(ShapePageTest, TheWorkbenchAndTheMeshToolGiveTheSameBytes)
{
    // The same ball twice, side by side: the dock edits one, the agent the other.
    ruvo::MainWindow& main = shown({ball("a", {0, 0, 200}), ball("b", {600, 0, 200})});
    main.viewport->fitAll();
    ruvo::PolygonWorkbench& dock = openWorkbench(main);
    const QString pressed = "a";
    const QString called = "b";
    // Project id and revision are read at each call, because the dock's edit just before has moved
    // the revision on. The result is not inspected: a call that did nothing shows up as a
    // difference in same().
    const auto agent = [&](const QString& operation, const QJsonObject& parameters) {
        const QJsonObject arguments{{"operation", operation}, {"object_id", called}, {"parameters", parameters},
                                    {"project_id", main.document.data().projectId},
                                    {"revision", QString::number(main.document.revision())}};
        ruvo::varnoMcpAction(main.document, *main.viewport, "varno_mesh", arguments, [] {},
                             [](const QString&, const QJsonObject&) { return QJsonObject(); });
    };
    // The agent selects what it edited; the dock goes back to its own mesh.
    const auto select = [&] {
        // The balls are 600 apart, far more than their radius, so this click reaches a and not b.
        // It has to come before each dock edit that follows an agent call.
        clickAt(main, {0, 0, 200});
        ASSERT_TRUE(waitUntil([&] { return dock.target().id == pressed; }));
    };
    // The positions differ, but geometry data is local to each object, so equal edits must give
    // identical bytes. The editing record is compared too, since equal triangles could still hide
    // a different SubD state.
    const auto same = [&](const char* what) {
        EXPECT_EQ(main.document.find(pressed)->geometryData, main.document.find(called)->geometryData) << what;
        EXPECT_EQ(main.document.find(pressed)->meshEditing, main.document.find(called)->meshEditing) << what;
    };
    select();
    run(dock, "polygonSubdivide", "Subdivide mesh");
    agent("subdivide", {});
    same("subdivide");
    select();
    type<QSpinBox>(dock, "polygonSubdLevel", "1");
    run(dock, "polygonApplySubd", "SubD surface");
    agent("subd_level", {{"level", 1}});
    same("subd_level");
    select();
    // Each stage starts from the result of the one before. Baking comes last because it is refused
    // on a mesh that has no SubD level.
    run(dock, "polygonBakeSubd", "Bake SubD to mesh");
    agent("bake_subd", {});
    same("bake_subd");
}
