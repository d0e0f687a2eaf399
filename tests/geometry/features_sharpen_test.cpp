/*
 * Checks turning rounded corners back into sharp ones, first on wires and flat faces, then on
 * solids. Many tests start from a sharp shape, round it, restore it and compare counts, area or
 * volume with the sharp figures. Others pass arcs or cylinders that are no corners and expect a
 * refusal or the same shape back. sharpenCorners takes edge numbers and then face numbers, and two
 * empty lists mean the whole object. The functions below it take a SharpenContext instead, which
 * carries that choice in and the number of restored corners out.
 */
#include "features_test_support.h"

#include "geometry/solids/corner_restore.h"
#include "geometry/solids/face_fillet.h"
#include "geometry/solids/fillet_removal.h"
#include "geometry/solids/sharpen_corners.h"
#include "geometry/solids/solid_fillet.h"
#include "geometry/solids/wire_fillet.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepTools.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <TopoDS_Iterator.hxx>
#include <gp_Circ.hxx>
#include <gtest/gtest.h>

#include <cmath>

using namespace features_test;

namespace {

// The refusal expected when a shape has no corner to restore. It is compared as a whole, so a
// change of wording in the library must be made here too.
const char* kNothing = "請選取連接兩條直邊的圓角弧、實體圓角曲面，或整件圓角物件。完整圓形及圓孔不會改成直角。";

int countSurfaces(const TopoDS_Shape& shape, GeomAbs_SurfaceType type)
{
    int n = 0;
    // The indexed map holds a shape once however often it is reached, so a face is not counted
    // twice.
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    for (int i = 1; i <= faces.Extent(); ++i)
        n += BRepAdaptor_Surface(TopoDS::Face(faces(i))).GetType() == type;
    return n;
}

// Gives the number of the first edge with this curve type, or 0 if there is none. Tests pass it
// straight to sharpenCorners as a selection.
int firstCurve(const TopoDS_Shape& shape, GeomAbs_CurveType type)
{
    return indexOf(shape, TopAbs_EDGE,
                   [&](const TopoDS_Shape& e) { return BRepAdaptor_Curve(TopoDS::Edge(e)).GetType() == type; });
}

// The same lookup for faces; a test should check for 0 before using the number as a selection.
int firstSurface(const TopoDS_Shape& shape, GeomAbs_SurfaceType type)
{
    return indexOf(shape, TopAbs_FACE,
                   [&](const TopoDS_Shape& f) { return BRepAdaptor_Surface(TopoDS::Face(f)).GetType() == type; });
}

// Rounds the four corners without naming any of them. The radius must stay below half the shorter
// side: at 100 x 60 with radius 10, straight pieces of 80 and 40 remain.
TopoDS_Wire roundedRectangle(double w, double h, double r)
{
    const TopoDS_Wire sharp = polyline({gp_Pnt(0, 0, 0), gp_Pnt(w, 0, 0), gp_Pnt(w, h, 0), gp_Pnt(0, h, 0)}, true);
    return TopoDS::Wire(ruvo::filletWireCorners(sharp, r, TopTools_IndexedMapOfShape(), true));
}

// The middle argument is a point the arc passes through, not its centre. Three points in one line
// define no arc, and Value() then throws.
TopoDS_Edge arc(const gp_Pnt& a, const gp_Pnt& m, const gp_Pnt& b)
{
    return BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(a, m, b).Value()).Edge();
}

// The axis points along +z, so the outline runs counter-clockwise seen from above. A hole added to
// this face needs a circle about -z.
TopoDS_Face disc(const gp_Pnt& centre, double radius)
{
    const TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(centre, gp_Dir(0, 0, 1)), radius)).Edge();
    return BRepBuilderAPI_MakeFace(BRepBuilderAPI_MakeWire(edge).Wire(), true).Face();
}

}  // namespace

TEST(FeaturesCornerRestore, RoundedRectangleWireComesBackSharp)
{
    const TopoDS_Wire rounded = roundedRectangle(100, 60, 10);
    ruvo::SharpenContext whole;
    // Without a selection the function has to be told that every corner is meant.
    whole.wholeObject = true;
    const TopoDS_Wire sharp = ruvo::sharpenWireCorners(rounded, false, whole);
    // The count is filled in by the call, so it has a meaning only after it.
    EXPECT_EQ(whole.restoredCount, 4);
    EXPECT_EQ(count(sharp, TopAbs_EDGE), 4);
    EXPECT_EQ(countCurves(sharp, GeomAbs_Circle), 0);
    // The full area is 100 x 60 = 6000. With the corners still round it would be 6000 - (4 - pi) x
    // 100, about 5914.
    EXPECT_NEAR(area(BRepBuilderAPI_MakeFace(sharp, true).Face()), 6000, 1e-6);

    // One arc selected by edge number: only that corner.
    const int arcNumber = firstCurve(rounded, GeomAbs_Circle);
    // Three arcs must remain, and the wire must still be closed after one corner is replaced.
    const TopoDS_Shape one = ruvo::sharpenCorners(rounded, {arcNumber}, {});
    EXPECT_EQ(countCurves(one, GeomAbs_Circle), 3);
    EXPECT_TRUE(one.Closed());
}

TEST(FeaturesCornerRestore, FaceSelectedKeepsItsRoundHole)
{
    BRepBuilderAPI_MakeFace maker(BRepBuilderAPI_MakeFace(roundedRectangle(100, 60, 10), true).Face());
    // The axis is -z so that the hole runs against the outline, as a face needs for its inner
    // wires.
    const TopoDS_Edge circle = BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(50, 30, 0), gp_Dir(0, 0, -1)), 10)).Edge();
    maker.Add(BRepBuilderAPI_MakeWire(circle).Wire());
    // The face is reversed to check that the rebuilt face keeps the orientation of its input.
    const TopoDS_Shape face = maker.Face().Reversed();
    // Guards the setup: with a badly built face the figures below would say nothing about the
    // restoring.
    ASSERT_TRUE(BRepCheck_Analyzer(face).IsValid());
    const TopoDS_Shape sharp = ruvo::sharpenCorners(face, {}, {1});
    EXPECT_EQ(sharp.Orientation(), TopAbs_REVERSED);
    // The four corner arcs are gone and the one circle left is the hole, so there are still two
    // wires.
    EXPECT_EQ(countCurves(sharp, GeomAbs_Circle), 1);
    EXPECT_EQ(count(sharp, TopAbs_WIRE), 2);
    // The sharp outline less the hole of radius 10 gives 6000 - 314.16, about 5685.84.
    EXPECT_NEAR(area(sharp), 6000 - M_PI * 100, 1e-6);
}

TEST(FeaturesCornerRestore, OpenPolylineArcBetweenLines)
{
    // Line along x, quarter arc of radius 10, line along y: the lines meet at (100, 0).
    BRepBuilderAPI_MakeWire wire;
    wire.Add(segment(gp_Pnt(0, 0, 0), gp_Pnt(90, 0, 0)));
    // The arc's centre is (90, 10). Its middle point at 45 degrees is about (97.07, 2.93).
    wire.Add(arc(gp_Pnt(90, 0, 0), gp_Pnt(90 + 10 * std::sin(M_PI / 4), 10 - 10 * std::cos(M_PI / 4), 0),
                 gp_Pnt(100, 10, 0)));
    wire.Add(segment(gp_Pnt(100, 10, 0), gp_Pnt(100, 50, 0)));
    const TopoDS_Shape sharp = ruvo::sharpenCorners(wire.Wire(), {firstCurve(wire.Wire(), GeomAbs_Circle)}, {});
    EXPECT_EQ(count(sharp, TopAbs_EDGE), 2);
    // The lines now reach the corner, 100 + 50 = 150. With the arc the length was 90 + 15.71 + 40,
    // about 145.71.
    EXPECT_NEAR(features_test::length(sharp), 150, 1e-9);
    EXPECT_FALSE(sharp.Closed());

    // An arc at the open end, or one meeting its line at a kink, stays.
    BRepBuilderAPI_MakeWire ending;
    ending.Add(segment(gp_Pnt(0, 0, 0), gp_Pnt(90, 0, 0)));
    // No line follows this arc, so there is no second direction to extend and no corner to find.
    ending.Add(arc(gp_Pnt(90, 0, 0), gp_Pnt(97.07, 2.93, 0), gp_Pnt(100, 10, 0)));
    EXPECT_EQ(errorOf([&] { ruvo::sharpenCorners(ending.Wire(), {}, {}); }), kNothing);
    BRepBuilderAPI_MakeWire kinked;
    // Starting at y = -5 tilts the line by about 3.2 degrees, while the arc leaves (90, 0) along
    // x. The two are not tangent, so the arc is not taken for a rounded corner.
    kinked.Add(segment(gp_Pnt(0, -5, 0), gp_Pnt(90, 0, 0)));
    kinked.Add(arc(gp_Pnt(90, 0, 0), gp_Pnt(90 + 10 * std::sin(M_PI / 4), 10 - 10 * std::cos(M_PI / 4), 0),
                   gp_Pnt(100, 10, 0)));
    kinked.Add(segment(gp_Pnt(100, 10, 0), gp_Pnt(100, 50, 0)));
    EXPECT_EQ(errorOf([&] { ruvo::sharpenCorners(kinked.Wire(), {}, {}); }), kNothing);
}

TEST(FeaturesCornerRestore, CirclesSlotsAndCurvedShapesAreLeftAlone)
{
    // Slot: two semicircles between parallel lines.
    BRepBuilderAPI_MakeWire slot;
    slot.Add(segment(gp_Pnt(0, 0, 0), gp_Pnt(100, 0, 0)));
    slot.Add(arc(gp_Pnt(100, 0, 0), gp_Pnt(110, 10, 0), gp_Pnt(100, 20, 0)));
    slot.Add(segment(gp_Pnt(100, 20, 0), gp_Pnt(0, 20, 0)));
    slot.Add(arc(gp_Pnt(0, 20, 0), gp_Pnt(-10, 10, 0), gp_Pnt(0, 0, 0)));
    BRepBuilderAPI_MakeFace holed(disc(gp_Pnt(0, 0, 0), 50));
    const TopoDS_Edge hole = BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(10, 0, 0), gp_Dir(0, 0, -1)), 5)).Edge();
    holed.Add(BRepBuilderAPI_MakeWire(hole).Wire());
    const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(10, 20).Shape();
    // The list covers a wire, a face, a solid, a single edge and a lone vertex, so that each kind
    // of shape ends in the same refusal instead of some other failure.
    const TopoDS_Shape cases[] = {slot.Wire(), holed.Face(), cylinder,
                                  BRepTools::OuterWire(TopoDS::Face(TopExp_Explorer(cylinder, TopAbs_FACE).Current())),
                                  segment(gp_Pnt(0, 0, 0), gp_Pnt(1, 0, 0)),
                                  BRepBuilderAPI_MakeVertex(gp_Pnt(0, 0, 0)).Vertex()};
    for (const TopoDS_Shape& shape : cases)
        EXPECT_EQ(errorOf([&] { ruvo::sharpenCorners(shape, {}, {}); }), kNothing);
}

TEST(FeaturesFilletRemoval, RemovingTheFilletGivesTheBoxBack)
{
    const TopoDS_Shape plain = box(100, 80, 60);
    // Rounding the vertical edge at the origin adds one cylindrical face, which makes 7 faces.
    const TopoDS_Shape rounded = ruvo::filletGeometry(plain, 5, {edgeAt(plain, gp_Pnt(0, 0, 30))}, {});
    const int filletFace = firstSurface(rounded, GeomAbs_Cylinder);
    ASSERT_NE(filletFace, 0);
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(rounded, TopAbs_FACE, faces);
    // Finds an edge on the border of the fillet face. Such an edge also belongs to a neighbouring
    // face, yet selecting it must lead to the fillet.
    const int filletEdge = indexOf(rounded, TopAbs_EDGE, [&](const TopoDS_Shape& e) {
        TopTools_IndexedMapOfShape own;
        TopExp::MapShapes(faces(filletFace), TopAbs_EDGE, own);
        return own.Contains(e);
    });
    // The same fillet is reached in three ways: by its face, by one of its edges, and with no
    // selection at all. The result must be the same each time.
    for (const auto& [edges, faceList] : {std::pair{std::vector<int>{}, std::vector<int>{filletFace}},
                                          std::pair{std::vector<int>{filletEdge}, std::vector<int>{}},
                                          std::pair{std::vector<int>{}, std::vector<int>{}}}) {
        const TopoDS_Shape sharp = ruvo::sharpenCorners(rounded, edges, faceList);
        EXPECT_EQ(count(sharp, TopAbs_SOLID), 1);
        EXPECT_EQ(count(sharp, TopAbs_FACE), 6);
        EXPECT_EQ(countSurfaces(sharp, GeomAbs_Cylinder), 0);
        // The sharp volume is 480000. The fillet had taken away (1 - pi/4) x 25 x 60, about 322,
        // far more than the tolerance.
        EXPECT_NEAR(volume(sharp), 100 * 80 * 60, 1e-6);
    }
    EXPECT_EQ(count(rounded, TopAbs_FACE), 7);
}

TEST(FeaturesFilletRemoval, InnerCornerFilletIsRecognisedToo)
{
    // L-shaped prism; its one concave vertical edge is at (50, 50).
    const TopoDS_Face profile = BRepBuilderAPI_MakeFace(
                                    polyline({gp_Pnt(0, 0, 0), gp_Pnt(100, 0, 0), gp_Pnt(100, 50, 0), gp_Pnt(50, 50, 0),
                                              gp_Pnt(50, 100, 0), gp_Pnt(0, 100, 0)},
                                             true),
                                    true)
                                    .Face();
    // The profile has six sides, so the prism has 6 + 2 = 8 faces, the count expected again at the
    // end.
    const TopoDS_Shape solid = BRepPrimAPI_MakePrism(profile, gp_Vec(0, 0, 40)).Shape();
    const double sharpVolume = volume(solid);
    const TopoDS_Shape rounded = ruvo::filletGeometry(solid, 10, {edgeAt(solid, gp_Pnt(50, 50, 20))}, {});
    // In a concave corner the fillet adds material instead of removing it: (1 - pi/4) x 100 x 40,
    // about 858. This proves that the inner edge was the one rounded.
    EXPECT_NEAR(volume(rounded), sharpVolume + (1 - M_PI / 4) * 100 * 40, 1e-6);
    const TopoDS_Shape sharp = ruvo::sharpenCorners(rounded, {}, {});
    EXPECT_NEAR(volume(sharp), sharpVolume, 1e-6);
    EXPECT_EQ(count(sharp, TopAbs_FACE), 8);
}

TEST(FeaturesFilletRemoval, BossesHolesAndBarEndsAreNoFillets)
{
    // A box with a cylindrical boss on top, and a bar with a half-round end.
    BRepAlgoAPI_Fuse boss(box(100, 100, 20),
                          BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(50, 50, 20), gp_Dir(0, 0, 1)), 10, 10).Shape());
    // The half-round end touches the sides at y = 0 and y = 20 smoothly, but these are parallel
    // and have no edge to return to. It is the solid counterpart of the slot.
    const TopoDS_Face barProfile = [] {
        BRepBuilderAPI_MakeWire wire;
        wire.Add(segment(gp_Pnt(0, 0, 0), gp_Pnt(100, 0, 0)));
        wire.Add(arc(gp_Pnt(100, 0, 0), gp_Pnt(110, 10, 0), gp_Pnt(100, 20, 0)));
        wire.Add(segment(gp_Pnt(100, 20, 0), gp_Pnt(0, 20, 0)));
        wire.Add(segment(gp_Pnt(0, 20, 0), gp_Pnt(0, 0, 0)));
        return BRepBuilderAPI_MakeFace(wire.Wire(), true).Face();
    }();
    const TopoDS_Shape bar = BRepPrimAPI_MakePrism(barProfile, gp_Vec(0, 0, 10)).Shape();
    for (const TopoDS_Shape& shape : {boss.Shape(), bar}) {
        ruvo::SharpenContext context;
        context.wholeObject = true;
        // The result of a fuse comes wrapped in a compound, so the solid is taken out before the
        // call.
        const TopoDS_Shape solid = TopExp_Explorer(shape, TopAbs_SOLID).Current();
        // IsSame requires the very same underlying shape, so a rebuilt solid with equal geometry
        // would not pass.
        EXPECT_TRUE(ruvo::removeSolidFillets(solid, context).IsSame(solid));
        EXPECT_EQ(context.restoredCount, 0);
    }
}

TEST(FeaturesSharpen, CompoundsAndSelectionNumbers)
{
    const TopoDS_Shape plain = box(100, 80, 60);
    const TopoDS_Shape rounded = ruvo::filletGeometry(plain, 5, {edgeAt(plain, gp_Pnt(0, 0, 30))}, {});
    // This box has no fillet and adds 10 x 10 x 10 = 1000 to the expected volume.
    const TopoDS_Shape other = BRepPrimAPI_MakeBox(gp_Pnt(200, 0, 0), 10, 10, 10).Shape();
    const TopoDS_Shape pair = compound({rounded, other});
    const TopoDS_Shape result = ruvo::sharpenCorners(pair, {}, {});
    EXPECT_EQ(result.ShapeType(), TopAbs_COMPOUND);
    EXPECT_NEAR(volume(result), 100 * 80 * 60 + 1000, 1e-6);
    // The member without a fillet must come through as the same shape and not as a copy.
    bool keptOther = false;
    for (TopoDS_Iterator it(result); it.More(); it.Next())
        keptOther = keptOther || it.Value().IsSame(other);
    EXPECT_TRUE(keptOther);

    const int edges = count(pair, TopAbs_EDGE);
    const int faces = count(pair, TopAbs_FACE);
    // Both numbers are out of range, and the edge message shows that edges are checked before
    // faces.
    EXPECT_EQ(errorOf([&] { ruvo::sharpenCorners(pair, {0}, {faces + 1}); }), "圓角邊參照已改變，請重新選取。");
    // The last edge number of the compound is valid, so this time the check reaches the face
    // number. Numbers run over all members together.
    EXPECT_EQ(errorOf([&] { ruvo::sharpenCorners(pair, {edges}, {faces + 1}); }), "圓角面參照已改變，請重新選取。");
    EXPECT_EQ(errorOf([&] { ruvo::sharpenCorners(compound({plain, other}), {}, {}); }), kNothing);
}

TEST(FeaturesFilletRemoval, FullyRoundedBoxTakesItsCornerPatchesInWholeObjectMode)
{
    const TopoDS_Shape plain = box(100, 80, 60);
    // All twelve edges are rounded, so three fillets run into each corner of the box.
    std::vector<int> all;
    for (int i = 1; i <= count(plain, TopAbs_EDGE); ++i)
        all.push_back(i);
    const TopoDS_Shape rounded = ruvo::filletGeometry(plain, 5, all, {});
    ASSERT_EQ(count(rounded, TopAbs_SOLID), 1);
    // The 26 faces are 6 flat sides, 12 cylindrical fillets and 8 patches where the fillets meet
    // at the corners.
    ASSERT_EQ(count(rounded, TopAbs_FACE), 26);
    const TopoDS_Shape sharp = ruvo::sharpenCorners(rounded, {}, {});
    // With the whole object given, the corner patches are taken away together with the fillets,
    // leaving the six sides.
    EXPECT_EQ(count(sharp, TopAbs_FACE), 6);
    EXPECT_NEAR(volume(sharp), 100 * 80 * 60, 1e-6);

    // With only the cylindrical faces selected the corner patches stay out of the set.
    std::vector<int> cylinders;
    // The position of a face in this map serves as its number in the selection, so the map must be
    // built from the same shape that is passed on.
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(rounded, TopAbs_FACE, faces);
    for (int i = 1; i <= faces.Extent(); ++i)
        if (BRepAdaptor_Surface(TopoDS::Face(faces(i))).GetType() == GeomAbs_Cylinder)
            cylinders.push_back(i);
    // One cylinder for each box edge. This makes sure that the selection below is complete except
    // for the corner patches.
    EXPECT_EQ(cylinders.size(), 12u);
    // Without them the kernel cannot close the corners, and says so.
    EXPECT_EQ(errorOf([&] { ruvo::sharpenCorners(rounded, {}, cylinders); }),
              "這組圓角暫未能完整還原；請選圓角曲面或整件物件再試。原模型保留。");
}
