// Strokes drawn in a tangent plane and brought onto a cylinder: the split they
// make is checked on the shape (areas add up, the solid keeps its volume).
#include "viewport/snapping/surface_stroke.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "tests/support/error_text.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <GProp_GProps.hxx>
#include <BRep_Tool.hxx>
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

constexpr double pi = std::numbers::pi;
constexpr double radius = 100.0;

gp_Pnt onCylinder(double degrees, double z)
{
    return gp_Pnt(radius * std::cos(degrees * pi / 180), radius * std::sin(degrees * pi / 180), z);
}

TopoDS_Wire wireOf(const TopoDS_Edge& edge) { return BRepBuilderAPI_MakeWire(edge).Wire(); }

TopoDS_Edge arc(double z, double from, double to)
{
    // Runs from `from` to `to` degrees whichever way round they are given.
    if (from <= to)
        return BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(0, 0, z), gp::DZ()), radius), from * pi / 180,
                                       to * pi / 180)
            .Edge();
    return TopoDS::Edge(arc(z, to, from).Reversed());
}

Entity sketch(const QString& id, const TopoDS_Wire& wire)
{
    Entity e = makeBrepEntity(wire, QStringLiteral("Surface sketch"), QString(), {});
    e.id = id;
    return e;
}

// The tangent frame of the cylinder's side at 90 degrees (away from its seam) and height 100.
FaceFrame sideFrame()
{
    FaceFrame f;
    f.origin = {0, radius, 100};
    f.normal = {0, 1, 0};
    f.xAxis = {-1, 0, 0};
    f.yAxis = {0, 0, 1};
    return f;
}

struct Fixture {
    Entity target;
    int side = 0;

    explicit Fixture(const TopoDS_Shape& solid = BRepPrimAPI_MakeCylinder(radius, 200).Shape())
        : target(makeBrepEntity(solid, QStringLiteral("Solid"), QString(), {}))
    {
        TopTools_IndexedMapOfShape faces;
        TopExp::MapShapes(entityWorldShape(target), TopAbs_FACE, faces);
        for (int i = 1; i <= faces.Extent(); ++i)
            if (const GeomAbs_SurfaceType type = BRepAdaptor_Surface(TopoDS::Face(faces(i))).GetType();
                type == GeomAbs_Cylinder || type == GeomAbs_Sphere)
                side = i;
    }

    SurfaceStrokeInput input(const TopoDS_Shape& stroke) const
    {
        SurfaceStrokeInput in;
        in.target = target;
        in.stroke = writeBrep(stroke);
        in.frame = sideFrame();
        in.faceIndex = side;
        return in;
    }
};

// The shadow of a circle of radius r, seen along the cylinder's normal, on its side:
// dA = R / sqrt(R² − x²) dx dz.
double cylinderShadowArea(double r)
{
    double area = 0.0;
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        const double x = -r + (i + 0.5) * 2 * r / n;
        area += 2 * std::sqrt(r * r - x * x) * radius / std::sqrt(radius * radius - x * x) * (2 * r / n);
    }
    return area;
}

// Faces of the split equal the old ones plus one, their areas add up and the volume stays.
void expectSplit(const Fixture& fixture, const SurfaceStrokeResult& result, double patchArea)
{
    const TopoDS_Shape before = entityWorldShape(fixture.target);
    const TopoDS_Shape after = readBrepPayload(result.shape);
    ASSERT_TRUE(checkExactShape(after));
    EXPECT_EQ(subShapeCount(after, TopAbs_FACE), subShapeCount(before, TopAbs_FACE) + 1);
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(after, TopAbs_FACE, faces);
    ASSERT_GE(result.newFace, 1);
    ASSERT_LE(result.newFace, faces.Extent());
    EXPECT_NEAR(surfaceArea(faces(result.newFace)), patchArea, 1e-3 * patchArea);
    EXPECT_NEAR(surfaceArea(after), surfaceArea(before), 1e-6 * surfaceArea(before));
    EXPECT_NEAR(solidVolume(after), solidVolume(before), 1e-6 * solidVolume(before));
}

} // namespace

TEST(SurfaceStroke, ClosedCircleSplitsTheNearSideOfACylinder)
{
    const Fixture fixture;
    ASSERT_GT(fixture.side, 0);
    const double r = 30.0;
    const TopoDS_Wire circle = wireOf(BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(0, radius, 100), gp::DY()), r)));
    const SurfaceStrokeResult result = runSurfaceStrokeTask(fixture.input(circle));
    EXPECT_TRUE(result.consumed.isEmpty());
    expectSplit(fixture, result, cylinderShadowArea(r));
    // The projection crosses the cylinder twice; the patch lies on the side facing the stroke.
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(readBrepPayload(result.shape), TopAbs_FACE, faces);
    const Bounds patch = shapeBounds(faces(result.newFace));
    EXPECT_GT(patch.min.y, 90.0);
}

TEST(SurfaceStroke, OpenStrokeClosesThroughEarlierSketchesInPathOrder)
{
    const Fixture fixture;
    // Three sketches around a window from 70 to 110 degrees, 50 to 150 high; the last one drawn backwards.
    SurfaceStrokeInput in;
    const Entity a = sketch(QStringLiteral("a"), wireOf(arc(50, 70, 110)));
    const Entity b =
        sketch(QStringLiteral("b"), wireOf(BRepBuilderAPI_MakeEdge(onCylinder(110, 50), onCylinder(110, 150))));
    const Entity c = sketch(QStringLiteral("c"), wireOf(arc(150, 70, 110)));
    // The new stroke is the window's fourth side, drawn from its top down in the tangent plane.
    const double x = radius * std::cos(70 * pi / 180);
    const TopoDS_Wire stroke = wireOf(BRepBuilderAPI_MakeEdge(gp_Pnt(x, radius, 150), gp_Pnt(x, radius, 50)));
    in = fixture.input(stroke);
    for (const Entity* e : {&b, &c, &a}) {
        in.sketches.push_back(*e);
        in.sketchEnds.push_back(*wireEndPoints(TopoDS::Wire(entityWorldShape(*e))));
    }
    const SurfaceStrokeResult result = runSurfaceStrokeTask(in);
    // Path order runs from one end of the projected stroke round to the other, whichever way the kernel laid it.
    const QList<QString> forward{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    const QList<QString> backward{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")};
    EXPECT_TRUE(result.consumed == forward || result.consumed == backward) << result.consumed.join(',').toStdString();
    expectSplit(fixture, result, radius * (40 * pi / 180) * 100);
}

TEST(SurfaceStroke, StrokesThatCloseNothingStayOpenAndStrokesOffTheFaceAreRefused)
{
    const Fixture fixture;
    const double x = radius * std::cos(70 * pi / 180);
    const TopoDS_Wire stroke = wireOf(BRepBuilderAPI_MakeEdge(gp_Pnt(x, radius, 150), gp_Pnt(x, radius, 50)));
    // Touching one end of one sketch closes nothing.
    SurfaceStrokeInput in = fixture.input(stroke);
    const Entity a = sketch(QStringLiteral("a"), wireOf(arc(50, 70, 110)));
    in.sketches = {a};
    in.sketchEnds = {*wireEndPoints(TopoDS::Wire(entityWorldShape(a)))};
    const SurfaceStrokeResult open = runSurfaceStrokeTask(in);
    EXPECT_EQ(open.newFace, 0);
    EXPECT_TRUE(open.consumed.isEmpty());
    const TopoDS_Shape wire = readBrepPayload(open.shape);
    ASSERT_EQ(wire.ShapeType(), TopAbs_WIRE);
    EXPECT_FALSE(BRep_Tool::IsClosed(wire));
    const auto ends = wireEndPoints(TopoDS::Wire(wire));
    ASSERT_TRUE(ends);
    // Projected onto the side straight down its normal, the ends land on the cylinder at 70 degrees.
    const Vec3 top{x, radius * std::sin(70 * pi / 180), 150};
    const Vec3 bottom{x, radius * std::sin(70 * pi / 180), 50};
    EXPECT_NEAR(std::min(length(ends->first - top), length(ends->second - top)), 0.0, 1e-5);
    EXPECT_NEAR(std::min(length(ends->first - bottom), length(ends->second - bottom)), 0.0, 1e-5);

    // A circle reaching over the top rim leaves the side: no projected wire of the same closedness.
    const TopoDS_Wire large =
        wireOf(BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(0, radius, 180), gp::DY()), 40)));
    EXPECT_EQ(varno_test::errorOf([&] { runSurfaceStrokeTask(fixture.input(large)); }),
              "圖形超出所選曲面，請縮細或重新揀起點 / The stroke leaves the selected surface; resize or choose another "
              "start");
}

TEST(SurfaceStroke, CircleAcrossTheSeamSplitsOffOnePatch)
{
    // Both solids have their seam in the +X half of the XZ plane. Each circle (r = 30) crosses it.
    struct Case {
        const char* name;
        bool sphere;
        double longitude; // degrees from the seam
        double latitude;  // sphere only
    };
    const Case cases[] = {
        {"cylinder, centred on the seam", false, 0, 0},
        {"cylinder, mostly after the seam", false, 12, 0},
        {"cylinder, mostly before the seam", false, -12, 0},
        {"sphere, centred on the seam", true, 0, 0},
        {"sphere, on the seam above the equator", true, 0, 40},
    };
    const double r = 30.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double lon = c.longitude * pi / 180;
        const double lat = c.latitude * pi / 180;
        Fixture fixture(c.sphere ? BRepPrimAPI_MakeSphere(radius).Shape() : BRepPrimAPI_MakeCylinder(radius, 200).Shape());
        ASSERT_GT(fixture.side, 0);
        FaceFrame frame;
        frame.normal = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
        frame.xAxis = {-std::sin(lon), std::cos(lon), 0};
        frame.yAxis = {-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat)};
        frame.origin = frame.normal * radius;
        if (!c.sphere)
            frame.origin.z = 100;
        const gp_Pnt centre(frame.origin.x, frame.origin.y, frame.origin.z);
        const gp_Dir axis(frame.normal.x, frame.normal.y, frame.normal.z);
        SurfaceStrokeInput in = fixture.input(wireOf(BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(centre, axis), r))));
        in.frame = frame;
        const SurfaceStrokeResult result = runSurfaceStrokeTask(in);
        EXPECT_TRUE(result.consumed.isEmpty());
        // On the sphere the circle's shadow is a cap.
        const double expected =
            c.sphere ? 2 * pi * radius * (radius - std::sqrt(radius * radius - r * r)) : cylinderShadowArea(r);
        expectSplit(fixture, result, expected);
        // The patch lies round the circle's centre, not on the far side of the solid.
        TopTools_IndexedMapOfShape faces;
        TopExp::MapShapes(readBrepPayload(result.shape), TopAbs_FACE, faces);
        if (result.newFace >= 1 && result.newFace <= faces.Extent()) {
            GProp_GProps props;
            BRepGProp::SurfaceProperties(faces(result.newFace), props);
            EXPECT_LT(props.CentreOfMass().Distance(centre), r);
        }
    }
}
