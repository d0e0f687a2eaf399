// Display meshes: face tessellation with per-face reuse, edges, snap points and
// polygon-mesh display.
#include "geometry/exact/display_mesh.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/face_proof.h"
#include "geometry/exact/proof_bytes.h"
#include "geometry/solids/push_pull.h"
#include "model/records/entity.h"
#include "model/records/performance_log.h"
#include "model/records/polygon_mesh.h"

#include <gtest/gtest.h>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS_TShape.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax2.hxx>
#include <gp_Trsf.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepTools.hxx>
#include <TopoDS.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <gp_Ax3.hxx>
#include <gp_Pln.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BezierCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_HArray1OfPnt.hxx>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace ruvo {
namespace {

// Triangles are stored unindexed, so triangle t owns vertices 3t to 3t + 2. The result follows the
// winding and is not unit length, so use it for its direction or sign.
Vec3 facetNormal(const Mesh& mesh, size_t triangle)
{
    auto at = [&](size_t k) {
        const auto& p = mesh.vertices[triangle * 3 + k].position;
        return Vec3{p[0], p[1], p[2]};
    };
    return cross(at(1) - at(0), at(2) - at(0));
}

// Writes the shape as text and reads it back. The result has the same content but shares no object
// with the original, so a face mesh reused across a round trip must have been matched by content
// and not by identity.
TopoDS_Shape roundTrip(const TopoDS_Shape& shape)
{
    std::stringstream text;
    BRepTools::Write(shape, text);
    TopoDS_Shape read;
    BRep_Builder builder;
    BRepTools::Read(read, text, builder);
    return read;
}

// Counters from the process-wide log over one call.
struct Counts {
    // Faces whose mesh was taken from the previous snapshot, and faces that were meshed anew.
    double reused = 0;
    double meshed = 0;
};

// Runs f between clearing the log and taking the snapshot, so the counters cover that call alone.
// The log is shared by the whole process: earlier entries are lost, anything else logged meanwhile
// would be counted, and logging is left switched off.
template <typename F>
Counts counted(F&& f)
{
    PerformanceLog& log = PerformanceLog::instance();
    log.setEnabled(true);
    log.clear();
    f();
    const auto counters = log.countersSnapshot();
    log.setEnabled(false);
    return Counts{counters.value(QStringLiteral("display_faces_reused")),
                  counters.value(QStringLiteral("display_faces_meshed"))};
}

// Two triangles on each of six faces give 36 vertices, and 12 edges of two points give 24 line
// vertices. The 36 snap points come to three per edge.
TEST(SolidsTessellation, BoxGivesTwelveTrianglesTwelveEdgesAndSnapPoints)
{
    const Mesh mesh = tessellateShape(BRepPrimAPI_MakeBox(100, 200, 300).Shape(), false);
    EXPECT_EQ(mesh.vertices.size(), 36u);
    ASSERT_EQ(mesh.faceRanges.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        // Face ranges are numbered from 1, in step with the face map, while the vector that holds
        // them starts at 0.
        EXPECT_EQ(mesh.faceRanges[static_cast<size_t>(i)].index, i + 1);
        EXPECT_EQ(mesh.faceRanges[static_cast<size_t>(i)].count, 6u);
    }
    ASSERT_EQ(mesh.edgeRanges.size(), 12u);
    for (const MeshRange& r : mesh.edgeRanges)
        EXPECT_EQ(r.count, 2u);
    EXPECT_EQ(mesh.lineVertices.size(), 24u);
    EXPECT_EQ(mesh.snapPoints.size(), 36u);
    // Line vertices carry a fixed +z normal rather than one taken from a face.
    for (const MeshVertex& v : mesh.lineVertices)
        EXPECT_EQ(v.normal, (std::array<float, 3>{0, 0, 1}));
    // Every triangle winds about its face's outward normal.
    for (size_t t = 0; t < 12; ++t) {
        const Vec3 n = facetNormal(mesh, t);
        const auto& stored = mesh.vertices[t * 3].normal;
        EXPECT_GT(dot(n, Vec3{stored[0], stored[1], stored[2]}), 0.0);
    }
}

TEST(SolidsTessellation, CylinderEdgesSampleCirclesAndSnapCentres)
{
    const Mesh mesh = tessellateShape(BRepPrimAPI_MakeCylinder(50, 100).Shape(), false);
    // Two circles and one seam, the seam once.
    ASSERT_EQ(mesh.edgeRanges.size(), 3u);
    int circles = 0;
    // The straight seam has two points and a sampled circle has many, so a limit of 20 tells them
    // apart.
    for (const MeshRange& r : mesh.edgeRanges)
        if (r.count > 20)
            ++circles;
    EXPECT_EQ(circles, 2);
    // Three snap points for each of the three edges, plus the two circle centres: 11.
    EXPECT_EQ(mesh.snapPoints.size(), 3u * 3u + 2u);
}

TEST(SolidsTessellation, WireWithoutFacesStillShowsItsEdges)
{
    const TopoDS_Shape wire =
        BRepBuilderAPI_MakePolygon(gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0), gp_Pnt(10, 10, 0), Standard_False).Wire();
    // Neither a previous snapshot nor a slot list is given, which must be accepted. Three points
    // of an open polygon give two edges, two line vertices each.
    const Mesh mesh = tessellateFaces(wire, false, nullptr, nullptr, false, false);
    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_EQ(mesh.edgeRanges.size(), 2u);
    EXPECT_EQ(mesh.lineVertices.size(), 4u);
}

// Edges the sampler's midpoint test sees as straight: curves symmetric about
// their middle point, whose midpoint lies on the chord and whose end tangents
// are parallel, once or twice over, as interpolated or pole curves.
TEST(SolidsTessellation, EdgePolylinesFollowSShapedCurvesWithinTheDeflection)
{
    // Interpolates a non-periodic curve through the points. The kernel array starts at 1 and the
    // vector at 0, hence the shift by one.
    auto interpolated = [](std::vector<gp_Pnt> points) -> Handle(Geom_Curve) {
        Handle(TColgp_HArray1OfPnt) through = new TColgp_HArray1OfPnt(1, static_cast<int>(points.size()));
        for (std::size_t i = 0; i < points.size(); ++i)
            through->SetValue(static_cast<int>(i) + 1, points[i]);
        GeomAPI_Interpolate interpolate(through, Standard_False, 1e-7);
        interpolate.Perform();
        return Handle(Geom_Curve)(interpolate.Curve());
    };
    TColgp_Array1OfPnt poles(1, 4);
    // The poles mirror each other about (150, 0, 0): the second and third add up to (300, 0, 0).
    // The curve's midpoint therefore lies exactly on the chord, where a test of the midpoint alone
    // sees no deviation.
    poles(1) = gp_Pnt(0, 0, 0);
    poles(2) = gp_Pnt(100, 300, 50);
    poles(3) = gp_Pnt(200, -300, -50);
    poles(4) = gp_Pnt(300, 0, 0);
    struct Case {
        const char* name;
        Handle(Geom_Curve) curve;
    };
    const Case cases[] = {
        {"four zigzag clicks",
         interpolated({gp_Pnt(0, 0, 0), gp_Pnt(160, 240, 0), gp_Pnt(320, -240, 0), gp_Pnt(480, 0, 0)})},
        {"six zigzag clicks",
         interpolated({gp_Pnt(0, 0, 0), gp_Pnt(100, 120, 0), gp_Pnt(200, -120, 0), gp_Pnt(300, 120, 0),
                       gp_Pnt(400, -120, 0), gp_Pnt(500, 0, 0)})},
        {"Bezier S in space", new Geom_BezierCurve(poles)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh mesh = tessellateShape(BRepBuilderAPI_MakeEdge(c.curve).Edge(), false);
        ASSERT_GE(mesh.lineVertices.size(), 2u);
        std::vector<gp_Pnt> polyline;
        // Line vertices come in pairs, the start and end of one segment. Taking every second one
        // gives the starts, and the last end closes the list.
        for (std::size_t i = 0; i < mesh.lineVertices.size(); i += 2) {
            const auto& p = mesh.lineVertices[i].position;
            polyline.emplace_back(p[0], p[1], p[2]);
        }
        const auto& last = mesh.lineVertices.back().position;
        polyline.emplace_back(last[0], last[1], last[2]);
        // Float positions of coordinates up to 500 mm round by about 3e-5 mm.
        const double slack = 1e-4;
        // First direction: each polyline point must lie on the curve. The second loop checks the
        // other direction, since points on the curve alone would not show an S cut short by its
        // chord.
        for (const gp_Pnt& p : polyline) {
            GeomAPI_ProjectPointOnCurve onCurve(p, c.curve);
            // LowerDistance throws when the projection found no point, so this is asserted first.
            ASSERT_GT(onCurve.NbPoints(), 0);
            EXPECT_LE(onCurve.LowerDistance(), slack);
        }
        const double u0 = c.curve->FirstParameter();
        const double u1 = c.curve->LastParameter();
        const int n = 4000;
        // 4001 samples along the curve are each measured against the whole polyline, and the
        // nearest segment counts.
        for (int i = 0; i <= n; ++i) {
            const gp_Pnt q = c.curve->Value(u0 + (u1 - u0) * i / n);
            double nearest = 1e300;
            for (std::size_t j = 1; j < polyline.size(); ++j) {
                const gp_Vec ab(polyline[j - 1], polyline[j]);
                const gp_Vec aq(polyline[j - 1], q);
                // Clamping t keeps the foot of the perpendicular inside the segment, so beyond an
                // end the distance is taken to that end. The lower limit on the denominator avoids
                // dividing by zero for a segment of no length.
                const double t = std::clamp(aq.Dot(ab) / std::max(ab.SquareMagnitude(), 1e-300), 0.0, 1.0);
                nearest = std::min(nearest, q.Distance(polyline[j - 1].Translated(t * ab)));
            }
            // 0.3 mm is the deflection, the same value given to the plain sampler in
            // StraightEdgesGetNoExtraPoints. The slack covers rounding to float.
            ASSERT_LE(nearest, 0.3 + slack) << "at " << i << " of " << n;
        }
    }
}

// The check of S-shaped spans adds no point to a straight edge: a line stays
// one segment, and a straight B-spline keeps the plain sampler's points.
TEST(SolidsTessellation, StraightEdgesGetNoExtraPoints)
{
    // The poles lie on the x axis at 0, 25, 100, 225 and 400. The curve is straight but its speed
    // along the line varies, so the middle parameter is not the middle of the length.
    TColgp_Array1OfPnt poles(1, 5);
    for (int i = 1; i <= 5; ++i)
        poles(i) = gp_Pnt(25.0 * (i - 1) * (i - 1), 0, 0);
    TColStd_Array1OfReal knots(1, 3);
    knots(1) = 0.0;
    knots(2) = 0.3;
    knots(3) = 1.0;
    // Five poles of degree 3 need nine knots: 4 + 1 + 4.
    TColStd_Array1OfInteger multiplicities(1, 3);
    multiplicities(1) = 4;
    multiplicities(2) = 1;
    multiplicities(3) = 4;
    const TopoDS_Edge spline = BRepBuilderAPI_MakeEdge(new Geom_BSplineCurve(poles, knots, multiplicities, 3)).Edge();
    const TopoDS_Edge line = BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(400, 0, 0)).Edge();
    EXPECT_EQ(tessellateShape(line, false).lineVertices.size(), 2u);
    // The reference is the kernel's own sampler at the same deflection, so the expected count is
    // computed rather than written down.
    const GCPnts_QuasiUniformDeflection plain(BRepAdaptor_Curve(spline), 0.3, GeomAbs_C1);
    ASSERT_TRUE(plain.IsDone());
    const Mesh mesh = tessellateShape(spline, false);
    // N sample points make N - 1 segments, and each segment stores two vertices.
    EXPECT_EQ(mesh.lineVertices.size(), 2u * static_cast<std::size_t>(plain.NbPoints() - 1));
    for (const MeshVertex& v : mesh.lineVertices) {
        EXPECT_EQ(v.position[1], 0.0f);
        EXPECT_EQ(v.position[2], 0.0f);
    }
}

TEST(SolidsTessellation, ReversedFaceWindsAlongItsOrientation)
{
    BRepBuilderAPI_MakePolygon square(gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0), gp_Pnt(10, 10, 0), gp_Pnt(0, 10, 0), true);
    // The square runs counter-clockwise, so its face looks along +z. Reversing it must turn both
    // the winding and the stored normal to -z, because the two have to agree.
    const TopoDS_Shape face = BRepBuilderAPI_MakeFace(square.Wire()).Face().Reversed();
    const Mesh mesh = tessellateShape(face, false);
    ASSERT_FALSE(mesh.vertices.empty());
    for (size_t t = 0; t < mesh.vertices.size() / 3; ++t) {
        EXPECT_LT(facetNormal(mesh, t).z, 0.0);
        EXPECT_FLOAT_EQ(mesh.vertices[t * 3].normal[2], -1.0f);
    }
}

// Both passes mesh a separate round trip of one cylinder, so a match can come only from the
// content of the faces. The slots filled by the first pass are wrapped in a snapshot and handed to
// the second, which must mesh none of the three faces.
TEST(SolidsTessellation, SecondPassReusesEveryFaceByteForByte)
{
    const TopoDS_Shape shape = BRepPrimAPI_MakeCylinder(50, 100).Shape();
    FaceMeshSlots first;
    Mesh a;
    const Counts c1 = counted([&] { a = tessellateFaces(roundTrip(shape), false, nullptr, &first, true, false); });
    EXPECT_EQ(c1.reused, 0);
    EXPECT_EQ(c1.meshed, 3);
    auto previous = std::make_shared<TessellationSnapshot>();
    previous->faces = first;

    FaceMeshSlots second;
    Mesh b;
    const Counts c2 = counted([&] { b = tessellateFaces(roundTrip(shape), false, previous, &second, true, false); });
    EXPECT_EQ(c2.reused, 3);
    EXPECT_EQ(c2.meshed, 0);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    // Compared as raw memory and not within a tolerance: a reused face must give identical
    // vertices.
    EXPECT_EQ(std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(MeshVertex)), 0);
    EXPECT_EQ(a.faceRanges, b.faceRanges);
    ASSERT_EQ(second.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(second[i], first[i]); // same shared objects
}

TEST(SolidsTessellation, OneChangedPieceRemeshesOnlyItsFaces)
{
    BRep_Builder builder;
    // Ten separate boxes make 60 faces. Only the height of the last box depends on the argument,
    // so two rows differ in that box alone.
    auto row = [&](double lastHeight) {
        TopoDS_Compound c;
        builder.MakeCompound(c);
        for (int i = 0; i < 9; ++i)
            builder.Add(c, BRepPrimAPI_MakeBox(gp_Pnt(i * 200.0, 0, 0), 100, 100, 100).Shape());
        builder.Add(c, BRepPrimAPI_MakeBox(gp_Pnt(2000, 0, 0), 100, 100, lastHeight).Shape());
        return roundTrip(c);
    };
    FaceMeshSlots first;
    tessellateFaces(row(100), false, nullptr, &first, true, false);
    auto previous = std::make_shared<TessellationSnapshot>();
    previous->faces = first;

    // The last box got taller: its bottom face is unchanged, the other five moved or grew.
    FaceMeshSlots second;
    // Of the last box, the top moves and the four sides grow, which makes 5 faces. The other 54
    // and its bottom make the 55 reused.
    const Counts c = counted([&] { tessellateFaces(row(150), false, previous, &second, true, false); });
    EXPECT_EQ(c.meshed, 5);
    EXPECT_EQ(c.reused, 55);
}

TEST(SolidsTessellation, PushPullOfOneFaceKeepsUntouchedFacesReused)
{
    // A row of cabinet-like solids; pulling the top of one keeps the others' meshes.
    BRep_Builder builder;
    TopoDS_Compound c;
    builder.MakeCompound(c);
    // The boxes are 600 wide at a pitch of 700, so the solids do not touch and pulling one leaves
    // the faces of the others alone.
    for (int i = 0; i < 5; ++i)
        builder.Add(c, BRepPrimAPI_MakeBox(gp_Pnt(i * 700.0, 0, 0), 600, 400, 720).Shape());
    const TopoDS_Shape before = roundTrip(c);
    FaceMeshSlots first;
    tessellateFaces(before, false, nullptr, &first, true, false);
    auto previous = std::make_shared<TessellationSnapshot>();
    previous->faces = first;

    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(before, TopAbs_FACE, faces);
    int top = 0;
    // The first six faces in the map belong to the first box, because the compound is explored in
    // the order it was filled.
    for (int i = 1; i <= 6 && top == 0; ++i) {
        TopTools_IndexedMapOfShape vertices;
        TopExp::MapShapes(faces(i), TopAbs_VERTEX, vertices);
        Bounds b = shapeBounds(faces(i));
        // Only the top at z = 720 lies wholly above 719. The bottom and the sides start at z = 0.
        if (b.min.z > 719.0)
            top = i;
    }
    ASSERT_NE(top, 0);
    // The pulled shape also goes through a round trip, so the 24 faces of the four other boxes
    // must be recognised by content.
    const TopoDS_Shape after = roundTrip(pushPullFace(before, top, 100.0, false));
    FaceMeshSlots second;
    const Counts counts = counted([&] { tessellateFaces(after, false, previous, &second, true, false); });
    // The pulled box keeps six faces, so 5 * 6 = 30 faces are accounted for. The limits below
    // leave open how many of its own six are meshed again.
    EXPECT_EQ(counts.reused + counts.meshed, 30);
    EXPECT_GE(counts.reused, 24);
    EXPECT_LE(counts.meshed, 6);
}

TEST(SolidsTessellation, SmoothNormalsOnlyOnCurvedFaces)
{
    const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(50, 100).Shape();
    const Mesh flat = tessellateFaces(cylinder, false, nullptr, nullptr, true, false);
    // The last argument asks for smooth normals. It must not change the set of faces, hence the
    // comparison of the range counts.
    const Mesh smooth = tessellateFaces(roundTrip(cylinder), false, nullptr, nullptr, true, true);
    ASSERT_EQ(flat.faceRanges.size(), smooth.faceRanges.size());
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(cylinder, TopAbs_FACE, faces);
    for (const MeshRange& r : smooth.faceRanges) {
        // The range index is the face's 1-based map number, which looks up the surface type in the
        // original cylinder. The round trip keeps the face order.
        const bool planar = BRepAdaptor_Surface(TopoDS::Face(faces(r.index))).GetType() == GeomAbs_Plane;
        // A range counts vertices, not triangles: it covers first up to, but not including, first
        // + count.
        for (std::uint64_t v = r.first; v < r.first + r.count; ++v) {
            const MeshVertex& vertex = smooth.vertices[v];
            if (planar) {
                EXPECT_NEAR(std::abs(vertex.normal[2]), 1.0f, 1e-6);
            } else {
                // Radial node normals: horizontal and pointing away from the axis.
                const double radial = (vertex.normal[0] * vertex.position[0] + vertex.normal[1] * vertex.position[1]) /
                                      std::hypot(vertex.position[0], vertex.position[1]);
                // This is the dot product with the unit radial direction. At position (50, 0) a
                // normal of (1, 0) gives 1, while a tilted or inward one gives less.
                EXPECT_NEAR(radial, 1.0, 1e-4);
                EXPECT_NEAR(vertex.normal[2], 0.0f, 1e-5);
            }
        }
    }
}

TEST(SolidsTessellation, EntityMeshIsPlaced)
{
    Entity rect(EntityKind::Rectangle);
    rect.height = 720;
    rect.position = Vec3{1000, 0, 0};
    const Mesh mesh = entityMesh(rect);
    // With a height the rectangle becomes a box: 6 faces of 2 triangles, 36 vertices.
    EXPECT_EQ(mesh.vertices.size(), 36u);
    float minX = 1e9f;
    for (const MeshVertex& v : mesh.vertices)
        minX = std::min(minX, v.position[0]);
    // The mesh holds world coordinates: the entity's position is already added to the vertices.
    EXPECT_FLOAT_EQ(minX, 1000.0f);
}

TEST(SolidsTessellation, DeeperPocketRemeshesOnlyThePocketFaces)
{
    // One solid: a carcass with four front pockets (6 + 4 × 5 faces).
    BRep_Builder builder;
    TopoDS_Compound pockets;
    builder.MakeCompound(pockets);
    // Each cutter starts at y = -1 and is 6 deep, so the pocket floors lie at y = 5. Starting in
    // front of the carcass opens the pockets cleanly through the face at y = 0.
    for (int i = 0; i < 4; ++i)
        builder.Add(pockets, BRepPrimAPI_MakeBox(gp_Pnt(20 + i * 140.0, -1, 100), 100, 6, 500).Shape());
    const TopoDS_Shape solid = roundTrip(BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(600, 400, 720).Shape(), pockets).Shape());
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(solid, TopAbs_FACE, faces);
    ASSERT_EQ(faces.Extent(), 26);
    int floor = 0;
    for (int i = 1; i <= faces.Extent() && floor == 0; ++i) {
        const Bounds b = shapeBounds(faces(i));
        // A pocket floor is flat at y = 5, so both its limits match. The walls run from 0 to 5 and
        // fail the first test. The first of the four floors is taken.
        if (std::abs(b.min.y - 5.0) < 1e-6 && std::abs(b.max.y - 5.0) < 1e-6)
            floor = i;
    }
    ASSERT_NE(floor, 0);

    FaceMeshSlots first;
    tessellateFaces(solid, false, nullptr, &first, true, false);
    auto previous = std::make_shared<TessellationSnapshot>();
    previous->faces = first;
    // The floor faces the opening, so a negative distance sinks it further into the solid, from y
    // = 5 to y = 7.
    const TopoDS_Shape deeper = roundTrip(pushPullFace(solid, floor, -2.0, false));
    FaceMeshSlots second;
    Mesh mesh;
    const Counts c = counted([&] { mesh = tessellateFaces(deeper, false, previous, &second, true, false); });
    EXPECT_EQ(c.meshed, 5); // the floor and its four walls
    // 26 faces less 5. The front face counts as reused because a deeper pocket leaves its opening
    // unchanged.
    EXPECT_EQ(c.reused, 21);
    EXPECT_EQ(mesh.faceRanges.size(), 26u);
}

// ---- Polygon meshes --------------------------------------------------------

PolygonMesh hinge(double degrees)
{
    // Two triangles sharing the edge 0-1 along X; the second folded by `degrees`.
    const double a = degrees * M_PI / 180.0;
    PolygonMesh mesh;
    // At 0 degrees the last vertex is (5, -10, 0) and both triangles lie flat in z = 0. At 180
    // degrees it would land on vertex 2.
    mesh.vertices = {{0, 0, 0}, {10, 0, 0}, {5, 10, 0}, {5, -10 * std::cos(a), 10 * std::sin(a)}};
    // The triangles run along the shared edge in opposite directions, 0 to 1 and 1 to 0, so both
    // wind the same way round and the fold alone separates their normals.
    mesh.triangles = {{0, 1, 2}, {1, 0, 3}};
    return mesh;
}

// The face key as it is defined: the proof of a topology copy of the face
// that shares its geometry, with the state flags of the copy cleared.
QByteArray definedFaceKey(const TopoDS_Shape& face)
{
    // The copy has its own topology objects. That matters because the flags cleared below live in
    // those objects, and clearing them on the original would change the shape under test.
    const TopoDS_Shape copy = BRepBuilderAPI_Copy(face, Standard_False, Standard_False).Shape();
    TopTools_IndexedMapOfShape subShapes;
    // This form of MapShapes collects sub-shapes of every type together with the copy itself, so
    // no level keeps its flags.
    TopExp::MapShapes(copy, subShapes, Standard_True, Standard_True);
    for (int i = 1; i <= subShapes.Extent(); ++i) {
        subShapes(i).TShape()->Free(Standard_False);
        subShapes(i).TShape()->Modified(Standard_False);
        subShapes(i).TShape()->Checked(Standard_False);
    }
    return writeExactProof(copy);
}

// Keys are made without the general copy tool where a face allows it; they
// must come out byte for byte as defined, on faces of every kind.
TEST(SolidsTessellation, FaceKeysAreTheProofsOfIsolatedCopies)
{
    gp_Trsf turn;
    turn.SetRotation(gp_Ax1(gp_Pnt(5, 5, 5), gp_Dir(1, 1, 0)), 0.7);
    // Replaces the shift that came from the axis not passing through the origin. The rotation of
    // 0.7 radians stays, so the placement is still rigid.
    turn.SetTranslationPart(gp_Vec(100, -20, 3));
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 20, 30).Shape();
    // The cutter runs from z = -1 to z = 39 through a box 30 high, so it passes both faces and
    // shares no plane with them.
    const TopoDS_Shape holed = BRepAlgoAPI_Cut(box, BRepPrimAPI_MakeBox(gp_Pnt(2, 2, -1), 4, 4, 40).Shape()).Shape();
    // The cylinder starts halfway up the plate, at z = 10 of 20, which leaves a blind round pocket
    // with a floor.
    const TopoDS_Shape pocketed =
        BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(100, 50, 20).Shape(),
                        BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(50, 25, 10), gp_Dir(0, 0, 1)), 8, 20).Shape())
            .Shape();
    const struct {
        const char* name;
        TopoDS_Shape shape;
    } cases[] = {
        {"box", box},
        {"placed box", box.Moved(TopLoc_Location(turn))},
        {"reversed box", box.Reversed()},
        {"box with a through hole", holed},
        {"cylinder with seam and circles", BRepPrimAPI_MakeCylinder(5, 10).Shape()},
        {"sphere with degenerate poles", BRepPrimAPI_MakeSphere(7).Shape()},
        {"box with a round pocket, read back", roundTrip(pocketed)},
        {"NURBS box", BRepBuilderAPI_NurbsConvert(box).Shape()},
    };
    for (const auto& c : cases) {
        FaceMeshSlots faceSlots;
        tessellateFaces(c.shape, false, nullptr, &faceSlots, false, false);
        TopTools_IndexedMapOfShape faces;
        TopExp::MapShapes(c.shape, TopAbs_FACE, faces);
        // There is one slot per distinct face in map order, so face i of the map is slot i - 1.
        ASSERT_EQ(faceSlots.size(), static_cast<size_t>(faces.Extent())) << c.name;
        for (int i = 1; i <= faces.Extent(); ++i) {
            // Asserted before the slot is dereferenced: an unfilled slot would otherwise end the
            // whole run.
            ASSERT_TRUE(faceSlots[static_cast<size_t>(i - 1)]) << c.name << " face " << i;
            EXPECT_TRUE(faceSlots[static_cast<size_t>(i - 1)]->key == definedFaceKey(faces(i))) << c.name << " face " << i;
        }
    }
}

// A face of the given surface bounded by its natural limits.
TopoDS_Shape surfaceFace(const Handle(Geom_Surface)& surface, double u0, double u1, double v0, double v1)
{
    // The last argument is the tolerance for treating a boundary edge as collapsed to a point.
    return BRepBuilderAPI_MakeFace(surface, u0, u1, v0, v1, 1e-7).Face();
}

// The proof writer that skips the copy must give the very bytes of the
// copy's proof; faces it does not know come back empty and take the copy.
TEST(SolidsTessellation, FaceProofsWrittenWithoutCopyEqualTheCopiesProofs)
{
    gp_Trsf turn;
    turn.SetRotation(gp_Ax1(gp_Pnt(5, 5, 5), gp_Dir(1, 1, 0)), 0.7);
    turn.SetTranslationPart(gp_Vec(100, -20, 3));
    gp_Trsf shift;
    shift.SetTranslation(gp_Vec(-7, 3, 11));
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 20, 30).Shape();
    const TopoDS_Shape holed = BRepAlgoAPI_Cut(box, BRepPrimAPI_MakeBox(gp_Pnt(2, 2, -1), 4, 4, 40).Shape()).Shape();
    // The cylinder passes right through, from z = -5 to z = 35, and adds one round wall: 7 faces.
    const TopoDS_Shape drilled =
        BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(100, 50, 20).Shape(),
                        BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(50, 25, -5), gp_Dir(0, 0, 1)), 8, 40).Shape())
            .Shape();
    // The pocket opens through the side at y = 0 and adds a floor and four walls: 11 faces.
    const TopoDS_Shape pocketed =
        BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(100, 50, 20).Shape(),
                        BRepPrimAPI_MakeBox(gp_Pnt(10, -1, 5), 30, 6, 10).Shape())
            .Shape();
    // Two nested placements give the faces a location of two steps.
    TopoDS_Compound nested;
    BRep_Builder builder;
    builder.MakeCompound(nested);
    // The shift is stored on the box inside the compound. The case table then moves the compound
    // by turn, so each face is reached through both placements.
    builder.Add(nested, box.Moved(TopLoc_Location(shift)));
    // A wire placed inside its face: left to the copy.
    TopoDS_Face placedWire = TopoDS::Face(BRepBuilderAPI_MakeFace(gp_Pln(), -50, 50, -50, 50).Face().EmptyCopied());
    {
        // The face taken here has a single wire, which is the iterator's first value. It is added,
        // moved by (-7, 3, 11), to an empty copy of a face on the same plane.
        TopoDS_Iterator it(BRepBuilderAPI_MakeFace(gp_Pln(), -50, 50, -50, 50).Face());
        builder.Add(placedWire, it.Value().Moved(TopLoc_Location(shift)));
    }
    const TopoDS_Shape polygonFace =
        BRepBuilderAPI_MakeFace(BRepBuilderAPI_MakePolygon(gp_Pnt(0, 0, 0), gp_Pnt(40, 0, 0), gp_Pnt(40, 30, 0),
                                                           gp_Pnt(0, 30, 0), Standard_True)
                                    .Wire())
            .Shape();
    // A plate whose top and bottom have 21 wires and 84 edges.
    TopoDS_Compound holes;
    builder.MakeCompound(holes);
    // 5 * 4 = 20 square holes. Each adds four walls, hence 6 + 80 = 86 faces, and the top has 1 +
    // 20 wires.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
            builder.Add(holes, BRepPrimAPI_MakeBox(gp_Pnt(10 + 30 * i, 10 + 30 * j, -1), 10, 10, 22).Shape());
    const TopoDS_Shape perforated = BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(160, 130, 20).Shape(), holes).Shape();
    // One edge whose curve on one of its faces spans another range than its
    // 3D curve: that face is left to the copy.
    const TopoDS_Shape uneven = BRepPrimAPI_MakeBox(10, 20, 30).Shape();
    {
        // The map lists the faces that meet at each edge. The box is built separately because the
        // edits below change its edge in place, and the box case must keep its own.
        TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
        TopExp::MapShapesAndAncestors(uneven, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
        const TopoDS_Edge edge = TopoDS::Edge(edgeFaces.FindKey(1));
        double first = 0.0;
        double last = 0.0;
        BRep_Tool::Range(edge, first, last);
        // Widens the range by 1 at both ends for the curve on the first face only. The other face
        // at this edge keeps its range, so five of the six faces are still written without a copy.
        builder.Range(edge, TopoDS::Face(edgeFaces(1).First()), first - 1.0, last + 1.0);
        // Marks the edge as having ranges that differ, to match the change above.
        builder.SameRange(edge, Standard_False);
    }
    // Meshed faces carry triangulations and their edges polygons; keys ignore both.
    const TopoDS_Shape meshedBox = BRepPrimAPI_MakeBox(10, 20, 30).Shape();
    const TopoDS_Shape meshedCylinder = BRepPrimAPI_MakeCylinder(5, 10).Shape();
    // Meshing attaches its triangles to the shape itself, so these are separate solids and not the
    // ones used unmeshed in other cases.
    BRepMesh_IncrementalMesh(meshedBox, 0.4, Standard_False, 0.15, Standard_False);
    BRepMesh_IncrementalMesh(meshedCylinder, 0.4, Standard_False, 0.15, Standard_False);
    const Handle(Geom_Surface) cone = new Geom_ConicalSurface(gp_Ax3(), 0.3, 5.0);
    const Handle(Geom_Surface) torus = new Geom_ToroidalSurface(gp_Ax3(), 20.0, 4.0);
    const Handle(Geom_Surface) plane = new Geom_Plane(gp_Ax3());
    // An offset of 2 on a cylinder of radius 10.
    const Handle(Geom_Surface) offset = new Geom_OffsetSurface(new Geom_CylindricalSurface(gp_Ax3(), 10.0), 2.0);
    const Handle(Geom_Surface) trimmed = new Geom_RectangularTrimmedSurface(plane, -5.0, 5.0, -2.0, 2.0);

    const struct {
        const char* name;
        TopoDS_Shape shape;
        int ownFaces;  // faces the writer must take itself
    } cases[] = {
        {"box", box, 6},
        {"placed box", box.Moved(TopLoc_Location(turn)), 6},
        {"box in a placed compound placed again", nested.Moved(TopLoc_Location(turn)), 6},
        {"reversed box", box.Reversed(), 6},
        {"box with a through hole", holed, 10},
        {"plate with a drilled hole", drilled, 7},
        {"box with a pocket, read back", roundTrip(pocketed), 11},
        {"plate with twenty holes", perforated, 86},
        {"box with an edge of two ranges", uneven, 5},
        {"cylinder with seam and circles", BRepPrimAPI_MakeCylinder(5, 10).Shape(), 3},
        {"reversed placed cylinder", BRepPrimAPI_MakeCylinder(5, 10).Shape().Moved(TopLoc_Location(turn)).Reversed(), 3},
        {"truncated cone", BRepPrimAPI_MakeCone(5, 2, 10).Shape(), 3},
        {"pointed cone", BRepPrimAPI_MakeCone(5, 0, 10).Shape(), 2},
        {"torus with two seams", BRepPrimAPI_MakeTorus(20, 4).Shape(), 1},
        {"sphere with degenerate poles", BRepPrimAPI_MakeSphere(7).Shape(), 1},
        {"meshed box", meshedBox, 6},
        {"meshed cylinder", meshedCylinder, 3},
        {"NURBS box", BRepBuilderAPI_NurbsConvert(box).Shape(), 6},
        {"face from a polygon", polygonFace, 1},
        {"reversed face from a polygon", polygonFace.Reversed(), 1},
        {"cone patch", surfaceFace(cone, 0.5, 2.0, 1.0, 8.0), 1},
        {"torus patch", surfaceFace(torus, 0.2, 1.4, 0.3, 2.0), 1},
        {"offset surface patch", surfaceFace(offset, 0.1, 1.5, -3.0, 3.0), 1},
        {"trimmed plane", surfaceFace(trimmed, -5.0, 5.0, -2.0, 2.0), 1},
        {"wire placed in its face", placedWire, 0},
    };
    for (const auto& c : cases) {
        TopTools_IndexedMapOfShape faces;
        TopExp::MapShapes(c.shape, TopAbs_FACE, faces);
        int own = 0;
        for (int i = 1; i <= faces.Extent(); ++i) {
            const TopoDS_Face& face = TopoDS::Face(faces(i));
            // An empty answer means that the writer declined the face, which is allowed here. The
            // count after the loop decides whether it declined the right number.
            const QByteArray written = plainFaceCopyProof(face);
            if (written.isEmpty())
                continue;
            ++own;
            EXPECT_TRUE(written == definedFaceKey(face)) << c.name << " face " << i;
        }
        // Without this count, a writer that declined every face would pass, because no bytes would
        // ever be compared.
        EXPECT_EQ(own, c.ownFaces) << c.name;
    }
}

TEST(SolidsPolygonMesh, CornersSmoothBelowFortyEightDegrees)
{
    // One angle on either side of the limit: at 30 degrees the corners on the fold share a normal,
    // at 60 they keep separate ones.
    for (double degrees : {30.0, 60.0}) {
        const PolygonMesh mesh = hinge(degrees);
        const std::vector<Vec3> normals = vertexNormals(mesh, mesh.vertices);
        // Normals are given per triangle corner, not per vertex: 2 * 3 = 6, and corner c of
        // triangle t is entry 3t + c.
        ASSERT_EQ(normals.size(), 6u);
        // Corner 0 of triangle 0 and corner 1 of triangle 1 are both vertex 0.
        const bool shared = length(normals[0] - normals[4]) < 1e-9 && length(normals[1] - normals[3]) < 1e-9;
        EXPECT_EQ(shared, degrees < 48.0) << degrees;
        EXPECT_NEAR(length(normals[0]), 1.0, 1e-9);
    }
}

PolygonMesh closedTube()
{
    // A closed surface of 100 triangles: a 25-sided prism tube capped by fans is
    // more than needed, so use a triangulated torus-like band closed on itself.
    PolygonMesh mesh;
    // 5 rings of 10 points give 50 quads, each split in two: 100 triangles on 50 vertices.
    const int ring = 10;
    const int rings = 5;
    for (int j = 0; j < rings; ++j) {
        const double phi = 2 * M_PI * j / rings;
        for (int i = 0; i < ring; ++i) {
            const double theta = 2 * M_PI * i / ring;
            // Distance from the z axis: 130 on the outside, 70 on the inside. The first vertex is
            // therefore (130, 0, 0).
            const double r = 100 + 30 * std::cos(theta);
            mesh.vertices.push_back(Vec3{r * std::cos(phi), r * std::sin(phi), 30 * std::sin(theta)});
        }
    }
    for (int j = 0; j < rings; ++j) {
        for (int i = 0; i < ring; ++i) {
            const auto v = [&](int jj, int ii) {
                // Both indices wrap round, which closes the band in both directions: v(5, 0) is
                // vertex 0 again, and v(4, 10) is vertex 40.
                return static_cast<std::uint32_t>(((jj + rings) % rings) * ring + (ii + ring) % ring);
            };
            // The two triangles of a quad share the diagonal from (j, i) to (j + 1, i + 1) and run
            // along it in opposite directions, so the whole surface winds one way.
            mesh.triangles.push_back({v(j, i), v(j + 1, i), v(j + 1, i + 1)});
            mesh.triangles.push_back({v(j, i), v(j + 1, i + 1), v(j, i + 1)});
        }
    }
    return mesh;
}

TEST(SolidsPolygonMesh, ClosedSurfaceOfHundredTriangles)
{
    const PolygonMesh polygon = closedTube();
    ASSERT_EQ(polygon.triangles.size(), 100u);
    Entity entity(EntityKind::Mesh);
    entity.position = Vec3{1000, 0, 0};
    const Mesh mesh = meshFromPolygonMesh(entity, polygon);
    EXPECT_EQ(mesh.vertices.size(), 300u);
    // On a closed surface each edge belongs to two triangles: 100 * 3 / 2 = 150 edges, two line
    // vertices each.
    EXPECT_EQ(mesh.lineVertices.size(), 300u);
    ASSERT_EQ(mesh.faceRanges.size(), 1u);
    // The whole mesh is one face, numbered 1, covering all 300 vertices.
    EXPECT_EQ(mesh.faceRanges[0], (MeshRange{1, 0, 300}));
    EXPECT_TRUE(mesh.snapPoints.empty());
    EXPECT_TRUE(mesh.edgeRanges.empty());
    // The first corner is vertex 0 at x = 130, moved by the entity's 1000.
    EXPECT_NEAR(mesh.vertices[0].position[0], 1000.0 + 130.0, 1e-3);
}

TEST(SolidsPolygonMesh, EntityBoundsAndMeshFromBlob)
{
    Entity entity(EntityKind::Mesh);
    entity.geometryData = encodePolygonMeshData(closedTube());
    entity.position = Vec3{0, 0, 500};
    const Bounds b = entityBounds(entity);
    EXPECT_NEAR(b.max.x, 130.0, 1e-9);
    // Points sit every 36 degrees round the tube, so none reaches the bottom at 270. The lowest
    // are at 252 and 288 degrees, 28.53 below the centre, which puts the minimum at about 471.47
    // and not 470.
    EXPECT_NEAR(b.min.z, 500.0 - 30.0 * std::sin(2 * M_PI * 3 / 10), 1e-9);
    const TopoDS_Shape shape = entityWorldShape(entity);
    EXPECT_EQ(shape.ShapeType(), TopAbs_COMPOUND);
    // The entity stands at z = 500, yet the compound itself must carry no placement.
    EXPECT_TRUE(shape.Location().IsIdentity());
    EXPECT_EQ(entityMesh(entity).vertices.size(), 300u);
}

TEST(SolidsPolygonMesh, PosedRigIgnoresStoredNormals)
{
    PolygonMesh mesh = hinge(0);
    // Deliberately wrong for a hinge lying flat in z = 0, whose true normals are along z. The z
    // component then shows whether stored or computed normals were used.
    mesh.normals = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    MeshRig rig;
    MeshBone bone;
    bone.name = QStringLiteral("root");
    bone.head = Vec3{0, 0, 0};
    bone.tail = Vec3{0, 0, 10};
    rig.bones.push_back(bone);
    MeshWeights w{};
    w[0] = MeshInfluence{0, 1.0};
    // All four vertices follow bone 0 with full weight, so a pose moves the hinge as one rigid
    // piece.
    rig.weights.assign(4, w);
    mesh.rig = rig;

    Entity entity(EntityKind::Mesh);
    entity.rotation = Vec3{0, 0, 90};
    const Mesh rest = meshFromPolygonMesh(entity, mesh);
    // Stored normal (1,0,0) turned by the placement to (0,1,0).
    EXPECT_NEAR(rest.vertices[0].normal[1], 1.0f, 1e-6);

    // Turning the bone about z takes the rig out of its rest pose but keeps the hinge in the plane
    // z = 0, so the computed normals stay on ±z. Stored normals would give a z component of 0
    // here.
    mesh.rig->bones[0].rotation = Vec3{0, 0, 10};
    const Mesh posed = meshFromPolygonMesh(entity, mesh);
    EXPECT_NEAR(std::abs(posed.vertices[0].normal[2]), 1.0f, 1e-6); // computed: the flat hinge faces ±Z
}

} // namespace
} // namespace ruvo
