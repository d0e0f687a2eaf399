// Click targets by tool, selection mode and open group, and the candidate
// list that Tab steps through, on boxes in a shown viewport.
#include "tests/viewport/widget/widget_test_support.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include "geometry/exact/entity_shape.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <gp_Pnt.hxx>

using namespace ruvo;

namespace {

// What a click selects is tested in two stages: which candidates lie under the cursor, and which
// object or element a given pick stands for. The fixture holds a box in a group, a box in a
// component instance, a loose box and a guide, so that one table can cover tools, modes and
// filters with made-up picks. The candidate tests replace that scene and use real projections,
// since there pixel distances and depth decide. They share the viewport's tool, selection and
// input state and so set the fields they rely on first.
class ClickTargetsTest : public wt::ViewportTest {
protected:
    void SetUp() override
    {
        wt::ViewportTest::SetUp();
        if (HasFatalFailure())
            return;
        Entity group(EntityKind::Group);
        group.id = "g";
        Entity inside = wt::box("in", 0, 0, 0);
        inside.parentId = "g";
        Entity part = wt::box("part", 300, 0, 0);
        // The edge is only 1 mm long; the two flags below mark it as an infinite guide.
        const TopoDS_Shape edge = BRepBuilderAPI_MakeEdge(gp_Pnt(0, -500, 0), gp_Pnt(1, -500, 0)).Edge();
        Entity guide = makeBrepEntity(edge, "guide", QString(), {});
        guide.id = "guide";
        guide.guide = true;
        guide.infiniteGuide = true;
        setObjects({group, inside, part, wt::box("loose", 600, 0, 0), guide});
        viewport->selectObjects({"part"});
        viewport->makeComponentOfSelection();
        viewport->syncDocument();
        // The instance's id is not known in advance, so it is found by its component id, which the
        // other objects lack.
        for (const Entity& e : document->data().objects)
            if (!e.componentId.isEmpty())
                component = e.id;
        // An empty id would make the expected instance look like "nothing" in sameTarget, so the
        // setup stops here.
        ASSERT_FALSE(component.isEmpty());
        viewport->selectObjects({});
    }

    QString component; // the instance holding "part"

    ViewportPick target(int tool, bool autoMode, int mode, int filter, const ViewportPick& pick)
    {
        // The fields are written directly instead of through setTool or setSelectionMode, and all
        // four on each call, so nothing carries over from the previous case.
        viewport->toolState->tool = tool;
        viewport->selectionState->selectionAutoMode = autoMode;
        viewport->selection.pickKind = mode;
        viewport->selectionState->selectionGroupFilter = filter;
        return viewport->selectionTarget(pick);
    }
};

::testing::AssertionResult sameTarget(const ViewportPick& actual, const SelectionItem& expected)
{
    // When nothing is expected, an empty id is enough and kind and index are ignored; otherwise
    // all three must agree.
    if (actual.id == expected.objectId && (expected.objectId.isEmpty() || (actual.kind == expected.kind
                                                                            && actual.index == expected.index)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << actual.id.toStdString() << ", " << actual.kind << ", "
                                         << actual.index << ")";
}

} // namespace

TEST_F(ClickTargetsTest, TargetsFollowToolModeAndFilter)
{
    // The tool numbers are given names here so that the table below can be read.
    const int select = 0, pushPull = 6, offset = 7, move = 9, eraser = 15, line = 1;
    const SelectionItem nothing{};
    // A pick and its expected target both read as id, kind, index. The mode matters when auto mode
    // is off. Filter 1 lifts a pick to its plain group and filter 2 to its component instance; a
    // pick with no such parent gives nothing. So face 1 of "part" becomes the whole instance under
    // filter 2 but nothing under filter 1.
    struct Case {
        const char* name;
        int tool;
        bool autoMode;
        int mode;
        int filter;
        ViewportPick pick;
        SelectionItem expected;
    } cases[] = {
        {"face in a closed group", select, false, 1, 0, {"in", 1, 3}, {"g", 0, 0}},
        {"face in auto mode", select, true, 0, 0, {"loose", 1, 3}, {"loose", 1, 3}},
        {"face in object mode", select, false, 0, 0, {"loose", 1, 3}, {"loose", 0, 0}},
        {"edge in face mode", select, false, 1, 0, {"loose", 2, 4}, nothing},
        {"push/pull edge", pushPull, true, 0, 0, {"loose", 2, 4}, nothing},
        {"push/pull face", pushPull, true, 0, 0, {"loose", 1, 2}, {"loose", 1, 2}},
        {"offset edge", offset, true, 0, 0, {"loose", 2, 4}, {"loose", 2, 4}},
        {"eraser face", eraser, true, 0, 0, {"loose", 1, 2}, nothing},
        {"eraser edge", eraser, true, 0, 0, {"loose", 2, 4}, {"loose", 2, 4}},
        {"eraser edge in a group", eraser, true, 0, 0, {"in", 2, 4}, nothing},
        {"guide in face mode", select, false, 1, 0, {"guide", 2, 1}, nothing},
        {"guide in edge mode", select, false, 2, 0, {"guide", 2, 1}, {"guide", 0, 0}},
        {"guide in object mode", select, false, 0, 0, {"guide", 2, 1}, {"guide", 0, 0}},
        {"component filter: instance", select, true, 0, 2, {"part", 1, 1}, {component, 0, 0}},
        {"component filter: plain group", select, true, 0, 2, {"in", 1, 1}, nothing},
        {"component filter: loose", select, true, 0, 2, {"loose", 1, 1}, nothing},
        {"group filter: plain group", select, true, 0, 1, {"in", 1, 1}, {"g", 0, 0}},
        {"group filter: instance", select, true, 0, 1, {"part", 1, 1}, nothing},
        {"mesh with Move", move, true, 0, 0, {"loose", 0, 0}, {"loose", 0, 0}},
        {"mesh in face mode", select, false, 1, 0, {"loose", 0, 0}, nothing},
        {"mesh with Line", line, true, 0, 0, {"loose", 0, 0}, nothing},
        {"nothing picked", select, true, 0, 0, {}, nothing},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(sameTarget(target(c.tool, c.autoMode, c.mode, c.filter, c.pick), c.expected)) << c.name;

    // The group is opened last because it changes the answers: its content can now be picked by
    // face, and objects outside it no longer answer.
    viewport->enterGroup("g");
    EXPECT_TRUE(sameTarget(target(select, false, 1, 0, {"in", 1, 3}), {"in", 1, 3}));
    EXPECT_TRUE(sameTarget(target(select, false, 1, 0, {"loose", 1, 3}), nothing)); // outside the open group
}

TEST_F(ClickTargetsTest, CandidatesUnderTheCursorAndTabCycling)
{
    setObjects({wt::box("b", 0, 0, 0, 200, 200, 200)});
    viewport->setStandardView(5);
    CameraPose pose = viewport->cameraPose();
    pose.target = {100, 100, 100};
    pose.distance = 900;
    viewport->setCameraPose(pose);
    viewport->toolState->tool = 0;
    viewport->selectionState->selectionAutoMode = true;
    // The eye's position tells which sides of the cube are turned to the camera, so the test does
    // not depend on the view's exact angles.
    const Vec3 eye = viewport->orbitEye();
    const double sideY = eye.y < 100 ? 0 : 200; // the side face the camera sees
    // The top corner nearest the camera in x and y, so it is not hidden behind the cube.
    const Vec3 corner{eye.x < 100 ? 0.0 : 200.0, sideY, 200};

    // Inside a face, far from its edges: the one face, listed once.
    const QPointF middle = viewport->projectToScreen({100, 100, 200});
    std::vector<ViewportPick> list = viewport->pickCandidates(middle);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, 1);

    // Near the edge between the top and a side: the edge, then the face under the cursor.
    const QPointF nearEdge = viewport->projectToScreen({100, sideY, 200}) + QPointF(0, -3);
    list = viewport->pickCandidates(nearEdge);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].kind, 2);
    EXPECT_EQ(list[1].kind, 1);

    // Just outside the far edge of the top: the edge, then the top beside it,
    // the only face there turned to the camera.
    const QPointF outside = viewport->projectToScreen({100, 200 - sideY, 200}) + QPointF(0, -3);
    const std::vector<ViewportPick> beside = viewport->pickCandidates(outside);
    ASSERT_EQ(beside.size(), 2u);
    EXPECT_EQ(beside[0].kind, 2);
    EXPECT_EQ(beside[1].kind, 1);
    // The cursor's ray passes beside the top face, so the face candidate takes over the point
    // found on the edge.
    EXPECT_EQ(beside[1].point, beside[0].point);
    // The pick at the middle has z = 200 and is therefore the top, which makes its index a fair
    // reference for the next check.
    EXPECT_NEAR(viewport->pickExactObjects(middle, false).point.z, 200.0, 1e-6);
    EXPECT_EQ(beside[1].index, viewport->pickExactObjects(middle, false).index); // the top face

    // Tab steps through the list and wraps round.
    for (int step = 0; step < 3; ++step) {
        // Two candidates and three steps: 0 gives the edge, 1 the face, and 2 wraps back to the
        // edge.
        viewport->inputState->pickCycleIndex = step;
        const ViewportPick cycled = viewport->pickCycled(nearEdge);
        // The count is left behind by pickCycled itself.
        EXPECT_EQ(viewport->inputState->pickCandidateCount, 2);
        EXPECT_EQ(cycled.kind, list[static_cast<std::size_t>(step % 2)].kind) << step;
        EXPECT_EQ(cycled.index, list[static_cast<std::size_t>(step % 2)].index) << step;
    }
    viewport->setDisplayMode(3);
    // The loop left the index at 2, so the 0 can only come from the change of mode.
    EXPECT_EQ(viewport->inputState->pickCycleIndex, 0); // a display mode change starts the cycle again

    // X-Ray: hidden edges near the cursor first, then every face along the ray, nearest first.
    list = viewport->pickCandidates(middle);
    // Needed before n - 2 is formed, since the size is unsigned and would wrap for a shorter list.
    ASSERT_GE(list.size(), 2u);
    const std::size_t n = list.size();
    EXPECT_EQ(list[n - 2].kind, 1);
    EXPECT_EQ(list[n - 1].kind, 1);
    // The ray through the middle enters and leaves the cube, so the last two entries are the near
    // and the far face.
    EXPECT_LT(list[n - 2].distance, list[n - 1].distance);
    // Whatever precedes the two faces must be an edge; with exactly two entries the loop does not
    // run.
    for (std::size_t i = 0; i + 2 < n; ++i)
        EXPECT_EQ(list[i].kind, 2);

    // Vertex mode lists only vertices near the cursor.
    viewport->setDisplayMode(0);
    // Auto mode must be off for kind 3 to restrict the list to vertices.
    viewport->selectionState->selectionAutoMode = false;
    viewport->selection.pickKind = 3;
    list = viewport->pickCandidates(viewport->projectToScreen(corner) + QPointF(2, 2));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, 3);
    // The candidate lies on the vertex itself and not at the cursor two pixels away.
    EXPECT_NEAR(list[0].point.x, corner.x, 1e-9);
    EXPECT_NEAR(list[0].point.y, corner.y, 1e-9);
    EXPECT_NEAR(list[0].point.z, corner.z, 1e-9);
}

TEST_F(ClickTargetsTest, SelectionModeEntries)
{
    // Each row index stands for a fixed set of three fields. Rows 4 and 5 keep kind 0 and differ
    // only in the group filter, while row 6 picks vertices.
    struct Entry {
        int index;
        bool autoMode;
        int mode;
        int filter;
    } entries[] = {{0, true, 0, 0}, {1, false, 0, 0}, {2, false, 1, 0}, {3, false, 2, 0},
                   {4, false, 0, 1}, {5, false, 0, 2}, {6, false, 3, 0}};
    // The region filter row hears of each change, since its boxes show the
    // mode's types; the selection itself did not change.
    int notified = 0;
    int filterSyncs = 0;
    viewport->selectionCallback = [&](const QString&) { ++notified; };
    viewport->selectionFilterCallback = [&] { ++filterSyncs; };
    for (const Entry& e : entries) {
        // Starts from a value other than 0, so the reset by setSelectionMode can be seen.
        viewport->inputState->pickCycleIndex = 2;
        viewport->setSelectionMode(e.index);
        EXPECT_EQ(viewport->selectionState->selectionAutoMode, e.autoMode) << e.index;
        EXPECT_EQ(viewport->selection.pickKind, e.mode) << e.index;
        EXPECT_EQ(viewport->selectionState->selectionGroupFilter, e.filter) << e.index;
        EXPECT_EQ(viewport->inputState->pickCycleIndex, 0) << e.index;
    }
    EXPECT_EQ(notified, 0);
    // One call for each of the seven rows, including the first.
    EXPECT_EQ(filterSyncs, 7);
}

TEST_F(ClickTargetsTest, VerticesWithinAQuarterPixelGoNearerTheEyeFirst)
{
    viewport->setStandardView(1); // front, parallel
    CameraPose pose = viewport->cameraPose();
    pose.target = {0, 0, 0};
    pose.distance = 600;
    viewport->setCameraPose(pose);
    // The sign of the view direction along Y; a point at 300 times this sign lies deeper in the
    // view, one at -300 times it nearer the eye.
    const double toward = viewport->viewDirection().y > 0 ? 1.0 : -1.0;
    // In a parallel view the scale is the same at any depth, so one projected millimetre is enough
    // to turn pixels into model units.
    const double mmPerPixel = 1.0 / std::abs(viewport->projectToScreen({1, 0, 0}).x() - viewport->projectToScreen({0, 0, 0}).x());
    // A vertical edge of 200 mm whose lower end is the vertex under test; its upper end is too far
    // from the cursor to join the list.
    const auto stub = [](const QString& id, const Vec3& p) {
        const TopoDS_Shape edge = BRepBuilderAPI_MakeEdge(gp_Pnt(p.x, p.y, p.z), gp_Pnt(p.x, p.y, p.z + 200)).Edge();
        Entity e = makeBrepEntity(edge, id, QString(), {});
        e.id = id;
        return e;
    };
    viewport->toolState->tool = 0;
    viewport->selectionState->selectionAutoMode = false;
    viewport->selection.pickKind = 3;
    struct Case {
        double extraPixels; // of the nearer vertex beyond the farther one's 2 px
        const char* first;
    } cases[] = {{0.05, "near"}, {1.0, "far"}};
    for (const Case& c : cases) {
        setObjects({stub("far", {0, 300 * toward, 0}), stub("near", {c.extraPixels * mmPerPixel, -300 * toward, 0})});
        // The cursor stands 2 px left of the far vertex. With 0.05 extra the near one is 2.05 px
        // away, within a quarter pixel, and depth puts it first; with 1.0 extra it is 3 px away
        // and the far one wins by distance.
        const QPointF cursor = viewport->projectToScreen({0, 0, 0}) - QPointF(2, 0);
        const std::vector<ViewportPick> list = viewport->pickCandidates(cursor);
        ASSERT_EQ(list.size(), 2u) << c.extraPixels;
        EXPECT_EQ(list[0].id, c.first) << c.extraPixels;
        EXPECT_EQ(list[0].kind, 3);
    }
}
