// Replacing a box by its cabinet in a project.
#include "furniture/generators/box_cabinet.h"
#include "furniture/generators/box_conversion.h"
#include "tests/furniture/joiner_checks.h"
#include "tests/support/error_text.h"

#include "model/document/dimension_anchors.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// What a conversion needs: the project, and the box, front and cabinet as they were when the
// cabinet was built. The box is a copy, so changing the project afterwards makes the two differ.
struct Fixture {
    ruvo::ProjectData project;
    ruvo::Entity box;
    ruvo::BoxFront front;
    ruvo::QuickCabinetResult cabinet;
};

// A 1200 × 600 × 2000 box turned 90° about Z inside a group, its -Y side
// (seen in its own frame) chosen as the front.
Fixture fixture()
{
    Fixture f;
    ruvo::Entity room(ruvo::EntityKind::Group);
    room.name = QStringLiteral("Room");
    room.position = {1000, 0, 0};
    ruvo::Entity before(ruvo::EntityKind::Rectangle);
    before.name = QStringLiteral("Before");
    ruvo::Entity box(ruvo::EntityKind::Rectangle);
    box.name = QStringLiteral("Box");
    box.parentId = room.id;
    box.width = 1200;
    box.depth = 600;
    box.height = 2000;
    box.position = {3000, 500, 100};
    box.rotation = {0, 0, 90};
    ruvo::Entity after(ruvo::EntityKind::Rectangle);
    after.name = QStringLiteral("After");
    // The tests rely on this order: the group is object 0, the box object 2, with a neighbour on
    // each side to show that the box's place in the list is kept.
    f.project.objects = {room, before, box, after};
    f.box = box;
    // More than one side can be 1200 wide. The one wanted has a placement that leaves the origin
    // where it is, which is the side in the box's local y = 0 plane.
    for (const ruvo::BoxFront& candidate : ruvo::findBoxFronts(box))
        if (candidate.width == 1200 && gp_Pnt(0, 0, 0).Transformed(candidate.placement).Distance(gp_Pnt(0, 0, 0)) < 1e-9)
            f.front = candidate;
    // Catches the case where no candidate matched and the front is still the default one.
    EXPECT_EQ(f.front.width, 1200);
    ruvo::BoxCabinetLayout layout;
    layout.shelves = {0, 3};
    layout.doors = 2;
    f.cabinet = ruvo::buildBoxCabinet(box, f.front, layout);
    return f;
}

TEST(BoxConversion, TheCabinetFillsTheBoxWhereItStood)
{
    Fixture f = fixture();
    // Taken before the conversion, while the box is still in the project. It is a world position,
    // so it includes the offset of the group around the box.
    const ruvo::Bounds expected =
        ruvo::shapeBounds(ruvo::entityWorldShape(ruvo::worldPlacedEntity(f.project.objects, f.box)));
    // A dimension to the box's far top corner.
    const ruvo::Vec3 corner = expected.max;
    ruvo::ModelDimension dimension;
    // Only the first anchor is tied to the box; the second is left empty.
    dimension.anchors = {ruvo::makeDimensionAnchor(f.project.objects, f.box.id, corner), ruvo::DimensionAnchor{}};
    f.project.dimensions.push_back(dimension);

    ruvo::convertBoxToCabinet(f.project, f.box, f.front, f.cabinet);
    const auto& objects = f.project.objects;
    // The cabinet's root takes over the box's entry and the rest is added: 4 + 12 - 1 = 15 objects
    // for a root and 11 boards.
    ASSERT_EQ(objects.size(), 4 + f.cabinet.project.objects.size() - 1);
    const ruvo::Entity& group = objects[2];
    // The group keeps the box's id and parent, so whatever refers to the box by id now finds the
    // cabinet.
    EXPECT_EQ(group.id, f.box.id);
    EXPECT_EQ(group.kind, ruvo::EntityKind::Group);
    EXPECT_TRUE(group.furniture);
    EXPECT_EQ(group.parentId, f.box.parentId);
    EXPECT_EQ(objects[1].name, QStringLiteral("Before"));
    EXPECT_EQ(objects[3].name, QStringLiteral("After"));
    EXPECT_NEAR(group.rotation.z, 90, 1e-9);

    // Starts inside out, so the first board replaces all six values.
    ruvo::Bounds all{{1e300, 1e300, 1e300}, {-1e300, -1e300, -1e300}};
    for (const joiner::Board& b : joiner::boards(objects)) {
        EXPECT_EQ(b.entity->parentId, f.box.id);
        all.min = {std::min(all.min.x, b.box.min.x), std::min(all.min.y, b.box.min.y), std::min(all.min.z, b.box.min.z)};
        all.max = {std::max(all.max.x, b.box.max.x), std::max(all.max.y, b.box.max.y), std::max(all.max.z, b.box.max.z)};
    }
    joiner::expectBox(all, expected.min, expected.max, 1e-6);
    joiner::expectJoinable(objects);
    // The doors stand on the picked side: the box's local y = 0 plane.
    const ruvo::Bounds door = joiner::boxOf(objects, QStringLiteral("門板 1"));
    // A 90° turn about Z sends local +Y to world -X, so the local y = 0 side ends up at the
    // largest x.
    EXPECT_NEAR(door.max.x, expected.max.x, 1e-6);

    const ruvo::DimensionAnchor& freed = f.project.dimensions.front().anchors.front();
    // The anchor no longer names an object but keeps the world point of the corner, so the
    // dimension still measures to the same place.
    EXPECT_TRUE(freed.objectId.isEmpty());
    EXPECT_NEAR(freed.point.x, corner.x, 1e-6);
    EXPECT_NEAR(freed.point.y, corner.y, 1e-6);
    EXPECT_NEAR(freed.point.z, corner.z, 1e-6);
}

TEST(BoxConversion, RefusalsLeaveTheProjectAsItWas)
{
    const char* changed = "方盒已變更或鎖定，請重新開啟預覽。 / The box changed or was locked. Open a new preview.";
    // Each case spoils the project after the cabinet was built. The lock and the component are set
    // on the group around the box, so the check has to look at parents as well as the box itself.
    const struct {
        const char* what;
        std::function<void(Fixture&)> spoil;
        const char* message;
    } cases[] = {
        {"moved", [](Fixture& f) { f.project.objects[2].position.x += 1; }, changed},
        {"deleted", [](Fixture& f) { f.project.objects.erase(f.project.objects.begin() + 2); }, changed},
        {"group locked", [](Fixture& f) { f.project.objects[0].locked = true; }, changed},
        {"in a component",
         [](Fixture& f) { f.project.objects[0].componentId = QStringLiteral("shared"); },
         "請先把方盒複製到共享元件外再轉成櫃。 / Copy the box outside the component before converting it."},
        {"unresolved dimension",
         [](Fixture& f) {
             ruvo::ModelDimension d;
             ruvo::DimensionAnchor a;
             a.objectId = f.box.id;
             // The anchor names the right object but an edge that can't be found, so there is no
             // point to put in its place.
             a.edgeReference = QStringLiteral("no such edge");
             d.anchors = {a, ruvo::DimensionAnchor{}};
             f.project.dimensions.push_back(d);
         },
         "方盒有無法解析的尺寸參照。 / The box has an unresolved dimension reference."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so one case's damage does not reach the next.
        Fixture f = fixture();
        c.spoil(f);
        // Copied after the damage and before the attempt, so the comparison shows only what the
        // refused conversion did.
        const ruvo::ProjectData before = f.project;
        EXPECT_EQ(varno_test::errorOf([&] { ruvo::convertBoxToCabinet(f.project, f.box, f.front, f.cabinet); }), c.message);
        EXPECT_EQ(f.project.objects, before.objects);
        EXPECT_EQ(f.project.dimensions, before.dimensions);
    }
}

} // namespace
