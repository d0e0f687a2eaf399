// Picking the control edge or vertex nearest a click on a SubD surface.

#include "mesh/subd/subd_cage_edit.h"
#include "mesh/workbench/control_pick.h"
#include "tests/mesh/cage_shapes.h"
#include "tests/mesh/subd_test_support.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <set>

using namespace ruvo;

namespace {

// Unpacks the two 32-bit halves of an edge key into a set, so that the comparisons do not depend
// on which end is stored first.
std::set<std::uint32_t> ends(std::uint64_t edge)
{
    return {static_cast<std::uint32_t>(edge & 0xffffffffu), static_cast<std::uint32_t>(edge >> 32)};
}

} // namespace

TEST(ControlPick, NearestEdgeAndVertexOfTheClickedControlFace)
{
    // The cube's +X square is triangles 10 and 11 over vertices 1, 3, 7, 5.
    PolygonMesh mesh = subd_test::cube();
    Entity entity = cage_shapes::pairedEntity(mesh);
    const SubdCageEdit cage = controlCageForEditing(mesh, entity, true);
    // Triangle 11 is 1-7-5 and has neither edge 3-7 nor edge 1-3. Both triangles giving the same
    // answer shows that the search covers the whole square and that its diagonal 1-7 is not
    // offered as an edge.
    for (const std::int64_t triangle : {10, 11}) {
        EXPECT_EQ(ends(nearestControlEdge(mesh, cage, triangle, {1.0, 0.9, 0.0}, true)), (std::set<std::uint32_t>{3, 7}));
        EXPECT_EQ(ends(nearestControlEdge(mesh, cage, triangle, {1.0, 0.0, -0.8}, false)),
                  (std::set<std::uint32_t>{1, 3}));
        // The point is 0.1 and 0.05 from vertex 7 in y and z, well away from the other corners.
        EXPECT_EQ(nearestControlVertex(mesh, cage, triangle, {1.0, 0.9, 0.95}), 7u);
        EXPECT_EQ(nearestControlVertex(mesh, cage, triangle, {1.0, -0.6, -0.7}), 1u);
    }
}

TEST(ControlPick, Refusals)
{
    // A tetrahedron's faces stay triangles.
    PolygonMesh triangles;
    triangles.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    triangles.triangles = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    Entity plain = subd_test::meshEntity(triangles);
    const SubdCageEdit unpaired = controlCageForEditing(triangles, plain, true);
    // The last argument asks for an edge that can start a ring, which needs a quad. With false,
    // the same triangle is accepted.
    EXPECT_EQ(varno_test::errorOf([&] { nearestControlEdge(triangles, unpaired, 2, {0, 0, 1}, true); }),
              "Pick a four-sided control face before inserting a ring.");
    // The point is vertex 3 itself, where edges 0-3 and 2-3 are equally near, so only two distinct
    // ends are required.
    EXPECT_EQ(ends(nearestControlEdge(triangles, unpaired, 2, {0, 0, 1}, false)).size(), 2u);

    PolygonMesh mesh = subd_test::cube();
    Entity entity = subd_test::withSubd(cage_shapes::pairedEntity(mesh), 1);
    // Applying SubD replaced the stored geometry, so the mesh is decoded again to match the
    // record.
    mesh = decodePolygonMeshData(entity.geometryData);
    const SubdCageEdit level1 = controlCageForEditing(mesh, entity, true);
    ASSERT_EQ(level1.level, 1);
    // Level 1 gives 6 · 4 · 2 = 48 triangles, so this index lies far outside the surface.
    EXPECT_EQ(varno_test::errorOf([&] { nearestControlVertex(mesh, level1, 10'000, {0, 0, 0}); }),
              "The picked triangle does not map to the saved control cage.");
}
