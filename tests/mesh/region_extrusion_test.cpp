// Planar region extrusion: attached regions lift with walls, loose sheets
// become closed slabs, and every refusal comes before any change.

#include "mesh/core/mesh_diagnostics.h"
#include "mesh/core/region_extrusion.h"
#include "model/records/entity.h"
#include "tests/mesh/cage_shapes.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

using namespace ruvo;

namespace {

// Builds the selection mask that extrudeMeshRegion takes, one flag per triangle, so count has to
// equal the mesh's triangle count. The listed indices are written unchecked and must lie below
// count.
std::vector<bool> bits(std::size_t count, std::initializer_list<std::size_t> set)
{
    std::vector<bool> region(count, false);
    for (const std::size_t t : set)
        region[t] = true;
    return region;
}

double volume(const PolygonMesh& mesh)
{
    return meshDiagnostics(mesh, false, {}, nullptr).value("volume_mm3").toDouble();
}

} // namespace

TEST(RegionExtrusion, LiftsABoxTopWithWalls)
{
    PolygonMesh mesh = subd_test::cube(10); // side 20, top triangles 2 and 3
    Entity entity(EntityKind::Mesh);
    // Colour keys run one above the triangle index: key 3 belongs to triangle 2, the first of the
    // two lifted ones.
    entity.faceColors.insert(3, QColor(Qt::red));
    const ExtrusionResult result = extrudeMeshRegion(mesh, entity, bits(12, {2, 3}), 100.0);
    EXPECT_EQ(result.report, (QJsonObject{{"selected_triangles", 2}, {"boundary_edges", 4}, {"added_triangles", 8},
                                           {"distance_mm", 100.0}, {"closed_base_added", false}}));
    EXPECT_EQ(mesh.vertices.size(), 12u);
    // Four pairs for the four new corners, in the order of the walk round the top. Both halves of
    // a pair are equal because a new corner comes from one old vertex, not from a point between
    // two.
    EXPECT_EQ(result.parents, (ParentEdges{{4, 4}, {5, 5}, {7, 7}, {6, 6}}));
    // The box holds 20 x 20 x 20 = 8000 mm³ and the lifted column adds 20 x 20 x 100 = 40000.
    EXPECT_NEAR(volume(mesh), 8000.0 + 400.0 * 100.0, 1e-6);
    EXPECT_EQ(meshDiagnostics(mesh, false, {}, nullptr).value("boundary_loops_global").toInt(), 0);
    // One source per triangle of the result: the 12 of the box and the 8 of the walls.
    EXPECT_EQ(result.sources.size(), 20u);
    // The red top stays red; its walls take their owner's colour.
    EXPECT_EQ(entity.faceColors.value(3), QColor(Qt::red));
}

TEST(RegionExtrusion, PushesAGridPatchIntoAPocket)
{
    PolygonMesh mesh = cage_shapes::plate(4, 4); // squares of 10 mm, facing +z
    const std::size_t vertices = mesh.vertices.size();
    // The middle 2 x 2 squares: one inner vertex (at(2, 2) = 12) moves in place.
    std::vector<bool> region(mesh.triangles.size(), false);
    // Square (i, j) owns two consecutive triangles: (1, 1) is square 1 * 4 + 1 = 5, so it sets
    // triangles 10 and 11.
    for (const int i : {1, 2})
        for (const int j : {1, 2})
            region[2 * (j * 4 + i)] = region[2 * (j * 4 + i) + 1] = true;
    Entity entity(EntityKind::Mesh);
    const ExtrusionResult result = extrudeMeshRegion(mesh, entity, region, -50.0);
    EXPECT_EQ(result.report.value("boundary_edges").toInt(), 8);
    // The eight rim vertices must stay with the surrounding plate, so they get copies at the
    // bottom of the pocket. The ninth vertex of the patch touches no unselected triangle and needs
    // no copy.
    EXPECT_EQ(mesh.vertices.size(), vertices + 8);
    EXPECT_EQ(mesh.vertices[12], (Vec3{20, 20, -50}));
    for (std::size_t t = 32; t < mesh.triangles.size(); ++t) { // walls face into the pocket
        const auto& w = mesh.triangles[t];
        const Vec3 normal = cross(mesh.vertices[w[1]] - mesh.vertices[w[0]], mesh.vertices[w[2]] - mesh.vertices[w[0]]);
        const Vec3 middle = (mesh.vertices[w[0]] + mesh.vertices[w[1]] + mesh.vertices[w[2]]) / 3.0;
        // The reference point lies on the pocket's vertical axis at the triangle's own height, so
        // the difference is a horizontal vector pointing away from the axis. A negative product
        // means that the wall's normal points towards the axis.
        EXPECT_LT(dot(normal, middle - Vec3{20, 20, middle.z}), 0.0) << t;
    }
    EXPECT_NO_THROW(validatePolygonMesh(mesh));
}

TEST(RegionExtrusion, ALooseTriangleBecomesAClosedPrism)
{
    for (const double d : {10.0, -10.0}) {
        PolygonMesh mesh;
        mesh.vertices = {{0, 0, 0}, {6, 0, 0}, {0, 4, 0}};
        mesh.triangles = {{0, 1, 2}};
        mesh.uvs = {{0, 0}, {1, 0}, {0, 1}};
        Entity entity(EntityKind::Mesh);
        // An empty mask selects the whole mesh, unlike a mask of false flags, which is refused in
        // the test below.
        const ExtrusionResult result = extrudeMeshRegion(mesh, entity, {}, d);
        EXPECT_TRUE(result.report.value("closed_base_added").toBool());
        EXPECT_EQ(mesh.vertices.size(), 6u);
        // The lifted triangle, its base and two triangles for each of three walls: 1 + 1 + 6 = 8,
        // with three UVs each.
        EXPECT_EQ(mesh.triangles.size(), 8u);
        EXPECT_EQ(mesh.uvs.size(), 24u);
        EXPECT_NEAR(volume(mesh), 12.0 * 10.0, 1e-9) << d; // outward wound either way
        EXPECT_EQ(meshDiagnostics(mesh, false, {}, nullptr).value("boundary_loops_global").toInt(), 0);
    }
}

TEST(RegionExtrusion, RefusalsLeaveTheMeshAlone)
{
    PolygonMesh bent = cage_shapes::plate(2, 1);
    // Over a 10 mm square this tilts a normal by just 1e-7 radians, so the case reaches the
    // planarity refusal and not the one about orientation that the larger tilt below gets.
    bent.vertices[5].z = 1e-6; // out of the first triangle's plane
    PolygonMesh tilted = cage_shapes::plate(2, 1);
    tilted.vertices[2].z = 1e-4; // turns triangle 2's normal by about 0.0006 degrees
    PolygonMesh corners = cage_shapes::plate(2, 2); // squares 0 and 3 meet at one vertex
    struct Case {
        const char* name;
        PolygonMesh mesh;
        std::vector<bool> region;
        double distance;
        const char* message;
    };
    const Case cases[] = {
        {"zero distance", subd_test::cube(), {}, 1e-8, "Enter a nonzero extrusion distance."},
        {"empty region", subd_test::cube(), std::vector<bool>(12, false), 5, "Choose a connected region of mesh faces."},
        {"not planar", bent, {}, 5, "The chosen region is not planar."},
        {"tilted", tilted, {}, 5, "Choose faces on one oriented plane for this extrusion."},
        {"touching squares", corners, bits(8, {0, 1, 6, 7}), 5, "Select one connected face region with a boundary."},
        {"box top pushed down", subd_test::cube(10), bits(12, {2, 3}), -5,
         "Extrusion would overlap a neighboring wall. Cut this region with a Boolean instead."},
        {"closed shell", subd_test::cube(), {}, 5, "Choose faces on one oriented plane for this extrusion."},
    };
    for (const Case& c : cases) {
        // A fresh copy per case, so that the comparison at the end can show a change made before
        // the refusal.
        PolygonMesh mesh = c.mesh;
        Entity entity(EntityKind::Mesh);
        EXPECT_EQ(varno_test::errorOf([&] { extrudeMeshRegion(mesh, entity, c.region, c.distance); }), c.message)
            << c.name;
        EXPECT_EQ(mesh, c.mesh) << c.name;
    }
}
