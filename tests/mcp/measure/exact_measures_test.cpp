// Exact solid collision, and the curvature and continuity samples of exact
// faces and edges, against what the shapes' own dimensions say.
#include "mcp/measure/exact_sampling.h"
#include "mcp/measure/solid_collision.h"
#include "model/document/cad_task.h"
#include "tests/ai/observation/scene_fixtures.h"
#include "tests/support/error_text.h"
#include "tests/support/shape_measures.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Pln.hxx>

#include <cmath>

using namespace ruvo;
using observation_test::boxMesh;
using observation_test::boxSolid;
using observation_test::brepEntity;
using observation_test::meshEntity;
using varno_test::errorOf;

namespace {

using varno_test::faces;

// Runs the measurement with a new progress object that nobody cancels. The cancellation check
// calls the measurement directly, because it needs a progress object of its own.
QJsonObject collide(const std::vector<Entity>& objects, const QList<QString>& ids, double tolerance = 0.0001)
{
    return measureSolidCollisions(objects, ids, tolerance, std::make_shared<CadTaskProgress>());
}

// Every edge of the shape with the faces that hold it.
TopTools_IndexedDataMapOfShapeListOfShape edgeFaces(const TopoDS_Shape& shape)
{
    // The "unique" variant lists a face once per edge even if the edge occurs twice in its
    // boundary, as a cylinder's seam does. Indices start at 1, and the same index gives an edge
    // through FindKey(i) and its faces through map(i).
    TopTools_IndexedDataMapOfShapeListOfShape map;
    TopExp::MapShapesAndUniqueAncestors(shape, TopAbs_EDGE, TopAbs_FACE, map);
    return map;
}

// Reads one number of an array field, such as the low (0) or high (1) end of a range. A missing
// key or index reads as 0.0, as Qt's JSON defaults do.
double at(const QJsonObject& object, const char* key, int index)
{
    return object.value(key).toArray().at(index).toDouble();
}

} // namespace

TEST(SolidCollision, OverlapContactAndClearance)
{
    // a: 100 x 100 x 100 at the origin. b overlaps it by 30 x 40 x 100.
    const Entity a = boxSolid("A", {0, 0, 0}, 100, 100, 100);
    // B spans 70 to 170 in x and 60 to 160 in y, so the common part is 100 - 70 = 30 by 100 - 60 =
    // 40 by the full height of 100: 120000 mm3.
    const Entity b = boxSolid("B", {70, 60, 0}, 100, 100, 100);
    const QJsonObject overlap = collide({a, b}, {a.id, b.id});
    EXPECT_EQ(overlap.value("method"), QJsonValue("exact_cad_solids"));
    EXPECT_EQ(overlap.value("status"), QJsonValue("complete"));
    EXPECT_EQ(overlap.value("has_overlap"), QJsonValue(true));
    EXPECT_EQ(overlap.value("tested_pairs"), QJsonValue(1));
    EXPECT_EQ(overlap.value("solid_count"), QJsonValue(2));
    const QJsonObject pair = overlap.value("pairs").toArray().at(0).toObject();
    EXPECT_EQ(pair.value("relation"), QJsonValue("overlap"));
    EXPECT_NEAR(pair.value("overlap_mm3").toDouble(), 30.0 * 40.0 * 100.0, 1e-6);
    // An overlapping pair carries a volume and no distance. A contact pair, checked further down,
    // carries a distance and a volume of 0.
    EXPECT_FALSE(pair.contains("distance_mm"));
    EXPECT_EQ(pair.value("first_id"), QJsonValue(a.id)) << "the solid that starts lower in x comes first";
    // Fixes the number of top-level keys in the reply, so adding or dropping a field means
    // changing this number too.
    EXPECT_EQ(overlap.size(), 17);

    struct Case {
        // Distance in mm between A's face at x = 100 and the near face of the next box.
        double gap;
        double tolerance;
        int contacts;
        // The tolerance the reply states. It equals the one passed in, except that 0 comes back as
        // 1e-7.
        double shownTolerance;
        // Pairs that got past the sweep, whether or not they turned out to touch.
        int tested;
    } cases[] = {
        {0.0, 0.0001, 1, 0.0001, 1},     // sharing a face
        {0.00005, 0.0001, 1, 0.0001, 1}, // within the default tolerance
        {0.001, 0.0001, 0, 0.0001, 0},   // clear: the sweep passes it by
        {0.0, 0.0, 1, 1e-7, 1},          // a zero tolerance still finds touching solids
    };
    for (const Case& c : cases) {
        // With a gap of 0.001 the box starts at x = 100.001, ten times the 0.0001 tolerance away
        // from A, and the pair is dropped before the exact test. With 0.00005 it lies at half the
        // tolerance and counts as contact.
        const Entity next = boxSolid("Next", {100 + c.gap, 0, 0}, 50, 50, 50);
        const QJsonObject reply = collide({a, next}, {a.id, next.id}, c.tolerance);
        EXPECT_EQ(reply.value("contact_count").toInt(), c.contacts) << c.gap;
        EXPECT_EQ(reply.value("tested_pairs").toInt(), c.tested) << c.gap;
        EXPECT_EQ(reply.value("status"), QJsonValue("complete")) << c.gap;
        EXPECT_EQ(reply.value("has_overlap"), QJsonValue(false)) << c.gap;
        EXPECT_EQ(reply.value("contact_tolerance_mm").toDouble(), c.shownTolerance);
        // The clear row reports no pair, so there is nothing to index for it.
        if (c.contacts == 1) {
            const QJsonObject contact = reply.value("pairs").toArray().at(0).toObject();
            EXPECT_EQ(contact.value("relation"), QJsonValue("contact"));
            // The measured gap is reported rather than rounded to zero: the allowance of 1e-9 is
            // far smaller than the 0.00005 gap.
            EXPECT_NEAR(contact.value("distance_mm").toDouble(), c.gap, 1e-9);
            EXPECT_EQ(contact.value("overlap_mm3"), QJsonValue(0));
        }
    }
    // Spheres whose boxes overlap while they stay 13 mm apart: tested and clear.
    const Entity ball = brepEntity(BRepPrimAPI_MakeSphere(50.0).Shape(), "Ball");
    // The boxes span -50 to 50 and 30 to 130 in x and y, so they share 20 mm each way. The centres
    // are sqrt(80² + 80²) = 113.1 mm apart, which leaves 13.1 mm after both radii.
    const Entity other = brepEntity(BRepPrimAPI_MakeSphere(50.0).Shape(), "Other", {80, 80, 0});
    const QJsonObject balls = collide({ball, other}, {ball.id, other.id});
    EXPECT_EQ(balls.value("tested_pairs"), QJsonValue(1));
    // A pair that was tested and found clear counts in tested_pairs but is not listed.
    EXPECT_EQ(balls.value("pairs").toArray(), QJsonArray{});
    EXPECT_EQ(balls.value("has_overlap"), QJsonValue(false));
    // Far apart: not even tested.
    const Entity far = boxSolid("Far", {0, 0, 500}, 10, 10, 10);
    EXPECT_EQ(collide({a, far}, {a.id, far.id}).value("tested_pairs"), QJsonValue(0));
}

TEST(SolidCollision, GroupsAndUncheckableObjects)
{
    Entity group(EntityKind::Group);
    // The offset of 1000 carries down to the members: Left spans 1000 to 1100 in x and Right, one
    // group deeper, 1050 to 1150. Outside is placed further down with these numbers in mind.
    group.position = {1000, 0, 0};
    Entity inner(EntityKind::Group);
    inner.parentId = group.id;
    Entity left = boxSolid("Left", {0, 0, 0}, 100, 100, 100);
    left.parentId = group.id;
    Entity right = boxSolid("Right", {50, 0, 0}, 100, 100, 100);
    right.parentId = inner.id;
    // Sits in the same corner as Left, yet yields no overlap: a polygon mesh is reported as
    // unsupported instead of being measured.
    Entity mesh = meshEntity(boxMesh({0, 0, 0}, {10, 10, 10}), "Mesh");
    mesh.parentId = group.id;
    Entity line(EntityKind::Line);
    line.parentId = group.id;
    Entity guide(EntityKind::Line);
    // Guides are left out silently. Four members have no usable solid, but the count below is 3:
    // the mesh, the plain line and the broken shape.
    guide.guide = true;
    guide.parentId = group.id;
    Entity broken(EntityKind::Brep);
    // Bytes that cannot be read as a shape must end up as an unsupported object and not stop the
    // whole measurement.
    broken.geometryData = "not a shape";
    broken.parentId = group.id;
    const std::vector<Entity> objects{group, inner, left, right, mesh, line, guide, broken};

    // Inside one group every member meets every other, nested ones too.
    const QJsonObject reply = collide(objects, {group.id});
    EXPECT_EQ(reply.value("inside_group"), QJsonValue(true));
    EXPECT_EQ(reply.value("overlap_count"), QJsonValue(1));
    EXPECT_NEAR(reply.value("pairs").toArray().at(0).toObject().value("overlap_mm3").toDouble(), 50.0 * 100 * 100, 1e-6);
    // Unsupported members make the result partial, while an overlap found among the remaining
    // solids is still reported as true.
    EXPECT_EQ(reply.value("status"), QJsonValue("partial"));
    EXPECT_EQ(reply.value("has_overlap"), QJsonValue(true));
    EXPECT_EQ(reply.value("unsupported_object_count"), QJsonValue(3));
    QStringList reasons;
    for (const QJsonValue& each : reply.value("unsupported_objects").toArray())
        reasons.append(each.toObject().value("reason").toString());
    EXPECT_EQ(reasons.at(0), "Polygon mesh has no exact CAD solid.");
    EXPECT_EQ(reasons.at(1), "No closed CAD solid. Open faces and curves have no solid interior.");
    // The wording for unreadable geometry is left open; some reason must be given.
    EXPECT_FALSE(reasons.at(2).isEmpty());

    // A group with a further object: its members are paired only with that object.
    const Entity outside = boxSolid("Outside", {1140, 0, 0}, 100, 100, 100);
    std::vector<Entity> more{group, inner, left, right, outside};
    const QJsonObject mixed = collide(more, {group.id, outside.id});
    EXPECT_EQ(mixed.value("inside_group"), QJsonValue(false));
    EXPECT_EQ(mixed.value("overlap_count"), QJsonValue(1)) << "Right with Outside, never Left with Right";
    // Outside starts higher in x than Right (1140 against 1050), so it is the second of the pair.
    EXPECT_EQ(mixed.value("pairs").toArray().at(0).toObject().value("second_id"), QJsonValue(outside.id));
    EXPECT_EQ(mixed.value("status"), QJsonValue("complete"));

    // One solid-bearing member and nothing uncheckable: no pairs at all.
    const std::vector<Entity> lonely{group, left};
    const QJsonObject none = collide(lonely, {group.id});
    EXPECT_EQ(none.value("status"), QJsonValue("no_pairs"));
    // Null and not false: with no pair to test, the reply makes no claim that the solids are
    // clear.
    EXPECT_EQ(none.value("has_overlap"), QJsonValue(QJsonValue::Null));

    const auto cancelled = std::make_shared<CadTaskProgress>();
    // Set before the call, so the measurement has to notice the flag by itself and fail instead of
    // returning a partial reply.
    cancelled->cancelled = true;
    EXPECT_EQ(errorOf([&] { measureSolidCollisions(objects, {group.id}, 0.0001, cancelled); }),
              "Solid collision measurement was cancelled.");
}

TEST(FaceCurvature, SpheresCylindersAndPlanes)
{
    // A sphere of radius 80: both principal curvatures 1/80 everywhere.
    const QJsonObject sphere = sampleExactFace(faces(BRepPrimAPI_MakeSphere(80.0).Shape()).at(0));
    EXPECT_EQ(sphere.value("status"), QJsonValue("sampled"));
    // The probes form a 5 x 5 grid and each falls into one of three counts. The split is left open
    // for the sphere; the sum must be 25.
    EXPECT_EQ(sphere.value("samples").toInt() + sphere.value("outside_trim_or_on_boundary").toInt() +
                  sphere.value("undefined_samples").toInt(),
              25);
    EXPECT_GT(sphere.value("samples").toInt(), 0);
    EXPECT_NEAR(at(sphere, "absolute_principal_range_per_mm", 0), 1.0 / 80, 1e-12);
    EXPECT_NEAR(at(sphere, "absolute_principal_range_per_mm", 1), 1.0 / 80, 1e-12);
    // Gaussian curvature is the product of the two principal ones: 1/80 x 1/80 = 1/6400.
    EXPECT_NEAR(at(sphere, "gaussian_range_per_mm2", 0), 1.0 / 6400, 1e-12);
    EXPECT_NEAR(sphere.value("smallest_sampled_radius_mm").toDouble(), 80.0, 1e-9);
    const QJsonArray peak = sphere.value("peak_sample_point_mm").toArray();
    // The sphere is centred on the origin, so a peak point on its surface lies 80 mm from there,
    // whichever probe was chosen.
    EXPECT_NEAR(std::hypot(peak[0].toDouble(), peak[1].toDouble(), peak[2].toDouble()), 80.0, 1e-9);

    // A cylinder of radius 50: principal curvatures 0 and 1/50, Gaussian 0.
    const std::vector<TopoDS_Face> cylinder = faces(BRepPrimAPI_MakeCylinder(50.0, 200.0).Shape());
    const QJsonObject side = sampleExactFace(cylinder.at(0));
    EXPECT_EQ(side.value("samples"), QJsonValue(25));
    EXPECT_NEAR(at(side, "absolute_principal_range_per_mm", 0), 0.0, 1e-12);
    // The larger principal curvature is 1/50 = 0.02, and its inverse is the smallest radius
    // checked below.
    EXPECT_NEAR(at(side, "absolute_principal_range_per_mm", 1), 0.02, 1e-12);
    EXPECT_NEAR(at(side, "gaussian_range_per_mm2", 1), 0.0, 1e-12);
    EXPECT_NEAR(side.value("smallest_sampled_radius_mm").toDouble(), 50.0, 1e-9);
    // Its round cap is flat, and the corners of its parameter box miss the disc.
    const QJsonObject cap = sampleExactFace(cylinder.at(1));
    EXPECT_EQ(cap.value("status"), QJsonValue("sampled"));
    // The disc's parameter box is about 100 x 100. A probe at a tenth of both ranges lies 40 mm
    // from the centre each way, 56.6 mm in all, beyond the radius of 50.
    EXPECT_GT(cap.value("outside_trim_or_on_boundary").toInt(), 0);
    // Zero curvature has no finite radius, so the field is null and not a huge number.
    EXPECT_EQ(cap.value("smallest_sampled_radius_mm"), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(cap.value("absolute_principal_range_per_mm").toArray(), (QJsonArray{0, 0}));

    // A rectangle: the first probe is the peak, at 0.1 of both ranges.
    const QJsonObject plane = sampleExactFace(BRepBuilderAPI_MakeFace(gp_Pln(), 0, 100, 0, 50).Face());
    EXPECT_EQ(plane.value("samples"), QJsonValue(25));
    EXPECT_EQ(plane.value("grid").toArray(), (QJsonArray{5, 5}));
    // Curvature is 0 at each probe, so none displaces the first one: 0.1 x 100 = 10 and 0.1 x 50 =
    // 5.
    EXPECT_EQ(plane.value("peak_sample_point_mm").toArray(), (QJsonArray{10, 5, 0}));
    // An untrimmed infinite plane has nothing to probe.
    EXPECT_EQ(sampleExactFace(BRepBuilderAPI_MakeFace(gp_Pln()).Face()),
              (QJsonObject{{"status", "unbounded_or_empty_uv_domain"}}));
}

TEST(EdgeContinuity, CreasesTangentJoinsAndLooseEdges)
{
    // A box edge is a 90 degree crease without a gap (G0, not G1).
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(100, 100, 100).Shape();
    const auto boxEdges = edgeFaces(box);
    // The edge and its face list must come from the same index, or the report would compare faces
    // that do not meet at this edge.
    const QJsonObject crease = edgeContinuityReport(TopoDS::Edge(boxEdges.FindKey(1)), boxEdges(1));
    EXPECT_EQ(crease.value("status"), QJsonValue("sampled_normal_change"));
    EXPECT_EQ(crease.value("samples"), QJsonValue(7));
    EXPECT_NEAR(crease.value("max_gap_mm").toDouble(), 0.0, 1e-9);
    // The lowest and highest angle are both 90, so the crease is the same at each of the seven
    // samples.
    EXPECT_NEAR(crease.value("min_normal_angle_deg").toDouble(), 90.0, 1e-9);
    EXPECT_NEAR(crease.value("max_normal_angle_deg").toDouble(), 90.0, 1e-9);
    EXPECT_EQ(crease.value("tangent_tolerance_deg"), QJsonValue(0.1));

    // A fillet runs tangent into both neighbours (G1).
    BRepFilletAPI_MakeFillet fillet(box);
    fillet.Add(10.0, TopoDS::Edge(boxEdges.FindKey(1)));
    const TopoDS_Shape rounded = fillet.Shape();
    // The map is rebuilt because the fillet makes a new shape; the box's map knows nothing of the
    // rounded edges.
    const auto roundedEdges = edgeFaces(rounded);
    int tangent = 0;
    for (int i = 1; i <= roundedEdges.Extent(); ++i) {
        const QJsonObject report = edgeContinuityReport(TopoDS::Edge(roundedEdges.FindKey(i)), roundedEdges(i));
        const QString status = report.value("status").toString();
        // Each edge of the rounded box still joins two faces, so no status other than these two
        // may appear.
        EXPECT_TRUE(status == "sampled_tangent" || status == "sampled_normal_change") << status.toStdString();
        if (status == "sampled_tangent") {
            ++tangent;
            EXPECT_LE(report.value("max_normal_angle_deg").toDouble(), 0.1);
        }
    }
    // The arcs at the fillet's ends do not count: there it meets the box's end faces at a right
    // angle.
    EXPECT_EQ(tangent, 2) << "the fillet's two long edges";

    // The seam of a cylinder's side, the free edge of a sheet, a loose edge, three faces.
    const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(50, 100).Shape();
    // A cylinder has three edges: two circles, each between the side and a cap, and the seam,
    // where the side meets itself.
    const auto cylinderEdges = edgeFaces(cylinder);
    int seams = 0;
    for (int i = 1; i <= cylinderEdges.Extent(); ++i)
        seams += edgeContinuityReport(TopoDS::Edge(cylinderEdges.FindKey(i)), cylinderEdges(i)).value("status") ==
                 QJsonValue("periodic_seam");
    EXPECT_EQ(seams, 1);
    const TopoDS_Face sheet = BRepBuilderAPI_MakeFace(gp_Pln(), 0, 10, 0, 10).Face();
    const auto sheetEdges = edgeFaces(sheet);
    // This edge has one face in its list, as the seam does, yet the status differs. The number of
    // faces alone does not tell a free edge from a seam.
    EXPECT_EQ(edgeContinuityReport(TopoDS::Edge(sheetEdges.FindKey(1)), sheetEdges(1)),
              (QJsonObject{{"status", "boundary"}}));
    const TopoDS_Edge loose = BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(1, 0, 0)).Edge();
    EXPECT_EQ(edgeContinuityReport(loose, {}), (QJsonObject{{"status", "wire_edge"}}));
    // A copy of the list with its first face appended again: two distinct faces in three entries.
    // The face count of 3 shows that entries are counted, not distinct faces.
    TopTools_ListOfShape three = boxEdges(1);
    three.Append(boxEdges(1).First());
    EXPECT_EQ(edgeContinuityReport(TopoDS::Edge(boxEdges.FindKey(1)), three),
              (QJsonObject{{"status", "nonmanifold"}, {"face_count", 3}}));
    // Without the same-parameter flag the curves cannot be compared.
    TopoDS_Edge unmapped = TopoDS::Edge(boxEdges.FindKey(2));
    // Copies of a TopoDS_Edge share their underlying geometry, so this also changes edge 2 of
    // `box` and of `boxEdges`. Checks that need the box intact belong above this line.
    BRep_Builder().SameParameter(unmapped, Standard_False);
    EXPECT_EQ(edgeContinuityReport(unmapped, boxEdges(2)), (QJsonObject{{"status", "unverified_parameter_mapping"}}));
}
