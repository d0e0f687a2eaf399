/*
 * Drives ruvo::editSketchBoundary with a shape, 1-based edge numbers and replacement geometry,
 * then measures the returned shape. Edges are found by their midpoint through edgeAt, so the cases
 * that select body edges do not depend on the kernel's numbering. Three kinds of edge are covered:
 * body edges whose vertices move, a line drawn on a face, and loose edges with no face. Failures
 * are compared by exact message text through errorOf.
 */
#include "features_test_support.h"

#include "geometry/solids/sketch_boundary.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRep_Tool.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <gtest/gtest.h>

using namespace features_test;

namespace {

// indexOf numbers from 1 and answers 0 for no match, so a nonzero result means that a vertex lies
// within 1e-6 of p.
bool hasVertexAt(const TopoDS_Shape& shape, const gp_Pnt& p)
{
    return indexOf(shape, TopAbs_VERTEX, [&](const TopoDS_Shape& v) {
               return BRep_Tool::Pnt(TopoDS::Vertex(v)).Distance(p) < 1e-6;
           }) != 0;
}

}  // namespace

TEST(FeaturesSketchBoundary, BodyEdgeMovesItsVerticesAndTheFacesFollow)
{
    const TopoDS_Shape input = box(100, 100, 50);
    const int edge = edgeAt(input, gp_Pnt(50, 0, 50));
    // Top front edge pushed 10 mm back: the front face leans, no face is added.
    const TopoDS_Shape result =
        ruvo::editSketchBoundary(input, {edge}, segment(gp_Pnt(0, 10, 50), gp_Pnt(100, 10, 50)));
    EXPECT_EQ(count(result, TopAbs_FACE), 6);
    EXPECT_TRUE(hasVertexAt(result, gp_Pnt(0, 10, 50)));
    EXPECT_FALSE(hasVertexAt(result, gp_Pnt(0, 0, 50)));
    // The lean removes a triangular prism with legs 10 and 50 and length 100: 500000 - 25000 =
    // 475000.
    EXPECT_NEAR(volume(result), 100 * 100 * 50 - 0.5 * 10 * 50 * 100, 1e-6);
    // The edit must work on a copy: the input still has its six faces.
    EXPECT_EQ(count(input, TopAbs_FACE), 6);
}

TEST(FeaturesSketchBoundary, SharedVertexGoesWhereTheLaterEdgePutsIt)
{
    const TopoDS_Shape input = box(100, 100, 50);
    const int front = edgeAt(input, gp_Pnt(50, 0, 50));
    const int left = edgeAt(input, gp_Pnt(0, 50, 50));
    // Both touch (0, 0, 50); the left edge's replacement puts it at (0, 5, 50).
    const TopoDS_Shape replacement = compound({segment(gp_Pnt(0, 0, 50), gp_Pnt(100, 0, 50)),
                                               segment(gp_Pnt(0, 5, 50), gp_Pnt(0, 100, 50))});
    const TopoDS_Shape result = ruvo::editSketchBoundary(input, {front, left}, replacement);
    EXPECT_TRUE(hasVertexAt(result, gp_Pnt(0, 5, 50)));
    EXPECT_FALSE(hasVertexAt(result, gp_Pnt(0, 0, 50)));
}

TEST(FeaturesSketchBoundary, LineOnATopFaceIsDrawnAgain)
{
    // The cutting line overshoots the top by 10 mm at both ends. The part left on the face runs
    // from y = 0 to y = 100, so its midpoint is (40, 50, 50).
    const TopoDS_Shape split = splitBy(box(100, 100, 50), {segment(gp_Pnt(40, -10, 50), gp_Pnt(40, 110, 50))});
    const int line = edgeAt(split, gp_Pnt(40, 50, 50));
    const TopoDS_Shape result =
        ruvo::editSketchBoundary(split, {line}, segment(gp_Pnt(70, 0, 50), gp_Pnt(70, 100, 50)));
    // Six box faces plus one, because the line divides the top in two.
    EXPECT_EQ(count(result, TopAbs_FACE), 7);
    EXPECT_EQ(edgeAt(result, gp_Pnt(40, 50, 50)), 0);
    EXPECT_NE(edgeAt(result, gp_Pnt(70, 50, 50)), 0);
    EXPECT_NEAR(volume(result), 100 * 100 * 50, 1e-6);

    // This replacement runs to y = 150, 50 mm past the border of the top face at y = 100.
    EXPECT_EQ(errorOf([&] {
                  ruvo::editSketchBoundary(split, {line}, segment(gp_Pnt(70, 0, 50), gp_Pnt(70, 150, 50)));
              }),
              "Edited sketch edge must remain on its supporting face and inside the boundary");
    EXPECT_EQ(count(split, TopAbs_FACE), 7);
}

TEST(FeaturesSketchBoundary, LooseSketchesAreSubstituted)
{
    // Three loose lines of one sketch.
    const TopoDS_Shape sketch = compound({segment(gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0)),
                                          segment(gp_Pnt(10, 0, 0), gp_Pnt(10, 10, 0)),
                                          segment(gp_Pnt(10, 10, 0), gp_Pnt(0, 10, 0))});
    const TopoDS_Shape replacement = segment(gp_Pnt(0, 0, 0), gp_Pnt(5, 5, 0));
    // One segment may stand in for three loose edges, unlike the body edge in Refusals. IsSame
    // asks for the replacement object itself, not an equal copy.
    EXPECT_TRUE(ruvo::editSketchBoundary(sketch, {1, 2, 3}, replacement).IsSame(replacement));
    const TopoDS_Shape partial = ruvo::editSketchBoundary(sketch, {1, 2}, replacement);
    // The unselected third line plus the replacement make two edges.
    EXPECT_EQ(count(partial, TopAbs_EDGE), 2);
    EXPECT_NE(edgeAt(partial, gp_Pnt(2.5, 2.5, 0)), 0);
}

TEST(FeaturesSketchBoundary, Refusals)
{
    const TopoDS_Shape input = box(100, 100, 50);
    const int edge = edgeAt(input, gp_Pnt(50, 0, 50));
    const TopoDS_Shape line = segment(gp_Pnt(0, 10, 50), gp_Pnt(100, 10, 50));
    EXPECT_EQ(errorOf([&] { ruvo::editSketchBoundary(input, {}, line); }), "Select sketch edges");
    // A box has 12 edges, so 13 is the first number out of range.
    EXPECT_EQ(errorOf([&] { ruvo::editSketchBoundary(input, {13}, line); }), "Subgeometry no longer exists");
    EXPECT_EQ(errorOf([&] { ruvo::editSketchBoundary(input, {edge}, compound({line, segment(gp_Pnt(0, 20, 50), gp_Pnt(100, 20, 50))})); }),
              "Boundary edit requires one replacement for each selected edge");
    // The arc ends exactly where the selected edge ends and bulges 5 mm between, so its curvature
    // alone sets it apart from a valid replacement.
    const TopoDS_Shape arc =
        BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(gp_Pnt(0, 0, 50), gp_Pnt(50, 5, 50), gp_Pnt(100, 0, 50)).Value())
            .Edge();
    EXPECT_EQ(errorOf([&] { ruvo::editSketchBoundary(input, {edge}, arc); }),
              "Curved boundaries require a dedicated curve/surface edit");
}
