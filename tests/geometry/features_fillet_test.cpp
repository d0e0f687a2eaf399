/*
 * Tests corner rounding at three levels: on a wire, on a flat face, and through the general entry
 * point that takes shapes with numbered edges and faces. Results are measured against plain
 * geometry, such as arc counts, edge lengths, areas and volumes worked out from the radius.
 * Refusals are told apart by their exact message, since one call can fail for several reasons.
 * Edges are mostly found by their midpoint, so the tests do not lean on how a shape happens to
 * number them. Several tests also measure the input again to show that it was left alone.
 */
#include "features_test_support.h"

#include "geometry/solids/face_fillet.h"
#include "geometry/solids/solid_fillet.h"
#include "geometry/solids/wire_fillet.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <TopoDS_Iterator.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <gp_Circ.hxx>
#include <gtest/gtest.h>

#include <cmath>

using namespace features_test;

namespace {

// These texts are compared in full, so rewording a message in the fillet code means changing it
// here too.
const char* kNoCorner = "每條選中的直邊都要與另一條選中的直邊形成角位。";
const char* kNotAll = "未能對所有選中邊建立圓角；原模型保留，請選相鄰角邊。";

// Stays empty and is passed with a final argument of true, which asks for all suitable corners
// instead of a selection.
TopTools_IndexedMapOfShape noSelection;

// Numbers start at 1 and follow the order of the indexed map, so they must refer to the same shape
// that is then filleted. A number given twice is kept once.
TopTools_IndexedMapOfShape edgesNumbered(const TopoDS_Shape& shape, std::initializer_list<int> numbers)
{
    TopTools_IndexedMapOfShape all;
    TopExp::MapShapes(shape, TopAbs_EDGE, all);
    TopTools_IndexedMapOfShape chosen;
    for (int n : numbers)
        chosen.Add(all(n));
    return chosen;
}

// Edge lengths in connection order.
std::vector<double> lengths(const TopoDS_Shape& wire)
{
    // The wire explorer walks from edge to connected edge, so index 0 is the start of an open wire
    // and the tests can address edges by position.
    std::vector<double> result;
    for (BRepTools_WireExplorer it(TopoDS::Wire(wire)); it.More(); it.Next())
        result.push_back(features_test::length(it.Current()));
    return result;
}

// Area lost at one 90-degree corner rounded by r.
double cornerArea(double r)
{
    // The square of side r at the corner less a quarter disc. For r = 10 that is 100 - 78.54 =
    // 21.46.
    return (1.0 - M_PI / 4.0) * r * r;
}

}  // namespace

TEST(FeaturesWireFillet, TangentLengthFollowsTheCornerAngle)
{
    // The cut is how much each straight side loses, r / tan(angle / 2). For r = 10 that gives 10
    // at 90 degrees, 17.3205 at 60 and 5.7735 at 120.
    struct Case {
        double degrees;
        double cut;
    } cases[] = {{90, 10}, {60, 17.3205}, {120, 5.7735}};
    for (const Case& c : cases) {
        const double a = c.degrees * M_PI / 180;
        // The second side leaves the corner at the wanted angle to the first. At 90 degrees it
        // ends at (100, 100, 0).
        const gp_Pnt corner(100, 0, 0);
        const TopoDS_Wire wire =
            polyline({gp_Pnt(0, 0, 0), corner, gp_Pnt(100 - 100 * std::cos(a), 100 * std::sin(a), 0)}, false);
        const TopoDS_Shape result = ruvo::filletWireCorners(wire, 10, noSelection, true);
        // A shortened line, the arc and another shortened line.
        const std::vector<double> l = lengths(result);
        ASSERT_EQ(l.size(), 3u) << c.degrees;
        EXPECT_NEAR(l[0], 100 - c.cut, 1e-4) << c.degrees;
        EXPECT_NEAR(l[2], 100 - c.cut, 1e-4) << c.degrees;
        if (c.degrees == 90) {
            // The arc's midpoint lies 10·√2 − 10 from the corner.
            BRepTools_WireExplorer it(TopoDS::Wire(result));
            // Steps past the first line onto the arc.
            it.Next();
            BRepAdaptor_Curve arc(it.Current());
            EXPECT_NEAR(arc.Value(0.5 * (arc.FirstParameter() + arc.LastParameter())).Distance(corner), 4.1421, 1e-4);
            EXPECT_NEAR(arc.Circle().Radius(), 10, 1e-9);
        }
    }
}

TEST(FeaturesWireFillet, ClosedSquareAllCornersAndOverlap)
{
    const TopoDS_Wire square = polyline({gp_Pnt(0, 0, 0), gp_Pnt(50, 0, 0), gp_Pnt(50, 50, 0), gp_Pnt(0, 50, 0)}, true);
    // Two cuts of 25 use up the whole side of 50, and that limit itself is refused. A radius of
    // 24.9 below leaves 50 - 49.8 = 0.2 of each side.
    EXPECT_EQ(errorOf([&] { ruvo::filletWireCorners(square, 25, noSelection, true); }),
              "相鄰圓角會重疊，請減小半徑。");
    const TopoDS_Shape rounded = ruvo::filletWireCorners(square, 24.9, noSelection, true);
    EXPECT_TRUE(rounded.Closed());
    EXPECT_EQ(countCurves(rounded, GeomAbs_Circle), 4);
    // The arcs are about 39 long, so the length test picks out the remains of the straight sides.
    for (double l : lengths(rounded))
        if (l < 1)
            EXPECT_NEAR(l, 0.2, 1e-6);
    // Area of the rounded square: 50² less four corners.
    EXPECT_NEAR(area(BRepBuilderAPI_MakeFace(TopoDS::Wire(rounded), true).Face()), 2500 - 4 * cornerArea(24.9), 1e-6);
}

TEST(FeaturesWireFillet, SelectionRulesAndRefusals)
{
    // A staircase of five sides with a right angle at each of its four inner corners.
    const TopoDS_Wire five = polyline(
        {gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0), gp_Pnt(10, 10, 0), gp_Pnt(20, 10, 0), gp_Pnt(20, 20, 0), gp_Pnt(30, 20, 0)},
        false);
    // Edges 1 and 2 meet, but edge 4 touches 3 and 5, which are not chosen. One edge without a
    // partner refuses the whole selection.
    EXPECT_EQ(errorOf([&] { ruvo::filletWireCorners(five, 1, edgesNumbered(five, {1, 2, 4}), false); }), kNoCorner);
    const TopoDS_Shape one = ruvo::filletWireCorners(five, 1, edgesNumbered(five, {1, 2}), false);
    EXPECT_EQ(countCurves(one, GeomAbs_Circle), 1);

    // The two sides lie on one line, so the point between them is not a corner and nothing is left
    // to round.
    const TopoDS_Wire straight = polyline({gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0), gp_Pnt(20, 0, 0)}, false);
    EXPECT_EQ(errorOf([&] { ruvo::filletWireCorners(straight, 1, noSelection, true); }), kNoCorner);
    const TopoDS_Wire single = BRepBuilderAPI_MakeWire(segment(gp_Pnt(0, 0, 0), gp_Pnt(1, 0, 0))).Wire();
    EXPECT_EQ(errorOf([&] { ruvo::filletWireCorners(single, 1, noSelection, true); }),
              "請選同一條連續線上的相鄰直邊。");

    // Line, arc, line, line: only the last corner is straight-straight.
    BRepBuilderAPI_MakeWire mixed;
    // The arc is a half circle of radius 5, so both its joints are right-angled in shape but have
    // a curved side and are passed over.
    mixed.Add(segment(gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0)));
    mixed.Add(BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(gp_Pnt(10, 0, 0), gp_Pnt(15, 5, 0), gp_Pnt(20, 0, 0)).Value()).Edge());
    mixed.Add(segment(gp_Pnt(20, 0, 0), gp_Pnt(30, 0, 0)));
    mixed.Add(segment(gp_Pnt(30, 0, 0), gp_Pnt(30, 10, 0)));
    const TopoDS_Shape mixedResult = ruvo::filletWireCorners(mixed.Wire(), 2, noSelection, true);
    // The arc that was there already plus one new fillet.
    EXPECT_EQ(countCurves(mixedResult, GeomAbs_Circle), 2);
    // The chosen line and arc do meet, but a corner counts only between two straight edges.
    EXPECT_EQ(errorOf([&] { ruvo::filletWireCorners(mixed.Wire(), 2, edgesNumbered(mixed.Wire(), {1, 2}), false); }),
              kNoCorner);
}

TEST(FeaturesFaceFillet, RectangleCornersByWholeFaceOrAdjacentEdges)
{
    const TopoDS_Face face = rectangle(0, 0, 100, 60);
    const TopoDS_Shape whole = ruvo::filletPlanarFace(face, 10, noSelection, true);
    EXPECT_EQ(count(whole, TopAbs_FACE), 1);
    EXPECT_EQ(countCurves(whole, GeomAbs_Circle), 4);
    EXPECT_EQ(countCurves(whole, GeomAbs_Line), 4);
    EXPECT_NEAR(area(whole), 6000 - 4 * cornerArea(10), 1e-6);

    // The midpoint of each side identifies it, so the names hold whatever number the edge has.
    const int bottom = edgeAt(face, gp_Pnt(50, 0, 0));
    const int right = edgeAt(face, gp_Pnt(100, 30, 0));
    const int top = edgeAt(face, gp_Pnt(50, 60, 0));
    const int left = edgeAt(face, gp_Pnt(0, 30, 0));
    // Two sides that meet share one corner, and that corner alone is rounded.
    EXPECT_NEAR(area(ruvo::filletPlanarFace(face, 10, edgesNumbered(face, {bottom, right}), false)),
                6000 - cornerArea(10), 1e-6);
    // Three sides in a row share two corners, at both ends of the right side.
    EXPECT_NEAR(area(ruvo::filletPlanarFace(face, 10, edgesNumbered(face, {bottom, right, top}), false)),
                6000 - 2 * cornerArea(10), 1e-6);
    // Opposite sides have no corner in common.
    EXPECT_EQ(errorOf([&] { ruvo::filletPlanarFace(face, 10, edgesNumbered(face, {bottom, top}), false); }),
              "請選相鄰的兩條直邊，或一個完整平面輪廓。");
    EXPECT_EQ(errorOf([&] { ruvo::filletPlanarFace(face, 10, edgesNumbered(face, {left}), false); }),
              "請選相鄰的兩條直邊，或一個完整平面輪廓。");

    // The result must keep the orientation of the input, otherwise rounding a reversed face would
    // turn it over.
    const TopoDS_Shape reversed = ruvo::filletPlanarFace(face.Reversed(), 10, noSelection, true);
    EXPECT_EQ(reversed.Orientation(), TopAbs_REVERSED);
}

TEST(FeaturesFaceFillet, HolesAreRoundedAndKept)
{
    // The hole is 20 x 20, so the face starts with an area of 6000 - 400 = 5600.
    const TopoDS_Face face = rectangleWithHole(0, 0, 100, 60, 40, 20, 60, 40);
    const TopoDS_Shape whole = ruvo::filletPlanarFace(face, 5, noSelection, true);
    EXPECT_EQ(count(whole, TopAbs_WIRE), 2);
    // The outline loses its corners, the hole gives its corners back to the face.
    EXPECT_NEAR(area(whole), 6000 - 400 - 4 * cornerArea(5) + 4 * cornerArea(5), 1e-6);
    EXPECT_TRUE(BRepCheck_Analyzer(whole).IsValid());

    // These two sides meet at the hole's corner (60, 20).
    const int holeBottom = edgeAt(face, gp_Pnt(50, 20, 0));
    const int holeRight = edgeAt(face, gp_Pnt(60, 30, 0));
    const TopoDS_Shape one = ruvo::filletPlanarFace(face, 5, edgesNumbered(face, {holeBottom, holeRight}), false);
    EXPECT_EQ(countCurves(one, GeomAbs_Circle), 1);
    // Rounding a hole's corner makes the hole smaller, so the area grows, here by about 5.37.
    EXPECT_NEAR(area(one), 5600 + cornerArea(5), 1e-6);
}

TEST(FeaturesFaceFillet, Refusals)
{
    const TopoDS_Face face = rectangle(0, 0, 100, 60);
    // Two cuts of 40 need 80, but the short sides are 60 long.
    EXPECT_EQ(errorOf([&] { ruvo::filletPlanarFace(face, 40, noSelection, true); }),
              "圓角半徑太大或角位不適用；原模型保留。");
    // A disc is flat, so it passes the plane test, but its outline has no straight sides.
    const TopoDS_Edge circle = BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(), 10)).Edge();
    const TopoDS_Face disc = BRepBuilderAPI_MakeFace(BRepBuilderAPI_MakeWire(circle).Wire(), true).Face();
    EXPECT_EQ(errorOf([&] { ruvo::filletPlanarFace(disc, 1, noSelection, true); }),
              "請選相鄰的兩條直邊，或一個完整平面輪廓。");
    const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(10, 20).Shape();
    // Relies on the explorer reaching the curved side first. A flat end would be refused with a
    // different message.
    const TopoDS_Shape side = TopExp_Explorer(cylinder, TopAbs_FACE).Current();
    EXPECT_EQ(errorOf([&] { ruvo::filletPlanarFace(side, 1, noSelection, true); }),
              "平面圓角需要平面輪廓；曲面請選取相鄰面的角邊。");
    // The refused calls must not have altered the face.
    EXPECT_EQ(count(face, TopAbs_EDGE), 4);
}

TEST(FeaturesSolidFillet, BoxEdgesGiveTheAnalyticVolume)
{
    const TopoDS_Shape input = box(100, 80, 60);
    const int edge = edgeAt(input, gp_Pnt(0, 0, 30));
    // The same edge is given twice and must be rounded as if given once.
    const TopoDS_Shape one = ruvo::filletGeometry(input, 5, {edge, edge}, {});
    EXPECT_EQ(count(one, TopAbs_SOLID), 1);
    // The factor 4 and the division by 4 cancel: one corner area times the edge length of 60,
    // about 321.9, is removed.
    EXPECT_NEAR(volume(one), 100 * 80 * 60 - 4 * cornerArea(5) / 4 * 60, 1e-6);

    // The four upright edges do not touch one another, so no rounded corners blend and the volume
    // formula stays exact.
    std::vector<int> vertical;
    for (const gp_Pnt& p : {gp_Pnt(0, 0, 30), gp_Pnt(100, 0, 30), gp_Pnt(0, 80, 30), gp_Pnt(100, 80, 30)})
        vertical.push_back(edgeAt(input, p));
    const TopoDS_Shape four = ruvo::filletGeometry(input, 8, vertical, {});
    EXPECT_NEAR(volume(four), 100 * 80 * 60 - 4 * cornerArea(8) * 60, 1e-6);
    EXPECT_TRUE(BRepCheck_Analyzer(four).IsValid());
    // The input keeps its full volume, so the fillets worked on a result of their own.
    EXPECT_NEAR(volume(input), 100 * 80 * 60, 1e-6);
}

TEST(FeaturesSolidFillet, EntryChecksAndSolidRefusals)
{
    const TopoDS_Shape input = box(100, 100, 100);
    const int edges = count(input, TopAbs_EDGE);
    // The limit lies between this and 2e-7, which two lines below must get past the radius check,
    // whatever happens to it afterwards.
    EXPECT_EQ(errorOf([&] { ruvo::filletGeometry(input, 1e-7, {1}, {}); }), "圓角半徑必須大於零。");
    // Comparisons with NaN are false, so a plain test for a radius that is too small would let it
    // through.
    EXPECT_EQ(errorOf([&] { ruvo::filletGeometry(input, NAN, {1}, {}); }), "圓角半徑必須大於零。");
    EXPECT_NE(errorOf([&] { ruvo::filletGeometry(input, 2e-7, {1}, {}); }), "圓角半徑必須大於零。");
    // A valid edge 1 stands beside each bad number, so a single bad reference is enough to refuse
    // the call.
    for (int bad : {0, -1, edges + 1})
        EXPECT_EQ(errorOf([&] { ruvo::filletGeometry(input, 5, {1, bad}, {}); }), "圓角邊參照已改變，請重新選取。");
    // A box has six faces, so 7 is one past the end.
    EXPECT_EQ(errorOf([&] { ruvo::filletGeometry(input, 5, {1}, {7}); }), "圓角面參照已改變，請重新選取。");
    EXPECT_EQ(errorOf([&] { ruvo::filletGeometry(input, 5, {}, {}); }),
              "實體或開放外殼圓角需要選取角邊，不能只選整件物件。");
    // The face number is valid, but on a solid a face alone does not say which edges to round.
    EXPECT_EQ(errorOf([&] { ruvo::filletGeometry(input, 5, {}, {1}); }), kNotAll);
    // The radius is larger than the box. Either message is accepted, as both are proper refusals
    // of such a radius.
    const std::string tooLarge = errorOf([&] { ruvo::filletGeometry(input, 120, {1}, {}); });
    EXPECT_TRUE(tooLarge == "圓角半徑未能套用到這組邊，請調整半徑。原模型保留。"
                || tooLarge == "圓角未能建立有效幾何；原模型保留，請調整半徑或所選邊。")
        << tooLarge;
    EXPECT_NEAR(volume(input), 1e6, 1e-6);
}

TEST(FeaturesSolidFillet, CompoundMembersAndLooseEdges)
{
    // A solid and a separate closed outline in one compound. The presence of the solid makes an
    // edge selection necessary.
    const TopoDS_Shape solid = box(100, 100, 100);
    const TopoDS_Wire sketch =
        polyline({gp_Pnt(200, 0, 0), gp_Pnt(250, 0, 0), gp_Pnt(250, 50, 0), gp_Pnt(200, 50, 0)}, true);
    const TopoDS_Shape both = compound({solid, sketch});
    EXPECT_EQ(errorOf([&] { ruvo::filletGeometry(both, 5, {}, {}); }),
              "實體或開放外殼圓角需要選取角邊，不能只選整件物件。");
    const TopoDS_Shape result = ruvo::filletGeometry(both, 5, {edgeAt(both, gp_Pnt(0, 0, 50))}, {});
    // One edge of length 100 loses about 5.37 per unit, so about 536.5 in all.
    EXPECT_NEAR(volume(result), 1e6 - cornerArea(5) * 100, 1e-6);
    // IsSame asks for the same underlying shape and location, so the outline must be passed
    // through, not rebuilt.
    bool wireKept = false;
    for (TopoDS_Iterator it(result); it.More(); it.Next())
        wireKept = wireKept || it.Value().IsSame(sketch);
    EXPECT_TRUE(wireKept);

    // The two loose edges meet at (50, 0, 0). The point lies away from both and should come
    // through untouched.
    const TopoDS_Edge a = segment(gp_Pnt(0, 0, 0), gp_Pnt(50, 0, 0));
    const TopoDS_Edge b = segment(gp_Pnt(50, 0, 0), gp_Pnt(50, 50, 0));
    const TopoDS_Shape point = BRepBuilderAPI_MakeVertex(gp_Pnt(80, 80, 0)).Vertex();
    const TopoDS_Shape loose = compound({a, b, point});
    // Choosing nothing and choosing both edges must give the same corner.
    for (const std::vector<int>& selection : {std::vector<int>{}, std::vector<int>{1, 2}}) {
        const TopoDS_Shape corner = ruvo::filletGeometry(loose, 10, selection, {});
        EXPECT_EQ(countCurves(corner, GeomAbs_Circle), 1);
        EXPECT_EQ(count(corner, TopAbs_WIRE), 1);
        EXPECT_EQ(count(corner, TopAbs_VERTEX), 5);  // four wire ends and the free point
    }
    // One chosen edge has no partner to form a corner with.
    EXPECT_EQ(errorOf([&] { ruvo::filletGeometry(loose, 10, {1}, {}); }), kNotAll);
    // With nothing chosen, a loose pair is rounded, but this chain of three is refused.
    EXPECT_EQ(errorOf([&] { ruvo::filletGeometry(compound({a, b, segment(gp_Pnt(50, 50, 0), gp_Pnt(0, 50, 0))}), 10, {}, {}); }),
              kNotAll);
    EXPECT_EQ(errorOf([&] { ruvo::filletGeometry(a, 10, {}, {}); }), kNotAll);
    // The edges are 10 apart, so they cannot be joined into one path, and that fault is reported
    // before any rounding.
    EXPECT_EQ(errorOf([&] { ruvo::filletGeometry(compound({a, segment(gp_Pnt(60, 0, 0), gp_Pnt(60, 50, 0))}), 10, {}, {}); }),
              "Path edges must form one continuous unbranched wire");
}

TEST(FeaturesSolidFillet, FacesAndWiresWithNothingSelected)
{
    const TopoDS_Edge circle = BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(300, 0, 0), gp_Dir(0, 0, 1)), 10)).Edge();
    const TopoDS_Face disc = BRepBuilderAPI_MakeFace(BRepBuilderAPI_MakeWire(circle).Wire(), true).Face();
    // The rectangle could be rounded by itself, but the disc cannot, and one unsuitable face
    // refuses the whole compound.
    EXPECT_EQ(errorOf([&] { ruvo::filletGeometry(compound({rectangle(0, 0, 100, 60), disc}), 5, {}, {}); }),
              "請選相鄰的兩條直邊，或一個完整平面輪廓。");
    EXPECT_EQ(errorOf([&] { ruvo::filletGeometry(BRepBuilderAPI_MakeWire(circle).Wire(), 5, {}, {}); }),
              "請選同一條連續線上的相鄰直邊。");
    // Choosing face 1 is enough here, unlike on the box above, and it rounds all four corners of
    // the outline.
    const TopoDS_Shape face = ruvo::filletGeometry(rectangle(0, 0, 100, 60), 5, {}, {1});
    EXPECT_NEAR(area(face), 6000 - 4 * cornerArea(5), 1e-6);
}
