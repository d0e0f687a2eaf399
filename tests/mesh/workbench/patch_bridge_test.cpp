// Bridging two SubD meshes by clicking facing patches in the real window,
// and the bridge tool's refusals.

#include "workbench_window.h"

#include "model/document/document.h"
#include "model/document/visibility.h"
#include "tests/mesh/cage_shapes.h"

using workbench_test::waitUntil;

namespace {

// A 100 mm cube cage whose squares are control quads, placed at `at`.
ruvo::Entity cage(const QString& id, ruvo::Vec3 at)
{
    // The cube's argument is half its edge: the cage spans -50 to 50 on each axis around its own
    // centre. The tests rely on this when they aim at z = 50 for the top and x = 50 for the
    // receiver's side.
    ruvo::Entity entity = cage_shapes::pairedEntity(subd_test::cube(50.0));
    entity.id = id;
    entity.name = id;
    entity.position = at;
    return entity;
}

bool hidden(const ruvo::Document& document, const QString& id)
{
    // Nonzero means at least one reason hides the object, so an object hidden in whatever way
    // counts here.
    return ruvo::entityVisibilityReasons(document.data().objects, document.data().visibility, id, {}) != 0;
}

class PatchBridgeTest : public workbench_test::WorkbenchWindowTest {
protected:
    // Both facing squares in sight: the receiver's +X side and the donor's -X side.
    static void lookBetween(ruvo::Viewport& view)
    {
        ruvo::CameraPose pose = view.cameraPose();
        // Midway between the receiver at the origin and the donor at (300, -300, 0).
        pose.target = {150, -150, 0};
        pose.distance = 1600;
        pose.yaw = 0;
        pose.pitch = 12;
        pose.perspective = true; // a parallel view sees at most one of two facing sides
        view.setCameraPose(pose);
        // Renders a frame with the new pose before the test projects points and picks with it.
        view.grabFramebuffer();
    }
};

TEST_F(PatchBridgeTest, ClickedFacingPatchesJoinAsOneUndoStep)
{
    // The donor is shifted along Y as well as X, so the facing sides at x = 50 and x = 250 can
    // both be seen. The third cage serves only for the refusal of an extra patch.
    ruvo::MainWindow& main = shown({cage("r", {0, 0, 0}), cage("d", {300, -300, 0}), cage("x", {-400, 0, 0})});
    ruvo::Viewport& view = *main.viewport;
    lookBetween(view);
    ruvo::PolygonWorkbench& dock = openWorkbench(main);
    clickAt(main, {0, 0, 50});
    ASSERT_TRUE(waitUntil([&] { return dock.target().id == "r"; }));
    press(dock, "polygonCageBridge");
    ASSERT_EQ(status(dock),
              "Click the receiver patch, then the facing patch on the donor. Enter joins them. Esc cancels.");
    // Ten above the middle of each side, which keeps the point off both diagonals of the cage's
    // square.
    const QPointF receiverSide = view.projectToScreen({50, 0, 10});
    const QPointF donorSide = view.projectToScreen({250, -300, 10});
    // Makes sure each point really hits the intended mesh, so a later wrong status comes from the
    // tool and not from a missed click.
    ASSERT_TRUE(view.pickSurfaceHit(receiverSide) && view.pickSurfaceHit(receiverSide)->id == "r");
    ASSERT_TRUE(view.pickSurfaceHit(donorSide) && view.pickSurfaceHit(donorSide)->id == "d");

    // Enter without picks is refused but leaves the tool running: the clicks below still count.
    key(view, Qt::Key_Return);
    EXPECT_EQ(status(dock), "Pick a patch on both meshes before joining.");
    click(view, receiverSide);
    click(view, receiverSide); // toggled off again
    click(view, donorSide);
    // The second click took the receiver patch back, so the donor click finds no receiver and is
    // refused.
    EXPECT_EQ(status(dock), "Pick the receiver patch first.");
    click(view, receiverSide);
    click(view, donorSide);
    const QPointF third = view.projectToScreen({-400, 0, 50});
    // The third cage may lie outside this camera's view, so the extra pick is tried only where the
    // point hits something.
    if (view.pickSurfaceHit(third)) {
        click(view, third);
        EXPECT_EQ(status(dock), "Use one receiver and one donor for each bridge.");
    }

    const QByteArray before = main.document.find("r")->geometryData;
    // Read after all the refused clicks, so the one added step below belongs to the join alone.
    const std::size_t steps = main.document.undoIndex();
    key(view, Qt::Key_Enter);
    ASSERT_TRUE(waitUntil([&] { return status(dock) == "Bridge SubD patches"; })) << status(dock).toStdString();
    EXPECT_EQ(main.document.undoIndex(), steps + 1);
    // 16 control vertices, 10 + 10 kept triangles and an 8-triangle ring, evaluated at level 1.
    EXPECT_EQ(ruvo::decodePolygonMeshData(main.document.find("r")->geometryData).triangles.size(), 4u * 28u);
    EXPECT_TRUE(hidden(main.document, "d"));
    EXPECT_EQ(view.selectedId(), "r");
    EXPECT_EQ(dock.toolMode(), 0);

    // A single undo must bring back the receiver's geometry and show the donor again, which proves
    // both changes share one step.
    main.undoAction->trigger();
    EXPECT_EQ(main.document.find("r")->geometryData, before);
    EXPECT_FALSE(hidden(main.document, "d"));
}

TEST_F(PatchBridgeTest, PicksRefuseOnceTheProjectChanged)
{
    ruvo::MainWindow& main = shown({cage("r", {0, 0, 0}), cage("d", {300, -300, 0})});
    ruvo::Viewport& view = *main.viewport;
    lookBetween(view);
    ruvo::PolygonWorkbench& dock = openWorkbench(main);
    clickAt(main, {0, 0, 50});
    ASSERT_TRUE(waitUntil([&] { return dock.target().id == "r"; }));
    press(dock, "polygonCageBridge");
    click(view, view.projectToScreen({50, 0, 10}));
    // Renaming the donor moves no geometry, yet it is enough to make the receiver pick out of
    // date.
    main.document.edit("d", [](ruvo::Entity& d) { d.name = QStringLiteral("renamed"); }, QStringLiteral("Rename"));
    // Taken after the rename, so equality at the end shows that neither the refused pick nor Enter
    // committed something.
    const std::size_t revision = main.document.revision();
    click(view, view.projectToScreen({250, -300, 10}));
    EXPECT_EQ(status(dock), "The project changed. Start the bridge selection again.");
    key(view, Qt::Key_Return);
    EXPECT_EQ(status(dock), "Pick a patch on both meshes before joining.");
    EXPECT_EQ(main.document.revision(), revision);
    key(view, Qt::Key_Escape);
    EXPECT_EQ(dock.toolMode(), 0);
}

} // namespace
