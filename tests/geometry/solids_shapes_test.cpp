// Entity shapes, placement, bounds, volume, curves and face frames.
#include "solids_test_support.h"

#include "geometry/exact/curve_shape.h"
#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/face_frame.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"
#include "model/document/selection_transforms.h"
#include "model/records/scene_hierarchy.h"

#include <gtest/gtest.h>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Plane.hxx>
#include <gp.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace ruvo {
namespace {

using namespace solids_test;

// Checks how a scene entity becomes an exact shape and how a shape is stored back as an entity.
// Entities are turned into local shapes, placed in the world by their rotation, position and
// parent, then measured by bounds, volume or end points. Storing goes the other way, and several
// tests read the stored entity back to show that it did not move. The later tests cover the limits
// of curve definitions and the axes of frames laid on planar and curved faces. This helper takes a
// 1-based face index.
TopoDS_Face faceAt(const TopoDS_Shape& shape, int index)
{
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(shape, TopAbs_FACE, map);
    return TopoDS::Face(map(index));
}

// Face of a shape whose frame normal is closest to the given direction.
TopoDS_Face faceFacing(const TopoDS_Shape& shape, const Vec3& direction)
{
    TopoDS_Face best;
    // The dot product of two unit vectors is at least -1, so starting at -2 makes the first face a
    // candidate. On a tie the earlier face stays, and a shape without faces gives a null face.
    double bestDot = -2.0;
    for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
        const TopoDS_Face face = TopoDS::Face(it.Current());
        const double d = dot(faceFrame(face).normal, direction);
        if (d > bestDot) {
            bestDot = d;
            best = face;
        }
    }
    return best;
}

void expectNear(const Vec3& a, const Vec3& b, double tolerance = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A cross product of two unit vectors has length 1 only when they are perpendicular. The unit
// lengths and Y = normal × X therefore prove right angles and a right-handed frame together.
void expectOrthonormal(const FaceFrame& f)
{
    EXPECT_NEAR(length(f.xAxis), 1.0, 1e-12);
    EXPECT_NEAR(length(f.yAxis), 1.0, 1e-12);
    EXPECT_NEAR(length(f.normal), 1.0, 1e-12);
    expectNear(f.yAxis, cross(f.normal, f.xAxis), 1e-12);
}

// ---- Entity shapes ---------------------------------------------------------

TEST(SolidsEntityShape, RectangleFaceAndBoxPrism)
{
    // A new rectangle has no height and gives a flat 600 × 400 face.
    Entity rect(EntityKind::Rectangle);
    const TopoDS_Shape face = entityShape(rect);
    ASSERT_EQ(face.ShapeType(), TopAbs_FACE);
    const Bounds b = shapeBounds(face);
    EXPECT_EQ(b.min, (Vec3{0, 0, 0}));
    EXPECT_EQ(b.max, (Vec3{600, 400, 0}));
    expectNear(planarFaceFrame(TopoDS::Face(face), Vec3{}).normal, Vec3{0, 0, 1});

    // A nonzero height turns the same outline into a solid.
    rect.height = 720;
    const TopoDS_Shape box = entityShape(rect);
    EXPECT_EQ(count(box, TopAbs_SOLID), 1);
    EXPECT_EQ(count(box, TopAbs_FACE), 6);
    EXPECT_NEAR(solidVolume(box), 600.0 * 400.0 * 720.0, 1e-3);
    EXPECT_NEAR(shapeBounds(box).max.z, 720.0, 1e-9);
}

TEST(SolidsEntityShape, CircleDiscAndPrismBoundsAreTight)
{
    Entity circle(EntityKind::Circle);
    const TopoDS_Shape disc = entityShape(circle);
    ASSERT_EQ(disc.ShapeType(), TopAbs_FACE);
    Bounds b = shapeBounds(disc);
    EXPECT_NEAR(b.min.x, -100.0, 1e-9);
    EXPECT_NEAR(b.max.y, 100.0, 1e-9);

    // With a height the disc becomes a cylinder, whose bounds must still end exactly at the radius
    // of 100. Bounds widened by a tolerance would fail here.
    circle.height = 50;
    b = shapeBounds(entityShape(circle));
    EXPECT_DOUBLE_EQ(b.min.x, -100.0);
    EXPECT_DOUBLE_EQ(b.max.x, 100.0);
    EXPECT_DOUBLE_EQ(b.min.y, -100.0);
    EXPECT_DOUBLE_EQ(b.max.y, 100.0);
}

TEST(SolidsEntityShape, LinePlacementTurnsAboutZThenMoves)
{
    Entity line(EntityKind::Line);
    line.end = Vec3{100, 0, 0};
    line.rotation = Vec3{0, 0, 90};
    line.position = Vec3{10, 0, 0};
    const TopoDS_Shape edge = entityWorldShape(line);
    ASSERT_EQ(edge.ShapeType(), TopAbs_EDGE);
    TopoDS_Vertex a;
    TopoDS_Vertex b;
    // The vertices come back as the first and last of the edge, so the direction of the line is
    // checked too.
    TopExp::Vertices(TopoDS::Edge(edge), a, b);
    const gp_Pnt pa = BRep_Tool::Pnt(a);
    const gp_Pnt pb = BRep_Tool::Pnt(b);
    EXPECT_NEAR(pa.Distance(gp_Pnt(10, 0, 0)), 0.0, 1e-9);
    // The local end (100, 0, 0) turns to (0, 100, 0) and then moves by 10 in X. Moving first and
    // turning afterwards would put it at (0, 110, 0).
    EXPECT_NEAR(pb.Distance(gp_Pnt(10, 100, 0)), 0.0, 1e-9);
}

TEST(SolidsEntityShape, RotationOrderIsFixedXThenYThenZ)
{
    // A line from the origin places its end point like any local point.
    struct Case {
        Vec3 rotation;
        Vec3 local;
        Vec3 placed;
    };
    // In the first row the X turn takes (0, 1, 0) to (0, 0, 1), and the Y turn takes that to (1,
    // 0, 0). Turning about Y first would end at (0, 0, 1). In the second row (1, 2, 3) becomes
    // about (1, 0.232, 3.598) after X, (3.079, 0.232, 2.113) after Y and the listed point after Z.
    const Case cases[] = {
        {{90, 90, 0}, {0, 1, 0}, {1, 0, 0}},
        {{30, 40, 50}, {1, 2, 3}, {1.801281, 2.50769, 2.113499}},
    };
    for (const Case& c : cases) {
        Entity line(EntityKind::Line);
        line.end = c.local;
        line.rotation = c.rotation;
        TopoDS_Vertex a;
        TopoDS_Vertex b;
        TopExp::Vertices(TopoDS::Edge(entityWorldShape(line)), a, b);
        const gp_Pnt p = BRep_Tool::Pnt(b);
        // The expected values are rounded to about six decimals, so the tolerance is wider than
        // elsewhere.
        expectNear(Vec3{p.X(), p.Y(), p.Z()}, c.placed, 1e-5);
    }
}

TEST(SolidsEntityShape, GroupAndMeshGiveEmptyCompounds)
{
    // A polygon mesh has no exact shape, however many triangles it holds.
    PolygonMesh tetra;
    tetra.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
    tetra.triangles = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}};
    for (EntityKind kind : {EntityKind::Group, EntityKind::Mesh}) {
        Entity e(kind);
        // The position is not zero, so placing an empty compound is tested as well.
        e.position = Vec3{5, 5, 5};
        if (kind == EntityKind::Mesh)
            e.geometryData = encodePolygonMeshData(tetra);
        SCOPED_TRACE(static_cast<int>(kind));
        const TopoDS_Shape s = entityWorldShape(e);
        // Asking a null shape for its type throws, so this check must come first.
        ASSERT_FALSE(s.IsNull());
        EXPECT_EQ(s.ShapeType(), TopAbs_COMPOUND);
        EXPECT_EQ(count(s, TopAbs_VERTEX), 0);
    }
}

TEST(SolidsEntityShape, CurveDefinitionWinsOverPayload)
{
    Entity e(EntityKind::Brep);
    // This text cannot be read as a shape, so the test passes only if the curve is used and the
    // payload is left alone.
    e.geometryData = "not a brep";
    CurveDefinition curve;
    curve.mode = 1;
    curve.points = {{0, 0, 0}, {50, 20, 0}, {100, 0, 0}};
    e.curve = curve;
    const TopoDS_Shape s = entityWorldShape(e);
    EXPECT_EQ(s.ShapeType(), TopAbs_EDGE);
}

TEST(SolidsEntityShape, ValidationFailuresPropagate)
{
    // The first failure comes from the local shape and the second from the world shape, so placing
    // an entity must let the error of its shape through.
    Entity line(EntityKind::Line);
    line.end = Vec3{};
    EXPECT_EQ(errorOf([&] { entityShape(line); }), "Line has zero length");
    Entity brep(EntityKind::Brep);
    EXPECT_EQ(errorOf([&] { entityWorldShape(brep); }), "Missing exact B-Rep");
}

TEST(SolidsEntityShape, SolidVolumeSumsSolidsOnly)
{
    BRep_Builder builder;
    TopoDS_Compound two;
    builder.MakeCompound(two);
    builder.Add(two, BRepPrimAPI_MakeBox(100, 100, 100).Shape());
    builder.Add(two, BRepPrimAPI_MakeBox(gp_Pnt(500, 0, 0), 100, 100, 100).Shape());
    // The gap between the two boxes does not count: two cubes of 1,000,000 mm³ are simply added.
    EXPECT_NEAR(solidVolume(two), 2000000.0, 1e-3);
    // The face is taken from one of the solids, yet on its own it encloses nothing. The result is
    // exactly 0, not a small remainder, and the same holds for the closed wire below.
    EXPECT_EQ(solidVolume(faceAt(two, 1)), 0.0);
    EXPECT_EQ(solidVolume(BRepBuilderAPI_MakePolygon(gp_Pnt(0, 0, 0), gp_Pnt(1, 0, 0), gp_Pnt(1, 1, 0), true).Wire()),
              0.0);
}

TEST(SolidsEntityShape, SolidVolumeOfBSplineFacedSolid)
{
    const TopoDS_Shape nurbs = BRepBuilderAPI_NurbsConvert(BRepPrimAPI_MakeBox(100, 200, 300).Shape()).Shape();
    // This makes sure the conversion really produced spline faces. Otherwise the volume check
    // would only repeat the plain box case.
    bool spline = false;
    for (TopExp_Explorer it(nurbs, TopAbs_FACE); it.More(); it.Next())
        spline = spline || BRepAdaptor_Surface(TopoDS::Face(it.Current())).GetType() == GeomAbs_BSplineSurface;
    ASSERT_TRUE(spline);
    EXPECT_NEAR(solidVolume(nurbs), 6e6, 1e-2);
}

// ---- Storing shapes --------------------------------------------------------

TEST(SolidsSetWorldShape, MapsIntoLocalFrameOfNestedEntity)
{
    Entity group(EntityKind::Group);
    group.position = Vec3{1000, 0, 0};
    Entity rect(EntityKind::Rectangle);
    rect.parentId = group.id;
    rect.position = Vec3{0, 200, 0};
    rect.rotation = Vec3{0, 0, 90};
    rect.faceColors.insert(1, QColor(Qt::red));
    std::vector<Entity> entities{group, rect};

    // A local point (x, y) of the rectangle lies in the world at (1000 - y, 200 + x). This box
    // therefore covers local x from -100 to -40 and local y from 50 to 100.
    const TopoDS_Shape worldBox = BRepPrimAPI_MakeBox(gp_Pnt(900, 100, 0), 50, 60, 70).Shape();
    setWorldShape(entities, rect.id, worldBox);

    const Entity& stored = entities[1];
    EXPECT_EQ(stored.kind, EntityKind::Brep);
    EXPECT_FALSE(stored.curve.has_value());
    // The placement stays as it was, and the shape is moved into the local frame instead.
    EXPECT_EQ(stored.position, (Vec3{0, 200, 0}));
    EXPECT_NEAR(stored.width, 60.0, 1e-6); // the local X axis is world Y after the 90° turn
    EXPECT_NEAR(stored.depth, 50.0, 1e-6);
    EXPECT_NEAR(stored.height, 70.0, 1e-6);

    // Placing the stored shape again under its parent must give back the world box, which proves
    // that the two conversions undo each other.
    const Bounds world = shapeBounds(entityWorldShape(worldPlacedEntity(entities, stored)));
    expectNear(world.min, Vec3{900, 100, 0}, 1e-6);
    expectNear(world.max, Vec3{950, 160, 70}, 1e-6);
    // The move into the local frame must not be left as a location on the shape. The entity's own
    // placement is then the only one to apply.
    EXPECT_TRUE(entityShape(stored).Location().IsIdentity());
}

TEST(SolidsSetWorldShape, RefusesLockedOrMissingAndLeavesListAlone)
{
    // Only the group is locked, so the child must inherit the lock from its parent.
    Entity group(EntityKind::Group);
    group.locked = true;
    Entity rect(EntityKind::Rectangle);
    rect.parentId = group.id;
    const std::vector<Entity> before{group, rect};
    std::vector<Entity> entities = before;
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 10, 10).Shape();
    EXPECT_EQ(errorOf([&] { setWorldShape(entities, rect.id, box); }), "Object is locked");
    // An unknown id is refused with the same message as a locked object.
    EXPECT_EQ(errorOf([&] { setWorldShape(entities, QStringLiteral("nope"), box); }), "Object is locked");
    EXPECT_TRUE(entities == before);
}

TEST(SolidsSetWorldShape, ShapeThatCannotBeStoredLeavesTheEntityAlone)
{
    // The entity starts with a curve, a payload and a face colour, so the comparison at the end
    // covers all three.
    Entity curveEntity(EntityKind::Brep);
    CurveDefinition curve;
    curve.mode = 1;
    curve.points = {Vec3{0, 0, 0}, Vec3{50, 20, 0}, Vec3{100, 0, 0}};
    curveEntity.curve = curve;
    curveEntity.geometryData = writeBrep(curveShape(curve));
    curveEntity.faceColors.insert(1, QColor(Qt::red));
    const std::vector<Entity> before{curveEntity};
    std::vector<Entity> entities = before;

    // A face bounded by an open polyline is not valid exact geometry.
    TopoDS_Face broken;
    BRep_Builder builder;
    builder.MakeFace(broken, new Geom_Plane(gp::XOY()), 1e-7);
    builder.Add(broken, BRepBuilderAPI_MakePolygon(gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0), gp_Pnt(10, 10, 0)).Wire());
    // The wording of the error does not matter here, only that there is one. The new shape must be
    // checked before the entity is touched, or the comparison below would find it half changed.
    EXPECT_FALSE(errorOf([&] { setWorldShape(entities, curveEntity.id, broken); }).empty());
    EXPECT_TRUE(entities == before);
}

TEST(SolidsSetWorldShape, SingleBSplineEdgeBecomesEditableCurve)
{
    TColgp_Array1OfPnt poles(1, 4);
    poles.SetValue(1, gp_Pnt(0, 0, 0));
    poles.SetValue(2, gp_Pnt(10, 20, 0));
    poles.SetValue(3, gp_Pnt(30, 20, 0));
    poles.SetValue(4, gp_Pnt(40, 0, 0));
    TColStd_Array1OfReal knots(1, 2);
    knots.SetValue(1, 0.0);
    knots.SetValue(2, 1.0);
    TColStd_Array1OfInteger mults(1, 2);
    // A multiplicity of 4 at both ends gives 8 knots, as needed for 4 poles of degree 3 (4 + 3 +
    // 1).
    mults.SetValue(1, 4);
    mults.SetValue(2, 4);
    Handle(Geom_BSplineCurve) spline = new Geom_BSplineCurve(poles, knots, mults, 3);

    // The edge is placed by a location, as world shapes of entities are: the
    // curve definition must not apply that placement a second time.
    gp_Trsf shift;
    shift.SetTranslation(gp_Vec(100, 0, 0));
    const TopoDS_Shape placedEdge = BRepBuilderAPI_MakeEdge(spline).Edge().Moved(TopLoc_Location(shift));
    Entity e(EntityKind::Rectangle);
    // The entity sits exactly where the edge was moved to, so the local curve must run from 0 to
    // 40.
    e.position = Vec3{100, 0, 0};
    std::vector<Entity> entities{e};
    setWorldShape(entities, e.id, placedEdge);
    ASSERT_TRUE(entities[0].curve.has_value());
    const CurveDefinition& c = *entities[0].curve;
    // Mode 2 is the form defined by poles and knots, so the spline is kept as it is and not
    // sampled into points.
    EXPECT_EQ(c.mode, 2);
    EXPECT_EQ(c.degree, 3);
    EXPECT_EQ(c.points.size(), 4u);
    EXPECT_NEAR(c.points.front().x, 0.0, 1e-9);
    EXPECT_NEAR(c.points.back().x, 40.0, 1e-9);
    // The knots are stored in flat form: the two distinct values with multiplicity 4 are written
    // out as eight.
    EXPECT_EQ(c.knots, (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(entityShape(entities[0]).ShapeType(), TopAbs_EDGE);
    // Local 0 plus the position gives 100. Had the placement gone into the poles too, the edge
    // would start at 200.
    EXPECT_NEAR(shapeBounds(entityWorldShape(entities[0])).min.x, 100.0, 1e-6);

    // Stored back from its own world shape, the curve stays where it was.
    setWorldShape(entities, e.id, entityWorldShape(entities[0]));
    ASSERT_TRUE(entities[0].curve.has_value());
    // Storing from the world shape is the case where an error could add up, since a placement kept
    // in the poles would shift the curve by 100 at each pass.
    EXPECT_NEAR(entities[0].curve->points.front().x, 0.0, 1e-9);
    EXPECT_NEAR(shapeBounds(entityWorldShape(entities[0])).min.x, 100.0, 1e-6);
    EXPECT_NEAR(shapeBounds(entityWorldShape(entities[0])).max.x, 140.0, 1e-6);

    // A straight edge keeps no curve definition.
    setWorldShape(entities, e.id, BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(5, 0, 0)).Edge());
    // The curve left from the previous store must be cleared too, or it would win over the new
    // payload.
    EXPECT_FALSE(entities[0].curve.has_value());
}

TEST(SolidsMakeBrepEntity, StoresInParentFrameWithZeroPlacement)
{
    Entity group(EntityKind::Group);
    group.position = Vec3{100, 0, 0};
    const std::vector<Entity> entities{group};
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(gp_Pnt(100, 0, 0), 10, 20, 30).Shape();

    // Without a parent, local and world coordinates are the same, so the box keeps its start at x
    // = 100.
    const Entity top = makeBrepEntity(box, QStringLiteral("Box"), QString(), entities);
    EXPECT_EQ(top.kind, EntityKind::Brep);
    EXPECT_EQ(top.position, Vec3{});
    EXPECT_NEAR(shapeBounds(entityShape(top)).min.x, 100.0, 1e-9);

    const Entity nested = makeBrepEntity(box, QStringLiteral("Box"), group.id, entities);
    EXPECT_EQ(nested.parentId, group.id);
    // The group is placed at x = 100, so in its frame the box starts at 100 - 100 = 0 while its
    // position stays zero.
    EXPECT_NEAR(shapeBounds(entityShape(nested)).min.x, 0.0, 1e-9);
    EXPECT_NEAR(nested.depth, 20.0, 1e-9);

    // An unknown parent id is an error; the box is not quietly placed at the top level.
    EXPECT_EQ(errorOf([&] { makeBrepEntity(box, QStringLiteral("Box"), QStringLiteral("missing"), entities); }),
              "Missing scene object");
}

// ---- Curves ----------------------------------------------------------------

CurveDefinition curveOf(int mode, std::vector<Vec3> points, bool closed = false, int degree = 3)
{
    // Weights and knots are left empty, so a test that uses them sets them on the returned
    // definition.
    CurveDefinition c;
    c.mode = mode;
    c.points = std::move(points);
    c.closed = closed;
    c.degree = degree;
    return c;
}

// X grows with the index, so no two points repeat and the row does not turn back on itself. The
// third point, for example, is (20, 0.8, 0).
std::vector<Vec3> parabola(int n)
{
    std::vector<Vec3> points;
    for (int i = 0; i < n; ++i)
        points.push_back(Vec3{i * 10.0, 0.2 * i * i, 0.0});
    return points;
}

// Y switches between 0 and 10 while X advances, so neighbouring points differ and three or more
// are not on one line.
std::vector<Vec3> zigzag(int n)
{
    std::vector<Vec3> points;
    for (int i = 0; i < n; ++i)
        points.push_back(Vec3{i * 10.0, (i % 2) * 10.0, 0.0});
    return points;
}

TEST(SolidsCurveShape, RefusalsInOrder)
{
    struct Case {
        const char* name;
        CurveDefinition curve;
        const char* message;
    };
    CurveDefinition weights = curveOf(2, zigzag(4));
    // Three weights for four points; weights must be left out or match the points one for one.
    weights.weights = {1, 1, 1};
    CurveDefinition repeated = curveOf(1, {{0, 0, 0}, {0, 0, 0}, {5, 0, 0}});
    CurveDefinition nanPoint = curveOf(1, {{0, 0, 0}, {std::nan(""), 0, 0}});
    CurveDefinition negative = curveOf(2, zigzag(4));
    negative.weights = {1, -1, 1, 1};
    CurveDefinition zero = curveOf(0, zigzag(4));
    zero.weights = {1, 0, 1, 1};
    CurveDefinition decreasing = curveOf(2, zigzag(4));
    // Eight knots are the right number for four poles of degree 3, so only the step back from 1 to
    // 0.5 can be the reason for refusal.
    decreasing.knots = {0, 0, 0, 0, 1, 0.5, 1, 1};
    CurveDefinition nanKnot = curveOf(2, zigzag(4));
    // The number of knots is right here too, and a value that is not a number has its own message,
    // distinct from a bad order.
    nanKnot.knots = {0, 0, 0, 0, std::nan(""), 1, 1, 1};
    CurveDefinition shortKnots = curveOf(2, zigzag(4));
    // Six knots where eight are needed.
    shortKnots.knots = {0, 0, 0, 1, 1, 1};
    // With these knots the curve begins at the first pole (0, 0, 0) and ends at the last (0, 10,
    // 0). Given knots leave no room for an added closing pole, so the points themselves would have
    // to meet.
    CurveDefinition openEnds = curveOf(2, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true);
    openEnds.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    // The limits are tested one step outside: 1 and 201 points, and degree 0. Closing a Bezier
    // curve repeats the first point at the end, so 26 points need 27 poles and exceed the limit of
    // 26.
    const Case cases[] = {
        {"one point", curveOf(1, {{0, 0, 0}}), "Curve requires 2–200 control points and matching weights"},
        {"201 points", curveOf(2, zigzag(201)), "Curve requires 2–200 control points and matching weights"},
        {"3 weights for 4 points", weights, "Curve requires 2–200 control points and matching weights"},
        {"closed with two points", curveOf(1, zigzag(2), true), "Closed curve requires at least three points"},
        {"repeated point", repeated, "Invalid or repeated curve point"},
        {"NaN point", nanPoint, "Invalid or repeated curve point"},
        {"negative weight", negative, "NURBS weights must be positive"},
        {"zero weight", zero, "NURBS weights must be positive"},
        {"degree 0", curveOf(2, zigzag(4), false, 0), "Spline degree must be 1–10"},
        {"decreasing knot", decreasing, "Invalid NURBS knot vector"},
        {"NaN knot", nanKnot, "Invalid NURBS knot"},
        {"wrong knot count", shortKnots, "Invalid NURBS knot vector"},
        {"27 Bezier poles", curveOf(0, zigzag(26), true), "Bezier supports at most 26 control points; use B-spline for more"},
        {"explicit knots not closing", openEnds, "The first and last points must close the curve."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { curveShape(c.curve); }), c.message) << c.name;
}

// Looks at the first edge only. The cast gives a null handle when that edge is not a B-spline,
// which is why some callers check for null first. The two numbers merely receive the parameter
// range.
Handle(Geom_BSplineCurve) splineOf(const TopoDS_Shape& shape)
{
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    double f = 0;
    double l = 0;
    return Handle(Geom_BSplineCurve)::DownCast(BRep_Tool::Curve(TopoDS::Edge(edges(1)), f, l));
}

// The kernel stores distinct knots with a multiplicity, while the curve definition lists repeated
// values. Writing them out makes the two comparable: {0, 1} with multiplicities {4, 4} becomes
// eight entries.
std::vector<double> flatKnots(const Handle(Geom_BSplineCurve)& s)
{
    std::vector<double> knots;
    for (int i = 1; i <= s->NbKnots(); ++i)
        for (int m = 0; m < s->Multiplicity(i); ++m)
            knots.push_back(s->Knot(i));
    return knots;
}

TEST(SolidsCurveShape, BSplineDefaultKnotsAndDegreeClamp)
{
    auto four = splineOf(curveShape(curveOf(2, zigzag(4))));
    ASSERT_FALSE(four.IsNull());
    EXPECT_EQ(flatKnots(four), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    auto five = splineOf(curveShape(curveOf(2, zigzag(5))));
    // Five poles of degree 3 need 9 knots. The ends take four each, which leaves one in the middle
    // at 0.5.
    EXPECT_EQ(flatKnots(five), (std::vector<double>{0, 0, 0, 0, 0.5, 1, 1, 1, 1}));
    auto clamped = splineOf(curveShape(curveOf(2, zigzag(3), false, 5)));
    // Three points allow degree 2 at most, so the requested 5 is lowered instead of refused.
    EXPECT_EQ(clamped->Degree(), 2);
}

TEST(SolidsCurveShape, LimitsAccepted)
{
    CurveDefinition weighted = curveOf(1, zigzag(3));
    weighted.weights = {1, -5, 1}; // ignored when interpolating, but one per point
    struct Case {
        const char* name;
        CurveDefinition curve;
    };
    // These sit on the accepted side of the limits in the refusals table. The fourth case shows
    // that the first and last points may coincide, although two neighbouring points may not.
    const Case cases[] = {
        {"2 points", curveOf(1, zigzag(2))},
        {"200 poles", curveOf(2, zigzag(200))},
        {"26 Bezier poles", curveOf(0, parabola(26))},
        {"first equals last", curveOf(2, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}})},
        {"interpolated with weights", weighted},
    };
    for (const Case& c : cases) {
        TopoDS_Shape shape;
        // An empty message means that nothing was thrown. Checking it this way lets the loop go on
        // and name the failing case.
        EXPECT_EQ(errorOf([&] { shape = curveShape(c.curve); }), "") << c.name;
        // The null test comes first because a shape left empty by a failed call has no type to ask
        // for.
        EXPECT_TRUE(!shape.IsNull() && shape.ShapeType() == TopAbs_EDGE) << c.name;
    }
}

TEST(SolidsCurveShape, ClosedCurvesBecomeFacesOrWires)
{
    const TopoDS_Shape square = curveShape(curveOf(2, {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}}, true));
    EXPECT_EQ(square.ShapeType(), TopAbs_FACE);
    auto spline = splineOf(square);
    ASSERT_FALSE(spline.IsNull());
    // The four points plus a repeat of the first make five poles, so the curve closes by meeting
    // itself and not by being periodic.
    EXPECT_EQ(spline->NbPoles(), 5);
    EXPECT_TRUE(spline->Pole(5).IsEqual(spline->Pole(1), 1e-12));

    const TopoDS_Shape triangle = curveShape(curveOf(1, {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}, true));
    EXPECT_EQ(triangle.ShapeType(), TopAbs_FACE);
    // A closed curve drawn through its points is periodic instead, so it passes the start without
    // a corner.
    EXPECT_TRUE(splineOf(triangle)->IsPeriodic());

    // The third point is raised by 50, so the loop lies in no plane. It can still be a closed wire
    // but not a flat face.
    const TopoDS_Shape skew = curveShape(curveOf(1, {{0, 0, 0}, {100, 0, 0}, {100, 100, 50}, {0, 100, 0}}, true));
    EXPECT_EQ(skew.ShapeType(), TopAbs_WIRE);

    // A closed loop that crosses itself cannot bound a face.
    EXPECT_EQ(errorOf([] { curveShape(curveOf(1, {{0, 0, 0}, {100, 100, 0}, {100, 0, 0}, {0, 100, 0}}, true)); }),
              "Curve creates invalid/self-intersecting geometry");
}

// ---- Face frames -----------------------------------------------------------

TEST(SolidsFaceFrame, TopOfCabinetBoxAndReferenceProjection)
{
    Entity rect(EntityKind::Rectangle);
    rect.height = 720;
    const TopoDS_Shape box = entityShape(rect);
    const TopoDS_Face top = faceFacing(box, Vec3{0, 0, 1});
    const FaceFrame frame = planarFaceFrame(top, Vec3{});
    // The reference point (0, 0, 0) lies 720 mm below the face and is projected up onto its plane.
    expectNear(frame.origin, Vec3{0, 0, 720});
    expectNear(frame.normal, Vec3{0, 0, 1});
    expectOrthonormal(frame);

    // A reference 50 mm above the plane drops to 720 and keeps its X and Y, while one already in
    // the plane stays put.
    const FaceFrame above = planarFaceFrame(top, Vec3{30, 40, 770});
    expectNear(above.origin, Vec3{30, 40, 720});
    const FaceFrame inPlane = planarFaceFrame(top, Vec3{30, 40, 720});
    expectNear(inPlane.origin, Vec3{30, 40, 720});

    const Vec3 p{12.5, -3, 99};
    expectNear(frame.toWorld(frame.toLocal(p)), p, 1e-9);
    // Local z is the signed distance from the face along the normal: 730 - 720 = 10.
    EXPECT_NEAR(frame.toLocal(Vec3{0, 0, 730}).z, 10.0, 1e-12);
}

TEST(SolidsFaceFrame, ReversedFaceFlipsNormalKeepsX)
{
    const TopoDS_Face face = TopoDS::Face(entityShape(Entity(EntityKind::Rectangle)));
    const FaceFrame forward = planarFaceFrame(face, Vec3{});
    // Reversing turns the normal around while X stays. Y has to flip as well, since otherwise the
    // frame would become left-handed.
    const FaceFrame reversed = planarFaceFrame(TopoDS::Face(face.Reversed()), Vec3{});
    expectNear(reversed.normal, -forward.normal);
    expectNear(reversed.xAxis, forward.xAxis);
    expectNear(reversed.yAxis, -forward.yAxis);
    expectOrthonormal(reversed);
}

// A mirror leaves the planes of a solid with left-handed axes; every frame of
// the mirrored solid must still point out of it, planar and curved faces alike.
TEST(SolidsFaceFrame, FramesOfAMirroredSolidPointOutOfIt)
{
    const struct {
        const char* what;
        TopoDS_Shape shape;
    } solids[] = {{"box", BRepPrimAPI_MakeBox(gp_Pnt(10, 20, 30), 100, 80, 60).Shape()},
                  {"half cylinder", BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(40, 0, 0), gp::DZ()), 50, 100, M_PI).Shape()}};
    for (const auto& solid : solids) {
        for (int axis = -1; axis <= 2; ++axis) { // -1: not mirrored
            std::vector<Entity> entities{makeBrepEntity(solid.shape, QStringLiteral("solid"), QString(), {})};
            if (axis >= 0)
                mirrorSelection(entities, {entities.front().id}, Vec3{0, 0, 0}, axis);
            // The faces are taken after the mirror has been applied, because only the placed shape
            // shows whether its axes were handled properly.
            const TopoDS_Shape placed = entityWorldShape(worldPlacedEntity(entities, entities.front()));
            TopTools_IndexedMapOfShape faces;
            TopExp::MapShapes(placed, TopAbs_FACE, faces);
            // The half cylinder has four faces: the curved side, the flat cut and two caps. Fewer
            // would mean that the loop below tests too little.
            ASSERT_GT(faces.Extent(), 3) << solid.what;
            for (int i = 1; i <= faces.Extent(); ++i) {
                // A planar face's frame laid at its centre of area, so the probes stay over the face.
                const TopoDS_Face face = TopoDS::Face(faces(i));
                GProp_GProps props;
                BRepGProp::SurfaceProperties(face, props);
                const gp_Pnt centre = props.CentreOfMass();
                const FaceFrame frame = BRepAdaptor_Surface(face).GetType() == GeomAbs_Plane
                    ? planarFaceFrame(face, Vec3{centre.X(), centre.Y(), centre.Z()})
                    : faceFrame(face);
                expectOrthonormal(frame);
                // Steps off the face along its normal and asks whether that point is inside the
                // solid. A normal pointing outwards gives outside at +1 mm and inside at -1 mm,
                // and one pointing inwards would swap the two.
                const auto state = [&](double along) {
                    const Vec3 p = frame.origin + frame.normal * along;
                    BRepClass3d_SolidClassifier classifier(placed, gp_Pnt(p.x, p.y, p.z), 1e-7);
                    return classifier.State();
                };
                EXPECT_EQ(state(1.0), TopAbs_OUT) << solid.what << " mirrored " << axis << " face " << i;
                EXPECT_EQ(state(-1.0), TopAbs_IN) << solid.what << " mirrored " << axis << " face " << i;
            }
        }
    }
}

TEST(SolidsFaceFrame, CurvedFacesAndTheirFailures)
{
    // Half a cylinder: the centroid of a full one lies on the axis, with no single projection.
    const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(50, 100, M_PI).Shape();
    TopoDS_Face side;
    for (TopExp_Explorer it(cylinder, TopAbs_FACE); it.More(); it.Next()) {
        if (BRepAdaptor_Surface(TopoDS::Face(it.Current())).GetType() == GeomAbs_Cylinder)
            side = TopoDS::Face(it.Current());
    }
    ASSERT_FALSE(side.IsNull());
    EXPECT_EQ(errorOf([&] { planarFaceFrame(side, Vec3{}); }), "This tool requires a planar face");

    const FaceFrame whole = faceFrame(side);
    // The centroid of the curved face lies inside the cylinder, so the origin must have been
    // projected out to the radius of 50.
    EXPECT_NEAR(std::hypot(whole.origin.x, whole.origin.y), 50.0, 1e-6);
    EXPECT_GT(whole.origin.y, 49.0); // the half lies on +Y; its centroid projects to (0, 50, 50)
    EXPECT_NEAR(whole.origin.z, 50.0, 1e-6);
    EXPECT_NEAR(whole.normal.z, 0.0, 1e-9);
    expectOrthonormal(whole);

    // The point lies 5 mm off the surface. It is kept as the origin, and only the direction of the
    // axes comes from the surface beneath it.
    const FaceFrame off = surfacePointFrame(side, Vec3{0, 55, 20});
    EXPECT_EQ(off.origin, (Vec3{0, 55, 20}));
    // The normal follows the orientation of the face, so the expected sign is read from the face
    // and not assumed.
    const double outward = side.Orientation() == TopAbs_REVERSED ? -1.0 : 1.0;
    expectNear(off.normal, Vec3{0, outward, 0}, 1e-9);

    const TopoDS_Shape sphere = BRepPrimAPI_MakeSphere(40).Shape();
    const TopoDS_Face sphereFace = faceAt(sphere, 1);
    // At the pole all meridians meet and the direction around the sphere vanishes, so the X axis
    // cannot be taken from the surface there and needs a fallback.
    const FaceFrame pole = surfacePointFrame(sphereFace, Vec3{0, 0, 40});
    const double sign = sphereFace.Orientation() == TopAbs_REVERSED ? -1.0 : 1.0;
    expectNear(pole.normal, Vec3{0, 0, sign}, 1e-9);
    // The expected X axis carries no sign factor: it comes from the radial direction, not from the
    // oriented normal.
    expectNear(pole.xAxis, Vec3{0, -1, 0}, 1e-9); // world X × radial (0,0,1)
    expectOrthonormal(pole);

    // The top radius is 0, so the cone ends in a point at (0, 0, 100). No single normal exists
    // there, and the call must refuse instead of returning an arbitrary frame.
    const TopoDS_Shape cone = BRepPrimAPI_MakeCone(50, 0, 100).Shape();
    TopoDS_Face conical;
    for (TopExp_Explorer it(cone, TopAbs_FACE); it.More(); it.Next()) {
        if (BRepAdaptor_Surface(TopoDS::Face(it.Current())).GetType() == GeomAbs_Cone)
            conical = TopoDS::Face(it.Current());
    }
    EXPECT_EQ(errorOf([&] { surfacePointFrame(conical, Vec3{0, 0, 100}); }),
              "請喺曲面上揀另一個起點 / Choose another start point on the surface");
}

} // namespace
} // namespace ruvo
