// Our self-intersection, hole and volume figures against CGAL's
// polygon-mesh processing on the same meshes, and the triangles a local
// region holds against CGAL's point-triangle distances.

#include "tests/mesh/cgal_reference.h"

#include <CGAL/squared_distance_3.h>

#include "mesh/core/mesh_diagnostics.h"
#include "tests/mesh/mesh_test_shapes.h"
#include "tests/mesh/subd_test_support.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <cmath>
#include <numbers>
#include <random>

using namespace ruvo;

namespace {

// The torus with one vertex of its outer equator pushed through the far
// side of the tube.
PolygonMesh dentedTorus()
{
    PolygonMesh mesh = mesh_test::torus(40, 16);
    // The vertex travels from x = 130 to x = 40, which is 30 mm beyond the inner wall at 70, so
    // the triangles around it must cut through that wall.
    mesh.vertices[0] = {40, 0, 0}; // the tube spans x 70..130 at u = 0
    return mesh;
}

} // namespace

TEST(MeshCgal, SelfIntersectionAgrees)
{
    // The cubes have side 2. An offset of 1 on each axis leaves them a common unit cube, while an
    // offset of 3 along x leaves a gap of 1.
    PolygonMesh cubes = subd_test::cube();
    mesh_test::append(cubes, subd_test::cube(), {1, 1, 1});
    PolygonMesh apart = subd_test::cube();
    mesh_test::append(apart, subd_test::cube(), {3, 0, 0});
    struct Case {
        const char* name;
        PolygonMesh mesh;
        bool intersects;
    };
    const Case cases[] = {
        {"clean torus", mesh_test::torus(40, 16), false},
        {"fine torus", mesh_test::torus(200, 60), false},
        {"crossing triangles", mesh_test::crossingTriangles(), true},
        {"interpenetrating cubes", cubes, true},
        {"cubes apart", apart, false},
        {"dented torus", dentedTorus(), true},
    };
    for (const Case& c : cases) {
        // The deep flag must be true here, since the self-intersection pass only runs when it is
        // asked for.
        const QJsonObject ours = meshDiagnostics(c.mesh, true, {}, nullptr).value("self_intersections").toObject();
        // The status is asserted first because zero pairs from a pass that ended early would prove
        // nothing.
        ASSERT_EQ(ours.value("status").toString(), "checked") << c.name;
        // Only yes or no is compared, as the reference answers with a bool and gives no number of
        // pairs to match.
        EXPECT_EQ(ours.value("pairs").toInt() > 0, c.intersects) << c.name;
        EXPECT_EQ(cgal_reference::selfIntersects(cgal_reference::surfaceMesh(c.mesh)), c.intersects) << c.name;
    }
}

TEST(MeshCgal, HolesAgree)
{
    const PolygonMesh torus = mesh_test::torus(40, 16);
    struct Case {
        const char* name;
        PolygonMesh mesh;
        std::size_t holes;
    };
    // Triangles 0 to 3 adjoin each other and open a single larger hole, whereas 0 and 600 lie
    // apart and open two. The expected number is therefore of holes, not of removed triangles.
    const Case cases[] = {
        {"closed torus", torus, 0},
        {"one hole", mesh_test::withoutTriangles(torus, {0}), 1},
        {"two holes", mesh_test::withoutTriangles(torus, {0, 600}), 2},
        {"one larger hole", mesh_test::withoutTriangles(torus, {0, 1, 2, 3}), 1},
        {"three holes", mesh_test::withoutTriangles(torus, {5, 400, 1000}), 3},
        {"cube without a side", mesh_test::withoutTriangles(subd_test::cube(), {0, 1}), 1},
    };
    for (const Case& c : cases) {
        const QJsonObject ours = meshDiagnostics(c.mesh, false, {}, nullptr);
        // Boundary loops are part of the plain report, so the deep pass stays off.
        EXPECT_EQ(static_cast<std::size_t>(ours.value("boundary_loops_global").toInt()), c.holes) << c.name;
        EXPECT_EQ(cgal_reference::borderCycles(cgal_reference::surfaceMesh(c.mesh)), c.holes) << c.name;
    }
}

TEST(MeshCgal, VolumeAgrees)
{
    // The volume of a closed mesh does not depend on where it stands. Away from the origin the
    // signed parts of the sum grow large and cancel, which would show up lost precision.
    PolygonMesh shifted = mesh_test::torus(64, 24);
    for (Vec3& v : shifted.vertices)
        v += Vec3{1000, -250, 40};
    struct Named {
        const char* name;
        PolygonMesh mesh;
    };
    // The dented torus crosses itself, but it is still closed and evenly wound, so its signed
    // volume is well defined and both sides must give the same number.
    const Named meshes[] = {
        {"cube", subd_test::cube(5.0)},
        {"torus", mesh_test::torus(64, 24)},
        {"torus away from the origin", shifted},
        {"dented torus", dentedTorus()},
    };
    for (const Named& m : meshes) {
        const QJsonObject ours = meshDiagnostics(m.mesh, false, {}, nullptr);
        const double reference = cgal_reference::volume(cgal_reference::surfaceMesh(m.mesh));
        // The tolerance is relative, so the small cube and the large torus are held to the same
        // number of digits.
        EXPECT_NEAR(ours.value("signed_volume_mm3").toDouble(), reference, 1e-9 * std::abs(reference)) << m.name;
    }
    // And both near the torus's closed form 2 pi^2 R r^2 for a fine mesh.
    const double exact = 2 * std::numbers::pi * std::numbers::pi * 100.0 * 30.0 * 30.0;
    const QJsonObject fine = meshDiagnostics(mesh_test::torus(400, 200), false, {}, nullptr);
    // The closed form is about 1,776,529 mm³. One part in a thousand leaves room for the flat
    // facets, which enclose slightly less than the round tube.
    EXPECT_NEAR(fine.value("volume_mm3").toDouble(), exact, 1e-3 * exact);
}

// A brush sphere anywhere about the mesh holds exactly the triangles that
// come within its radius of its centre.
TEST(MeshCgal, ALocalRegionHoldsTheTrianglesWithinItsRadius)
{
    using Reference = cgal_reference::Kernel;
    const PolygonMesh mesh = mesh_test::torus(60, 30, 100.0, 30.0);
    // A fixed seed repeats the same regions on every run, so the k printed with a failure leads
    // back to one sphere.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int regions = 0;
    for (int k = 0; k < 200; ++k) {
        // Centres on, inside and outside the tube; radii from a fraction of a triangle to a large patch.
        const double u = 2.0 * std::numbers::pi * unit(random);
        const double v = 2.0 * std::numbers::pi * unit(random);
        // The distance from the tube's centre circle runs from 20 to 40 around the tube radius of
        // 30, which puts centres up to 10 mm inside or outside the surface.
        const double off = 30.0 + 20.0 * (unit(random) - 0.5);
        const double ring = 100.0 + off * std::cos(v);
        // The product of two random numbers leans towards zero, so small radii are frequent and
        // large ones, up to 40.5, are rare.
        const MeshSphereRegion sphere{{ring * std::cos(u), ring * std::sin(u), off * std::sin(v)},
                                      0.5 + 40.0 * unit(random) * unit(random)};
        const Reference::Point_3 centre(sphere.center.x, sphere.center.y, sphere.center.z);
        // The reference returns squared distances, so the radius is squared once instead of taking
        // a root for each triangle.
        const double reach = sphere.radius * sphere.radius;
        std::vector<bool> within(mesh.triangles.size());
        std::vector<bool> edge(mesh.triangles.size());
        qint64 sure = 0;
        qint64 unsure = 0;
        for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
            const auto point = [&](int corner) {
                const Vec3& p = mesh.vertices[mesh.triangles[t][static_cast<std::size_t>(corner)]];
                return Reference::Point_3(p.x, p.y, p.z);
            };
            // Each of the 3,600 triangles is measured directly, with no tree or box to skip one,
            // so the reference cannot share a culling mistake with the code under test.
            const double d = CGAL::squared_distance(centre, Reference::Triangle_3(point(0), point(1), point(2)));
            within[t] = d <= reach;
            // Within a whisker of the radius either answer is right.
            edge[t] = std::abs(d - reach) <= 1e-9 * reach;
            if (edge[t])
                ++unsure;
            else if (within[t])
                ++sure;
        }
        const QJsonObject region = meshDiagnostics(mesh, false, sphere, nullptr).value("region").toObject();
        const qint64 held = region.value("triangle_count").toInteger();
        // Triangles on the rim may be counted or not, so the count has to lie between the certain
        // ones and the certain plus the doubtful ones.
        EXPECT_GE(held, sure) << k;
        EXPECT_LE(held, sure + unsure) << k;
        // The count above cannot tell which triangles were held, so the listed indices are checked
        // one by one as well.
        for (const QJsonValue& index : region.value("triangle_indices").toArray()) {
            const auto t = static_cast<std::size_t>(index.toInteger());
            EXPECT_TRUE(within[t] || edge[t]) << k;
        }
        // The comparison adds 1 for each sphere that held at least one triangle.
        regions += held > 0;
    }
    // Spheres that miss the mesh agree trivially. More than half of the 200 must hold something
    // for the comparison to mean anything.
    EXPECT_GT(regions, 100);
}
