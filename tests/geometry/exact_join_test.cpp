/*
 * Checks how ruvo::joinContactingGeometry merges seed entities with the objects they touch. Each
 * test builds a small list, passes the seed ids and lets the call rewrite the list in place. Where
 * a join happens, a seed's id survives and the returned map leads from the merged ids to it; where
 * none does, the map has no entry for the seed and the list keeps its size. Joined shapes are read
 * back through the surviving id.
 */
#include "exact_test_support.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "geometry/topology/join_contacting.h"
#include "model/records/scene_hierarchy.h"

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <gtest/gtest.h>

using exact_test::count;
using exact_test::errorOf;

namespace {

ruvo::Entity box(double x, double y, double z, double size = 10)
{
    return exact_test::rectangleEntity(x, y, z, size, size, size);
}

// The id must still be in the list, since the lookup's result is dereferenced; after a join that
// means the surviving id.
TopoDS_Shape shapeOf(const std::vector<ruvo::Entity>& entities, const QString& id)
{
    return ruvo::entityWorldShape(ruvo::worldPlacedEntity(entities, *ruvo::findEntity(entities, id)));
}

gp_Pnt centre(const TopoDS_Shape& face)
{
    GProp_GProps props;
    BRepGProp::SurfaceProperties(face, props);
    return props.CentreOfMass();
}

QMap<QString, QString> join(std::vector<ruvo::Entity>& entities, const QList<QString>& seeds,
                            const std::function<bool()>& cancel = {})
{
    return ruvo::joinContactingGeometry(entities, seeds, {}, {}, cancel);
}

TEST(ExactJoin, TouchingBoxesBecomeOneSolidWithTheirColours)
{
    ruvo::Entity existing = box(0, 0, 0);
    existing.color = QColor(200, 0, 0);
    ruvo::Entity fresh = box(10, 0, 0);
    fresh.color = QColor(0, 0, 200);
    fresh.name = "new box";
    std::vector<ruvo::Entity> entities{existing, fresh};
    const QMap<QString, QString> map = join(entities, {fresh.id});
    EXPECT_EQ(map, (QMap<QString, QString>{{existing.id, fresh.id}, {fresh.id, fresh.id}}));
    ASSERT_EQ(entities.size(), 1u);
    EXPECT_EQ(entities.front().id, fresh.id);
    EXPECT_EQ(entities.front().name, "new box");
    EXPECT_EQ(entities.front().color, fresh.color);

    const TopoDS_Shape joined = shapeOf(entities, fresh.id);
    EXPECT_TRUE(ruvo::checkExactShape(joined));
    EXPECT_EQ(count(joined, TopAbs_SOLID), 1);
    EXPECT_NEAR(ruvo::solidVolume(joined), 2000, 1e-6);
    EXPECT_EQ(count(joined, TopAbs_FACE), 10);  // the contact face is gone, the long sides are split
    GProp_GProps props;
    BRepGProp::SurfaceProperties(joined, props);
    // Two ends of 100 and four sides of 200 make 1000. A contact wall left inside would add area
    // even if the volume were right.
    EXPECT_NEAR(props.Mass(), 1000, 1e-6);

    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(joined, TopAbs_FACE, faces);
    for (int i = 1; i <= faces.Extent(); ++i) {
        // The long sides are split at x = 10, so their halves have centres at x = 5 and x = 15,
        // and each must keep the colour of the box it came from.
        const bool fromExisting = centre(faces(i)).X() < 10;
        EXPECT_EQ(entities.front().faceColors.value(i), fromExisting ? existing.color : fresh.color) << i;
    }
}

TEST(ExactJoin, WhoJoinsAndWhoDoesNot)
{
    struct Case {
        const char* name;
        std::function<void(ruvo::Entity&)> change;
        double gap;
        bool joins;
    };
    // The change is made to the existing object, not to the seed. The two small gaps bracket the
    // contact limit: 5e-8 counts as touching, 1e-6 does not.
    const std::vector<Case> cases = {
        {"touching", [](ruvo::Entity&) {}, 0, true},
        {"within tolerance", [](ruvo::Entity&) {}, 5e-8, true},
        {"a micron apart", [](ruvo::Entity&) {}, 1e-6, false},
        {"hidden", [](ruvo::Entity& e) { e.visible = false; }, 0, false},
        {"locked", [](ruvo::Entity& e) { e.locked = true; }, 0, false},
        {"guide", [](ruvo::Entity& e) { e.guide = true; }, 0, false},
        {"panel", [](ruvo::Entity& e) { e.panel = ruvo::PanelMetadata{}; }, 0, false},
        {"other layer", [](ruvo::Entity& e) { e.layer = "WALLS"; }, 0, false},
        {"other phase", [](ruvo::Entity& e) { e.phase = "Existing"; }, 0, false},
    };
    for (const Case& c : cases) {
        ruvo::Entity other = box(0, 0, 0);
        c.change(other);
        const ruvo::Entity seed = box(10 + c.gap, 0, 0);
        std::vector<ruvo::Entity> entities{other, seed};
        const QMap<QString, QString> map = join(entities, {seed.id});
        EXPECT_EQ(entities.size(), c.joins ? 1u : 2u) << c.name;
        EXPECT_EQ(map.contains(seed.id), c.joins) << c.name;
    }

    // Excluded by the caller.
    const ruvo::Entity other = box(0, 0, 0);
    const ruvo::Entity seed = box(10, 0, 0);
    std::vector<ruvo::Entity> entities{other, seed};
    EXPECT_TRUE(ruvo::joinContactingGeometry(entities, {seed.id}, {}, {other.id}, {}).isEmpty());
    EXPECT_EQ(entities.size(), 2u);
}

// The boxes form a chain over x = 0 to 10, 10 to 20 and 20 to 30. Two seeds in contact stay apart
// on their own; once b meets the existing box, a comes along though it touches b alone.
TEST(ExactJoin, SeedsJoinOnlyThroughExistingObjects)
{
    const ruvo::Entity a = box(0, 0, 0);
    const ruvo::Entity b = box(10, 0, 0);
    std::vector<ruvo::Entity> seedsOnly{a, b};
    EXPECT_TRUE(join(seedsOnly, {a.id, b.id}).isEmpty());
    EXPECT_EQ(seedsOnly.size(), 2u);

    const ruvo::Entity existing = box(20, 0, 0);
    std::vector<ruvo::Entity> entities{a, b, existing};
    const QMap<QString, QString> map = join(entities, {a.id, b.id});
    ASSERT_EQ(entities.size(), 1u);
    EXPECT_EQ(entities.front().id, b.id);  // the first seed that touches an existing object
    EXPECT_EQ(map, (QMap<QString, QString>{{a.id, b.id}, {b.id, b.id}, {existing.id, b.id}}));
    EXPECT_NEAR(ruvo::solidVolume(shapeOf(entities, b.id)), 3000, 1e-6);
}

TEST(ExactJoin, LineJoinsASolidAndUniformClustersKeepNoOverrides)
{
    const ruvo::Entity solid = box(0, 0, 0);
    ruvo::Entity line(ruvo::EntityKind::Line);
    // The line starts in the middle of the box's face at x = 10, so the two are in contact there.
    line.position = {10, 5, 5};
    line.end = {20, 0, 0};
    std::vector<ruvo::Entity> entities{solid, line};
    join(entities, {line.id});
    ASSERT_EQ(entities.size(), 1u);
    EXPECT_EQ(entities.front().kind, ruvo::EntityKind::Brep);
    const TopoDS_Shape joined = shapeOf(entities, line.id);
    EXPECT_EQ(count(joined, TopAbs_SOLID), 1);
    // The box's 12 edges plus the line. The line's id survives, but its kind has turned to Brep
    // because it now holds the solid too.
    EXPECT_EQ(count(joined, TopAbs_EDGE), 13);
    EXPECT_TRUE(entities.front().faceColors.isEmpty());
    EXPECT_TRUE(entities.front().renderFaceMaterials.isEmpty());
}

TEST(ExactJoin, CancelLeavesTheListAlone)
{
    ruvo::Entity existing = box(0, 0, 0);
    // A colour of its own gives the join per-face colours to transfer, the step in which the
    // cancel is meant to fall.
    existing.color = QColor(1, 2, 3);
    const ruvo::Entity seed = box(10, 0, 0);
    std::vector<ruvo::Entity> entities{existing, seed};
    const std::vector<ruvo::Entity> before = entities;
    int polls = 0;
    // Lets cluster growth and the joined shape through, then cancels in the colour transfer.
    const auto cancel = [&] { return ++polls > 6; };
    // Six polls answer false and the seventh true. The list must then still equal its copy, so a
    // join may write its result there only when no later poll can cancel it.
    EXPECT_EQ(errorOf([&] { join(entities, {seed.id}, cancel); }), "接合已取消；原模型保持不變。");
    EXPECT_EQ(entities, before);
}

}  // namespace
