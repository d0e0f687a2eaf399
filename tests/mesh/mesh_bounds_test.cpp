// A mesh's box under a placement, taken from its own box when the placement
// only moves it, is the box of its placed vertices to the last bit.
#include "mesh/core/mesh_bounds.h"
#include "model/records/entity.h"
#include "model/records/scene_hierarchy.h"
#include "tests/mesh/mesh_test_shapes.h"

#include <gtest/gtest.h>

#include <gp_Ax1.hxx>

using namespace ruvo;

TEST(MeshBounds, APlacedBoxIsTheBoxOfThePlacedVertices)
{
    PolygonMesh mesh = mesh_test::torus(40, 16, 100.3, 30.7);
    for (Vec3& v : mesh.vertices)
        v = v + Vec3{0.1, -1e-7, 12345.678}; // coordinates that round when moved
    Entity moved(EntityKind::Mesh);
    moved.position = {1e6 / 3.0, -7.25, 0.1};
    Entity group(EntityKind::Group);
    group.position = {-2.5e5 / 7.0, 3.3, 1e-3};
    moved.parentId = group.id;
    Entity turned = moved;
    turned.rotation = {0.0, 0.0, 30.0};
    gp_Trsf scaled;
    scaled.SetScale(gp_Pnt(1, 2, 3), 2.0);
    gp_Trsf mirrored;
    mirrored.SetMirror(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)));
    struct Case {
        const char* name;
        gp_Trsf placement;
    };
    const Case cases[] = {
        {"none", gp_Trsf()},
        {"an unturned entity's own", localTransform(moved)},
        {"through an unturned group", worldTransform({moved, group}, moved.id)},
        {"a turned entity's", localTransform(turned)},
        {"a scale", scaled},
        {"a mirror", mirrored},
    };
    const Bounds own = ownMeshBounds(mesh);
    for (const Case& c : cases) {
        const Bounds placed = placedMeshBounds(own, mesh, c.placement);
        const Bounds every = polygonMeshBounds(mesh, c.placement);
        EXPECT_EQ(placed.min, every.min) << c.name;
        EXPECT_EQ(placed.max, every.max) << c.name;
    }
}
