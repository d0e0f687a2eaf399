/*
 * Checks the lookups that find what lies near the cursor: vertices and edges of one object through
 * SnapIndex, and whole objects through PreviewRenderer::spatialCandidates. Both project bounds to
 * the screen for a given view matrix and viewport size, put them in a ScreenRectTree and answer
 * with sorted indexes. The tree has to be built for the current view before a query means
 * anything, and it is reused while nothing has changed; timing counts from the performance log
 * show when a build really ran. Geometry behind the eye has no usable screen box and is expected
 * to answer everywhere.
 */
#include "viewport/display/display_object.h"
#include "viewport/display/preview_renderer.h"
#include "viewport/display/snap_index.h"

#include "viewport_test_support.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRep_Builder.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <gp_Circ.hxx>

namespace {

class SnapIndexTest : public vt::PipelineTest {
protected:
    // World x to pixel x and world y to pixel 100 − y in a 100 × 100 view.
    static QMatrix4x4 topView()
    {
        QMatrix4x4 m;
        m.ortho(0.0f, 100.0f, 0.0f, 100.0f, -1000.0f, 1000.0f);
        return m;
    }
    // Looks straight down from (50, 50, eyeZ), so anything higher than eyeZ lies behind the eye.
    static QMatrix4x4 perspectiveFrom(float eyeZ)
    {
        QMatrix4x4 m;
        m.perspective(60.0f, 1.0f, 1.0f, 10000.0f);
        m.lookAt({50.0f, 50.0f, eyeZ}, {50.0f, 50.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
        return m;
    }
};

TEST_F(SnapIndexTest, QueriesFindNearbyVerticesAndEdges)
{
    ruvo::DisplayObject box = ruvo::buildDisplayObject(vt::box("b", 20, 20, 0, 40, 40, 10), nullptr, nullptr);
    ruvo::DisplayTopology& t = *box.topology;
    // The query works in pixels of the view given here and returns indexes into the topology's own
    // lists, such as vertexPoints.
    t.snapIndex.build(t, topView(), {100, 100});
    // Pixel (20, 80) is world (20, 20): two vertices (z 0 and 10) lie there.
    const auto points = ruvo::SnapIndex::query(t.snapIndex.pointTree, {20.0, 80.0}, 2.0);
    ASSERT_EQ(points.size(), 2u);
    for (int p : points) {
        EXPECT_NEAR(t.vertexPoints[static_cast<std::size_t>(p)].x, 20.0, 1e-9);
        EXPECT_NEAR(t.vertexPoints[static_cast<std::size_t>(p)].y, 20.0, 1e-9);
    }
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end()));
    // Pixel (40, 60) is the middle of the box seen from above, 20 pixels from the nearest edge.
    EXPECT_TRUE(ruvo::SnapIndex::query(t.snapIndex.pointTree, {40.0, 60.0}, 3.0).empty());
    // The three edges meeting at (20, 20) (seen end-on, the vertical one too)
    // plus the two bottom and top edges along x and y through the corner.
    const auto edges = ruvo::SnapIndex::query(t.snapIndex.edgeTree, {20.0, 80.0}, 0.5);
    EXPECT_EQ(edges.size(), 5u);
    EXPECT_TRUE(std::is_sorted(edges.begin(), edges.end()));
    EXPECT_TRUE(ruvo::SnapIndex::query(t.snapIndex.edgeTree, {40.0, 60.0}, 0.0).empty());
    EXPECT_EQ(vt::counter("snap_index_points"), 8.0);
    EXPECT_EQ(vt::counter("snap_index_edges"), 12.0);
}

TEST_F(SnapIndexTest, SameViewSkipsTheRebuild)
{
    ruvo::DisplayObject box = ruvo::buildDisplayObject(vt::box("b", 0, 0, 0), nullptr, nullptr);
    ruvo::DisplayTopology& t = *box.topology;
    QMatrix4x4 view = topView();
    t.snapIndex.build(t, view, {100, 100});
    t.snapIndex.build(t, view, {100, 100});
    EXPECT_EQ(vt::timingCount("snap_spatial_index"), 1u);
    // A shift in the matrix alone is enough to make the stored tree stale, and so is one more
    // pixel of width below.
    view(0, 3) += 0.5f;
    t.snapIndex.build(t, view, {100, 100});
    EXPECT_EQ(vt::timingCount("snap_spatial_index"), 2u);
    t.snapIndex.build(t, view, {101, 100});
    EXPECT_EQ(vt::timingCount("snap_spatial_index"), 3u);
    QMatrix4x4 nan = view;
    nan(1, 1) = std::numeric_limits<float>::quiet_NaN();
    t.snapIndex.build(t, nan, {101, 100});
    t.snapIndex.build(t, nan, {101, 100});
    // NaN is not equal to itself, so a view that holds one never matches the stored view and both
    // calls build: 3 + 2 = 5.
    EXPECT_EQ(vt::timingCount("snap_spatial_index"), 5u);
}

using ruvo::Entity;

TEST_F(SnapIndexTest, EdgeBehindTheEyeIsFoundEverywhere)
{
    Entity tall = vt::box("t", 45, 45, 0, 10, 10, 800); // reaches above the eye at z 500
    ruvo::DisplayObject object = ruvo::buildDisplayObject(tall, nullptr, nullptr);
    ruvo::DisplayTopology& t = *object.topology;
    t.snapIndex.build(t, perspectiveFrom(500.0f), {100, 100});
    // The four vertical edges and the four top edges have a corner behind the eye.
    for (QPointF cursor : {QPointF(0, 0), QPointF(99, 3), QPointF(-5000, 7000)})
        EXPECT_GE(ruvo::SnapIndex::query(t.snapIndex.edgeTree, cursor, 1.0).size(), 8u);
}

TEST_F(SnapIndexTest, ArcIsFoundAtItsCentreAndEmptyTopologyFindsNothing)
{
    // A quarter arc around (50, 50) whose box misses the centre.
    Handle(Geom_TrimmedCurve) arc = GC_MakeArcOfCircle(gp_Circ(gp_Ax2(gp_Pnt(50, 50, 0), gp::DZ()), 30.0),
                                                       0.2, 1.3, true).Value();
    // The topology is filled by hand with a single edge. The shape map counts from 1, while the
    // query answers with the place in displayEdges, so the expected index is 0.
    ruvo::DisplayTopology t;
    TopExp::MapShapes(BRepBuilderAPI_MakeEdge(arc).Edge(), TopAbs_EDGE, t.edges);
    ruvo::DisplayEdge edge;
    edge.edge = TopoDS::Edge(t.edges(1));
    edge.curveType = 1;
    // The box starts near (58, 56), about 8 and 6 pixels from the centre, so a radius of 0.5 at
    // (50, 50) can only find the arc through its centre.
    edge.bounds = {{50 + 30 * std::cos(1.3), 50 + 30 * std::sin(0.2), 0}, {50 + 30 * std::cos(0.2), 80, 0}};
    t.displayEdges.push_back(edge);
    t.snapIndex.build(t, topView(), {100, 100});
    EXPECT_EQ(ruvo::SnapIndex::query(t.snapIndex.edgeTree, {50.0, 50.0}, 0.5), (std::vector<int>{0}));

    ruvo::DisplayTopology empty;
    // Building from an empty topology is allowed and leaves empty trees, which a query answers
    // with an empty list.
    empty.snapIndex.build(empty, topView(), {100, 100});
    EXPECT_TRUE(empty.snapIndex.pointTree.empty());
    EXPECT_TRUE(empty.snapIndex.edgeTree.empty());
    EXPECT_TRUE(ruvo::SnapIndex::query(empty.snapIndex.edgeTree, {50.0, 50.0}, 10.0).empty());
}

TEST(ScreenRectTreeTest, TouchingBordersDoNotCountAndResultsAreSorted)
{
    ruvo::ScreenRectTree tree;
    std::vector<QRectF> rects;
    for (int i = 0; i < 37; ++i)
        rects.emplace_back(i * 10.0, (i % 3) * 10.0, 5.0, 5.0);
    tree.build(rects);
    // 73 is 2 * 37 - 1, the size of a binary tree with one rect in each leaf and two children
    // under each inner node.
    EXPECT_EQ(tree.nodes.size(), 73u);
    // The square from (5, 0) to (25, 20) holds rect 1 and only touches rect 0's
    // right border and rect 2's top border.
    const auto items = ruvo::SnapIndex::query(tree, {15.0, 10.0}, 10.0);
    EXPECT_EQ(items, (std::vector<int>{1}));
    // With 10.5 the square runs from (4.5, -0.5) to (25.5, 20.5) and overlaps rects 0 and 2 by
    // half a pixel; rect 3 starts at x 30 and stays out.
    EXPECT_EQ(ruvo::SnapIndex::query(tree, {15.0, 10.0}, 10.5), (std::vector<int>{0, 1, 2}));
    const auto all = tree.itemsMeeting(QRectF(-1, -1, 1000, 1000));
    ASSERT_EQ(all.size(), 37u);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
}

class SpatialCandidatesTest : public SnapIndexTest {};

TEST_F(SpatialCandidatesTest, TreeIsCachedPerViewAndVersion)
{
    ruvo::PreviewRenderer renderer;
    EXPECT_TRUE(renderer.spatialCandidates({50, 50}, 5.0, topView(), {100, 100}).empty());
    // Even a query on an empty scene builds once, so the counts that follow start from 1.
    EXPECT_EQ(vt::timingCount("spatial_index"), 1u);
    EXPECT_EQ(vt::counter("spatial_candidates"), 0.0);

    std::vector<Entity> entities{vt::box("a", 10, 10, 0, 10, 10, 10), vt::box("b", 60, 60, 0, 10, 10, 10),
                                 vt::box("c", 80, 10, 0, 10, 10, 10)};
    renderer.rebuild(entities, {});
    const QMatrix4x4 view = topView();
    // Box a spans world x and y 10 to 20, so its middle (15, 15) is at pixel (15, 85).
    EXPECT_EQ(renderer.spatialCandidates({15, 85}, 1.0, view, {100, 100}), (std::vector<int>{0}));
    EXPECT_EQ(renderer.spatialCandidates({65, 35}, 0.0, view, {100, 100}), (std::vector<int>{1}));
    EXPECT_EQ(vt::timingCount("spatial_index"), 2u);
    // b's box spans pixels 60..70; a cursor 5 pixels off with radius 4.8 misses it.
    EXPECT_TRUE(renderer.spatialCandidates({75, 35}, 4.8, view, {100, 100}).empty());
    EXPECT_EQ(renderer.spatialCandidates({75, 35}, 5.2, view, {100, 100}), (std::vector<int>{1}));
    // The square reaches from -10 to 110 and so takes in the whole view.
    EXPECT_EQ(renderer.spatialCandidates({50, 50}, 60.0, view, {100, 100}), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(vt::timingCount("spatial_index"), 2u);
    // The counter adds up the results of the queries so far: 1 + 1 + 0 + 1 + 3 = 6.
    EXPECT_EQ(vt::counter("spatial_candidates"), 6.0);

    renderer.rebuild(entities, {}); // nothing changed: the version and tree stay
    renderer.spatialCandidates({15, 85}, 1.0, view, {100, 100});
    EXPECT_EQ(vt::timingCount("spatial_index"), 2u);
    // Moving a box changes the scene's version, so the next query builds a new tree and finds a at
    // its new place, x 30 to 40.
    entities[0].position.x = 30.0;
    renderer.rebuild(entities, {});
    EXPECT_EQ(renderer.spatialCandidates({35, 85}, 1.0, view, {100, 100}), (std::vector<int>{0}));
    EXPECT_EQ(vt::timingCount("spatial_index"), 3u);
    renderer.spatialCandidates({35, 85}, 1.0, view, {200, 100});
    // The matrix is the same, but pixel positions depend on the viewport size, so a new width also
    // needs a new tree.
    EXPECT_EQ(vt::timingCount("spatial_index"), 4u);
}

TEST_F(SpatialCandidatesTest, BehindTheEyeAndInfiniteGuidesCoverTheViewport)
{
    std::vector<Entity> entities{vt::box("tall", 45, 45, 0, 10, 10, 800), vt::box("low", 0, 0, 0, 1, 1, 1)};
    ruvo::Entity guide(ruvo::EntityKind::Line);
    guide.id = "guide";
    guide.guide = true;
    guide.infiniteGuide = true;
    // The guide's position is far off to the side, so it has to be found through its infinite
    // extent and not through a box around this point.
    guide.position = {-5000, -5000, -100};
    guide.end = {1, 0, 0};
    entities.push_back(guide);
    ruvo::PreviewRenderer renderer;
    renderer.rebuild(entities, {});
    ASSERT_EQ(renderer.objects.size(), 3u);
    const QMatrix4x4 view = perspectiveFrom(500.0f);
    for (QPointF cursor : {QPointF(1, 1), QPointF(99, 50), QPointF(50, 99)}) {
        const auto found = renderer.spatialCandidates(cursor, 0.0, view, {100, 100});
        // Index 0 is the tall box, which passes the eye at z 500, and 2 is the guide. The small
        // box at index 1 may or may not be found.
        EXPECT_NE(std::find(found.begin(), found.end(), 0), found.end());
        EXPECT_NE(std::find(found.begin(), found.end(), 2), found.end());
    }
    // The guide has no margin beyond the viewport; the widened behind-eye box has 0.1 pixel.
    EXPECT_EQ(renderer.spatialCandidates({-0.05, 50}, 0.0, view, {100, 100}), (std::vector<int>{0}));
}

} // namespace
