/*
 * Turns JSON plans into drafts with the real interpreter, applies them to a small Document and
 * compares the outcome in world space. A draft carries added entities and materials, changed
 * entities, an optional context group and the document revision it was made for. Applying it must
 * land as one undo step and return the ids of the changed entities and added roots, or throw and
 * leave the document alone. The revision ties the order down: a draft has to be made after the
 * last edit of the document, or it is refused as stale.
 */
#include "ai/scene_draft/ai_scene_draft.h"

#include "ai/scene_draft/scene_draft_interpreter.h"
#include "draft_support.h"
#include "tests/support/error_text.h"

#include "model/document/components.h"
#include "model/document/document.h"

#include <gtest/gtest.h>

using namespace scene_draft_test;
using ruvo::AiSceneDraft;
using ruvo::Document;
using ruvo::ProjectData;
using varno_test::errorOf;

namespace {

// Each message stands for one check of apply(): the revision, the changed entities, then the group
// that receives added entities. The whole bilingual text is compared.
const char* kStale = "工程已經改動，請重新選取物件再生成。 / The project changed. Select the objects again and regenerate.";
const char* kTarget = "選取物件已改動或鎖定。 / The target is missing or locked.";
const char* kGroup = "目前群組已鎖定或屬於共享元件。 / The active group is locked or linked.";

// The position is relative to the parent when parentId is set. The id comes with the new entity,
// so the scene can link children before anything enters the document.
Entity box(const QString& name, const Vec3& position, const QString& parentId = {})
{
    Entity entity(ruvo::EntityKind::Rectangle);
    entity.name = name;
    entity.position = position;
    entity.width = 100;
    entity.depth = 100;
    entity.height = 100;
    entity.parentId = parentId;
    return entity;
}

Entity group(const QString& name, const Vec3& position = {}, const Vec3& rotation = {})
{
    Entity entity(ruvo::EntityKind::Group);
    entity.name = name;
    entity.position = position;
    entity.rotation = rotation;
    return entity;
}

// A document holding a rotated group "room" with one box inside, and a loose box.
struct Scene {
    // Tests keep ids and look entities up again after apply(), because the entities themselves
    // live in the document's own list.
    Document document;
    QString roomId;
    QString insideId;
    QString looseId;

    Scene()
    {
        // Turned by 90 degrees, a point (x, y) in the room lies at (1000 - y, x) in the world. The
        // expected placements below follow from this.
        Entity room = group("room", {1000, 0, 0}, {0, 0, 90});
        Entity inside = box("inside", {0, 0, 0}, room.id);
        Entity loose = box("loose", {5000, 0, 0});
        roomId = room.id;
        insideId = inside.id;
        looseId = loose.id;
        // The list order matters: a later test expects the inside box still at index 1 after a
        // change.
        document.reset(std::vector<Entity>{room, inside, loose});
    }

    // A draft of a drawing plan, with the document's current revision.
    AiSceneDraft drawing(const char* plan, const QString& contextGroupId = {}) const
    {
        // The interpreter puts the plan's root group first in its objects, which is why tests
        // compare returned ids with addedEntities.front().
        const ruvo::SceneDraftResult result = ruvo::interpretSceneDraft(json(plan), nullptr);
        AiSceneDraft draft;
        draft.addedEntities = result.project.objects;
        draft.addedMaterials = result.project.renderMaterials;
        draft.contextGroupId = contextGroupId;
        // The revision is copied at this moment, so any later edit of the document makes the draft
        // stale.
        draft.documentRevision = document.revision();
        return draft;
    }

    // Returns the live list, not a copy: after apply() or undo() it shows the new state, so values
    // from before must be saved first.
    const std::vector<Entity>& objects() const { return document.data().objects; }
};

const char* kBoxPlan = R"({"name": "drawn", "commands": [{"tool": "box", "name": "crate", "at": [200, 300, 0],
                           "size": [400, 300, 200], "finish": "walnut"}]})";

} // namespace

TEST(AiSceneDraftApply, DrawingAtTheTopLevelIsOneUndoStep)
{
    Scene scene;
    const std::size_t before = scene.objects().size();
    const std::size_t steps = scene.document.undoIndex();
    const AiSceneDraft draft = scene.drawing(kBoxPlan);
    const QList<QString> ids = draft.apply(scene.document);

    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(ids[0], draft.addedEntities.front().id) << "only the plan's root group is returned";
    const Entity* root = scene.document.find(ids[0]);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->parentId.isEmpty());
    const Entity* crate = named(scene.objects(), "crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->parentId, root->id);
    expectBox(worldBox(scene.objects(), *crate), {200, 300, 0}, {600, 600, 200});
    // The finish name becomes a material entry of its own, and the crate refers to it by key.
    EXPECT_EQ(scene.document.data().renderMaterials.value(crate->renderMaterial).name, "walnut");
    EXPECT_EQ(scene.document.undoIndex(), steps + 1);
    EXPECT_EQ(scene.document.steps().back().label, "AI model edit");

    // Entities and materials were added in the same step, so one undo must take both back.
    scene.document.undo();
    EXPECT_EQ(scene.objects().size(), before);
    EXPECT_TRUE(scene.document.data().renderMaterials.isEmpty());
}

TEST(AiSceneDraftApply, DrawingInsideATurnedGroupKeepsItsWorldPlace)
{
    Scene scene;
    // The plan is drawn in world coordinates, so its root must undo the room's placement. The
    // world origin needs 1000 - y = 0 and x = 0, which gives (0, 1000, 0), with a turn of -90
    // degrees.
    const AiSceneDraft draft = scene.drawing(kBoxPlan, scene.roomId);
    const QList<QString> ids = draft.apply(scene.document);
    ASSERT_EQ(ids.size(), 1);
    const Entity* root = scene.document.find(ids[0]);
    EXPECT_EQ(root->parentId, scene.roomId);
    // The inverse of (1000, 0, 0) turned 90 degrees about Z.
    expectNear(root->position, {0, 1000, 0}, 1e-9);
    expectNear(root->rotation, {0, 0, -90}, 1e-9);
    expectBox(worldBox(scene.objects(), *named(scene.objects(), "crate")), {200, 300, 0}, {600, 600, 200}, 1e-9);
}

TEST(AiSceneDraftApply, ChangedTargetsThenAddedRootsInDraftOrder)
{
    Scene scene;
    AiSceneDraft draft = scene.drawing(kBoxPlan);
    // The inside box, moved in world placement as a draft holds a selection root.
    Entity inside = ruvo::worldPlacedEntity(scene.objects(), *scene.document.find(scene.insideId));
    // With its parent cleared the copy reads as a top-level entity in world space. apply() has to
    // convert it back into the room's coordinates and restore the parent, or the box would jump.
    inside.parentId.clear();
    inside.position += Vec3{0, 0, 500};
    inside.color = QColor("#ff0000");
    // The loose box has no parent, so its stored placement is already its world placement.
    Entity loose = *scene.document.find(scene.looseId);
    loose.name = "renamed";
    draft.changedEntities = {inside, loose};
    // Measured before apply(), as the lookup would show the moved box afterwards.
    const Bounds insideBefore = worldBox(scene.objects(), *scene.document.find(scene.insideId));

    const QList<QString> ids = draft.apply(scene.document);
    ASSERT_EQ(ids.size(), 3);
    EXPECT_EQ(ids[0], scene.insideId);
    EXPECT_EQ(ids[1], scene.looseId);
    EXPECT_EQ(ids[2], draft.addedEntities.front().id);

    const Entity* moved = scene.document.find(scene.insideId);
    EXPECT_EQ(moved->parentId, scene.roomId) << "the document's parent is kept";
    EXPECT_EQ(moved->color, QColor("#ff0000"));
    expectBox(worldBox(scene.objects(), *moved), insideBefore.min + Vec3{0, 0, 500}, insideBefore.max + Vec3{0, 0, 500},
              1e-9);
    EXPECT_EQ(scene.document.find(scene.looseId)->name, "renamed");
    EXPECT_EQ(scene.objects()[1].id, scene.insideId) << "a changed entity keeps its place in the list";
}

// Each case prepares a fresh scene and a draft that fails one check. Cases that lock or
// restructure the document edit it before drafting, so the revision matches and the intended check
// is reached. Only the "document moved on" case edits after drafting.
TEST(AiSceneDraftApply, RefusalsLeaveTheDocumentAsItWas)
{
    struct Case {
        const char* name;
        std::function<AiSceneDraft(Scene&)> prepare;
        const char* message;
    };
    const Case cases[] = {
        {"stale revision", [](Scene& s) {
             AiSceneDraft d = s.drawing(kBoxPlan);
             d.documentRevision -= 1;
             return d;
         }, kStale},
        {"document moved on", [](Scene& s) {
             AiSceneDraft d = s.drawing(kBoxPlan);
             s.document.edit(s.looseId, [](Entity& e) { e.name = "other"; }, "Rename");
             return d;
         }, kStale},
        {"vanished target", [](Scene& s) {
             AiSceneDraft d = s.drawing(kBoxPlan);
             // The new box has an id the document has never held, so the lookup of the target
             // fails.
             d.changedEntities = {box("ghost", {})};
             return d;
         }, kTarget},
        {"target in a locked group", [](Scene& s) {
             s.document.edit(s.roomId, [](Entity& e) { e.locked = true; }, "Lock");
             AiSceneDraft d = s.drawing(kBoxPlan);
             // The box itself is not locked, only its group; a lock on an ancestor is enough to
             // refuse the change.
             d.changedEntities = {*s.document.find(s.insideId)};
             return d;
         }, kTarget},
        {"locked context group", [](Scene& s) {
             s.document.edit(s.roomId, [](Entity& e) { e.locked = true; }, "Lock");
             return s.drawing(kBoxPlan, s.roomId);
         }, kGroup},
        {"missing context group", [](Scene& s) { return s.drawing(kBoxPlan, "no-such-group"); }, kGroup},
        {"context group inside a component", [](Scene& s) {
             Entity inner = group("inner");
             // The room becomes the component, while the context group is a plain group inside it.
             // The refusal therefore has to come from looking at the ancestors as well.
             inner.parentId = s.roomId;
             const QString innerId = inner.id;
             s.document.add(inner);
             s.document.commit("Component", [&](ProjectData& p) { ruvo::makeComponent(p, s.roomId); });
             return s.drawing(kBoxPlan, innerId);
         }, kGroup},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        const AiSceneDraft draft = c.prepare(scene);
        // A full copy, taken after prepare() because some cases edit the document themselves.
        const ProjectData before = scene.document.data();
        const std::size_t revision = scene.document.revision();
        const std::size_t steps = scene.document.undoIndex();
        EXPECT_EQ(errorOf([&] { draft.apply(scene.document); }), c.message);
        EXPECT_TRUE(scene.document.data() == before);
        // The revision must stay as well: raising it on a refusal would turn other pending drafts
        // stale.
        EXPECT_EQ(scene.document.revision(), revision);
        EXPECT_EQ(scene.document.undoIndex(), steps);
    }
}

TEST(AiSceneDraftApply, ChangesAloneIgnoreTheContextGroup)
{
    Scene scene;
    // The lock comes first because it moves the revision that the draft records below.
    scene.document.edit(scene.roomId, [](Entity& e) { e.locked = true; }, "Lock");
    AiSceneDraft draft;
    Entity loose = *scene.document.find(scene.looseId);
    loose.height = 300;
    draft.changedEntities = {loose};
    // The group is locked, but the draft adds nothing to it, so it must not block a change to the
    // loose box outside.
    draft.contextGroupId = scene.roomId;
    draft.documentRevision = scene.document.revision();
    EXPECT_EQ(draft.apply(scene.document), QList<QString>{scene.looseId});
    EXPECT_DOUBLE_EQ(scene.document.find(scene.looseId)->height, 300.0);
}

TEST(AiSceneDraftApply, MaterialWithAnExistingIdIsReplaced)
{
    Scene scene;
    AiSceneDraft first = scene.drawing(kBoxPlan);
    first.apply(scene.document);
    // Drafted only after the first apply(), which moved the revision on. The same plan gives its
    // material the same id again, so the second draft replaces the entry instead of adding one.
    AiSceneDraft second = scene.drawing(kBoxPlan);
    const std::size_t materials = scene.document.data().renderMaterials.size();
    second.apply(scene.document);
    EXPECT_EQ(scene.document.data().renderMaterials.size(), materials) << "equal content, one entry";
    EXPECT_EQ(scene.document.data().renderMaterials, second.addedMaterials);
}

TEST(AiSceneDraftApply, AFloorPlanWithADoorReachesTheDocumentWhole)
{
    Scene scene;
    // The plan goes into the turned room, yet its expected extents are the plan's own world
    // values. The walls start at height 120 and reach 120 + 2500 = 2620.
    const AiSceneDraft draft = scene.drawing(R"({"name": "flat", "layout": {
        "name": "plan", "at": [-2000, 1000, 0], "yaw": 0, "width": 4000, "depth": 3000, "wallHeight": 2500,
        "perimeter": [{"side": "front", "thickness": 100,
                       "openings": [{"offset": 1500, "width": 900, "bottom": 0, "top": 2100}]},
                      {"side": "rear", "thickness": 100}]}})", scene.roomId);
    const QList<QString> ids = draft.apply(scene.document);
    ASSERT_EQ(ids.size(), 1);

    // Every wall piece in the document, in world placement.
    double walls = 0.0;
    Bounds all;
    bool any = false;
    const std::vector<Entity>& objects = scene.objects();
    for (const QString& run : {QStringLiteral("front"), QStringLiteral("rear")})
        for (const Entity* piece : childrenOf(objects, named(objects, run)->id)) {
            // The door splits the front wall into pieces. Summing their volumes exposes overlaps
            // and gaps that the common box would hide: the total must be 2,000,000,000 -
            // 189,000,000 = 1,811,000,000 cubic millimetres.
            walls += worldVolume(objects, *piece);
            const Bounds box = worldBox(objects, *piece);
            // The first piece replaces the box instead of joining it, so the default Bounds never
            // counts towards the extents.
            any ? all.unite(box) : void(all = box);
            any = true;
        }
    // Two runs of 4000 x 100 x 2500 less a 900 x 100 x 2100 door.
    EXPECT_NEAR(walls, 2 * 4000.0 * 100.0 * 2500.0 - 900.0 * 100.0 * 2100.0, 1e-3);
    expectBox(all, {-2000, 1000, 120}, {2000, 4000, 2620}, 1e-6);

    // The whole floor plan came in as one step, so a single undo removes its walls too.
    scene.document.undo();
    EXPECT_EQ(named(scene.objects(), "front"), nullptr);
}
