// The observation scene: which objects enter, where their triangles lie and
// how they are numbered, with the budgets and refusals of the build.
#include "ai/observation/observation_scene.h"
#include "model/records/project_data.h"
#include "tests/ai/observation/scene_fixtures.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace ruvo::model_observation;
using observation_test::boxMesh;
using observation_test::boxSolid;
using observation_test::meshEntity;
using ruvo::Entity;
using ruvo::EntityKind;
using ruvo::Vec3;
using varno_test::errorOf;

namespace {

const std::atomic<bool> notCancelled{false};

// A mesh cube, an exact box inside a group, a line and four objects that
// must stay out: hidden, on a layer that is off, an infinite guide and a
// member of a hidden group.
struct Room {
    ruvo::ProjectData project;
    QString cube, group, box, line, hidden, layerOff, guide, hiddenGroup, hiddenMember;

    Room()
    {
        Entity cubeEntity = meshEntity(boxMesh({0, 0, 0}, {100, 100, 100}), "Cube", {1000, 0, 0});
        Entity groupEntity(EntityKind::Group);
        groupEntity.position = {0, 500, 0};
        Entity boxEntity = boxSolid("Box", {10, 20, 0}, 200, 100, 50);
        boxEntity.parentId = groupEntity.id;
        Entity lineEntity(EntityKind::Line);
        lineEntity.position = {0, 0, 300};
        lineEntity.end = {400, 0, 0};
        Entity hiddenEntity = boxSolid("Hidden", {0, 0, 0}, 10, 10, 10);
        hiddenEntity.visible = false;
        Entity layerEntity = boxSolid("Layer off", {0, 0, 0}, 10, 10, 10);
        layerEntity.layer = "FURNITURE";
        project.visibility.layers.insert("FURNITURE", false);
        Entity guideEntity(EntityKind::Line);
        guideEntity.guide = true;
        guideEntity.infiniteGuide = true;
        Entity hiddenGroupEntity(EntityKind::Group);
        hiddenGroupEntity.visible = false;
        Entity memberEntity = boxSolid("Member", {0, 0, 0}, 10, 10, 10);
        memberEntity.parentId = hiddenGroupEntity.id;
        for (Entity* e : {&cubeEntity, &groupEntity, &boxEntity, &lineEntity, &hiddenEntity, &layerEntity,
                          &guideEntity, &hiddenGroupEntity, &memberEntity})
            project.objects.push_back(*e);
        cube = cubeEntity.id;
        group = groupEntity.id;
        box = boxEntity.id;
        line = lineEntity.id;
        hidden = hiddenEntity.id;
        layerOff = layerEntity.id;
        guide = guideEntity.id;
        hiddenGroup = hiddenGroupEntity.id;
        hiddenMember = memberEntity.id;
    }
};

QStringList objectIds(const Scene& scene)
{
    QStringList ids;
    for (const SceneObject& object : scene.objects)
        ids.append(object.id);
    return ids;
}

} // namespace

TEST(ObservationScene, TakesTheVisibleObjectsInWorldPlacement)
{
    const Room room;
    const Scene scene = buildScene(room.project, {}, {}, false, notCancelled, {});
    EXPECT_EQ(objectIds(scene), (QStringList{room.cube, room.box, room.line}));
    // The cube's 12 triangles keep their mesh numbers and stand at x = 1000.
    std::vector<int> cubeFaces;
    QSet<int> boxFaces;
    for (const SceneTriangle& tri : scene.triangles) {
        if (tri.object == 0) {
            cubeFaces.push_back(tri.face);
            for (const Vec3& corner : {tri.a, tri.b, tri.c}) {
                EXPECT_GE(corner.x, 1000.0);
                EXPECT_LE(corner.x, 1100.0);
            }
            EXPECT_EQ(tri.normalA, Vec3{}) << "no normals were asked for";
        } else {
            ASSERT_EQ(tri.object, 1);
            boxFaces.insert(tri.face);
        }
    }
    EXPECT_EQ(cubeFaces, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(boxFaces, (QSet<int>{1, 2, 3, 4, 5, 6})) << "exact faces count from 1";
    // The exact box stands at its group's offset; the line frames with its edge alone.
    EXPECT_EQ(scene.bounds.min, (Vec3{0, 0, 0}));
    EXPECT_NEAR(scene.bounds.max.x, 1100.0, 1e-6);
    EXPECT_NEAR(scene.bounds.max.y, 620.0, 1e-6);
    EXPECT_NEAR(scene.bounds.max.z, 300.0, 1e-6);
    EXPECT_EQ(scene.focusBounds, scene.bounds);
    ASSERT_FALSE(scene.edges.empty());
    for (const SceneEdge& edge : scene.edges)
        EXPECT_TRUE(edge.bounding) << "only the line brings edges without the edge option";
    // The inverse placement maps the world back into the cube's own frame.
    gp_Pnt local(1000.0, 0.0, 0.0);
    local.Transform(scene.objects[0].inverseTransform);
    EXPECT_NEAR(local.Distance(gp_Pnt(0, 0, 0)), 0.0, 1e-9);
    EXPECT_EQ(scene.tree.items.size(), scene.triangles.size());
}

TEST(ObservationScene, FocusAndIsolation)
{
    const Room room;
    // A group brings in its members; without isolation the rest is context.
    const Scene context = buildScene(room.project, {room.group}, {}, false, notCancelled, {});
    EXPECT_EQ(objectIds(context), (QStringList{room.cube, room.box, room.line}));
    EXPECT_NEAR(context.focusBounds.min.x, 10.0, 1e-6);
    EXPECT_NEAR(context.focusBounds.max.x, 210.0, 1e-6);
    EXPECT_NEAR(context.focusBounds.min.y, 520.0, 1e-6);
    EXPECT_NEAR(context.bounds.max.x, 1100.0, 1e-6);

    const Scene isolated = buildScene(room.project, {room.group}, {}, true, notCancelled, {});
    EXPECT_EQ(objectIds(isolated), (QStringList{room.box}));
    EXPECT_EQ(isolated.bounds, isolated.focusBounds);

    // Taken as they are, the group's id names nothing with geometry.
    SceneOptions exact;
    exact.exactIds = true;
    EXPECT_EQ(errorOf([&] { buildScene(room.project, {room.group}, {}, true, notCancelled, exact); }),
              "No visible geometry to frame. Check the object IDs, layer and visibility.");
    // Hidden, layer-off and guide objects never frame the view, even with context around.
    for (const QString& id : {room.hidden, room.layerOff, room.guide, room.hiddenMember})
        EXPECT_EQ(errorOf([&] { buildScene(room.project, {id}, {}, false, notCancelled, {}); }),
                  "No visible geometry to frame. Check the object IDs, layer and visibility.");
}

TEST(ObservationScene, EdgesNormalsAndBudgets)
{
    const Room room;
    SceneOptions options;
    options.edges = true;
    options.normals = true;
    const Scene scene = buildScene(room.project, {room.cube}, {}, true, notCancelled, options);
    // A cube of 12 triangles has 18 distinct sides (12 edges and 6 diagonals).
    EXPECT_EQ(scene.edges.size(), 18u);
    for (const SceneEdge& edge : scene.edges)
        EXPECT_FALSE(edge.bounding);
    for (const SceneTriangle& tri : scene.triangles)
        EXPECT_NEAR(ruvo::length(tri.normalA), 1.0, 1e-9);

    options.triangleBudget = 12;
    EXPECT_EQ(buildScene(room.project, {room.cube}, {}, true, notCancelled, options).triangles.size(), 12u);
    options.triangleBudget = 11;
    EXPECT_THROW(buildScene(room.project, {room.cube}, {}, true, notCancelled, options), TriangleBudgetExceeded);

    const std::atomic<bool> cancelled{true};
    EXPECT_EQ(errorOf([&] { buildScene(room.project, {}, {}, false, cancelled, {}); }), "Observation cancelled.");
}

TEST(ObservationScene, AnOpenGroupHidesTheRestWhenAsked)
{
    Room room;
    room.project.visibility.hideRest = true;
    const Scene scene = buildScene(room.project, {}, room.group, false, notCancelled, {});
    EXPECT_EQ(objectIds(scene), (QStringList{room.box}));
}
