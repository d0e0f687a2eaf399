// The protected-region guard and the before-and-after edit report.
#include "mesh/editing/mesh_edit_report.h"
#include "mesh/editing/protected_region.h"

#include "editing_shapes.h"
#include "mesh/core/edge_split_rebuild.h"
#include "mesh/core/mesh_diagnostics.h"
#include "mesh/core/mesh_identity.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <cmath>
#include <functional>

using ruvo::PolygonMesh;
using ruvo::Vec3;
using varno_test::errorOf;

namespace {

// A 2 x 2 grid with UVs, normals and a one-bone rig: every attribute the guard checks.
PolygonMesh dressedGrid()
{
    // A grid of 2 cells a side has 9 vertices and 8 triangles, with x and y running from 0 to 2.
    PolygonMesh mesh = editing_test::grid(2);
    mesh.normals.assign(mesh.vertices.size(), {0, 0, 1});
    // UVs belong to triangle corners, not vertices, so they are appended in triangle order: corner
    // k of triangle t lands at 3 * t + k, 24 entries in all. Halving x and y brings them into the
    // range 0 to 1.
    for (const auto& t : mesh.triangles)
        for (std::uint32_t v : t)
            mesh.uvs.push_back({mesh.vertices[v].x / 2, mesh.vertices[v].y / 2});
    // The single bone has parent -1, the root, and every vertex hangs on bone 0 with full weight.
    // The weight list needs one entry per vertex.
    mesh.rig = ruvo::MeshRig{{{QStringLiteral("root"), -1, {0, 0, 0}, {0, 0, 1}, {}}},
                             std::vector<ruvo::MeshWeights>(mesh.vertices.size(), ruvo::MeshWeights{{{0, 1.0}}})};
    return mesh;
}

// Builds a protection mask with the listed indices set. The indices are not checked, so each must
// be below size: bits(8, {0}) protects triangle 0 of eight.
std::vector<bool> bits(std::size_t size, std::initializer_list<std::size_t> set)
{
    std::vector<bool> b(size, false);
    for (std::size_t i : set)
        b[i] = true;
    return b;
}

QJsonObject diagnostics(const PolygonMesh& mesh) { return ruvo::meshDiagnostics(mesh, false, std::nullopt, nullptr); }

} // namespace

// Runs a table of single edits through the guard, each compared with the exact message it should
// raise. The masks decide what counts: the same kind of edit passes or fails depending on which
// triangles or vertices are flagged.
TEST(ProtectedRegion, NamesTheFirstProtectedChange)
{
    const PolygonMesh before = dressedGrid();
    // Triangle 0 is (0, 1, 4); vertex 8 belongs to triangles 6 and 7 only.
    struct Case {
        const char* what;
        std::function<void(PolygonMesh&)> edit;
        // One flag per triangle, then below one per vertex. An empty list protects nothing, which
        // is how most cases use only one of the two.
        std::vector<bool> triangles;
        std::vector<bool> vertices;
        std::string message;
    };
    // Some edits are chosen to be barely visible. nextafter moves vertex 4 by the smallest
    // possible step, so positions are compared without a tolerance. The skin case splits weight
    // 1.0 into two halves on the same bone, which deforms alike but is stored differently and is
    // refused. The added triangle also grows the UVs to 3 * 9 = 27, so the attribute lists still
    // fit the mesh.
    const std::vector<Case> cases = {
        {"far vertex moved", [](PolygonMesh& m) { m.vertices[8].z = 1; }, bits(8, {0}), {}, ""},
        {"triangle added", [](PolygonMesh& m) { m.triangles.push_back({8, 7, 5}); m.uvs.resize(27); }, bits(8, {0}), {},
         "The operation rewrites topology. The protected region cannot be verified on the new mesh."},
        {"pose changed", [](PolygonMesh& m) { m.rig->bones[0].rotation.x = 5; }, bits(8, {0}), {},
         "The operation would change the skeleton of the protected mesh."},
        {"uvs removed", [](PolygonMesh& m) { m.uvs.clear(); }, bits(8, {0}), {},
         "The operation would remove or introduce mesh attributes on the protected surface."},
        {"corner 2 moved", [](PolygonMesh& m) { m.vertices[4].x = std::nextafter(1.0, 2.0); }, bits(8, {0}), {},
         "The operation would modify protected triangle 0 at vertex 4. Reduce the edit scope or select a different region."},
        {"corner uv changed", [](PolygonMesh& m) { m.uvs[1][0] = 0.25; }, bits(8, {0}), {},
         "The operation would modify protected triangle 0 at vertex 1. Reduce the edit scope or select a different region."},
        {"skin changed", [](PolygonMesh& m) { m.rig->weights[8] = ruvo::MeshWeights{{{0, 0.5}, {0, 0.5}}}; }, {},
         bits(9, {8}), "The operation would modify protected vertex 8. Reduce the edit scope or select a different region."},
        {"uv elsewhere at a protected vertex", [](PolygonMesh& m) { m.uvs[3 * 7 + 1][1] = 0.75; }, {}, bits(9, {8}),
         "The operation would change the UV of a protected vertex on triangle 7."},
        {"nothing protected", [](PolygonMesh& m) { m.vertices[0].x = 3; }, {}, {}, ""},
    };
    for (const Case& c : cases) {
        // Each case edits a fresh copy, so no change carries over into the next one.
        PolygonMesh after = before;
        c.edit(after);
        EXPECT_EQ(errorOf([&] { ruvo::checkProtectedRegion(before, after, c.triangles, c.vertices); }), c.message)
            << c.what;
    }
    // Only the attributes of protected corners count: triangle 7's corners are 4, 8, 7.
    PolygonMesh after = before;
    // Entry 22 is corner 1 of triangle 7, which is vertex 8. The table refuses this same edit when
    // vertex 8 is protected; here only triangle 0 is, and sharing vertex 4 with triangle 7 does
    // not extend the protection to that triangle's other corners.
    after.uvs[3 * 7 + 1][1] = 0.75;
    EXPECT_EQ(errorOf([&] { ruvo::checkProtectedRegion(before, after, bits(8, {0}), {}); }), "");
}

TEST(MeshEditReport, MovedVerticesInWorldMillimetres)
{
    const PolygonMesh before = editing_test::box({0, 0, 0}, {10, 10, 10});
    PolygonMesh after = before;
    // Every vertex shifts by the same amount, so the box moves as a whole and its volume must not
    // change.
    for (Vec3& p : after.vertices)
        p.x += 2.0;
    gp_Trsf placement;
    // Distances are reported after the placement is applied: 2 units in the mesh times the scale
    // of 10 gives 20 mm.
    placement.SetScaleFactor(10.0);
    const QJsonObject report = ruvo::meshEditReport(&before, after, placement, false, diagnostics(before), diagnostics(after));
    EXPECT_EQ(report["correspondence"].toString(), "same_indexed_topology");
    EXPECT_EQ(report["moved_vertices"].toInt(), 8);
    EXPECT_EQ(report["affected_vertices"].toInt(), 8);
    EXPECT_DOUBLE_EQ(report["max_displacement_mm"].toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(report["mean_displacement_mm"].toDouble(), 20.0);
    EXPECT_EQ(report["affected_triangles_before"].toInt(), 12);
    EXPECT_EQ(report["affected_triangles_after"].toInt(), 12);
    EXPECT_NEAR(report["volume_change_mm3"].toDouble(), 0.0, 1e-9);
    EXPECT_EQ(report["dihedral_scope"].toString(), "whole_mesh");
    // The corner at x = 0 moves to 2 and is scaled to 20, while y and z stay at 0.
    EXPECT_EQ(report["after_bounds_world"].toObject()["min_mm"].toArray(), (QJsonArray{20.0, 0.0, 0.0}));

    PolygonMesh tiny = before;
    tiny.vertices[0].x += 1e-11; // 1e-10 mm in the world: not moved
    const QJsonObject still = ruvo::meshEditReport(&before, tiny, placement, false, diagnostics(before), diagnostics(tiny));
    EXPECT_EQ(still["moved_vertices"].toInt(), 0);
    EXPECT_EQ(still["affected_triangles_after"].toInt(), 0);
}

TEST(MeshEditReport, AppendedVerticesAndRewrittenTopology)
{
    const PolygonMesh before = editing_test::octahedron(10.0);
    // Splitting every edge at its midpoint keeps the six old vertices in place.
    PolygonMesh split = before;
    ruvo::EdgeFractions all;
    // The 8 triangles visit 24 edge sides but only 12 edges, each seen from both neighbours.
    // Writing the fraction twice does no harm, as 0.5 means the same point from either end.
    for (const auto& t : before.triangles)
        for (std::size_t k = 0; k < 3; ++k)
            all[ruvo::edgeKey(t[k], t[(k + 1) % 3])] = 0.5;
    ruvo::rebuildWithEdgeSplits(split, all);
    // Moved after the split, so the new midpoints stay where they were and vertex 0 is the only
    // old vertex displaced.
    split.vertices[0].x += 1.0;
    const QJsonObject kept = ruvo::meshEditReport(&before, split, gp_Trsf(), true, diagnostics(before), diagnostics(split));
    EXPECT_EQ(kept["correspondence"].toString(), "stable_original_vertex_indices");
    EXPECT_EQ(kept["affected_triangles_before"].toInt(), 8);
    // Each of the 8 triangles becomes four, and none of the old index triples survives: 8 removed,
    // 32 added.
    EXPECT_EQ(kept["affected_triangles_after"].toInt(), 32);
    EXPECT_EQ(kept["moved_vertices"].toInt(), 1);
    // One moved vertex plus the 12 appended midpoints.
    EXPECT_EQ(kept["affected_vertices"].toInt(), 13);
    EXPECT_EQ(kept["vertex_count_change"].toInt(), 12);
    EXPECT_EQ(kept["triangle_count_change"].toInt(), 24);

    // The same two meshes, but without the caller's word that old vertices kept their indices.
    // Since the triangles differ too, vertices cannot be paired and no displacement can be given.
    const QJsonObject rewritten =
        ruvo::meshEditReport(&before, split, gp_Trsf(), false, diagnostics(before), diagnostics(split));
    EXPECT_EQ(rewritten["correspondence"].toString(), "topology_rewritten");
    // isNull is false for an absent key, so these two must be present and null, whereas
    // moved_vertices is left out entirely.
    EXPECT_TRUE(rewritten["affected_vertices"].isNull());
    EXPECT_TRUE(rewritten["max_displacement_mm"].isNull());
    EXPECT_FALSE(rewritten.contains("moved_vertices"));

    // A triangle turned in its index order counts as removed and added.
    PolygonMesh turned = before;
    // Rotating the three indices keeps the corners and the winding, so the surface is unchanged,
    // yet the ordered triple no longer matches.
    turned.triangles[3] = {turned.triangles[3][1], turned.triangles[3][2], turned.triangles[3][0]};
    const QJsonObject rotated = ruvo::meshEditReport(&before, turned, gp_Trsf(), true, diagnostics(before), diagnostics(turned));
    EXPECT_EQ(rotated["affected_triangles_before"].toInt(), 1);
    EXPECT_EQ(rotated["affected_triangles_after"].toInt(), 1);
}

TEST(MeshEditReport, NewMeshAndNullVolumes)
{
    const PolygonMesh after = editing_test::grid(2);
    QJsonObject afterDiagnostics = diagnostics(after);
    // An open sheet encloses no volume. The null volume is the premise of the checks below, so the
    // test stops here if it does not hold.
    ASSERT_TRUE(afterDiagnostics["volume_mm3"].isNull());
    // With no mesh before, its diagnostics are empty as well. Measures of the old state become
    // null, while counts are taken from zero, giving +9 vertices.
    const QJsonObject report = ruvo::meshEditReport(nullptr, after, gp_Trsf(), false, {}, afterDiagnostics);
    EXPECT_EQ(report["correspondence"].toString(), "new_mesh");
    EXPECT_TRUE(report["before_bounds_world"].isNull());
    EXPECT_TRUE(report["surface_area_before_mm2"].isNull());
    EXPECT_TRUE(report["volume_before_mm3"].isNull());
    EXPECT_TRUE(report["volume_after_mm3"].isNull());
    // A change needs both volumes, so it is null rather than zero.
    EXPECT_TRUE(report["volume_change_mm3"].isNull());
    EXPECT_EQ(report["vertex_count_change"].toInt(), 9);
    EXPECT_EQ(report["affected_triangles_after"].toInt(), 8);
    EXPECT_EQ(report["affected_triangles_before"].toInt(), 0);
    EXPECT_DOUBLE_EQ(report["surface_area_after_mm2"].toDouble(), 4.0);
}
