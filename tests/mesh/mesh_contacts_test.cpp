// Pair and contact tests of polygon meshes: self-intersection within its
// budgets, sphere regions, wall thickness and coincident vertices.

#include "mesh/core/mesh_contacts.h"
#include "tests/mesh/mesh_test_shapes.h"
#include "tests/mesh/subd_test_support.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace ruvo;

namespace {

// Boxes and tree must come from the same triangle list in the same order, since a tree entry is
// used as a triangle index. An empty region means the whole mesh.
QJsonObject contacts(const PolygonMesh& mesh, const std::vector<bool>& region = {}, bool stopAtFirst = false,
                     const std::atomic<bool>* cancel = nullptr)
{
    const std::vector<Bounds> boxes = paddedTriangleBounds(mesh.vertices, mesh.triangles);
    BoundsTree index;
    index.build(boxes);
    return polygon_diagnostics::intersections(mesh.vertices, mesh.triangles, region, boxes, index, stopAtFirst, cancel);
}

// Gives one normal per triangle, in triangle order. The division needs a triangle with area; a
// degenerate one would yield NaN, so callers pass only well-formed shapes.
std::vector<Vec3> unitNormals(const PolygonMesh& mesh)
{
    std::vector<Vec3> normals;
    for (const auto& t : mesh.triangles) {
        const Vec3 n = cross(mesh.vertices[t[1]] - mesh.vertices[t[0]], mesh.vertices[t[2]] - mesh.vertices[t[0]]);
        normals.push_back(n / length(n));
    }
    return normals;
}

// The empty region together with the full triangle count asks for samples over the whole mesh. The
// normals decide which way each sample looks, so they follow the mesh's own winding.
QJsonObject thickness(const PolygonMesh& mesh, double maxDistance)
{
    BoundsTree index;
    index.build(paddedTriangleBounds(mesh.vertices, mesh.triangles));
    return meshNormalThickness(mesh.vertices, mesh.triangles, unitNormals(mesh), {},
                               static_cast<std::int32_t>(mesh.triangles.size()), index, maxDistance);
}

// Ten small triangles far apart; only 5 and 9 cross each other.
PolygonMesh tenWithOneCrossing()
{
    const PolygonMesh crossing = mesh_test::crossingTriangles();
    PolygonMesh mesh;
    for (int i = 0; i < 10; ++i) {
        PolygonMesh one;
        one.triangles = {{0, 1, 2}};
        // Slots 5 and 9 take the two halves of the crossing pair. Both move by the same 500 mm, so
        // they still cross each other but stay clear of the row, which ends at x = 81.
        if (i == 5 || i == 9) {
            for (std::uint32_t v : crossing.triangles[i == 5 ? 0 : 1])
                one.vertices.push_back(crossing.vertices[v] + Vec3{500, 0, 0});
        } else {
            one.vertices = {{10.0 * i, 0, 0}, {10.0 * i + 1, 0, 0}, {10.0 * i, 1, 0}};
        }
        mesh_test::append(mesh, one);
    }
    return mesh;
}

} // namespace

TEST(MeshContacts, CrossingTrianglesArePairedAndNeighboursNever)
{
    const QJsonObject crossing = contacts(mesh_test::crossingTriangles());
    EXPECT_EQ(crossing.value("status").toString(), "checked");
    EXPECT_EQ(crossing.value("pairs").toInt(), 1);
    // The pair is listed once, with the lower index first.
    EXPECT_EQ(crossing.value("triangle_pairs").toArray(), (QJsonArray{QJsonValue(QJsonArray{0, 1})}));
    EXPECT_EQ(crossing.value("checked_triangles").toInt(), 2);
    EXPECT_EQ(crossing.value("eligible_triangles").toInt(), 2);

    // Folded flat onto each other across their shared edge: still neighbours.
    PolygonMesh folded;
    // Vertex 3 lies on the same side of edge 0-1 as vertex 2, so the two triangles overlap in
    // area, and a plain geometric test would call that a contact.
    folded.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.2, 0.9, 0}};
    folded.triangles = {{0, 1, 2}, {1, 0, 3}};
    const QJsonObject flat = contacts(folded);
    EXPECT_EQ(flat.value("pairs").toInt(), 0);
    // Zero tested candidates shows that this pair is dropped for its shared vertices before any
    // exact test is made.
    EXPECT_EQ(flat.value("tested_candidates").toInt(), 0);

    EXPECT_EQ(contacts(mesh_test::torus(40, 16)).value("pairs").toInt(), 0);
}

TEST(MeshContacts, ParallelTrianglesTouchWithinTolerance)
{
    // The second triangle is the first one shifted by 0.1 in x and y, so they overlap when seen
    // from above and the gap alone decides. The touch tolerance must lie between 1e-8 and 1e-3.
    for (const auto& [gap, touching] : {std::pair{1e-8, true}, std::pair{1e-3, false}}) {
        PolygonMesh mesh;
        mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.1, 0.1, gap}, {1.1, 0.1, gap}, {0.1, 1.1, gap}};
        mesh.triangles = {{0, 1, 2}, {3, 4, 5}};
        EXPECT_EQ(contacts(mesh).value("pairs").toInt(), touching ? 1 : 0) << gap;
    }
}

TEST(MeshContacts, EachPairIsTakenFromItsLowerExaminedTriangle)
{
    const PolygonMesh mesh = tenWithOneCrossing();
    // Whole mesh: found from triangle 5, after 0 to 4 were checked.
    const QJsonObject whole = contacts(mesh, {}, true);
    EXPECT_EQ(whole.value("status").toString(), "contact_found");
    EXPECT_EQ(whole.value("checked_triangles").toInt(), 5);
    EXPECT_EQ(whole.value("triangle_pairs").toArray(), (QJsonArray{QJsonValue(QJsonArray{5, 9})}));

    // Without 5 the pair comes from 9's side, once.
    std::vector<bool> region(10, true);
    region[5] = false;
    const QJsonObject masked = contacts(mesh, region, true);
    // Triangles 0 to 4 and 6 to 8 are finished before 9 meets the contact, which makes 8. Nine are
    // eligible because only 5 is masked out.
    EXPECT_EQ(masked.value("checked_triangles").toInt(), 8);
    EXPECT_EQ(masked.value("eligible_triangles").toInt(), 9);
    EXPECT_EQ(masked.value("triangle_pairs").toArray(), (QJsonArray{QJsonValue(QJsonArray{5, 9})}));
    // Without the early stop the pass runs to the end, and the one pair must still be tested and
    // counted only once.
    const QJsonObject all = contacts(mesh, region);
    EXPECT_EQ(all.value("pairs").toInt(), 1);
    EXPECT_EQ(all.value("tested_candidates").toInt(), 1);
    EXPECT_EQ(all.value("status").toString(), "checked");
}

TEST(MeshContacts, ExactTestBudgetEndsThePassAsPartial)
{
    // 1,800 parallel slanted triangles 0.007 mm apart: every box overlaps
    // every other, no triangle touches another.
    PolygonMesh mesh;
    // Each triangle lies in a plane z = d - x, so a step of 0.01 in d moves the planes 0.01 /
    // sqrt(2) = 0.007 mm apart. The boxes are 100 mm high and drift by only 18 mm in total. That
    // makes 1800 * 1799 / 2 = 1,619,100 overlapping pairs, more than the budget of 1,500,000.
    for (int i = 0; i < 1800; ++i) {
        const double d = 0.01 * i;
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back({0, 0, d});
        mesh.vertices.push_back({100, 0, d - 100});
        mesh.vertices.push_back({0, 100, d});
        mesh.triangles.push_back({base, base + 1, base + 2});
    }
    const QJsonObject report = contacts(mesh);
    EXPECT_EQ(report.value("status").toString(), "partial_candidate_budget");
    // The pass stops at exactly the budget. Its status is what tells a reader that zero pairs is
    // not a full answer here.
    EXPECT_EQ(report.value("tested_candidates").toInteger(), 1'500'000);
    EXPECT_EQ(report.value("pairs").toInt(), 0);
    EXPECT_LT(report.value("checked_triangles").toInt(), 1800);
    EXPECT_GE(report.value("bounds_candidates").toInteger(), 1'500'000);
}

TEST(MeshContacts, CancelStopsThePass)
{
    // The flag is set before the call, so the pass must notice it by itself and end with an error
    // rather than return a report.
    std::atomic<bool> cancel{true};
    EXPECT_EQ(varno_test::errorOf([&] { contacts(mesh_test::torus(8, 4), {}, false, &cancel); }),
              "Mesh contact check cancelled.");
}

TEST(MeshContacts, SphereTouchesAtItsRadius)
{
    const std::array<Vec3, 3> corners{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}};
    const Vec3 up{0, 0, 1};
    struct Case {
        const char* name;
        MeshSphereRegion sphere;
        bool touches;
    };
    // The first two rows use a 3-4-5 triangle, so the corner at the origin is exactly 5 away. The
    // next two stand over the inside, where the height alone decides. In the last row the plane is
    // only 0.5 away, but the nearest point of the triangle is about 2.2 away.
    const Case cases[] = {
        {"corner at exactly the radius", {{-3, -4, 0}, 5.0}, true},
        {"corner just outside", {{-3, -4, 0}, 4.999999}, false},
        {"above the inside just beyond the radius", {{0.25, 0.25, 1.000001}, 1.0}, false},
        {"above the inside within the radius", {{0.25, 0.25, 0.999999}, 1.0}, true},
        {"above the plane outside the triangle", {{2, 2, 0.5}, 1.0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(triangleTouchesSphere(corners, c.sphere, up), c.touches) << c.name;
    // Without a normal (degenerate triangles) only the sides can be found.
    const std::array<Vec3, 3> large{Vec3{0, 0, 0}, Vec3{10, 0, 0}, Vec3{0, 10, 0}};
    // The foot of the centre, (2, 2), lies inside this triangle and 2 mm from its nearest side.
    // With a radius of 1 only the test against the face can find it, and that test needs the
    // normal.
    EXPECT_TRUE(triangleTouchesSphere(large, {{2, 2, 0.5}, 1.0}, up));
    EXPECT_FALSE(triangleTouchesSphere(large, {{2, 2, 0.5}, 1.0}, Vec3{}));
}

TEST(MeshContacts, WallThicknessOfACubeIsItsSide)
{
    // The argument is half the side, so this cube is 10 mm thick in each direction.
    const QJsonObject cube = thickness(subd_test::cube(5.0), 100.0);
    EXPECT_EQ(cube.value("status").toString(), "sampled");
    EXPECT_EQ(cube.value("attempted_samples").toInt(), 12);
    EXPECT_EQ(cube.value("accepted_samples").toInt(), 12);
    EXPECT_NEAR(cube.value("min_sample_mm").toDouble(), 10.0, 1e-9);
    // Minimum and mean agree, so all twelve samples reached the opposite wall and none stopped at
    // a neighbouring side.
    EXPECT_NEAR(cube.value("mean_sample_mm").toDouble(), 10.0, 1e-9);
    const QJsonObject thinnest = cube.value("thinnest_sample").toObject();
    // All samples are equally thick, and the first triangle is the one expected as the example.
    EXPECT_EQ(thinnest.value("start_triangle").toInt(), 0);
    EXPECT_EQ(cube.value("scope").toString(), "whole_mesh");

    // A torus of 2,000 triangles is sampled every second triangle; its tube
    // is 60 mm across.
    const QJsonObject ring = thickness(mesh_test::torus(50, 20), 1000.0);
    EXPECT_EQ(ring.value("attempted_samples").toInt(), 1000);
    // The facets make the tube slightly narrower than the round one, hence the wide tolerance of 1
    // mm.
    EXPECT_NEAR(ring.value("mean_sample_mm").toDouble(), 60.0, 1.0);

    // Inward-wound, no wall faces away: nothing accepted.
    PolygonMesh inverted = subd_test::cube(5.0);
    for (auto& t : inverted.triangles)
        std::swap(t[1], t[2]);
    const QJsonObject none = thickness(inverted, 100.0);
    EXPECT_EQ(none.value("status").toString(), "no_opposing_hits");
    // A null minimum keeps "nothing measured" apart from a wall of zero thickness.
    EXPECT_TRUE(none.value("min_sample_mm").isNull());
    EXPECT_TRUE(none.value("thinnest_sample").toObject().isEmpty());
}

TEST(MeshContacts, CoincidentVerticesAreGroupedByPosition)
{
    // Vertices 0, 2 and 4 share one place and 1 and 5 share the origin, one of them written with a
    // negative zero. Vertex 3 stands alone and is not counted, which leaves 2 locations with 5
    // vertices.
    const std::vector<Vec3> vertices{{1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {5, 5, 5}, {1, 0, 0}, {-0.0, 0, 0}};
    const QJsonObject report = coincidentVertexReport(vertices);
    EXPECT_EQ(report.value("status").toString(), "checked");
    EXPECT_EQ(report.value("locations").toInt(), 2);
    EXPECT_EQ(report.value("vertices").toInt(), 5);
    const QJsonArray examples = report.value("examples").toArray();
    // The origin's group comes first although vertex 0 belongs to the other one, so the examples
    // do not follow the lowest vertex index.
    ASSERT_EQ(examples.size(), 2);
    EXPECT_EQ(examples[0].toObject().value("vertex_indices").toArray(), (QJsonArray{1, 5})) << "-0 equals +0";
    EXPECT_EQ(examples[1].toObject().value("vertex_indices").toArray(), (QJsonArray{0, 2, 4}));
    EXPECT_EQ(examples[1].toObject().value("count").toInt(), 3);

    // One vertex over the limit of 500,000 skips the check. Comparing the whole object also proves
    // that no half-made figures are returned with it.
    const QJsonObject skipped = coincidentVertexReport(std::vector<Vec3>(500'001));
    EXPECT_EQ(skipped, (QJsonObject{{"status", "skipped_vertex_budget"}, {"vertex_limit", 500000}}));
}
