// Branches and pockets grown from a patch of a SubD cage.

#include "mesh/cage/cage_branch.h"
#include "mesh/core/mesh_diagnostics.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/subd/subd_creases.h"
#include "tests/mesh/cage_shapes.h"
#include "tests/mesh/mesh_test_shapes.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace ruvo;

namespace {

// Grows branches and pockets from patches of small cube and torus cages and checks the new cage,
// the evaluated mesh and the report. A Surface keeps a mesh together with the entity it belongs
// to, because branchCage takes both and updates both. With SubD the mesh is the smoothed surface,
// and the control cage has to be read back from the entity's record; at level 0 the mesh is the
// cage itself. The expected counts follow from the patch's boundary: each station adds one ring of
// vertices and one band of wall quads.
struct Surface {
    PolygonMesh mesh;
    Entity entity;
};

// The side-20 cube cage, paired by squares, with SubD at the level.
Surface cube(int level, bool uvs = false)
{
    PolygonMesh cage = subd_test::cube(10);
    if (uvs)
        for (std::size_t t = 0; t < cage.triangles.size(); ++t)
            for (const MeshUv uv : {MeshUv{0, 0}, MeshUv{1, 0}, MeshUv{1, 1}})
                cage.uvs.push_back(t % 2 ? MeshUv{uv[0] * uv[1], uv[1]} : uv);
    Entity entity = cage_shapes::pairedEntity(cage);
    if (level > 0)
        entity = subd_test::withSubd(entity, level);
    // The mesh is decoded from the entity's own geometry, so the two agree from the start,
    // smoothed or not.
    return {decodePolygonMeshData(entity.geometryData), entity};
}

PolygonMesh cageOf(const Entity& entity)
{
    const QJsonObject record = entity.meshEditing.value("subd").toObject();
    return decodePolygonMeshData(base64FromJson(record.value("cage").toObject().value("mesh")));
}

// Takes the surface by value, so each case starts from an unchanged cage. The default triangle 2
// is one half of the cube's top square and stands for the whole square.
std::string branchError(Surface s, std::vector<BranchStation> stations, bool inward = false,
                        std::vector<std::int32_t> triangles = {2})
{
    QJsonObject report;
    return varno_test::errorOf([&] {
        branchCage(report, s.mesh, s.entity, std::nullopt, triangles, {}, std::move(stations), std::nullopt,
                   std::nullopt, nullptr, inward);
    });
}

BranchStation at(const Vec3& offset)
{
    BranchStation s;
    s.offset = offset;
    return s;
}

} // namespace

TEST(CageBranch, StraightBranchFromAPickedFaceAndAShallowPocket)
{
    Surface s = cube(1);
    QJsonObject report;
    // At level 1 every control quad covers 8 evaluated triangles: 9 lies in
    // the second, the top.
    branchCage(report, s.mesh, s.entity, 9, {}, {}, {}, 50.0, std::nullopt, nullptr, false);
    EXPECT_EQ(report.value("subd_level").toInt(), 1);
    EXPECT_FALSE(report.value("recess").toBool());
    // The top square has four edges, so one station adds four vertices and four wall quads. The
    // cage goes from 8 to 12 vertices and from 12 to 20 triangles; the square itself becomes the
    // end of the branch and is not counted as added.
    EXPECT_EQ(report.value("added_cage_vertices").toInt(), 4);
    EXPECT_EQ(report.value("added_cage_quads").toInt(), 4);
    EXPECT_EQ(report.value("branch_boundary_edges").toInt(), 4);
    EXPECT_EQ(report.value("source_patch_triangles").toInt(), 2);
    const PolygonMesh cage = cageOf(s.entity);
    ASSERT_EQ(cage.vertices.size(), 12u);
    ASSERT_EQ(cage.triangles.size(), 20u);
    // New vertices are appended after the old eight, which keep their indices. The top lies at z =
    // 10, so a distance of 50 puts the new ring at 60.
    for (std::size_t v = 8; v < 12; ++v)
        EXPECT_EQ(cage.vertices[v].z, 60.0);
    // The reported ID is that of the cage after the change, not of the one passed in.
    EXPECT_EQ(report.value("cage_topology_id").toString(), meshTopologyId(cage));
    EXPECT_EQ(report.value("cage_bounds").toObject().value("max_mm").toArray()[2].toDouble(), 60.0);
    const QJsonObject diagnostics = meshDiagnostics(s.mesh, false, {}, nullptr);
    EXPECT_EQ(diagnostics.value("boundary_loops_global").toInt(), 0);
    // The bare cube cage has a volume of 20 x 20 x 20 = 8000.
    EXPECT_GT(diagnostics.value("volume_mm3").toDouble(), 8000.0);

    // A pocket 2 mm into a 2 x 2 block of a torus cage at level 0.
    const PolygonMesh torus = mesh_test::torus(24, 12);
    Surface pocket{torus, cage_shapes::pairedEntity(torus)};
    report = {};
    // This torus has 12 squares to a ring, so 24 triangles. Triangles 0 and 2 name two
    // neighbouring squares, and 24 and 26 the two beside them in the next ring. The negative
    // distance alone makes it a pocket; the inward flag stays false.
    branchCage(report, pocket.mesh, pocket.entity, std::nullopt, {0, 2, 24, 26}, meshTopologyId(torus), {}, -2.0,
               std::nullopt, nullptr, false);
    EXPECT_TRUE(report.value("recess").toBool());
    EXPECT_EQ(report.value("subd_level").toInt(), 1); // the saved level 0 is raised to 1
    // Smoothing changes the volume by itself, so the pocket is compared with a torus smoothed to
    // the same level and not with the raw cage.
    Surface smooth{torus, subd_test::withSubd(cage_shapes::pairedEntity(torus), 1)};
    EXPECT_LT(meshDiagnostics(pocket.mesh, false, {}, nullptr).value("volume_mm3").toDouble(),
              meshDiagnostics(decodePolygonMeshData(smooth.entity.geometryData), false, {}, nullptr)
                  .value("volume_mm3").toDouble());
}

TEST(CageBranch, StationsAreCheckedInOrder)
{
    // Both kinds of scale are set, which is refused even though each value is within range.
    BranchStation scaled = at({0, 0, 20});
    scaled.scaleXyz = Vec3{1, 1, 1};
    scaled.scale = 2.0;
    BranchStation capEarly = at({0, 0, 20});
    capEarly.cap = {{0, 0, 30}};
    BranchStation capOnQuad = at({0, 0, 20});
    capOnQuad.cap = {{0, 0, 30}}; // a single quad has no inner vertex
    // One rim point is given where the square's boundary has four vertices.
    BranchStation shortRim = at({0, 0, 20});
    shortRim.rim = {{0, 0, 30}};
    BranchStation tilted = at({0, 0, 20});
    tilted.normal = Vec3{0, 0, 0};
    struct Case {
        const char* name;
        std::vector<BranchStation> stations;
        bool inward;
        const char* message;
    };
    // The 13 stations also repeat one position, yet the error names the count, so the count is
    // checked first. A first station with a zero offset coincides with the patch centre and is
    // refused like a repeat.
    const Case cases[] = {
        {"no station", {}, false, "Supply 1–12 branch stations."},
        {"13 stations", std::vector<BranchStation>(13, at({0, 0, 5})), false, "Supply 1–12 branch stations."},
        {"first at the centre", {at({0, 0, 0})}, false, "Place consecutive branch stations at different positions."},
        {"repeated station", {at({0, 0, 5}), at({0, 0, 5})}, false,
         "Place consecutive branch stations at different positions."},
        {"pocket outward", {at({0, 0, 5})}, true, "The first pocket station must be inside the selected surface."},
        {"branch inward", {at({0, 0, -5})}, false, "The first branch station must extend outside the selected surface."},
        {"scale with scale_xyz", {scaled}, false, "Use three scale_xyz values from 0.05–10 instead of the uniform scale."},
        {"cap before the end", {capEarly, at({0, 0, 40})}, false,
         "Give one finite cap point per inspected interior vertex, in index order and only at the final station."},
        {"cap without inner vertex", {capOnQuad}, false,
         "Give one finite cap point per inspected interior vertex, in index order and only at the final station."},
        {"short rim", {shortRim}, false,
         "Give one finite station rim point per inspected boundary vertex, in boundary order."},
        {"zero normal", {tilted}, false,
         "Each branch station needs a finite offset, scale 0.05–10 and an optional nonzero normal."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(branchError(cube(1), c.stations, c.inward), c.message) << c.name;
    EXPECT_EQ(varno_test::errorOf([&] {
                  Surface s = cube(1);
                  QJsonObject report;
                  branchCage(report, s.mesh, s.entity, std::nullopt, {2}, QStringLiteral("stale"), {}, 5.0,
                             std::nullopt, nullptr, false);
              }),
              "The control cage topology changed. Inspect the cage again.");
    // The cube cage has 12 triangles, numbered 0 to 11, so 12 is the first index outside.
    EXPECT_EQ(branchError(cube(1), {at({0, 0, 5})}, false, {12}),
              "A selected cage triangle index is outside the control mesh.");

    BranchStation unit = at({0, 0, 20});
    unit.scaleXyz = Vec3{1, 1, 1};
    Surface a = cube(0);
    Surface b = cube(0);
    QJsonObject ra;
    QJsonObject rb;
    // The explicit level 0 keeps the result as the unsmoothed cage. A scale_xyz of 1, 1, 1 must
    // match leaving the scale out, in the mesh as well as the report.
    branchCage(ra, a.mesh, a.entity, std::nullopt, {2}, {}, {unit}, std::nullopt, 0, nullptr, false);
    branchCage(rb, b.mesh, b.entity, std::nullopt, {2}, {}, {at({0, 0, 20})}, std::nullopt, 0, nullptr, false);
    EXPECT_EQ(a.mesh, b.mesh);
    EXPECT_EQ(ra, rb);
}

TEST(CageBranch, AuthoredRimsCapsWallUvsAndCreases)
{
    // A 2 x 2 block of torus squares: one inner vertex (at(1, 1) = 7), a
    // crease inside the block that travels with the cap.
    PolygonMesh torus = mesh_test::torus(8, 6);
    Entity entity = cage_shapes::pairedEntity(torus);
    SubdCreases creases;
    // The first crease runs from the block's edge to its inner vertex; the second lies away from
    // the block and must survive unchanged.
    creases.edges[edgeKey(1, 7)] = 2.0;
    creases.edges[edgeKey(30, 31)] = 1.0;
    storeSubdCreases(entity, torus, creases);
    const std::vector<std::int32_t> block{0, 2, 12, 14};
    std::vector<Vec3> rim;
    // The rings of this torus have six vertices, so the block covers 0 to 2, 6 to 8 and 12 to 14.
    // The list walks round its outside and leaves out the inner vertex 7; a rim has to follow this
    // boundary order.
    for (const std::uint32_t b : std::vector<std::uint32_t>{0, 6, 12, 13, 14, 8, 2, 1})
        rim.push_back(torus.vertices[b] * 1.2);
    // A zero offset is accepted here because the authored rim gives the station its place.
    BranchStation out = at(Vec3{});
    out.rim = rim;
    BranchStation end = at(Vec3{});
    end.rim = rim;
    // The end rim lies at 1.2 x 1.1 = 1.32 times the original points, and the cap point at 1.4, so
    // the shape keeps growing outward.
    for (Vec3& p : end.rim)
        p *= 1.1;
    end.cap = {torus.vertices[7] * 1.4};
    QJsonObject report;
    PolygonMesh mesh = torus;
    mesh.uvs.assign(3 * mesh.triangles.size(), MeshUv{0.5, 0.5});
    branchCage(report, mesh, entity, std::nullopt, block, {}, {out, end}, std::nullopt, 0, nullptr, false);
    EXPECT_EQ(report.value("authored_rim_count").toInt(), 2);
    EXPECT_EQ(report.value("authored_cap_control_count").toInt(), 1);
    EXPECT_EQ(report.value("added_cage_vertices").toInt(), 16);
    // Two stations with eight wall quads each make 16 quads, or 32 triangles, on top of the
    // torus's 8 x 6 x 2 = 96.
    ASSERT_EQ(mesh.triangles.size(), 96u + 32u);
    // The inner vertex keeps its index and moves to the authored cap point, which is why only the
    // 16 rim vertices count as added.
    EXPECT_EQ(mesh.vertices[7], torus.vertices[7] * 1.4);
    // The walls follow the old triangles, with three UVs per triangle, so their first corner is
    // entry 288. Around the branch u advances by 1/8 per wall quad, and the last corner lies at
    // the start of the eighth, 7/8.
    EXPECT_EQ(mesh.uvs[3 * 96], (MeshUv{0, 0}));
    EXPECT_EQ(mesh.uvs.back(), (MeshUv{7.0 / 8.0, 1.0}));
    const SubdCreases carried = readSubdCreases(mesh, entity);
    EXPECT_TRUE(carried.edges.contains(edgeKey(30, 31)));
    // Vertex 1 stays behind on the base while the cap gets a copy of it, so the old key is gone.
    // The size of 2 shows that the crease lives on under a new key.
    EXPECT_FALSE(carried.edges.contains(edgeKey(1, 7)));
    EXPECT_EQ(carried.edges.size(), 2u);
    // The 48 squares of the torus and the 16 wall quads make 64, so the walls are recorded as
    // quads too.
    EXPECT_EQ(readQuadLayout(entity, mesh).size(), 64u);
}
