// Splitting faces of real solids by closed strokes, and the chain search that closes strokes.
#include "viewport/snapping/face_split.h"

#include "geometry/exact/exact_validation.h"
#include "tests/support/shape_measures.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace ruvo;

namespace {

using varno_test::volume;
using varno_test::area;

constexpr double pi = std::numbers::pi;

// Returns the 1-based position of the first face of this surface type in MapShapes order, the
// numbering splitFaceByStroke takes, or 0 when there is none.
int faceOfType(const TopoDS_Shape& shape, GeomAbs_SurfaceType type)
{
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    for (int i = 1; i <= faces.Extent(); ++i)
        if (BRepAdaptor_Surface(TopoDS::Face(faces(i))).GetType() == type)
            return i;
    return 0;
}

gp_Pnt onCylinder(double degrees, double z)
{
    return gp_Pnt(100 * std::cos(degrees * pi / 180), 100 * std::sin(degrees * pi / 180), z);
}

// A window on the cylinder r = 100 between two angles and two heights.
TopoDS_Wire window(double from, double to, double low, double high)
{
    // The circle's parameter is its angle, and with the axis along +Z gp_Ax2 puts angle zero on
    // +X. Arc ends therefore meet onCylinder at the same degrees, without which the edges could
    // not be joined into a wire.
    auto arc = [](double z, double a, double b) {
        return BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(0, 0, z), gp::DZ()), 100), a * pi / 180, b * pi / 180).Edge();
    };
    // Edges go in loop order, because MakeWire needs each new edge to touch the wire built so far:
    // along the low arc, up at the second angle, back along the high arc, down at the first.
    BRepBuilderAPI_MakeWire w;
    w.Add(arc(low, from, to));
    w.Add(BRepBuilderAPI_MakeEdge(onCylinder(to, low), onCylinder(to, high)).Edge());
    w.Add(TopoDS::Edge(arc(high, from, to).Reversed()));
    w.Add(BRepBuilderAPI_MakeEdge(onCylinder(from, high), onCylinder(from, low)).Edge());
    return w.Wire();
}

// Tangent frame on the r = 100 cylinder: the normal points outward, x runs towards growing angles
// and y along the axis, so x cross y gives the normal.
FaceFrame radialFrame(double degrees, double z)
{
    const double a = degrees * pi / 180;
    FaceFrame f;
    f.origin = {100 * std::cos(a), 100 * std::sin(a), z};
    f.normal = {std::cos(a), std::sin(a), 0};
    f.xAxis = {-std::sin(a), std::cos(a), 0};
    f.yAxis = {0, 0, 1};
    return f;
}

// Splits one face and checks that the solid survives: a valid shape, exactly one more face, a
// patch of the expected area, and unchanged total area and volume. The patch area has a looser
// tolerance, 0.1 percent, than the totals, which must hold to one part in a million.
void expectSplitKeepsTheSolid(const TopoDS_Shape& solid, int face, const TopoDS_Wire& wire, const FaceFrame& frame,
                              double patchArea)
{
    TopTools_IndexedMapOfShape before;
    TopExp::MapShapes(solid, TopAbs_FACE, before);
    const double faceArea = area(before(face));
    const FaceSplitResult split = splitFaceByStroke(solid, face, wire, frame);
    EXPECT_TRUE(checkExactShape(split.shape));
    TopTools_IndexedMapOfShape after;
    TopExp::MapShapes(split.shape, TopAbs_FACE, after);
    ASSERT_EQ(after.Extent(), before.Extent() + 1);
    // A fatal check, because the index is used on the next line to fetch a face from a 1-based
    // map.
    ASSERT_GE(split.patchIndex, 1);
    EXPECT_NEAR(area(after(split.patchIndex)), patchArea, 1e-3 * patchArea);
    EXPECT_NEAR(area(split.shape), area(solid), 1e-6 * area(solid));
    // The sum runs over the patch as well as the other faces. The map holds each distinct face
    // once, so a face listed twice in the shape would make this sum differ from the shape's own
    // area.
    double others = 0.0;
    for (int i = 1; i <= after.Extent(); ++i)
        others += area(after(i));
    EXPECT_NEAR(others, area(solid), 1e-6 * area(solid));
    (void)faceArea;
    EXPECT_NEAR(volume(split.shape), volume(solid), 1e-6 * volume(solid));
}

} // namespace

// The frame sits at the middle of the window: 75 is halfway between 30 and 120 degrees, and 100
// halfway between heights 50 and 150.
TEST(FaceSplit, WindowOnACylinderSplitsItsSide)
{
    const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(100, 200).Shape();
    const int side = faceOfType(cylinder, GeomAbs_Cylinder);
    ASSERT_GT(side, 0);
    // 90 degrees of arc times 100 mm of height.
    expectSplitKeepsTheSolid(cylinder, side, window(30, 120, 50, 150), radialFrame(75, 100), 100 * (pi / 2) * 100);
}

TEST(FaceSplit, WindowAcrossTheCylindersSeamBecomesOnePatch)
{
    const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(100, 200).Shape();
    const int side = faceOfType(cylinder, GeomAbs_Cylinder);
    ASSERT_GT(side, 0);
    // The side's seam runs at 0 degrees; the window spans it from -45 to 45,
    // its arcs broken at the seam as projected strokes are.
    auto arc = [](double z, double a, double b) {
        return BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(0, 0, z), gp::DZ()), 100), a * pi / 180, b * pi / 180).Edge();
    };
    // Six edges instead of four, since both arcs stop at 0 degrees. The upper halves are added
    // reversed and in the order 45 to 0, then 0 to -45, to keep the loop continuous. The expected
    // area is that of the window away from the seam, so two half patches would fail.
    BRepBuilderAPI_MakeWire w;
    w.Add(arc(50, -45, 0));
    w.Add(arc(50, 0, 45));
    w.Add(BRepBuilderAPI_MakeEdge(onCylinder(45, 50), onCylinder(45, 150)).Edge());
    w.Add(TopoDS::Edge(arc(150, 0, 45).Reversed()));
    w.Add(TopoDS::Edge(arc(150, -45, 0).Reversed()));
    w.Add(BRepBuilderAPI_MakeEdge(onCylinder(-45, 150), onCylinder(-45, 50)).Edge());
    expectSplitKeepsTheSolid(cylinder, side, w.Wire(), radialFrame(0, 100), 100 * (pi / 2) * 100);
}

TEST(FaceSplit, StrokeLaidOnTheFaceSplitsItAndOneOffTheFaceIsRefused)
{
    const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(100, 200).Shape();
    const int side = faceOfType(cylinder, GeomAbs_Cylinder);
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(cylinder, TopAbs_FACE, faces);
    const TopoDS_Face face = TopoDS::Face(faces(side));
    // The window lies between z = 50 and 150 on a side reaching from 0 to 200, so a wire comes
    // back, and it must split the face just as the original window does.
    const TopoDS_Wire onFace = rebuildStrokeWire(window(30, 120, 50, 150), {}, face, true);
    ASSERT_FALSE(onFace.IsNull());
    expectSplitKeepsTheSolid(cylinder, side, onFace, radialFrame(75, 100), 100 * (pi / 2) * 100);
    // Above the top of the cylinder the stroke leaves the face.
    EXPECT_TRUE(rebuildStrokeWire(window(30, 120, 150, 250), {}, face, true).IsNull());
}

TEST(FaceSplit, LatitudeCircleOnASphereCutsTheNearerCap)
{
    const TopoDS_Shape sphere = BRepPrimAPI_MakeSphere(100).Shape();
    const int face = faceOfType(sphere, GeomAbs_Sphere);
    ASSERT_GT(face, 0);
    // The plane z = 50 cuts the r = 100 sphere in a circle of radius sqrt(7500), about 86.6.
    const double r = std::sqrt(100.0 * 100.0 - 50.0 * 50.0);
    BRepBuilderAPI_MakeWire w(BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(0, 0, 50), gp::DZ()), r)).Edge());
    // The frame origin lies above the cutting plane, on the side of the upper cap. That cap is 50
    // high with area 2 * pi * 100 * 50, about 31416; the rest of the sphere has three times as
    // much, so choosing the wrong side fails clearly.
    FaceFrame frame;
    frame.origin = {0, 0, 60};
    expectSplitKeepsTheSolid(sphere, face, w.Wire(), frame, 2 * pi * 100 * 50);
}

TEST(FaceSplit, OpenStrokeIsRefused)
{
    const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(100, 200).Shape();
    const int side = faceOfType(cylinder, GeomAbs_Cylinder);
    // A single upright edge has two free ends and encloses nothing.
    BRepBuilderAPI_MakeWire w(BRepBuilderAPI_MakeEdge(onCylinder(40, 50), onCylinder(40, 150)).Edge());
    EXPECT_THROW(splitFaceByStroke(cylinder, side, w.Wire(), radialFrame(40, 100)), std::runtime_error);
    EXPECT_THROW(splitFaceByStroke(cylinder, 99, w.Wire(), radialFrame(40, 100)), std::runtime_error);
}

TEST(StrokePath, ChainsMergesAndAmbiguity)
{
    const Vec3 a{0, 0, 0}, b{100, 0, 0}, c{100, 100, 0}, d{0, 100, 0};
    // Three strokes meeting end to end close a new stroke from a to d; the middle one was drawn backwards.
    const std::vector<StrokeSegment> chain{{d, c}, {b, c}, {b, a}};
    // Each step is a stroke index and whether it is walked against its drawn direction. The route
    // leads from d back to a: d to c as drawn, c to b against the stroke b to c, then b to a as
    // drawn.
    EXPECT_EQ(segmentPath(a, d, chain), (std::vector<PathStep>{{0, false}, {1, true}, {2, false}}));
    // Ends 5e-6 mm apart merge; 2e-5 mm apart they do not.
    EXPECT_FALSE(segmentPath(a, d, {{d, c}, {c + Vec3{5e-6, 0, 0}, b}, {b, a}}).empty());
    EXPECT_TRUE(segmentPath(a, d, {{d, c}, {c + Vec3{2e-5, 0, 0}, b}, {b, a}}).empty());
    // Two equally short routes around a square: ambiguous.
    const std::vector<StrokeSegment> square{{a, b}, {b, c}, {c, d}, {d, a}};
    // From a to c the ways through b and through d are both 200 mm long and two segments each.
    EXPECT_TRUE(segmentPath(a, c, square).empty());
    std::vector<StrokeSegment> withDiagonal = square;
    withDiagonal.push_back({a, c});
    // The diagonal is a shorter route, about 141 mm against 200, and the result must still be
    // empty.
    EXPECT_TRUE(segmentPath(a, c, withDiagonal).empty());
    EXPECT_TRUE(segmentPath(a, a, square).empty());
}

TEST(StrokePath, ProfileWireAndVertexMatch)
{
    const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(100, 200).Shape();
    EXPECT_THROW(profileWire(cylinder), std::runtime_error);
    const TopoDS_Wire w = window(30, 120, 50, 150);
    // IsSame demands the very same underlying wire, not an equal copy.
    EXPECT_TRUE(profileWire(w).IsSame(w));
    FaceFrame xy;
    const TopoDS_Vertex v1 = BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(1, 0, 0)).Vertex1();
    // This vertex is 7 mm off along z but only 5e-5 mm away in the frame's plane, so it must match
    // v1: height above the plane is ignored. The next one is 2e-4 mm away in the plane and must
    // not match, and a null vertex matches nothing.
    const TopoDS_Vertex v2 = BRepBuilderAPI_MakeEdge(gp_Pnt(5e-5, 0, 7), gp_Pnt(1, 1, 0)).Vertex1();
    const TopoDS_Vertex v3 = BRepBuilderAPI_MakeEdge(gp_Pnt(2e-4, 0, 0), gp_Pnt(1, 1, 0)).Vertex1();
    EXPECT_TRUE(verticesCoincideInFrame(xy, v1, v2));
    EXPECT_FALSE(verticesCoincideInFrame(xy, v1, v3));
    EXPECT_FALSE(verticesCoincideInFrame(xy, v1, TopoDS_Vertex()));
}
