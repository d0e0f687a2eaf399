/*
 * Checks how scaling, mirroring and rigid moves change a list of entities in place. The operations
 * take the ids of the selected roots and reach the entities below them, after which the tests read
 * back fields, exact shapes or world bounds. Scaling and mirroring write into the geometry and
 * leave rotations as they were, while a rigid move changes placements alone. Refusals are
 * recognised by their message text.
 */
#include "model/document/selection_transforms.h"

#include "geometry/exact/entity_shape.h"
#include "model/records/polygon_mesh.h"
#include "model/records/scene_hierarchy.h"
#include "scene_support.h"

#include <gtest/gtest.h>

#include <BRepAdaptor_Surface.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Pnt.hxx>

#include <cmath>
#include <limits>

namespace ruvo {
namespace {

using scene_test::box;
using scene_test::entity;
using scene_test::errorOf;

// World box of one entity's exact geometry.
Bounds worldBounds(const std::vector<Entity>& list, const QString& id)
{
    // The id must be in the list, as the lookup result is dereferenced directly. Placing the
    // entity through its parents first puts the bounds in world space.
    return entityBounds(worldPlacedEntity(list, *findEntity(list, id)));
}

void expectNear(const Vec3& a, const Vec3& b, double tolerance = 1e-6)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(SelectionTransforms, UnitFactorsChangeNothing)
{
    std::vector<Entity> list{box("A")};
    // The lock would make a real scale throw, but unit factors return normally and leave the
    // entity as it was.
    list[0].locked = true;
    const std::vector<Entity> before = list;
    scaleSelection(list, {"A"}, {}, {1, 1, 1}, false);
    EXPECT_TRUE(list == before);
}

TEST(SelectionTransforms, ScaleFactorRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double factor : {0.001, 1000.0}) {
        std::vector<Entity> list{box("A")};
        EXPECT_EQ(errorOf([&] { scaleSelection(list, {"A"}, {}, {factor, 1, 1}, false); }), "") << factor;
    }
    // NaN fails every ordered comparison, so a plain test for below or above the range would let
    // it through. The bad factor sits in z, so a check of x alone would not be enough either.
    for (double factor : {0.0009, 1000.5, 0.0, -1.0, inf, nan}) {
        std::vector<Entity> list{box("A")};
        EXPECT_EQ(errorOf([&] { scaleSelection(list, {"A"}, {}, {1, 1, factor}, false); }),
                  "Scale must be 0.001–1000")
            << factor;
    }
    std::vector<Entity> list{box("A")};
    // Axes are numbered from 0 to 2, and both neighbours of that range are refused.
    EXPECT_EQ(errorOf([&] { mirrorSelection(list, {"A"}, {}, 3); }), "Invalid mirror axis");
    EXPECT_EQ(errorOf([&] { mirrorSelection(list, {"A"}, {}, -1); }), "Invalid mirror axis");
}

TEST(SelectionTransforms, UniformScaleBakesIntoGeometry)
{
    Entity a = box("A");
    a.position = {100, 200, 0};
    a.rotation = {0, 0, 30};
    std::vector<Entity> list{a};
    // The pivot is the entity's own position, so that point stays put, and a uniform scale
    // commutes with the rotation, so the angles stay too. The 600 x 400 x 100 box becomes 1200 x
    // 800 x 200.
    scaleSelection(list, {"A"}, a.position, {2, 2, 2}, false);
    const Entity& scaled = list[0];
    EXPECT_EQ(scaled.kind, EntityKind::Brep);
    EXPECT_NEAR(scaled.width, 1200, 1e-9);
    EXPECT_NEAR(scaled.depth, 800, 1e-9);
    EXPECT_NEAR(scaled.height, 200, 1e-9);
    expectNear(scaled.position, a.position);
    expectNear(scaled.rotation, a.rotation);
    const Bounds local = shapeBounds(entityShape(scaled));
    expectNear(local.max - local.min, {1200, 800, 200}, 1e-6);
    // A similarity keeps the faces planar for the face tools.
    for (TopExp_Explorer face(entityShape(scaled), TopAbs_FACE); face.More(); face.Next())
        EXPECT_EQ(BRepAdaptor_Surface(TopoDS::Face(face.Current())).GetType(), GeomAbs_Plane);
}

TEST(SelectionTransforms, MirrorKeepsRotationsAndFlipsHinges)
{
    Entity group = entity("G", EntityKind::Group);
    group.position = {500, 0, 0};
    group.rotation = {0, 0, 90};
    Entity door = box("D", "G");
    door.position = {100, 0, 0};
    door.rotation = {0, 0, 15};
    door.doorHinge = DoorHingeMetadata{{0, 0, 0}, {0, 0, 100}, 80};
    std::vector<Entity> list{group, door};
    const Bounds before = worldBounds(list, "D");
    // Mirroring across x = 0 takes the group from 500 to -500. A reflection is not a rotation, so
    // with both rotations kept it has to go into the door's geometry, and the hinge angle changes
    // sign.
    mirrorSelection(list, {"G"}, {0, 0, 0}, 0);
    expectNear(findEntity(list, "G")->rotation, group.rotation);
    expectNear(findEntity(list, "D")->rotation, door.rotation);
    expectNear(findEntity(list, "G")->position, {-500, 0, 0});
    EXPECT_EQ(findEntity(list, "D")->doorHinge->angle, -80);
    // Every point went to its mirror image.
    const Bounds after = worldBounds(list, "D");
    // Mirroring swaps the ends: the old maximum, negated, is the new minimum.
    EXPECT_NEAR(after.min.x, -before.max.x, 1e-6);
    EXPECT_NEAR(after.max.x, -before.min.x, 1e-6);
    EXPECT_NEAR(after.min.y, before.min.y, 1e-6);
}

TEST(SelectionTransforms, ObliqueNonUniformScaleShearsTheGeometry)
{
    Entity a = box("A");
    a.rotation = {0, 0, 45};
    a.panel = PanelMetadata{};
    std::vector<Entity> list{a};
    const Bounds before = worldBounds(list, "A");
    // Seen in the box's own axes at 45 degrees, a world X factor of 2 sends (x, y) to (1.5x -
    // 0.5y, 1.5y - 0.5x), which no change of width and depth can express. The local x range of the
    // 600 x 400 box becomes -200 to 900, so its width is 1100.
    scaleSelection(list, {"A"}, {0, 0, 0}, {2, 1, 1}, false);
    expectNear(list[0].rotation, a.rotation);
    EXPECT_FALSE(list[0].panel.has_value());
    const Bounds local = shapeBounds(entityShape(list[0]));
    EXPECT_NEAR(list[0].width, local.max.x - local.min.x, 1e-9);
    const Bounds after = worldBounds(list, "A");
    EXPECT_NEAR(after.max.x, 2 * before.max.x, 1e-5);
    EXPECT_NEAR(after.min.x, 2 * before.min.x, 1e-5);
    EXPECT_NEAR(after.max.y, before.max.y, 1e-5);
    // A shear keeps the box's flat faces planes.
    int planes = 0;
    for (TopExp_Explorer it(entityShape(list[0]), TopAbs_FACE); it.More(); it.Next())
        planes += BRepAdaptor_Surface(TopoDS::Face(it.Current())).GetType() == GeomAbs_Plane;
    EXPECT_EQ(planes, 6);
}

TEST(SelectionTransforms, LocalAxesScaleAlongTheRootsOwnAxes)
{
    Entity a = box("A");
    a.rotation = {0, 0, 90};
    std::vector<Entity> list{a, box("B")};
    scaleSelection(list, {"A"}, {0, 0, 0}, {2, 1, 1}, true);
    EXPECT_NEAR(list[0].width, 1200, 1e-9); // its own X, which points along world Y
    EXPECT_NEAR(list[0].depth, 400, 1e-9);

    // Two roots: world axes.
    std::vector<Entity> two{a, box("B")};
    // With two roots the local flag has no effect. A is turned by 90 degrees, so world X runs
    // along its own Y and its depth goes from 400 to 800, while the unrotated B doubles in width.
    scaleSelection(two, {"A", "B"}, {0, 0, 0}, {2, 1, 1}, true);
    EXPECT_NEAR(two[0].width, 600, 1e-9);
    EXPECT_NEAR(two[0].depth, 800, 1e-9);
    EXPECT_NEAR(two[1].width, 1200, 1e-9);
}

TEST(SelectionTransforms, MeshesAreScaledThroughTheirBlob)
{
    PolygonMesh mesh;
    mesh.vertices = {{0, 0, 0}, {100, 0, 0}, {0, 50, 0}, {0, 0, 10}};
    mesh.triangles = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
    Entity m = entity("M", EntityKind::Mesh);
    m.geometryData = encodePolygonMeshData(mesh);
    std::vector<Entity> list{m};
    // The points span 100 x 50 x 10, so the factors 3, 2 and 1 give 300 x 100 x 10. Decoding the
    // blob shows that the vertices moved along with the size fields.
    scaleSelection(list, {"M"}, {0, 0, 0}, {3, 2, 1}, false);
    EXPECT_EQ(list[0].kind, EntityKind::Mesh);
    EXPECT_NEAR(list[0].width, 300, 1e-9);
    EXPECT_NEAR(list[0].depth, 100, 1e-9);
    EXPECT_NEAR(list[0].height, 10, 1e-9);
    EXPECT_EQ(decodePolygonMeshData(list[0].geometryData).vertices[1], (Vec3{300, 0, 0}));
}

TEST(SelectionTransforms, ScalingCutsComponentLinks)
{
    Entity instance = entity("I", EntityKind::Group);
    instance.componentId = "def";
    Entity member = box("M", "I");
    member.memberId = "m";
    std::vector<Entity> list{instance, member};
    scaleSelection(list, {"I"}, {}, {2, 2, 2}, false);
    EXPECT_TRUE(list[0].componentId.isEmpty());
    EXPECT_TRUE(list[1].memberId.isEmpty());

    std::vector<Entity> single{instance, member};
    // The instance is not among the roots here, so both links stay, unlike in the call above.
    scaleSelection(single, {"M"}, {}, {2, 2, 2}, false);
    EXPECT_EQ(single[0].componentId, "def");
    EXPECT_EQ(single[1].memberId, "m");
}

TEST(SelectionTransforms, LockedGeometryIsRefused)
{
    std::vector<Entity> list{entity("G", EntityKind::Group), box("L", "G")};
    list[1].locked = true;
    // The lock sits on the child, yet scaling the group is refused, because a scale would have to
    // rewrite the child's geometry.
    EXPECT_EQ(errorOf([&] { scaleSelection(list, {"G"}, {}, {2, 2, 2}, false); }),
              "Selection contains locked geometry");
    // The rigid move checks the roots only.
    gp_Trsf move;
    move.SetTranslation(gp_Vec(10, 0, 0));
    EXPECT_EQ(errorOf([&] { transformSelection(list, {"G"}, move); }), "");
    EXPECT_EQ(findEntity(list, "G")->position, (Vec3{10, 0, 0}));
    EXPECT_EQ(errorOf([&] { transformSelection(list, {"L"}, move); }), "Selection contains locked geometry");
}

TEST(SelectionTransforms, RigidMoveInsideARotatedGroup)
{
    Entity group = entity("G", EntityKind::Group);
    group.rotation = {0, 0, 90};
    std::vector<Entity> list{group, box("A", "G")};
    gp_Trsf move;
    move.SetTranslation(gp_Vec(10, 0, 0));
    gp_Trsf scale;
    scale.SetScale(gp_Pnt(0, 0, 0), 3);
    // Multiplied applies its argument first: the origin moves to 10 and the scale then takes it to
    // 30. That is a world position, so the local one has to undo the group's 90 degree turn and
    // becomes (0, -30, 0).
    transformSelection(list, {"A"}, scale.Multiplied(move));
    const Entity placed = worldPlacedEntity(list, list[1]);
    expectNear(placed.position, {30, 0, 0});
    EXPECT_EQ(list[1].width, 600); // a scale never reaches the geometry
}

TEST(SelectionTransforms, HiddenGeometryMovesButIsNotMeasured)
{
    Entity hidden = box("H");
    hidden.visible = false;
    std::vector<Entity> list{entity("G", EntityKind::Group), hidden, box("A")};
    EXPECT_EQ(errorOf([&] { selectionBounds(list, {"G"}); }), "Select visible geometry");
    EXPECT_EQ(errorOf([&] { selectionBounds(list, {"H"}); }), "Select visible geometry");
    const Bounds bounds = selectionBounds(list, {"H", "A"});
    expectNear(bounds.min, {0, 0, 0});
    expectNear(bounds.max, {600, 400, 100});
    // Visibility limits measuring, not scaling: the hidden box still grows from 600 to 1200.
    scaleSelection(list, {"H"}, {}, {2, 2, 2}, false);
    EXPECT_NEAR(list[1].width, 1200, 1e-9);
}

} // namespace
} // namespace ruvo
