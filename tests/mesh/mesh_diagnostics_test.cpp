// The full mesh diagnostics report against closed-form values of small meshes.

#include "mesh/core/mesh_diagnostics.h"
#include "tests/mesh/mesh_test_shapes.h"
#include "tests/mesh/subd_test_support.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <future>
#include <map>

using namespace ruvo;

namespace {

// Shortens the calls below: by default a plain report of the whole mesh, with no cancel flag.
QJsonObject report(const PolygonMesh& mesh, bool deep = false, std::optional<MeshSphereRegion> region = {})
{
    return meshDiagnostics(mesh, deep, region, nullptr);
}

// Swapping two corners turns a triangle's normal round without moving a vertex. The mesh is taken
// by value, so the caller's own stays as it was.
PolygonMesh reversed(PolygonMesh mesh)
{
    for (auto& t : mesh.triangles)
        std::swap(t[1], t[2]);
    return mesh;
}

// Cube B of side 2 shifted by (2, 2, 2) so that its corner 0 is cube A's
// corner 7, shared by index.
PolygonMesh cubesSharingACorner()
{
    // The map carries B's corner numbers to the joined mesh. Corner 0 goes to the existing vertex
    // 7 and the other seven are appended, giving 15 vertices and 24 triangles.
    PolygonMesh mesh = subd_test::cube();
    const PolygonMesh other = subd_test::cube();
    std::vector<std::uint32_t> map(8);
    for (std::uint32_t v = 0; v < 8; ++v) {
        if (v == 0) {
            map[v] = 7;
            continue;
        }
        map[v] = static_cast<std::uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back(other.vertices[v] + Vec3{2, 2, 2});
    }
    for (auto t : other.triangles)
        mesh.triangles.push_back({map[t[0]], map[t[1]], map[t[2]]});
    return mesh;
}

} // namespace

TEST(MeshDiagnostics, ClosedCubeMatchesItsClosedForm)
{
    // The cube helper takes half the side, so s / 2 gives a cube of side 4 with an area of 96 and
    // a volume of 64.
    const double s = 4.0;
    const PolygonMesh cube = subd_test::cube(s / 2);
    const QJsonObject r = report(cube);
    EXPECT_EQ(r.value("vertex_count").toInt(), 8);
    EXPECT_EQ(r.value("triangle_count").toInt(), 12);
    EXPECT_EQ(r.value("connected_components").toInt(), 1);
    // A cube has 12 edges, and each of its 6 faces is split by a diagonal, which makes 18. The
    // Euler characteristic is then 8 - 18 + 12 = 2.
    EXPECT_EQ(r.value("unique_edge_count").toInt(), 18);
    EXPECT_EQ(r.value("euler_characteristic_global").toInt(), 2);
    EXPECT_EQ(r.value("boundary_edges").toInt(), 0);
    EXPECT_EQ(r.value("boundary_loops_global").toInt(), 0);
    EXPECT_TRUE(r.value("genus_global").isNull()) << "genus needs the deep pass";
    EXPECT_TRUE(r.value("vertex_fan_conflicts_global").isNull());
    EXPECT_DOUBLE_EQ(r.value("surface_area_mm2").toDouble(), 6 * s * s);
    EXPECT_DOUBLE_EQ(r.value("signed_volume_mm3").toDouble(), s * s * s);
    EXPECT_DOUBLE_EQ(r.value("volume_mm3").toDouble(), s * s * s);
    EXPECT_EQ(r.value("volume_status").toString(), "closed_oriented_shells");
    // The ratio is the longest side squared times sqrt(3) / 2, divided by twice the area, so an
    // equilateral triangle scores 1. Here that is 32 * 0.866 / 16 = sqrt(3).
    EXPECT_NEAR(r.value("max_triangle_aspect_ratio").toDouble(), std::sqrt(3.0), 1e-12);
    EXPECT_EQ(r.value("dihedral_edges").toInt(), 18);
    EXPECT_NEAR(r.value("max_dihedral_deg").toDouble(), 90.0, 1e-9);
    // The mean is weighted by edge length. In units of the side, 12 edges of length 1 bend by 90
    // degrees and 6 diagonals of length sqrt(2) are flat, so it is 1080 / 20.49, about 52.7
    // degrees. An unweighted mean would give 60.
    EXPECT_NEAR(r.value("mean_dihedral_deg").toDouble(), 1080.0 / (12.0 + 6.0 * std::sqrt(2.0)), 1e-9);
    EXPECT_EQ(r.value("bounds").toObject().value("size_mm").toArray(), (QJsonArray{s, s, s}));
    // Comparing the whole object shows that a pass nobody asked for leaves only its status and no
    // zero counts that could be taken for a result.
    EXPECT_EQ(r.value("self_intersections").toObject(), (QJsonObject{{"status", "not_requested"}}));

    const QJsonObject deep = report(cube, true);
    // Zero is the right answer in several of these checks, so the -1 default is what tells it from
    // a missing or null entry.
    EXPECT_EQ(deep.value("genus_global").toInt(-1), 0);
    EXPECT_EQ(deep.value("vertex_fan_conflicts_global").toInt(-1), 0);
    EXPECT_EQ(deep.value("self_intersections").toObject().value("status").toString(), "checked");
    EXPECT_EQ(deep.value("self_intersections").toObject().value("pairs").toInt(-1), 0);
    EXPECT_EQ(deep.value("normal_thickness").toObject().value("status").toString(), "sampled");
    EXPECT_NEAR(deep.value("normal_thickness").toObject().value("min_sample_mm").toDouble(), s, 1e-9);
    EXPECT_EQ(deep.value("coincident_vertices").toObject().value("locations").toInt(-1), 0);

    // Turned inside out, the cube keeps its size but its signed volume changes sign, while
    // volume_mm3 stays positive. Thickness is refused, since samples need normals that point out
    // of the solid.
    const QJsonObject inward = report(reversed(cube), true);
    EXPECT_DOUBLE_EQ(inward.value("signed_volume_mm3").toDouble(), -s * s * s);
    EXPECT_DOUBLE_EQ(inward.value("volume_mm3").toDouble(), s * s * s);
    EXPECT_EQ(inward.value("inward_wound_closed_components").toInt(), 1);
    EXPECT_EQ(inward.value("normal_thickness").toObject().value("status").toString(),
              "requires_single_outward_closed_shell");
}

TEST(MeshDiagnostics, TorusHasGenusOne)
{
    // The torus has 288 vertices, 864 edges and 576 triangles, which sum to 0. For one closed
    // surface the genus is (2 - 0) / 2 = 1.
    const QJsonObject r = report(mesh_test::torus(24, 12), true);
    EXPECT_EQ(r.value("euler_characteristic_global").toInt(), 0);
    EXPECT_EQ(r.value("genus_global").toInt(-1), 1);
    EXPECT_EQ(r.value("self_intersections").toObject().value("pairs").toInt(-1), 0);
}

TEST(MeshDiagnostics, OpenAndFaultyEdgesAreClassified)
{
    PolygonMesh single;
    single.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    single.triangles = {{0, 1, 2}};
    const QJsonObject one = report(single, true);
    EXPECT_EQ(one.value("boundary_edges").toInt(), 3);
    EXPECT_EQ(one.value("boundary_loops_global").toInt(), 1);
    // One triangle gives 3 - 3 + 1 = 1. Its single boundary loop counts as one missing cap, so the
    // genus is (2 - 1 - 1) / 2 = 0.
    EXPECT_EQ(one.value("euler_characteristic_global").toInt(), 1);
    EXPECT_EQ(one.value("genus_global").toInt(-1), 0);
    // An open surface encloses nothing, so both volumes are null and the status says why.
    EXPECT_TRUE(one.value("signed_volume_mm3").isNull());
    EXPECT_TRUE(one.value("volume_mm3").isNull());
    EXPECT_EQ(one.value("volume_status").toString(), "open_or_inconsistent_topology");
    EXPECT_EQ(one.value("edge_examples").toArray().size(), 3);

    PolygonMesh sameWay;
    sameWay.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    sameWay.triangles = {{0, 1, 2}, {1, 2, 3}}; // both run 1 -> 2
    const QJsonObject winding = report(sameWay);
    EXPECT_EQ(winding.value("winding_conflict_edges").toInt(), 1);
    // The examples come in order of their vertex pairs. The open edges 0-1 and 0-2 precede the
    // faulty edge 1-2, which is therefore the third entry.
    const QJsonObject windingEdge = winding.value("edge_examples").toArray()[2].toObject();
    EXPECT_EQ(windingEdge.value("vertices").toArray(), (QJsonArray{1, 2}));
    EXPECT_EQ(windingEdge.value("issue").toString(), "winding");
    EXPECT_EQ(windingEdge.value("incidence").toInt(), 2);
    EXPECT_EQ(windingEdge.value("incident_triangles").toArray(), (QJsonArray{0, 1}));

    PolygonMesh fin;
    fin.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}};
    // Edge 0-1 carries all three triangles. With more than two on one edge there is no surface in
    // the usual sense, so the genus must be null.
    fin.triangles = {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}};
    const QJsonObject three = report(fin, true);
    EXPECT_EQ(three.value("nonmanifold_edges").toInt(), 1);
    const QJsonObject finEdge = three.value("edge_examples").toArray()[0].toObject();
    EXPECT_EQ(finEdge.value("issue").toString(), "nonmanifold");
    EXPECT_EQ(finEdge.value("incidence").toInt(), 3);
    EXPECT_TRUE(three.value("genus_global").isNull());
}

// Faults put into a clean torus come back one for one, and nothing else.
TEST(MeshDiagnostics, ReportsExactlyTheFaultsPutIntoAMesh)
{
    PolygonMesh mesh = mesh_test::torus(24, 12);
    // Two holes far apart, one flipped triangle, one needle and one fin.
    std::swap(mesh.triangles[100][1], mesh.triangles[100][2]);
    // This edge already has its two torus triangles, so the fin added on it becomes the third and
    // makes it non-manifold.
    const std::uint32_t v = mesh.triangles[300][0];
    const std::uint32_t w = mesh.triangles[300][1];
    mesh.vertices.push_back(mesh.vertices[v] + Vec3{0, 0, 50});
    mesh.triangles.push_back({v, w, static_cast<std::uint32_t>(mesh.vertices.size() - 1)});
    // The holes are cut last because removing triangles renumbers those behind them. Cutting 10
    // first would move the flipped triangle from 100 to 99 and shift the others too.
    mesh = mesh_test::withoutTriangles(mesh, {10, 400});
    const QJsonObject r = report(mesh, true);
    EXPECT_EQ(r.value("boundary_loops_global").toInt(), 2);
    // 3 sides per hole, and the fin's two free sides (its third is the
    // shared edge) form a branched boundary with the non-manifold edge.
    EXPECT_EQ(r.value("boundary_edges").toInt(), 8);
    EXPECT_EQ(r.value("branched_boundary_components_global").toInt(), 1);
    // The flipped triangle disagrees with its neighbour on each of its three sides. The fin's
    // shared edge is counted as non-manifold and does not add to this figure.
    EXPECT_EQ(r.value("winding_conflict_edges").toInt(), 3);
    EXPECT_EQ(r.value("nonmanifold_edges").toInt(), 1);
    EXPECT_EQ(r.value("degenerate_triangles").toInt(), 0);
    EXPECT_EQ(r.value("inward_wound_closed_components").toInt(), 0);
    // Holes and a non-manifold edge each rule out a volume and a genus, so both stay null although
    // the rest of the report is filled in.
    EXPECT_TRUE(r.value("volume_mm3").isNull());
    EXPECT_TRUE(r.value("genus_global").isNull());
}

TEST(MeshDiagnostics, DegenerateAndNeedleTrianglesAreCounted)
{
    PolygonMesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0.01, 0}, {0, 1, 0}};
    // The first triangle is an ordinary right triangle. The second has its corners in a row on the
    // x axis and no area. The third is 1 long and 0.01 high, a needle that still has an area.
    mesh.triangles = {{0, 1, 4}, {0, 2, 1}, {0, 1, 3}};
    const QJsonObject r = report(mesh);
    EXPECT_EQ(r.value("degenerate_triangles").toInt(), 1);
    EXPECT_EQ(r.value("degenerate_examples").toArray(), (QJsonArray{1}));
    EXPECT_EQ(r.value("high_aspect_triangles").toInt(), 1);
    EXPECT_EQ(r.value("high_aspect_examples").toArray(), (QJsonArray{2}));
    // For the needle the longest side squared is 1.0001 and twice its area is 0.01, which gives
    // about 86.6. The maximum stays finite, so the degenerate triangle takes no part in it.
    EXPECT_NEAR(r.value("max_triangle_aspect_ratio").toDouble(), 0.8660254037844386 * 1.0001 / 0.01, 1e-9);
    EXPECT_NEAR(r.value("surface_area_mm2").toDouble(), 0.5 + 0.005, 1e-12);
    const QJsonObject deep = report(mesh, true);
    EXPECT_TRUE(deep.value("genus_global").isNull()) << "a degenerate triangle leaves the genus undefined";
}

TEST(MeshDiagnostics, CubesSharingOneCornerIndexHaveTwoFansThere)
{
    const QJsonObject r = report(cubesSharingACorner(), true);
    // Components are joined across edges. One common vertex does not connect the cubes, so there
    // are still two.
    EXPECT_EQ(r.value("connected_components").toInt(), 2);
    // The triangles around vertex 7 form two separate fans, one per cube. Edge counts alone cannot
    // show this, as no edge is open or used too often.
    EXPECT_EQ(r.value("vertex_fan_conflicts_global").toInt(), 1);
    EXPECT_EQ(r.value("vertex_fan_examples").toArray(), (QJsonArray{7}));
    EXPECT_TRUE(r.value("genus_global").isNull());
}

TEST(MeshDiagnostics, InterpenetratingCubesHaveNoVolume)
{
    PolygonMesh mesh = subd_test::cube();
    mesh_test::append(mesh, subd_test::cube(), {1, 1, 1});
    const QJsonObject r = report(mesh, true);
    EXPECT_GE(r.value("self_intersections").toObject().value("pairs").toInt(), 1);
    // The signed sum adds both cubes as 8 + 8 = 16 and counts their common unit cube twice. The
    // solid they cover is only 15, which is why volume_mm3 is withheld.
    EXPECT_DOUBLE_EQ(r.value("signed_volume_mm3").toDouble(), 16.0);
    EXPECT_TRUE(r.value("volume_mm3").isNull());
    EXPECT_EQ(r.value("volume_status").toString(), "self_intersections_detected");
    EXPECT_EQ(r.value("normal_thickness").toObject().value("status").toString(),
              "requires_single_outward_closed_shell");
}

TEST(MeshDiagnostics, RegionLimitsTheLocalCountsOnly)
{
    PolygonMesh open = mesh_test::withoutTriangles(mesh_test::torus(40, 16), {0});
    const QJsonObject whole = report(open);
    // This sphere floats 1 m above the torus and touches nothing, so the local counts must fall to
    // 0 while the hole still exists.
    const QJsonObject nowhere = report(open, false, MeshSphereRegion{{0, 0, 1000}, 1.0});
    const QJsonObject region = nowhere.value("region").toObject();
    EXPECT_EQ(region.value("triangle_count").toInt(), 0);
    EXPECT_EQ(region.value("intersected_components").toInt(), 0);
    EXPECT_EQ(nowhere.value("boundary_edges").toInt(), 0);
    EXPECT_EQ(nowhere.value("dihedral_edges").toInt(), 0);
    EXPECT_EQ(whole.value("boundary_edges").toInt(), 3);
    // These figures describe the whole mesh and must not change with the region, so they are
    // compared with the report made without one.
    for (const char* key : {"boundary_loops_global", "connected_components", "euler_characteristic_global",
                            "surface_area_mm2", "volume_status"})
        EXPECT_EQ(nowhere.value(key), whole.value(key)) << key;

    const QJsonObject everywhere = report(open, false, MeshSphereRegion{{0, 0, 0}, 1000.0});
    const QJsonObject all = everywhere.value("region").toObject();
    // The sphere swallows the whole mesh, so the count is its 1,280 triangles less the one
    // removed. Only the first 128 are listed, and the truncation flag has to say so.
    EXPECT_EQ(all.value("triangle_count").toInt(), 40 * 16 * 2 - 1);
    EXPECT_EQ(all.value("triangle_indices").toArray().size(), 128);
    EXPECT_TRUE(all.value("indices_truncated").toBool());
    EXPECT_EQ(all.value("index_base").toInt(-1), 0);
    EXPECT_NEAR(all.value("intersected_triangle_area_mm2").toDouble(), whole.value("surface_area_mm2").toDouble(), 1e-6);
    EXPECT_EQ(everywhere.value("boundary_edges").toInt(), 3);
}

TEST(MeshDiagnostics, PosedVerticesAreMeasured)
{
    PolygonMesh mesh = subd_test::cube();
    // Unequal sides are needed here, since a turned cube would have the same box as before.
    for (Vec3& v : mesh.vertices)
        v.x *= 3; // 6 x 2 x 2
    mesh.rig = MeshRig{};
    mesh.rig->bones.push_back({QStringLiteral("root"), -1, {0, 0, 0}, {0, 0, 1}, {0, 0, 90}});
    // All eight vertices hang fully on the one bone, so its turn of 90 degrees about z carries the
    // whole box with it. The size 6 x 2 x 2 must come out as 2 x 6 x 2.
    mesh.rig->weights.assign(8, MeshWeights{MeshInfluence{0, 1.0}});
    const QJsonArray size = report(mesh).value("bounds").toObject().value("size_mm").toArray();
    EXPECT_NEAR(size[0].toDouble(), 2.0, 1e-9);
    EXPECT_NEAR(size[1].toDouble(), 6.0, 1e-9);
}

TEST(MeshDiagnostics, CancelEndsAtTheFirstTriangle)
{
    // The flag is raised before either call, so no report may be returned for the small mesh or
    // the large one.
    std::atomic<bool> cancel{true};
    EXPECT_EQ(varno_test::errorOf([&] { meshDiagnostics(subd_test::cube(), false, {}, &cancel); }),
              "Mesh diagnostics cancelled.");
    EXPECT_EQ(varno_test::errorOf([&] { meshDiagnostics(mesh_test::torus(300, 120), false, {}, &cancel); }),
              "Mesh diagnostics cancelled.")
        << "also when the triangles are measured in chunks";
}

// Large meshes are measured in chunks: lists stay ascending and complete
// across chunk borders, and sums match a plain pass.
TEST(MeshDiagnostics, LargeMeshesGiveTheSameReport)
{
    PolygonMesh mesh = mesh_test::torus(300, 120); // 72,000 triangles
    // The reference area is summed before any triangle is spoiled, because it is compared with the
    // report of a clean torus further down.
    double area = 0.0;
    for (const auto& t : mesh.triangles)
        area += length(cross(mesh.vertices[t[1]] - mesh.vertices[t[0]], mesh.vertices[t[2]] - mesh.vertices[t[0]])) / 2;
    // Giving two corners the same vertex leaves a triangle without area. The three lie far apart
    // in the list, so their order in the report depends on the chunks being joined in order.
    for (std::size_t t : {5u, 40'000u, 70'000u})
        mesh.triangles[t][1] = mesh.triangles[t][0];
    const QJsonObject r = report(mesh, false, MeshSphereRegion{{0, 0, 0}, 1000.0});
    EXPECT_EQ(r.value("degenerate_triangles").toInt(), 3);
    EXPECT_EQ(r.value("degenerate_examples").toArray(), (QJsonArray{5, 40000, 70000}));
    const QJsonArray indices = r.value("region").toObject().value("triangle_indices").toArray();
    // The size is asserted first, since the loop reads all 128 entries. The expected run from 0 to
    // 127 includes triangle 5, so having no area does not drop a triangle from the region.
    ASSERT_EQ(indices.size(), 128);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(indices[i].toInt(), i);
    EXPECT_EQ(r.value("region").toObject().value("triangle_count").toInt(), 72'000);
    const QJsonObject clean = report(mesh_test::torus(300, 120));
    // The tolerance is relative because sums taken in chunks round differently from one running
    // sum.
    EXPECT_NEAR(clean.value("surface_area_mm2").toDouble(), area, 1e-9 * area);
    // On a closed mesh each edge belongs to two triangles, so there are 3 * 72,000 / 2 = 108,000
    // of them.
    EXPECT_EQ(clean.value("dihedral_edges").toInt(), 108'000);
    // The objects are compared exactly, down to the last bit of each sum. Partial sums must
    // therefore be combined in a fixed order, whichever chunk finishes first.
    EXPECT_EQ(report(mesh_test::torus(300, 120)), clean) << "the same figures on every run";
}

// A large triangle list's edge structure is kept for the next report on the
// same list (a sculpt moves vertices only): the next report, also two run
// side by side, equals one made from scratch, faults and region included.
TEST(MeshDiagnostics, KeptEdgeStructureGivesTheReportOfAFreshOne)
{
    PolygonMesh before = mesh_test::withoutTriangles(mesh_test::torus(300, 120), {10, 11, 50'000}); // holes
    std::swap(before.triangles[30'000][1], before.triangles[30'000][2]);                           // winding
    before.triangles[60'000][1] = before.triangles[60'000][0];                                     // degenerate
    PolygonMesh after = before;
    // Every seventh vertex moves out by 1 %, while the triangle list stays the same. The two
    // meshes share their edge structure but differ in their measures, so figures carried over from
    // the first would be noticed.
    for (std::size_t v = 0; v < after.vertices.size(); v += 7)
        after.vertices[v] = after.vertices[v] * 1.01;
    // Reports on two other large triangle lists, to push out whatever was kept for the list under
    // test. Turning the corners of each triangle keeps the shape and winding but makes a different
    // list.
    const auto evict = [] {
        for (int shift : {1, 2}) {
            PolygonMesh other = mesh_test::torus(300, 120);
            for (auto& t : other.triangles)
                std::rotate(t.begin(), t.begin() + shift, t.end());
            other.triangles.pop_back();
            report(other);
        }
    };
    const MeshSphereRegion region{after.vertices[1000], 25.0};
    struct Case {
        bool deep;
        std::optional<MeshSphereRegion> region;
    };
    for (const Case& c : {Case{false, std::nullopt}, Case{false, region}, Case{true, region}}) {
        evict();
        // This reference is made right after evicting, so it cannot lean on a structure kept from
        // an earlier round.
        const QJsonObject fresh = report(after, c.deep, c.region);
        // Without a region the faults have to show up, and with one none may. Otherwise the
        // comparisons below would not cover both situations.
        ASSERT_EQ(fresh.value("winding_conflict_edges").toInt() + fresh.value("boundary_edges").toInt() > 0,
                  !c.region)
            << "the faults lie outside the region";
        evict();
        // The result is dropped on purpose. The call is there to leave its edge structure behind
        // for the report on the next line, which has the same triangles and moved vertices.
        report(before, c.deep, c.region);
        EXPECT_EQ(report(after, c.deep, c.region), fresh) << c.deep;
        evict();
        // The launch policy forces a second thread, so both reports may look for or store the same
        // structure at once. Neither may see the other's vertices.
        auto beside = std::async(std::launch::async, [&] { return report(before, c.deep, c.region); });
        EXPECT_EQ(report(after, c.deep, c.region), fresh) << c.deep;
        // Waiting for the other thread comes first in effect: its result is checked too, against
        // one more report on the unmoved mesh.
        EXPECT_EQ(beside.get(), report(before, c.deep, c.region));
    }
}

// The local edge counts of a small region of a large mesh, against a count
// made here from the triangles that touch the sphere.
TEST(MeshDiagnostics, RegionEdgeCountsMatchACountOfTheirOwn)
{
    const PolygonMesh mesh = mesh_test::withoutTriangles(mesh_test::torus(300, 120), {10, 11});
    // The sphere is centred on a corner of a removed triangle, so the hole's rim is sure to lie
    // within it and the boundary count cannot be zero.
    const MeshSphereRegion region{mesh.vertices[mesh.triangles[10][0]], 15.0};
    // The key holds the lower vertex first, so the two triangles of an edge meet in one entry
    // although they run along it in opposite directions.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::size_t>> edges;
    std::vector<bool> touching(mesh.triangles.size());
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        const auto& tri = mesh.triangles[t];
        const std::array<Vec3, 3> p{mesh.vertices[tri[0]], mesh.vertices[tri[1]], mesh.vertices[tri[2]]};
        const Vec3 n = cross(p[1] - p[0], p[2] - p[0]);
        // The touch test itself is shared with the code under test. What is counted independently
        // here is the edges, not which triangles belong to the region.
        touching[t] = triangleTouchesSphere(p, region, n / length(n));
        for (int j = 0; j < 3; ++j)
            edges[std::minmax(tri[j], tri[(j + 1) % 3])].push_back(t);
    }
    int boundary = 0, bends = 0;
    for (const auto& [key, incident] : edges) {
        // An edge belongs to the region as soon as one of its triangles touches the sphere. Its
        // incidence is still taken from the whole mesh, so edges at the region's rim count as
        // bends and not as open boundary.
        if (std::none_of(incident.begin(), incident.end(), [&](std::size_t t) { return touching[t]; }))
            continue;
        boundary += incident.size() == 1 ? 1 : 0;
        bends += incident.size() == 2 ? 1 : 0;
    }
    const QJsonObject r = report(mesh, false, region);
    // A count of zero would match a report that had missed the hole, so the test insists on
    // finding some open edges first.
    ASSERT_GT(boundary, 0);
    EXPECT_EQ(r.value("boundary_edges").toInt(), boundary);
    EXPECT_EQ(r.value("dihedral_edges").toInt(), bends);
    // Only a small share of the nearly 72,000 triangles may be held, or this would merely repeat
    // the whole-mesh counts.
    EXPECT_LT(r.value("region").toObject().value("triangle_count").toInt(), 2000) << "a small region";
}
