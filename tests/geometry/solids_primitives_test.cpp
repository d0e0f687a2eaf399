// Planar primitives, arcs and shell splitting.
#include "solids_test_support.h"

#include "geometry/exact/face_frame.h"
#include "geometry/solids/planar_primitives.h"
#include "geometry/topology/shell_split.h"

#include <gtest/gtest.h>

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace ruvo {
namespace {

using namespace solids_test;

// A tilted frame, so local and world coordinates differ.
FaceFrame tiltedFrame()
{
    // The normal is the Z axis turned by 0.3 radians about X. The origin is away from zero, so a
    // missing translation shows up as well as a missing rotation.
    FaceFrame f;
    f.origin = Vec3{10, 20, 30};
    f.xAxis = Vec3{1, 0, 0};
    const double c = std::cos(0.3);
    const double s = std::sin(0.3);
    f.normal = Vec3{0, -s, c};
    // Normal × X gives (0, c, s), which keeps the frame right-handed and of unit length. Swapping
    // the operands would flip Y and turn counter-clockwise checks around.
    f.yAxis = cross(f.normal, f.xAxis);
    return f;
}

// The z argument is the height along the frame normal, so a nonzero value gives a point off the
// drawing plane.
gp_Pnt worldOf(const FaceFrame& f, double x, double y, double z = 0.0)
{
    const Vec3 w = f.toWorld(Vec3{x, y, z});
    return gp_Pnt(w.x, w.y, w.z);
}

// The wire explorer walks the edges as they connect, so the corners come back in drawing order
// with one corner for each edge. After toLocal, z is the distance from the plane.
std::vector<Vec3> localCorners(const FaceFrame& f, const TopoDS_Shape& face)
{
    std::vector<Vec3> corners;
    const TopoDS_Wire wire = BRepTools::OuterWire(TopoDS::Face(face));
    for (BRepTools_WireExplorer it(wire); it.More(); it.Next()) {
        const gp_Pnt p = BRep_Tool::Pnt(it.CurrentVertex());
        corners.push_back(f.toLocal(Vec3{p.X(), p.Y(), p.Z()}));
    }
    return corners;
}

TEST(SolidsPrimitives, RectangleCornerOrderAndPlane)
{
    const FaceFrame f = tiltedFrame();
    const TopoDS_Shape a = makeRectangleFace(f, worldOf(f, 0, 0), worldOf(f, 100, 50));
    // The same two corners are given in reverse. Both calls must yield the same corner list, so
    // the direction of the drag must not matter.
    const TopoDS_Shape b = makeRectangleFace(f, worldOf(f, 100, 50), worldOf(f, 0, 0));
    const auto ca = localCorners(f, a);
    const auto cb = localCorners(f, b);
    ASSERT_EQ(ca.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(ca[i].x, cb[i].x, 1e-9);
        EXPECT_NEAR(ca[i].y, cb[i].y, 1e-9);
    }
    EXPECT_NEAR(area(a), 5000.0, 1e-6);
    // Corners 10 mm above the plane still give a face in the plane.
    const TopoDS_Shape lifted = makeRectangleFace(f, worldOf(f, 0, 0, 10), worldOf(f, 100, 50, 10));
    for (const Vec3& c : localCorners(f, lifted))
        EXPECT_NEAR(c.z, 0.0, 1e-9);
    // Counter-clockwise about the frame normal.
    const FaceFrame own = planarFaceFrame(TopoDS::Face(a), Vec3{});
    // A dot product of 1 means the face looks the same way as the frame. Corners running clockwise
    // would give -1.
    EXPECT_NEAR(dot(own.normal, f.normal), 1.0, 1e-9);
}

TEST(SolidsPrimitives, RefusalsTable)
{
    const FaceFrame f = tiltedFrame();
    const gp_Pnt c = worldOf(f, 0, 0);
    const double inf = std::numeric_limits<double>::infinity();
    // The calls are stored as functions so that they run inside errorOf, not while the table is
    // being built.
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* message;
    };
    // The radius limit of 1e-7 is itself refused. In the last case the start point lies 5 mm from
    // the centre along the normal, so its distance measured within the plane is zero and no radius
    // is left.
    const Case cases[] = {
        {"thin rectangle", [&] { makeRectangleFace(f, worldOf(f, 0, 0), worldOf(f, 5e-8, 100)); }, "Rectangle has zero area"},
        {"circle 1e-7", [&] { makeCircleFace(f, c, 1e-7); }, "Circle radius must be positive"},
        {"circle inf", [&] { makeCircleFace(f, c, inf); }, "Circle radius must be positive"},
        {"circle NaN", [&] { makeCircleFace(f, c, std::nan("")); }, "Circle radius must be positive"},
        {"2 sides", [&] { makePolygonFace(f, c, 10, 2, 0, false); }, "Polygon needs 3–128 sides and a positive radius"},
        {"129 sides", [&] { makePolygonFace(f, c, 10, 129, 0, false); }, "Polygon needs 3–128 sides and a positive radius"},
        {"polygon radius 1e-7", [&] { makePolygonFace(f, c, 1e-7, 6, 0, false); }, "Polygon needs 3–128 sides and a positive radius"},
        {"collinear arc", [&] { makeThreePointArc(gp_Pnt(0, 0, 0), gp_Pnt(1, 0, 0), gp_Pnt(2, 0, 0)); }, "Arc points must be distinct and non-collinear"},
        {"repeated arc point", [&] { makeThreePointArc(gp_Pnt(0, 0, 0), gp_Pnt(0, 0, 0), gp_Pnt(2, 1, 0)); }, "Arc points must be distinct and non-collinear"},
        {"centre arc radius", [&] { makeRadiusArc(f, c, worldOf(f, 0, 0, 5), worldOf(f, 1, 0)); }, "Arc needs a radius"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(errorOf(k.call), k.message) << k.name;

    // A frame without a normal is not caught by a message of the tool itself. The text comes from
    // the kernel's gp_Dir constructor and is passed on unchanged.
    FaceFrame zero = f;
    zero.normal = Vec3{};
    EXPECT_EQ(errorOf([&] { makeCircleFace(zero, c, 10); }), "gp_Dir() - input vector has zero norm");
}

TEST(SolidsPrimitives, PolygonSidesAndVertexPlacement)
{
    const FaceFrame f = tiltedFrame();
    const gp_Pnt centre = worldOf(f, 5, 5);
    // These are the two ends of the accepted range; the refusals table covers 2 and 129.
    EXPECT_NO_THROW(makePolygonFace(f, centre, 10, 3, 0, false));
    EXPECT_NO_THROW(makePolygonFace(f, centre, 10, 128, 0, false));

    for (bool clockwise : {false, true}) {
        const auto corners = localCorners(f, makePolygonFace(f, centre, 20, 6, 0, clockwise));
        ASSERT_EQ(corners.size(), 6u);
        // The first corner lies on the local X axis at the given radius: 5 + 20 = 25, level with
        // the centre.
        EXPECT_NEAR(corners[0].x, 25.0, 1e-9);
        EXPECT_NEAR(corners[0].y, 5.0, 1e-9);
        // Six sides put the next corner 60° further on, at (15, 5 + 17.32), or at (15, 5 - 17.32)
        // when clockwise. The first corner is the same for both, so the second one shows the
        // direction.
        const double expected = (clockwise ? -1.0 : 1.0) * M_PI / 3.0;
        EXPECT_NEAR(std::atan2(corners[1].y - 5.0, corners[1].x - 5.0), expected, 1e-9);
    }
}

TEST(SolidsPrimitives, CircleKeepsItsCentreOffThePlane)
{
    const FaceFrame f = tiltedFrame();
    const TopoDS_Shape disc = makeCircleFace(f, worldOf(f, 0, 0, 7), 25);
    EXPECT_NEAR(area(disc), M_PI * 625.0, 1e-6);
    TopExp_Explorer edges(disc, TopAbs_EDGE);
    BRepAdaptor_Curve curve(TopoDS::Edge(edges.Current()));
    // The start of the circle shows its placement: 25 mm along local X, and still 7 mm above the
    // plane. A rectangle behaves differently and is laid down into the plane.
    const gp_Pnt start = curve.Value(curve.FirstParameter());
    const Vec3 local = f.toLocal(Vec3{start.X(), start.Y(), start.Z()});
    EXPECT_NEAR(local.x, 25.0, 1e-9);
    EXPECT_NEAR(local.z, 7.0, 1e-9);
}

TEST(SolidsPrimitives, CentreArcSweepsCounterClockwise)
{
    const FaceFrame f = tiltedFrame();
    const gp_Pnt c = worldOf(f, 0, 0);
    struct Case {
        double ex, ey;
        double sweep;
    };
    // The end point gives only a direction, so its distance from the centre does not count. (20,
    // 0) lies in the start direction and gives a full turn, not an empty arc. (0, 7) is a quarter
    // turn, and (0, -7) is three quarters because the sweep runs counter-clockwise.
    const Case cases[] = {{20, 0, 2 * M_PI}, {0, 7, M_PI / 2}, {0, -7, 1.5 * M_PI}};
    for (const Case& k : cases) {
        BRepAdaptor_Curve curve(TopoDS::Edge(makeRadiusArc(f, c, worldOf(f, 10, 0), worldOf(f, k.ex, k.ey))));
        // The parameter of a circle is its angle, so the length of the range is the sweep in
        // radians.
        EXPECT_NEAR(curve.LastParameter() - curve.FirstParameter(), k.sweep, 1e-9);
        EXPECT_NEAR(curve.Circle().Radius(), 10.0, 1e-12);
    }
    BRepAdaptor_Curve three(TopoDS::Edge(makeThreePointArc(gp_Pnt(10, 0, 0), gp_Pnt(0, 10, 0), gp_Pnt(-10, 0, 0))));
    EXPECT_NEAR(three.Circle().Radius(), 10.0, 1e-9);
    // The arc must begin at the first point given, not merely lie on the right circle.
    EXPECT_TRUE(three.Value(three.FirstParameter()).IsEqual(gp_Pnt(10, 0, 0), 1e-9));
}

// ---- Shell split -----------------------------------------------------------

TopoDS_Shape square(double x0, double y0, double z = 0.0)
{
    // The last argument closes the polygon. A separate call builds its own edges, so two squares
    // that touch still share no edge object.
    BRepBuilderAPI_MakePolygon p(gp_Pnt(x0, y0, z), gp_Pnt(x0 + 10, y0, z), gp_Pnt(x0 + 10, y0 + 10, z),
                                 gp_Pnt(x0, y0 + 10, z), Standard_True);
    return BRepBuilderAPI_MakeFace(p.Wire()).Face();
}

// The faces are put into the shell as they are, without sewing, and the closed flag stays unset. A
// flag found after splitting was therefore set by the split.
TopoDS_Shell shellOf(const std::vector<TopoDS_Shape>& faces)
{
    BRep_Builder b;
    TopoDS_Shell shell;
    b.MakeShell(shell);
    for (const auto& f : faces)
        b.Add(shell, f);
    return shell;
}

TEST(SolidsShellSplit, LeavesOtherShapesAndConnectedShells)
{
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 10, 10).Shape();
    // IsSame asks for the same underlying shape, so an equal copy would fail. The input itself
    // must come back.
    EXPECT_TRUE(splitShellComponents(box).IsSame(box));
    const TopoDS_Shape face = square(0, 0);
    EXPECT_TRUE(splitShellComponents(face).IsSame(face));

    // Two faces sharing an edge (one box corner: two adjacent faces).
    TopTools_IndexedMapOfShape boxFaces;
    TopExp::MapShapes(box, TopAbs_FACE, boxFaces);
    // The map ignores orientation. This matters because two neighbouring faces of a solid use
    // their common edge in opposite directions.
    TopTools_IndexedMapOfShape edgesOf1;
    TopExp::MapShapes(boxFaces(1), TopAbs_EDGE, edgesOf1);
    int neighbour = 0;
    // The search stops at the first face that shares an edge with face 1. The face opposite has no
    // edge in common with it and is passed over.
    for (int i = 2; i <= boxFaces.Extent() && neighbour == 0; ++i) {
        for (TopExp_Explorer e(boxFaces(i), TopAbs_EDGE); e.More(); e.Next())
            if (edgesOf1.Contains(e.Current()))
                neighbour = i;
    }
    const TopoDS_Shell two = shellOf({boxFaces(1), boxFaces(neighbour)});
    EXPECT_TRUE(splitShellComponents(two).IsSame(two));
}

TEST(SolidsShellSplit, SeparatesGroupsAndSetsClosedFlags)
{
    TopTools_IndexedMapOfShape boxFaces;
    TopExp::MapShapes(BRepPrimAPI_MakeBox(10, 10, 10).Shape(), TopAbs_FACE, boxFaces);
    std::vector<TopoDS_Shape> faces;
    for (int i = 1; i <= boxFaces.Extent(); ++i)
        faces.push_back(boxFaces(i));
    // A seventh face far from the box makes the second group of the shell.
    faces.push_back(square(100, 100, 100));
    const TopoDS_Shape split = splitShellComponents(shellOf(faces));
    ASSERT_EQ(split.ShapeType(), TopAbs_COMPOUND);
    std::vector<TopoDS_Shape> shells;
    // The iterator visits only the direct children of the compound, here the shells themselves.
    for (TopoDS_Iterator it(split); it.More(); it.Next())
        shells.push_back(it.Value());
    ASSERT_EQ(shells.size(), 2u);
    TopTools_IndexedMapOfShape f0;
    // The group holding the first face comes first, so shells[0] is the box with its six faces and
    // must be closed. The lone square in shells[1] has free edges and must stay open.
    TopExp::MapShapes(shells[0], TopAbs_FACE, f0);
    EXPECT_EQ(f0.Extent(), 6);
    EXPECT_TRUE(shells[0].Closed());
    EXPECT_FALSE(shells[1].Closed());

    // Two squares touching only at a corner vertex share no edge.
    BRepBuilderAPI_MakePolygon p(gp_Pnt(10, 10, 0), gp_Pnt(20, 10, 0), gp_Pnt(20, 20, 0), gp_Pnt(10, 20, 0), true);
    const TopoDS_Shape a = square(0, 0);
    TopoDS_Shape b = BRepBuilderAPI_MakeFace(p.Wire()).Face();
    // The squares meet at (10, 10, 0) only. Being connected means sharing an edge, so a common
    // point must still give two shells.
    const TopoDS_Shape corner = splitShellComponents(shellOf({a, b}));
    int count = 0;
    for (TopoDS_Iterator it(corner); it.More(); it.Next()) {
        ++count;
        EXPECT_FALSE(it.Value().Closed());
    }
    EXPECT_EQ(count, 2);
}

} // namespace
} // namespace ruvo
