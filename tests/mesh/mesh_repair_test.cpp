// Mesh repair and hole filling: the report names exactly the faults put in,
// and filled meshes close with the volume CGAL measures.

#include "tests/mesh/cgal_reference.h"

#include "mesh/core/hole_filling.h"
#include "mesh/core/mesh_diagnostics.h"
#include "mesh/core/mesh_repair.h"
#include "model/records/entity.h"
#include "tests/mesh/mesh_test_shapes.h"
#include "tests/mesh/subd_test_support.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace ruvo;

namespace {

// Puts known faults into small meshes, runs the repair or the hole filler on them and compares the
// result with exact counts. This wrapper supplies a throwaway entity; the first test passes its
// own, because repair also renumbers face colours there. Repair and filling change the mesh in
// place, so tests that need the input afterwards work on a copy. Where a mesh should end up
// closed, the diagnostics or CGAL measure it after the call. The default hole size of 0 leaves
// open boundaries open.
QJsonObject repair(PolygonMesh& mesh, bool weld = true, double maxHoleMm = 0.0, bool split = false, bool curved = false)
{
    Entity entity(EntityKind::Mesh);
    return repairPolygonMesh(mesh, entity, weld, maxHoleMm, split, curved);
}

// Builds the complete report, so comparing with it checks every field at once, and an extra or
// missing key fails as well. The holes count includes the planar ones: one flat hole gives 1 and
// 1, a curved one 0 and 1.
QJsonObject counts(int duplicates, int welded, int flips, int nonOrientable, int separated, int planar, int holes,
                   bool curved, bool changed)
{
    return {{"duplicate_faces_removed", duplicates}, {"coincident_vertices_welded", welded}, {"winding_flips", flips},
            {"non_orientable_regions", nonOrientable}, {"separated_fan_vertices", separated},
            {"planar_holes_filled", planar}, {"holes_filled", holes}, {"allows_shallow_curved_fill", curved},
            {"topology_changed", changed}};
}

// Swapping the last two corners turns the winding but keeps the first corner in place. Repair
// flips the same way, which lets a test expect the original triangle list back exactly.
PolygonMesh reversed(PolygonMesh mesh)
{
    for (auto& t : mesh.triangles)
        std::swap(t[1], t[2]);
    return mesh;
}

// A flat ring of n outer and n inner vertices: two boundary loops of n.
PolygonMesh annulus(int n)
{
    PolygonMesh mesh;
    // Outer and inner vertices alternate: 2i is outer and 2i + 1 is the inner one at the same
    // angle.
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * std::numbers::pi * i / n;
        mesh.vertices.push_back({100.0 * std::cos(a), 100.0 * std::sin(a), 0});
        mesh.vertices.push_back({50.0 * std::cos(a), 50.0 * std::sin(a), 0});
    }
    for (int i = 0; i < n; ++i) {
        const auto o = static_cast<std::uint32_t>(2 * i);
        // The modulo closes the ring: for n = 512 the last quad starts at vertex 1022 and
        // continues at vertex 0.
        const auto p = static_cast<std::uint32_t>(2 * ((i + 1) % n));
        mesh.triangles.push_back({o, p, p + 1});
        mesh.triangles.push_back({o, p + 1, o + 1});
    }
    return mesh;
}

// A Möbius band of 12 quads.
PolygonMesh moebius()
{
    PolygonMesh mesh;
    const int n = 12;
    for (int i = 0; i < n; ++i) {
        const double u = 2.0 * std::numbers::pi * i / n;
        for (const double s : {-10.0, 10.0}) {
            // The cross-section turns by half the angle travelled, so one trip round the ring
            // turns it by 180 degrees. Vertex 2i lies at s = -10 and 2i + 1 at s = 10.
            const double r = 50.0 + s * std::cos(u / 2.0);
            mesh.vertices.push_back({r * std::cos(u), r * std::sin(u), s * std::sin(u / 2.0)});
        }
    }
    for (int i = 0; i < n; ++i) {
        const auto a = static_cast<std::uint32_t>(2 * i);
        std::uint32_t b = static_cast<std::uint32_t>(2 * (i + 1));
        std::uint32_t c = b + 1;
        if (i == n - 1) { // the band joins itself turned over
            // After a full turn cos(u / 2) is -1, so the edge with s = -10 arrives at radius 60.
            // That is where vertex 1 sits, while vertex 0 is at radius 40; hence the swapped pair.
            b = 1;
            c = 0;
        }
        mesh.triangles.push_back({a, b, c});
        mesh.triangles.push_back({a, c, a + 1});
    }
    return mesh;
}

double cgalVolume(const PolygonMesh& mesh)
{
    return cgal_reference::volume(cgal_reference::surfaceMesh(mesh));
}

} // namespace

TEST(MeshRepair, ReportsExactlyTheFaultsPutIntoACube)
{
    // Side 2 cube: top face (triangles 2, 3) removed, a reversed copy of
    // triangle 0 appended, and corner 7 of triangle 10 split off.
    PolygonMesh mesh = mesh_test::withoutTriangles(subd_test::cube(), {2, 3});
    // Same three vertices in opposite winding: repair must count this as a duplicate even though
    // the corner order differs.
    mesh.triangles.push_back({mesh.triangles[0][0], mesh.triangles[0][2], mesh.triangles[0][1]});
    mesh.vertices.push_back(mesh.vertices[7]);
    // Removing triangles 2 and 3 moved the old triangle 10 to index 8. The assertion guards that
    // numbering, on which the split corner and the colour keys depend.
    ASSERT_EQ(mesh.triangles[8], (std::array<std::uint32_t, 3>{1, 3, 7}));
    mesh.triangles[8][2] = 8;
    Entity entity(EntityKind::Mesh);
    // Colour keys are the triangle index plus one, so 9 means triangle 8 and 11 means the appended
    // triangle 10.
    entity.faceColors.insert(9, QColor(Qt::red)); // triangle 8
    entity.faceColors.insert(11, QColor(Qt::blue)); // the duplicate, dropped

    // The open top is a square of side 2 with a diagonal of about 2.83, so a limit of 2.9 just
    // lets it be filled.
    const QJsonObject report = repairPolygonMesh(mesh, entity, true, 2.9, false, false);
    EXPECT_EQ(report, counts(1, 1, 0, 0, 0, 1, 1, false, true));
    EXPECT_EQ(mesh.vertices.size(), 8u);
    // Eleven triangles go in, the duplicate leaves and the square hole takes two: 11 - 1 + 2 = 12.
    EXPECT_EQ(mesh.triangles.size(), 12u);
    // Triangle 8 keeps its index and so its key. The blue entry goes with the duplicate and must
    // not pass to a fill triangle that takes over its number.
    EXPECT_EQ(entity.faceColors, (QMap<int, QColor>{{9, QColor(Qt::red)}}));
    const QJsonObject after = meshDiagnostics(mesh, false, {}, nullptr);
    EXPECT_EQ(after.value("boundary_loops_global").toInt(), 0);
    EXPECT_DOUBLE_EQ(after.value("volume_mm3").toDouble(), 8.0);
    EXPECT_EQ(cgal_reference::borderCycles(cgal_reference::surfaceMesh(mesh)), 0u);
    EXPECT_NEAR(cgalVolume(mesh), 8.0, 1e-12);
}

TEST(MeshRepair, WindingFollowsEachPieceAndTurnsAnInwardShellOut)
{
    PolygonMesh oneFace = subd_test::cube();
    std::swap(oneFace.triangles[4][1], oneFace.triangles[4][2]);
    std::swap(oneFace.triangles[5][1], oneFace.triangles[5][2]);
    PolygonMesh inward = reversed(subd_test::cube());
    // These normals are there to be dropped: after a flip they would no longer fit the winding,
    // and the loop below expects them gone.
    inward.normals.assign(8, Vec3{0, 0, 1});
    PolygonMesh twoInward = reversed(subd_test::cube());
    // Both shells are consistent in themselves and both face inward. The report expects no flips
    // here, unlike for the single inward shell, where all 12 triangles turn.
    mesh_test::append(twoInward, reversed(subd_test::cube()), {5, 0, 0});
    // Four triangles in a row, the last two against the first.
    PolygonMesh strip;
    strip.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 2, 0}, {1, 2, 0}};
    // The first two triangles wind counter-clockwise and the last two clockwise, so neither side
    // has a majority. The first triangle then decides, and the two behind it are flipped.
    strip.triangles = {{0, 1, 2}, {1, 3, 2}, {2, 4, 3}, {3, 4, 5}};
    struct Case {
        const char* name;
        PolygonMesh mesh;
        QJsonObject report;
    };
    const Case cases[] = {
        {"one face inward", oneFace, counts(0, 0, 2, 0, 0, 0, 0, false, true)},
        {"whole shell inward", inward, counts(0, 0, 12, 0, 0, 0, 0, false, true)},
        {"two shells inward", twoInward, counts(0, 0, 0, 0, 0, 0, 0, false, false)},
        {"tie keeps the seed", strip, counts(0, 0, 2, 0, 0, 0, 0, false, true)},
        {"moebius band", moebius(), counts(0, 0, 0, 1, 0, 0, 0, false, false)},
        {"clean cube", subd_test::cube(), counts(0, 0, 0, 0, 0, 0, 0, false, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonMesh mesh = c.mesh;
        EXPECT_EQ(repair(mesh), c.report);
        if (c.report.value("winding_flips").toInt() != 0)
            EXPECT_TRUE(mesh.normals.empty());
    }
    PolygonMesh mesh = inward;
    repair(mesh);
    EXPECT_EQ(mesh.triangles, subd_test::cube().triangles);
    mesh = strip;
    repair(mesh);
    // The original {2, 4, 3} with its last two corners swapped, which shows that the tail of the
    // strip was turned and not its start.
    EXPECT_EQ(mesh.triangles[2], (std::array<std::uint32_t, 3>{2, 3, 4}));
}

TEST(MeshRepair, SeparatesFansMeetingAtOneVertexOnRequest)
{
    // Two tetrahedra sharing only vertex 0.
    PolygonMesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, 0, -1}, {-1, -1, -1}, {-1, 1, -1}};
    // Along every edge exactly two triangles meet, so only vertex 0 is at fault: its six triangles
    // form two fans with no common edge.
    mesh.triangles = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}, {0, 4, 5}, {0, 5, 6}, {0, 6, 4}, {4, 6, 5}};
    for (const bool split : {false, true}) {
        PolygonMesh copy = mesh;
        // Welding is on in the same call, yet eight vertices are expected with splitting, so the
        // added vertex must not be merged back.
        const QJsonObject report = repair(copy, true, 0.0, split);
        EXPECT_EQ(report.value("separated_fan_vertices").toInt(), split ? 1 : 0);
        EXPECT_EQ(copy.vertices.size(), split ? 8u : 7u);
    }
}

TEST(MeshRepair, RefusesAPosedRigAndDoesNotWeldARiggedOne)
{
    PolygonMesh mesh;
    // Vertices 3 and 4 repeat the positions of 0 and 2, so there are two pairs that welding could
    // merge if the mesh had no rig.
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.triangles = {{0, 1, 2}, {3, 4, 5}};
    mesh.rig = MeshRig{};
    mesh.rig->bones.push_back({QStringLiteral("root"), -1, {0, 0, 0}, {0, 0, 1}, {}});
    mesh.rig->weights.assign(6, MeshWeights{MeshInfluence{0, 1.0}});
    PolygonMesh atRest = mesh;
    EXPECT_EQ(repair(atRest).value("coincident_vertices_welded").toInt(), 0);
    // The whole mesh is compared, rig and weights included, before the bone is rotated below.
    EXPECT_EQ(atRest, mesh);
    mesh.rig->bones[0].rotation = {0, 0, 10};
    EXPECT_EQ(varno_test::errorOf([&] { repair(mesh); }), "Reset the rig pose before repairing rest geometry.");
}

TEST(HoleFilling, FillsOnlyLoopsThatFitTheSizeAndFlatness)
{
    const double diagonal = std::sqrt(8.0);
    PolygonMesh open = mesh_test::withoutTriangles(subd_test::cube(), {2, 3});
    // The hole's corner 7 lifted by 1 % of the diagonal.
    PolygonMesh bent = open;
    bent.vertices[7].z += 0.01 * diagonal;
    // Two triangles that share only vertex 0 removed: two holes meeting
    // there, where the boundary branches.
    PolygonMesh touching = mesh_test::withoutTriangles(subd_test::cube(), {0, 4});
    struct Case {
        const char* name;
        PolygonMesh mesh;
        double maxHole;
        bool curved;
        int filled;
    };
    // In each case one rule decides. Equality with the diagonal still fits, while a limit smaller
    // by one part in a billion does not. The limits of 10 and 500 are well above the holes' sizes,
    // leaving flatness, branching or the loop's vertex count to settle it. At 512 vertices both
    // loops of the ring are filled, at 513 neither is.
    const Case cases[] = {
        {"square hole", open, diagonal, false, 1},
        {"just too wide", open, diagonal * (1 - 1e-9), false, 0},
        {"curved, strict", bent, 10, false, 0},
        {"curved, shallow fill", bent, 10, true, 1},
        {"holes sharing a vertex", touching, 10, false, 0},
        {"512-vertex loops", annulus(512), 500, false, 2},
        {"513-vertex loops", annulus(513), 500, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonMesh mesh = c.mesh;
        EXPECT_EQ(fillMeshHoles(mesh, c.maxHole, c.curved), c.filled);
        // The returned count must agree with the mesh: a refused hole may not leave added
        // triangles behind.
        EXPECT_EQ(mesh.triangles.size() > c.mesh.triangles.size(), c.filled > 0);
    }
    PolygonMesh mesh = open;
    fillMeshHoles(mesh, diagonal, false);
    EXPECT_EQ(mesh.triangles.size(), 12u);
    EXPECT_EQ(repair(mesh), counts(0, 0, 0, 0, 0, 0, 0, false, false)); // wound outward already
}

TEST(HoleFilling, ClipsAnLShapedHoleAroundItsNotch)
{
    // A 3 x 3 square sheet with an L-shaped hole of area 3.
    PolygonMesh mesh;
    mesh.vertices = {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}, // outer
                     {1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1.5, 2, 0}, {1.5, 1.5, 0}, {1, 1.5, 0}};
    mesh.triangles = {{0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6},
                      {3, 0, 4}, {3, 4, 9}, {3, 9, 8}, {3, 8, 7}};
    // The loop runs counter-clockwise seen from above, and vertex 8 at (1.5, 1.5) is its inward
    // corner. Six vertices give 6 - 2 = 4 triangles.
    const std::vector<MeshTriangle> fill = fillPlanarHole(mesh, {4, 5, 6, 7, 8, 9}, 10, false);
    ASSERT_EQ(fill.size(), 4u);
    double area = 0.0;
    for (const MeshTriangle& t : fill) {
        const double z = cross(mesh.vertices[t[1]] - mesh.vertices[t[0]], mesh.vertices[t[2]] - mesh.vertices[t[0]]).z;
        // The sign matters as much as the sum. A plain fan from vertex 4 would also add up to
        // 0.75, but its triangle 4, 7, 8 crosses the notch and counts -0.125.
        EXPECT_GT(z, 0.0);
        area += z / 2.0;
    }
    // A unit square less a notch of 0.5 by 0.5 leaves 1 - 0.25 = 0.75.
    EXPECT_DOUBLE_EQ(area, 0.75); // the L itself, not the notch
}

TEST(HoleFilling, GivesFilledTrianglesPlanarUvs)
{
    PolygonMesh mesh = mesh_test::withoutTriangles(subd_test::cube(), {2, 3});
    mesh.uvs.assign(3 * mesh.triangles.size(), MeshUv{0.1, 0.2});
    ASSERT_EQ(fillMeshHoles(mesh, 4.0, false), 1);
    ASSERT_EQ(mesh.uvs.size(), 36u);
    const std::uint32_t first = 4; // the loop starts at its lowest vertex
    int seen = 0;
    // Ten triangles were left, owning UVs 0 to 29, so the two added ones own 30 to 35. Dividing a
    // corner number by three gives the triangle, the remainder its corner.
    for (std::size_t c = 30; c < 36; ++c)
        if (mesh.triangles[c / 3][c % 3] == first) {
            EXPECT_EQ(mesh.uvs[c], (MeshUv{0.5, 0.5}));
            ++seen;
        }
    // Without this the loop could pass having compared nothing, if no added triangle used vertex
    // 4.
    EXPECT_GT(seen, 0);
    EXPECT_NO_THROW(validatePolygonMesh(mesh));
}

TEST(HoleFilling, AgreesWithCgalOnHolesAndTheClosedVolume)
{
    // A fine torus with three tube quads removed: CGAL counts three border
    // cycles; shallow fill closes them and both measure the same volume.
    PolygonMesh mesh = mesh_test::withoutTriangles(mesh_test::torus(60, 24), {10, 11, 400, 401, 900, 901});
    EXPECT_EQ(cgal_reference::borderCycles(cgal_reference::surfaceMesh(mesh)), 3u);
    EXPECT_EQ(meshDiagnostics(mesh, false, {}, nullptr).value("boundary_loops_global").toInt(), 3);
    const QJsonObject report = repair(mesh, true, 20.0, false, true);
    EXPECT_EQ(report.value("holes_filled").toInt(), 3);
    // The removed quads lie on a curved tube, so all three holes need the shallow fill and none
    // counts as planar.
    EXPECT_EQ(report.value("planar_holes_filled").toInt(), 0);
    EXPECT_EQ(cgal_reference::borderCycles(cgal_reference::surfaceMesh(mesh)), 0u);
    const double ours = meshDiagnostics(mesh, false, {}, nullptr).value("volume_mm3").toDouble();
    // The tolerance is relative, a billionth of the volume. The comparison comes after the check
    // for zero border cycles, since an open mesh encloses no definite volume.
    EXPECT_NEAR(ours, cgalVolume(mesh), 1e-9 * ours);
}
