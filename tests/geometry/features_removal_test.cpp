/*
 * Checks removing faces, merging or deleting edges and deleting a vertex, on small shapes whose
 * remaining parts can be counted by hand. A test builds its input with the support helpers, looks
 * up the number of a face, edge or vertex from a known point, hands that number to a ruvo function
 * and then counts what is left. Numbers start at 1, and a lookup that finds nothing gives 0. A
 * number belongs to the shape it was looked up in, so tests look it up afresh in a result. Several
 * tests count the input again afterwards, because the functions must return a new shape and leave
 * the old one as it was.
 */
#include "features_test_support.h"

#include "geometry/topology/delete_edges.h"
#include "geometry/topology/dissolve_merge.h"
#include "geometry/topology/face_removal.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Tool.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Iterator.hxx>
#include <gtest/gtest.h>

using namespace features_test;

namespace {

// Box 100 x 100 x 50 whose top face is divided by a line at x = 40.
TopoDS_Shape boxWithTopLine()
{
    // The cutting line runs 10 past the box at both ends (y = -10 to 110), so it crosses the whole
    // top. The top becomes two faces, 40 x 100 and 60 x 100, and the box has 7 faces instead of 6.
    return splitBy(box(100, 100, 50), {segment(gp_Pnt(40, -10, 50), gp_Pnt(40, 110, 50))});
}

// Finds the line by its midpoint rather than by a fixed number. The result is 0 once the line has
// been merged away, which the merge test relies on.
int topLine(const TopoDS_Shape& shape)
{
    return edgeAt(shape, gp_Pnt(40, 50, 50));
}

// TopoDS_Iterator goes one level down, unlike a full exploration. In a result compound this counts
// the lines that stand on their own and skips edges that belong to a face or shell.
int directChildren(const TopoDS_Shape& shape, TopAbs_ShapeEnum type)
{
    int n = 0;
    for (TopoDS_Iterator it(shape); it.More(); it.Next())
        n += it.Value().ShapeType() == type;
    return n;
}

}  // namespace

TEST(FeaturesFaceRemoval, TopOfBoxLeavesOneOpenShellWithoutLooseLines)
{
    const TopoDS_Shape input = box(100, 100, 50);
    const int top = faceAt(input, gp_Pnt(50, 50, 50));
    // The top is passed twice on purpose: a repeated number must act as one removal, leaving 6 - 1
    // = 5 faces.
    const TopoDS_Shape result = ruvo::removeFaces(input, {top, top});
    EXPECT_EQ(result.ShapeType(), TopAbs_COMPOUND);
    EXPECT_EQ(count(result, TopAbs_SOLID), 0);
    EXPECT_EQ(count(result, TopAbs_SHELL), 1);
    EXPECT_EQ(count(result, TopAbs_FACE), 5);
    // The four edges around the opening still bound the side faces, so none of them may appear as
    // a separate line.
    EXPECT_EQ(directChildren(result, TopAbs_EDGE), 0);
    EXPECT_EQ(count(input, TopAbs_FACE), 6);  // input untouched
}

TEST(FeaturesFaceRemoval, FourSidesLeaveTwoShellsAndTheVerticalLines)
{
    const TopoDS_Shape input = box(100, 100, 50);
    std::vector<int> sides;
    // These are the centres of the sides at y = 0, y = 100, x = 0 and x = 100, each at half
    // height.
    for (const gp_Pnt& c : {gp_Pnt(50, 0, 25), gp_Pnt(50, 100, 25), gp_Pnt(0, 50, 25), gp_Pnt(100, 50, 25)})
        sides.push_back(faceAt(input, c));
    const TopoDS_Shape result = ruvo::removeFaces(input, sides);
    // Top and bottom have no edge in common, so they cannot stay in one connected shell.
    EXPECT_EQ(count(result, TopAbs_SHELL), 2);
    EXPECT_EQ(count(result, TopAbs_FACE), 2);
    // The four vertical edges have lost both their faces and must survive as lines. The other 8 of
    // the 12 box edges still bound the top or the bottom.
    EXPECT_EQ(directChildren(result, TopAbs_EDGE), 4);
}

TEST(FeaturesFaceRemoval, LoneFaceBecomesItsEdgesAndIndexesAreChecked)
{
    const TopoDS_Shape face = rectangle(0, 0, 100, 50);
    // The input is a bare face with no shell around it, so the face itself has number 1.
    const TopoDS_Shape result = ruvo::removeFaces(face, {1});
    EXPECT_EQ(count(result, TopAbs_FACE), 0);
    EXPECT_EQ(directChildren(result, TopAbs_EDGE), 4);

    // With one face the valid range is 1 to 1, so 0 and 2 test just outside each end.
    EXPECT_EQ(errorOf([&] { ruvo::removeFaces(face, {0}); }), "Stale face selection");
    EXPECT_EQ(errorOf([&] { ruvo::removeFaces(face, {2}); }), "Stale face selection");
    // An empty selection is accepted and changes nothing. IsEqual compares the underlying shape,
    // location and orientation, so a rebuilt copy would fail here.
    EXPECT_TRUE(ruvo::removeFaces(face, {}).IsEqual(face));
}

TEST(FeaturesFaceRemoval, FreeShellIsSplitIntoConnectedPiecesEvenWhenUntouched)
{
    // Two squares of one shell touching only at (10, 10, 200).
    BRep_Builder builder;
    // The shell is assembled by hand because the builder adds faces without checking that they are
    // connected.
    TopoDS_Shell shell;
    builder.MakeShell(shell);
    builder.Add(shell, BRepBuilderAPI_MakeFace(polyline({gp_Pnt(0, 0, 200), gp_Pnt(10, 0, 200), gp_Pnt(10, 10, 200),
                                                         gp_Pnt(0, 10, 200)},
                                                        true),
                                               true)
                           .Face());
    builder.Add(shell, BRepBuilderAPI_MakeFace(polyline({gp_Pnt(10, 10, 200), gp_Pnt(20, 10, 200),
                                                         gp_Pnt(20, 20, 200), gp_Pnt(10, 20, 200)},
                                                        true),
                                               true)
                           .Face());
    const TopoDS_Shape input = compound({box(100, 100, 50), shell});
    // The selected face is on the box, so the hand-made shell is split although nothing in it was
    // selected.
    const TopoDS_Shape result = ruvo::removeFaces(input, {faceAt(input, gp_Pnt(50, 50, 50))});
    // The opened box gives one shell and the two squares one each. The faces are 5 from the box
    // plus 2 squares.
    EXPECT_EQ(count(result, TopAbs_SHELL), 3);
    EXPECT_EQ(count(result, TopAbs_FACE), 7);
}

TEST(FeaturesDissolve, ClassifiesEdgesByWhatLiesBesideThem)
{
    const TopoDS_Shape split = boxWithTopLine();
    const TopoDS_Shape face = rectangle(0, 0, 100, 50);
    const TopoDS_Shape plain = box(100, 100, 50);
    const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(10, 20).Shape();
    // Each row gives an edge with its expected kind and exact message. The box crease and the
    // cylinder rim share the kind SolidCrease, so the message alone tells a fold between planes
    // from a curved neighbour. The rim point (-10, 0, 20) lies opposite the cylinder's seam, which
    // runs up at x = 10.
    struct Case {
        const char* name;
        TopoDS_Shape shape;
        int edge;
        int kind;
        const char* message;
    } cases[] = {
        {"dividing line", split, topLine(split), ruvo::Mergeable, ""},
        {"outline edge", face, 1, ruvo::FaceBoundary, "這是平面外邊界或孔洞邊界；刪除會破壞輪廓，不能 Dissolve。"},
        {"box crease", plain, edgeAt(plain, gp_Pnt(50, 0, 50)), ruvo::SolidCrease,
         "相鄰面不是同向共面；不能合併這條實體稜邊或折角邊。"},
        {"loose line", segment(gp_Pnt(0, 0, 0), gp_Pnt(1, 0, 0)), 1, ruvo::FreeEdge, ""},
        {"plane and cylinder", cylinder, edgeAt(cylinder, gp_Pnt(-10, 0, 20)), ruvo::SolidCrease,
         "相鄰面包含曲面，不能使用平面 Dissolve。"},
    };
    for (const Case& c : cases) {
        const ruvo::EdgeDissolveCheck check = ruvo::dissolveEdge(c.shape, c.edge);
        EXPECT_EQ(check.kind, c.kind) << c.name;
        EXPECT_EQ(check.message.toStdString(), c.message) << c.name;
    }
    // The rectangle has four edges, so 0 and 5 are the nearest numbers outside the range.
    EXPECT_EQ(errorOf([&] { ruvo::dissolveEdge(face, 0); }), "線條參照已失效，請重新選取。");
    EXPECT_EQ(errorOf([&] { ruvo::dissolveEdge(face, 5); }), "線條參照已失效，請重新選取。");
}

TEST(FeaturesDissolve, CoplanarTestUsesTheOffsetTolerance)
{
    // Two loose faces facing +z share an edge; the second one is lifted by dz.
    for (const auto& [dz, kind] : {std::pair{5e-7, int(ruvo::Mergeable)}, std::pair{2e-6, int(ruvo::LooseCrease)}}) {
        const gp_Pnt a(50, 0, 0), b(50, 50, 0);
        TopoDS_Edge shared = segment(a, b);
        // 1e-5 is larger than both values of dz. The 2e-6 case must still count as a crease, so
        // the verdict may not be loosened to the tolerance of the edge.
        BRep_Builder().UpdateEdge(shared, 1e-5);
        // Builds a 50 x 50 face from the shared edge out to the given x. The near side stays at
        // height 0 and the far side sits at z, so a non-zero z tilts the face slightly.
        auto faceOn = [&](double x, double z) {
            BRepBuilderAPI_MakeWire wire;
            // The shared edge goes in first so that it is used as it is. MakeWire copies a later
            // edge whose ends merely coincide with vertices already in the wire, and with a copy
            // the two faces would no longer have an edge in common.
            wire.Add(shared);
            wire.Add(segment(b, gp_Pnt(x, 50, z)));
            wire.Add(segment(gp_Pnt(x, 50, z), gp_Pnt(x, 0, z)));
            wire.Add(segment(gp_Pnt(x, 0, z), a));
            TopoDS_Face face = BRepBuilderAPI_MakeFace(wire.Wire(), true).Face();
            // The plane's axis takes no account of face orientation, so the sign is turned for a
            // reversed face. For example, nz = 1 on a reversed face gives -1 and the face is
            // flipped. Without this the two faces could point opposite ways and fail for that
            // reason instead of the offset.
            const double nz = BRepAdaptor_Surface(face).Plane().Axis().Direction().Z();
            if ((face.Orientation() == TopAbs_REVERSED ? -nz : nz) < 0)
                face.Reverse();
            return face;
        };
        const TopoDS_Shape pair = compound({faceOn(0, 0), faceOn(100, dz)});
        EXPECT_EQ(ruvo::dissolveEdge(pair, edgeAt(pair, gp_Pnt(50, 25, 0))).kind, kind) << dz;
    }
}

TEST(FeaturesDissolve, MergingTheTopLineRestoresTheBox)
{
    const TopoDS_Shape split = boxWithTopLine();
    ASSERT_EQ(count(split, TopAbs_FACE), 7);
    const TopoDS_Shape merged = ruvo::mergeAcrossEdges(split, {topLine(split)});
    EXPECT_EQ(count(merged, TopAbs_FACE), 6);
    EXPECT_EQ(count(merged, TopAbs_SOLID), 1);
    EXPECT_NEAR(volume(merged), 100 * 100 * 50, 1e-6);
    // The line must be gone from the result, not just left lying inside the merged top.
    EXPECT_EQ(topLine(merged), 0);
    EXPECT_EQ(count(split, TopAbs_FACE), 7);
}

TEST(FeaturesDissolve, RefusalsLeaveTheShapeAlone)
{
    const TopoDS_Shape plain = box(100, 100, 50);
    const TopoDS_Shape line = segment(gp_Pnt(0, 0, 0), gp_Pnt(1, 0, 0));
    // An empty selection is an error here, whereas removeFaces and deleteVertex accept one and
    // change nothing.
    EXPECT_EQ(errorOf([&] { ruvo::mergeAcrossEdges(plain, {}); }), "請選取要刪除的線條。");
    // Any edge number would do, since each edge of a plain box is a crease between faces at right
    // angles.
    EXPECT_EQ(errorOf([&] { ruvo::mergeAcrossEdges(plain, {1}); }),
              "相鄰面不是同向共面；不能合併這條實體稜邊或折角邊。");
    // dissolveEdge reports a lone line as FreeEdge with no message, yet merging refuses it because
    // nothing would be left. deleteEdges does accept the same line.
    EXPECT_EQ(errorOf([&] { ruvo::mergeAcrossEdges(line, {1}); }), "這是最後一條獨立線，請刪除所屬線條物件。");
    EXPECT_EQ(count(plain, TopAbs_FACE), 6);
}

// Three fins hinged on one edge: the edge has three faces beside it.
TEST(FeaturesDissolve, EdgeOfThreeFacesIsRefusedButDeletedWithItsFaces)
{
    const gp_Pnt a(0, 0, 0), b(100, 0, 0);
    const TopoDS_Edge hinge = segment(a, b);
    // Builds a rectangle from the hinge outwards along the given vector. As the hinge is the first
    // edge in each wire, the three faces share that very edge.
    auto fin = [&](const gp_Vec& out) {
        BRepBuilderAPI_MakeWire wire;
        wire.Add(hinge);
        wire.Add(segment(b, b.Translated(out)));
        wire.Add(segment(b.Translated(out), a.Translated(out)));
        wire.Add(segment(a.Translated(out), a));
        return BRepBuilderAPI_MakeFace(wire.Wire(), true).Face();
    };
    // The first and third fins lie in one plane on opposite sides of the hinge. They could be
    // merged if the second did not make a third face there.
    const TopoDS_Shape fins = compound({fin(gp_Vec(0, 50, 0)), fin(gp_Vec(0, 0, 50)), fin(gp_Vec(0, -50, 0))});
    const int edge = edgeAt(fins, gp_Pnt(50, 0, 0));
    ASSERT_GT(edge, 0);
    const ruvo::EdgeDissolveCheck check = ruvo::dissolveEdge(fins, edge);
    EXPECT_EQ(check.kind, ruvo::NonManifold);
    EXPECT_EQ(check.faceIndexes.size(), 3u);
    EXPECT_EQ(check.message.toStdString(), "此邊連接超過兩個面，無法安全合併。");
    EXPECT_EQ(errorOf([&] { ruvo::mergeAcrossEdges(fins, {edge}); }), "此邊連接超過兩個面，無法安全合併。");

    // Deleting it takes the three fins; their other edges stay as lines.
    const TopoDS_Shape rest = ruvo::deleteEdges(fins, {edge});
    EXPECT_EQ(count(rest, TopAbs_FACE), 0);
    // Each fin keeps three of its four edges, and 3 x 3 = 9.
    EXPECT_EQ(count(rest, TopAbs_EDGE), 9);
    EXPECT_EQ(edgeAt(rest, gp_Pnt(50, 0, 0)), 0);
    EXPECT_EQ(count(fins, TopAbs_FACE), 3);
}

TEST(FeaturesDissolve, LineInsideAFaceIsRemoved)
{
    // A short stroke inside the face stays an internal edge after the split.
    const TopoDS_Shape face = splitBy(rectangle(0, 0, 100, 100), {segment(gp_Pnt(20, 50, 0), gp_Pnt(60, 50, 0))});
    const int stroke = edgeAt(face, gp_Pnt(40, 50, 0));
    // The stroke ends short of the outline, so it cannot divide the face. The check stops the test
    // if the split dropped it, since 0 is not a valid edge number.
    ASSERT_NE(stroke, 0);
    EXPECT_EQ(ruvo::dissolveEdge(face, stroke).kind, ruvo::InsideFace);
    const TopoDS_Shape result = ruvo::mergeAcrossEdges(face, {stroke});
    EXPECT_EQ(count(result, TopAbs_FACE), 1);
    EXPECT_EQ(count(result, TopAbs_EDGE), 4);
    EXPECT_NEAR(area(result), 10000, 1e-6);
}

TEST(FeaturesDeleteEdges, DividingLineMergesAndCreaseTakesItsFaces)
{
    const TopoDS_Shape split = boxWithTopLine();
    // Where the faces on both sides can be merged, deleting the edge merges them and the solid
    // stays closed.
    const TopoDS_Shape merged = ruvo::deleteEdges(split, {topLine(split)});
    EXPECT_EQ(count(merged, TopAbs_SOLID), 1);
    EXPECT_EQ(count(merged, TopAbs_FACE), 6);

    const TopoDS_Shape plain = box(100, 100, 50);
    const int crease = edgeAt(plain, gp_Pnt(50, 0, 50));
    // A crease cannot be merged, so the top and the front face beside it go as well. That leaves 6
    // - 2 = 4 faces and no solid.
    const TopoDS_Shape opened = ruvo::deleteEdges(plain, {crease});
    EXPECT_EQ(count(opened, TopAbs_SOLID), 0);
    EXPECT_EQ(count(opened, TopAbs_FACE), 4);
    EXPECT_EQ(edgeAt(opened, gp_Pnt(50, 0, 50)), 0);
}

TEST(FeaturesDeleteEdges, UnselectedDividerOfAMergedRegionSurvivesAsALine)
{
    // Four quarters meeting at the centre.
    const TopoDS_Shape quarters = splitBy(rectangle(0, 0, 100, 100),
                                          {segment(gp_Pnt(0, 50, 0), gp_Pnt(100, 50, 0)),
                                           segment(gp_Pnt(50, 0, 0), gp_Pnt(50, 100, 0))});
    ASSERT_EQ(count(quarters, TopAbs_FACE), 4);
    // Three of the four half-lines are enough to join all four quarters. The fourth, through (50,
    // 75), then has the same merged face on both sides.
    const std::vector<int> three{edgeAt(quarters, gp_Pnt(25, 50, 0)), edgeAt(quarters, gp_Pnt(75, 50, 0)),
                                 edgeAt(quarters, gp_Pnt(50, 25, 0))};
    const TopoDS_Shape result = ruvo::deleteEdges(quarters, three);
    EXPECT_EQ(count(result, TopAbs_FACE), 1);
    EXPECT_NEAR(area(result), 10000, 1e-6);
    EXPECT_NE(edgeAt(result, gp_Pnt(50, 75, 0)), 0);
    // The half-line that was not selected must be kept, as a line of its own beside the merged
    // face.
    EXPECT_EQ(directChildren(result, TopAbs_EDGE), 1);

    // A half-line with an outline edge of one of its faces: both faces go.
    const TopoDS_Shape spread = ruvo::deleteEdges(
        quarters, {edgeAt(quarters, gp_Pnt(25, 50, 0)), edgeAt(quarters, gp_Pnt(0, 25, 0))});
    // The outline edge at (0, 25) belongs to the lower left quarter, which the half-line joins to
    // the upper left one. Those two faces go and the right-hand pair stays.
    EXPECT_EQ(count(spread, TopAbs_FACE), 2);
}

TEST(FeaturesDeleteEdges, LastLineAndBrokenPolyline)
{
    const TopoDS_Shape line = segment(gp_Pnt(0, 0, 0), gp_Pnt(1, 0, 0));
    const TopoDS_Shape empty = ruvo::deleteEdges(line, {1});
    // Deleting the last line gives an empty compound and not a null shape, so callers can still
    // ask for its type.
    EXPECT_EQ(empty.ShapeType(), TopAbs_COMPOUND);
    EXPECT_EQ(count(empty, TopAbs_EDGE), 0);

    const TopoDS_Shape wire = polyline({gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0), gp_Pnt(10, 10, 0), gp_Pnt(20, 10, 0)}, false);
    // The middle one of three segments goes. The other two no longer touch, so they come back as
    // separate edges without a wire.
    const TopoDS_Shape result = ruvo::deleteEdges(wire, {edgeAt(wire, gp_Pnt(10, 5, 0))});
    EXPECT_EQ(count(result, TopAbs_EDGE), 2);
    EXPECT_EQ(count(result, TopAbs_WIRE), 0);
    EXPECT_EQ(errorOf([&] { ruvo::deleteEdges(wire, {4}); }), "線條參照已失效，請重新選取。");
}

TEST(FeaturesDeleteVertex, CornerOfBoxTakesThreeFacesAndEdges)
{
    const TopoDS_Shape plain = box(100, 100, 50);
    // The vertex is found by position, with a small distance allowed instead of exact equality of
    // coordinates.
    const int corner = indexOf(plain, TopAbs_VERTEX, [](const TopoDS_Shape& v) {
        return BRep_Tool::Pnt(TopoDS::Vertex(v)).Distance(gp_Pnt(0, 0, 0)) < 1e-9;
    });
    // Three faces and three edges meet at a box corner, so 6 - 3 = 3 faces, 12 - 3 = 9 edges and 8
    // - 1 = 7 vertices remain. The three faces left meet at the opposite corner and hold all nine
    // edges.
    const TopoDS_Shape result = ruvo::deleteVertex(plain, {corner});
    EXPECT_EQ(count(result, TopAbs_FACE), 3);
    EXPECT_EQ(count(result, TopAbs_VERTEX), 7);
    EXPECT_EQ(count(result, TopAbs_EDGE), 9);
    EXPECT_EQ(errorOf([&] { ruvo::deleteVertex(plain, {0}); }), "頂點參照已改變，請重新選取。");
    EXPECT_EQ(count(ruvo::deleteVertex(plain, {}), TopAbs_FACE), 6);
}
