// varno_draw and varno_edit's plan path: a plan or an edit list of listed
// targets becomes one "AI model edit" step, after every check has passed.
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "model/document/selection_transforms.h"
#include "model/records/scene_hierarchy.h"
#include "tests/mcp/desktop_fixture.h"
#include "tests/support/error_text.h"
#include "viewport/widget/viewport_preview_state.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using mcp_test::box;
using mcp_test::Desktop;
using mcp_test::group;
using varno_test::errorOf;

namespace {

// The one box measures 400 x 300 x 200, which the drawing test compares with both the reported
// measurements and the drawn bounds. `x` shifts it so that a second drawing can land away from the
// first.
QJsonObject boxPlan(double x = 0.0)
{
    return {{"commands", QJsonArray{QJsonObject{
                             {"tool", "box"}, {"at", QJsonArray{x, 0, 0}}, {"size", QJsonArray{400, 300, 200}}}}}};
}

// Order counts here: an edit names its target by position in this list, starting at 1.
QJsonArray targets(std::initializer_list<QJsonObject> list)
{
    QJsonArray array;
    for (const QJsonObject& each : list)
        array.append(each);
    return array;
}

// A face of 0 stands for the whole object and writes no "face" key, so a request that really
// carries face 0 or a fractional face has to be built by hand.
QJsonObject target(const QString& id, int face = 0)
{
    QJsonObject entry{{"object_id", id}};
    if (face)
        entry.insert("face", face);
    return entry;
}

// Builds the exact solid from the entity as placed by `worldPlacedEntity`, which takes the full
// object list, so the result can be compared before and after an edit.
double volumeOf(const Desktop& desktop, const QString& id)
{
    const std::vector<ruvo::Entity>& objects = desktop.objects();
    return ruvo::solidVolume(ruvo::entityWorldShape(ruvo::worldPlacedEntity(objects, desktop.entity(id))));
}

// Gives the extents of the bounds along the world axes and drops the position. A turned object
// therefore shows swapped sides: 400 x 200 reads 200 x 400 after a quarter turn about z.
ruvo::Vec3 sizeOf(const Desktop& desktop, const QString& id)
{
    const ruvo::Bounds bounds = ruvo::selectionBounds(desktop.objects(), {id});
    return {bounds.max.x - bounds.min.x, bounds.max.y - bounds.min.y, bounds.max.z - bounds.min.z};
}

// A loose cabinet (400 x 200 x 100) and a group holding a shelf.
struct Shop : Desktop {
    // `objects0` is static because it runs to supply the base's argument, before the `Shop` itself
    // is constructed.
    Shop() : Desktop(objects0()) {}
    static std::vector<ruvo::Entity> objects0()
    {
        ruvo::Entity cabinet = box("Cabinet", {0, 0, 0});
        cabinet.width = 400;
        cabinet.depth = 200;
        ruvo::Entity rack = group("Rack");
        // The order fixes the indices used by `cabinet()`, `rack()` and `shelf()` below. The shelf
        // names the rack as parent through `rack.id`, so the rack has to exist first.
        return {cabinet, rack, box("Shelf", {1000, 0, 0}, 100, rack.id)};
    }
    QString cabinet() const { return id(0); }
    QString rack() const { return id(1); }
    QString shelf() const { return id(2); }

    // `extra` carries optional arguments such as "dry_run" and is taken by value, so the caller's
    // object stays as it was. `current` is called for each edit, since a request built before an
    // earlier change would no longer match the project.
    QJsonObject edit(const QJsonArray& list, const QJsonArray& edits, QJsonObject extra = {})
    {
        extra.insert("targets", list);
        extra.insert("edits", edits);
        return call("varno_edit", current(extra));
    }
};

} // namespace

TEST(McpPlanTools, DrawsAPlanIntoAnEmptyProjectAsOneUndoStepAndFitsTheView)
{
    Desktop desktop;
    // Taken before the first call, so that the comparison further down covers the whole path from
    // the empty view to the framed model.
    const ruvo::CameraPose before = desktop.viewport.cameraPose();
    // The dry run goes first, while the project is still empty: it must return measurements yet
    // leave no objects, no undo step and no ids that a caller could mistake for real ones.
    const QJsonObject dry = desktop.call("varno_draw", desktop.current({{"plan", boxPlan()}, {"dry_run", true}}));
    EXPECT_EQ(dry.value("dry_run"), QJsonValue(true));
    EXPECT_FALSE(dry.contains("object_ids"));
    EXPECT_FALSE(dry.contains("created"));
    EXPECT_EQ(dry.value("measurements")["size_mm"].toArray(), (QJsonArray{400, 300, 200}));
    EXPECT_TRUE(desktop.objects().empty());
    EXPECT_EQ(desktop.document.undoIndex(), 0u);

    const QJsonObject drawn = desktop.call("varno_draw", desktop.current({{"plan", boxPlan()}}));
    EXPECT_EQ(desktop.document.steps().back().label, "AI model edit");
    EXPECT_EQ(desktop.document.undoIndex(), 1u);
    EXPECT_EQ(drawn.value("revision"), QJsonValue(QString::number(desktop.document.revision())));
    // The count covers the root group and its contents, whereas "object_ids" below names only the
    // root.
    EXPECT_EQ(drawn.value("object_count").toInt(), static_cast<int>(desktop.objects().size()));
    const QJsonArray ids = drawn.value("object_ids").toArray();
    ASSERT_EQ(ids.size(), 1) << "the plan's root group";
    const ruvo::Entity& root = desktop.entity(ids.at(0).toString());
    EXPECT_EQ(root.kind, ruvo::EntityKind::Group);
    EXPECT_TRUE(root.parentId.isEmpty());
    const QJsonArray created = drawn.value("created").toArray();
    // The project was empty before, so every object in it must be listed as created, with the root
    // group first.
    ASSERT_EQ(created.size(), static_cast<int>(desktop.objects().size()));
    EXPECT_EQ(created.at(0)["object_id"], ids.at(0));
    EXPECT_EQ(desktop.viewport.selection.selectedIds(), QList<QString>{root.id});
    const ruvo::Vec3 size = sizeOf(desktop, root.id);
    EXPECT_NEAR(size.x, 400, 1e-6);
    EXPECT_NEAR(size.y, 300, 1e-6);
    EXPECT_NEAR(size.z, 200, 1e-6);
    EXPECT_FALSE(desktop.viewport.cameraPose() == before) << "the first drawing frames the new model";

    const ruvo::CameraPose framed = desktop.viewport.cameraPose();
    // The second box starts at x = 5000, far beyond the first one's 400, so framing it again would
    // have to move the camera.
    desktop.call("varno_draw", desktop.current({{"plan", boxPlan(5000)}}));
    EXPECT_TRUE(desktop.viewport.cameraPose() == framed) << "later drawings keep the camera";
    // Two drawings need two undos, one each. `current` is called again for the second because the
    // first undo has moved the revision.
    desktop.call("varno_undo", desktop.current());
    desktop.call("varno_undo", desktop.current());
    EXPECT_TRUE(desktop.objects().empty()) << "one undo takes back the whole plan";
}

// Each row of the table spoils one thing in a request, and the exact message shows which check
// stopped it. The undo index is read once after the loop, since it stays 0 only if no row
// committed.
TEST(McpPlanTools, RefusesBadPlansAndTargetsWithNothingChanged)
{
    Shop shop;
    const QString cabinet = shop.cabinet();
    // A valid edit, so the rows that use it with bad targets fail because of the targets and not
    // the edit.
    const QJsonArray move{QJsonObject{{"target", 1}, {"tool", "move"}, {"delta", QJsonArray{10, 0, 0}}}};
    // 25 is one more than the limit. The faces run from 1 to 25 so that no two targets are equal,
    // and those above 6 do not exist on a box, so the expected message also shows that the count
    // is checked before the faces are looked up.
    QJsonArray many;
    for (int i = 0; i < 25; ++i)
        many.append(target(cabinet, i + 1));
    // Some rows pin down less obvious rules. A "plan" holding "edits" is refused for drawing even
    // when it has "commands" too. A group has no numbered faces, so face 1 of the rack is invalid,
    // while face 7 of the cabinet is a well-formed number that a box with six faces cannot supply.
    // An empty edit list gets past the target checks and fails only because nothing changed.
    const struct {
        const char* tool;
        QJsonObject arguments;
        const char* error;
    } cases[] = {
        {"varno_draw", {{"plan", QJsonObject{{"edits", move}, {"commands", QJsonArray{}}}}}, "Use varno_edit for existing geometry."},
        {"varno_draw", {{"plan", QJsonObject{{"name", "x"}}}}, "A drawing plan is required."},
        {"varno_draw", {}, "A drawing plan is required."},
        {"varno_draw", {{"plan", QJsonObject{{"commands", QJsonArray{}}}}}, "AI 未有畫圖或修改。 / The plan did not change any geometry."},
        {"varno_edit", {{"targets", targets({target(cabinet)})}, {"edits", move}, {"plan", 1}}, "Unexpected surface parameter: plan"},
        {"varno_edit", {{"targets", targets({target(cabinet)})}, {"edits", QJsonObject{}}}, "Supply edits for the explicitly listed targets."},
        {"varno_edit", {{"targets", QJsonArray{}}, {"edits", move}}, "Supply between one and 24 explicit targets."},
        {"varno_edit", {{"edits", move}}, "Supply between one and 24 explicit targets."},
        {"varno_edit", {{"targets", many}, {"edits", move}}, "Supply between one and 24 explicit targets."},
        {"varno_edit", {{"targets", targets({target("gone")})}, {"edits", move}}, "The requested target does not exist."},
        {"varno_edit", {{"targets", QJsonArray{QJsonObject{{"object_id", cabinet}, {"face", 0}}}}, {"edits", move}}, "Select a valid numbered CAD face."},
        {"varno_edit", {{"targets", QJsonArray{QJsonObject{{"object_id", cabinet}, {"face", 1.5}}}}, {"edits", move}}, "Select a valid numbered CAD face."},
        {"varno_edit", {{"targets", targets({target(shop.rack(), 1)})}, {"edits", move}}, "Select a valid numbered CAD face."},
        {"varno_edit", {{"targets", targets({target(cabinet, 7)})}, {"edits", move}}, "Subgeometry no longer exists"},
        {"varno_edit", {{"targets", targets({target(cabinet), target(cabinet)})}, {"edits", move}}, "The target list contains a duplicate."},
        {"varno_edit", {{"targets", targets({target(cabinet)})}, {"edits", QJsonArray{}}}, "AI 未有畫圖或修改。 / The plan did not change any geometry."},
    };
    for (const auto& row : cases)
        EXPECT_EQ(errorOf([&] { shop.call(row.tool, shop.current(row.arguments)); }), row.error) << row.error;
    EXPECT_EQ(shop.document.undoIndex(), 0u);

    // Two faces of one object are two targets; a dry run commits nothing.
    const QJsonObject dry = shop.edit(targets({target(cabinet, 1), target(cabinet, 2)}),
                                      {QJsonObject{{"target", 2}, {"tool", "paint"}, {"colour", "#ff0000"}}},
                                      {{"dry_run", true}});
    // There is one entry per edit and not per target: two targets are listed, but only the second
    // is painted.
    EXPECT_EQ(dry.value("measurements")["commands"].toArray().size(), 1);
    EXPECT_EQ(shop.document.undoIndex(), 0u);
    EXPECT_TRUE(shop.entity(cabinet).faceColors.isEmpty());
}

// Edits run in list order on one working state and are committed as a single step. Both the
// rotated object and its painted face belong to the cabinet, and the shelf is first copied and
// then moved, so the results depend on that order.
TEST(McpPlanTools, EditsOfNumberedTargetsCommitTogether)
{
    Shop shop;
    const QString cabinet = shop.cabinet();
    const QString shelf = shop.shelf();
    const double volume = volumeOf(shop, cabinet);
    // Targets 1 and 3 are the same cabinet, once whole and once as face 1. Painting the face after
    // the rotation is allowed because turning an object leaves its faces as they were, unlike
    // cutting a hole.
    const QJsonObject reply = shop.edit(
        targets({target(cabinet), target(shelf), target(cabinet, 1)}),
        {QJsonObject{{"target", 1}, {"tool", "rotate"}, {"degrees", 90}, {"axis", "z"}},
         QJsonObject{{"target", 2}, {"tool", "copy"}, {"delta", QJsonArray{0, 500, 0}}},
         QJsonObject{{"target", 3}, {"tool", "paint"}, {"finish", "walnut"}},
         QJsonObject{{"target", 2}, {"tool", "move"}, {"delta", QJsonArray{0, 0, 300}}}});
    EXPECT_EQ(shop.document.undoIndex(), 1u);
    EXPECT_EQ(shop.document.steps().back().label, "AI model edit");

    // The quarter turn about z swaps the cabinet's sides, 400 x 200 to 200 x 400, while the volume
    // must stay the same.
    const ruvo::Vec3 turned = sizeOf(shop, cabinet);
    EXPECT_NEAR(turned.x, 200, 1e-6);
    EXPECT_NEAR(turned.y, 400, 1e-6);
    EXPECT_NEAR(volumeOf(shop, cabinet), volume, 1e-6);
    EXPECT_EQ(shop.entity(cabinet).faceColors.size(), 1);
    EXPECT_FALSE(shop.entity(cabinet).renderFaceMaterials.value(1).isEmpty());
    // The face stores only a key, so the material behind it has to be in the project's own table,
    // or the painted face would refer to nothing.
    EXPECT_TRUE(shop.document.data().renderMaterials.contains(shop.entity(cabinet).renderFaceMaterials.value(1)));

    // The shelf rose 300 and stayed in its group; its copy is new and top level.
    EXPECT_EQ(shop.entity(shelf).parentId, shop.rack());
    EXPECT_NEAR(ruvo::selectionBounds(shop.objects(), {shelf}).min.z, 300, 1e-6);
    const QJsonArray ids = reply.value("object_ids").toArray();
    // The cabinet appears once although two targets named it, and the untouched rack does not
    // appear at all.
    ASSERT_EQ(ids.size(), 3) << "the changed cabinet and shelf, then the copy";
    EXPECT_EQ(ids.at(0), QJsonValue(cabinet));
    EXPECT_EQ(ids.at(1), QJsonValue(shelf));
    const ruvo::Entity& copy = shop.entity(ids.at(2).toString());
    EXPECT_EQ(copy.name, "Shelf copy");
    // The source shelf sits in the rack, but its copy does not inherit that parent.
    EXPECT_TRUE(copy.parentId.isEmpty());
    EXPECT_NEAR(ruvo::selectionBounds(shop.objects(), {copy.id}).min.y, 500, 1e-6);
    // Only the copy counts as created; objects that were merely changed show up in "object_ids"
    // alone.
    ASSERT_EQ(reply.value("created").toArray().size(), 1);
    EXPECT_EQ(reply.value("created")[0]["name"], QJsonValue("Shelf copy"));

    const QJsonArray entries = reply.value("measurements")["commands"].toArray();
    ASSERT_EQ(entries.size(), 4);
    // The z of 0 also shows that the copy was made before the fourth edit raised the shelf by 300.
    EXPECT_EQ(entries.at(1)["min_mm"].toArray(), (QJsonArray{1000, 500, 0})) << "a copy measures the copy";
    // The shelf is a 100 cube at x = 1000, so raising it by 300 puts its far corner at 1000 + 100,
    // 0 + 100 and 0 + 100 + 300.
    EXPECT_EQ(entries.at(3)["max_mm"].toArray(), (QJsonArray{1100, 100, 400}));

    // One undo must take back all four edits: the copy is gone, leaving three objects, and the
    // cabinet has its old width and no painted face.
    shop.call("varno_undo", shop.current());
    EXPECT_EQ(shop.objects().size(), 3u);
    EXPECT_NEAR(sizeOf(shop, cabinet).x, 400, 1e-6);
    EXPECT_TRUE(shop.entity(cabinet).faceColors.isEmpty());
}

// Face numbers hold only for the topology they were read from. A pull is committed first, then a
// table of refused edits must leave that result alone, and at last a cut followed by a paint of
// the whole object succeeds.
TEST(McpPlanTools, FaceEditsFollowTheTopologyTheyChanged)
{
    Shop shop;
    const QString cabinet = shop.cabinet();
    const double volume = volumeOf(shop, cabinet);
    // Measured before the pull, because the expected change in volume is this area times the
    // distance.
    const double area = ruvo::surfaceArea(ruvo::subShape(
        ruvo::entityWorldShape(ruvo::worldPlacedEntity(shop.objects(), shop.entity(cabinet))), TopAbs_FACE, 1));
    const QJsonObject pulled = shop.edit(targets({target(cabinet, 1)}),
                                         {QJsonObject{{"target", 1}, {"tool", "push_pull"}, {"distance", 50}}});
    // A face of 200 x 100 pulled by 50 would change the volume by 1,000,000. The absolute value
    // leaves open whether the solid grew or shrank.
    EXPECT_NEAR(std::abs(volumeOf(shop, cabinet) - volume), 50.0 * area, 1e-3);
    EXPECT_EQ(pulled.value("object_ids"), (QJsonArray{cabinet}));

    // This is the volume after the pull and before any hole is cut; both the refusals and the
    // final cut are compared with it.
    const double drilled = volumeOf(shop, cabinet);
    const QJsonObject hole = QJsonObject{{"target", 1}, {"tool", "cut_hole"}, {"diameter", 20}};
    // In each row target 1 is the whole cabinet and target 2 its face 1. The first two rows cut a
    // hole and then use the face number from before the cut. The next three give a tool the wrong
    // kind of target. The others test values: a move of 1e-8 counts as none, the axis must be
    // lower case, 4000 degrees is out of range, and a target must be a number from 1 to 2, so 0, 3
    // and the text "1" all fail.
    const struct {
        QJsonArray edits;
        const char* error;
    } refused[] = {
        {{hole, QJsonObject{{"target", 2}, {"tool", "push_pull"}, {"distance", 10}}},
         "幾何已改動，請重新選取要推拉嘅面。 / Reselect a face after changing topology."},
        {{hole, QJsonObject{{"target", 2}, {"tool", "paint"}, {"colour", "#00ff00"}}},
         "幾何已改動，請重新選取要上色嘅面。 / Reselect a face after changing topology."},
        {{QJsonObject{{"target", 2}, {"tool", "move"}, {"delta", QJsonArray{1, 0, 0}}}},
         "呢個操作需要選取相應嘅物件或面。 / The tool needs a matching object or face selection."},
        {{QJsonObject{{"target", 1}, {"tool", "push_pull"}, {"distance", 10}}},
         "呢個操作需要選取相應嘅物件或面。 / The tool needs a matching object or face selection."},
        {{QJsonObject{{"target", 1}, {"tool", "extrude"}}},
         "呢個操作需要選取相應嘅物件或面。 / The tool needs a matching object or face selection."},
        {{QJsonObject{{"target", 1}, {"tool", "move"}, {"delta", QJsonArray{0, 0, 1e-8}}}},
         "請提供移動距離。 / A nonzero move is required."},
        {{QJsonObject{{"target", 1}, {"tool", "rotate"}, {"degrees", 90}, {"axis", "Z"}}},
         "旋轉需要 X、Y 或 Z 軸。 / Rotation needs an X, Y or Z axis."},
        {{QJsonObject{{"target", 1}, {"tool", "rotate"}, {"degrees", 4000}, {"axis", "z"}}},
         "AI 回覆的設定超出範圍。 / An AI setting is out of range."},
        {{QJsonObject{{"target", 1}, {"tool", "paint"}}}, "請提供顏色或材質。 / A colour or finish is required."},
        {{QJsonObject{{"target", 0}, {"tool", "move"}}}, "AI 選咗範圍之外嘅物件。 / The target was not selected."},
        {{QJsonObject{{"target", 3}, {"tool", "move"}}}, "AI 選咗範圍之外嘅物件。 / The target was not selected."},
        {{QJsonObject{{"target", "1"}, {"tool", "move"}}}, "AI 選咗範圍之外嘅物件。 / The target was not selected."},
    };
    for (const auto& row : refused)
        EXPECT_EQ(errorOf([&] { shop.edit(targets({target(cabinet), target(cabinet, 1)}), row.edits); }), row.error)
            << row.error;
    // In the first two rows the hole itself was valid, so an unchanged volume shows that a failing
    // later edit discards the earlier ones as well.
    EXPECT_NEAR(volumeOf(shop, cabinet), drilled, 1e-6);
    EXPECT_EQ(shop.document.undoIndex(), 1u);

    // Cut, then paint the whole object: the hole's volume is reported.
    const QJsonObject cut = shop.edit(targets({target(cabinet)}),
                                      {hole, QJsonObject{{"target", 1}, {"tool", "paint"}, {"colour", "#0000ff"}}});
    // Index 0 is the cut, the first of the two edits. The reported volume is checked against the
    // solid itself, which must have lost the same amount.
    const double removed = cut.value("measurements")["commands"][0]["removed_volume_mm3"].toDouble();
    EXPECT_GT(removed, 0.0);
    EXPECT_NEAR(volumeOf(shop, cabinet), drilled - removed, 1e-3);
    // Painting a whole object sets its own colour, and needs no face number that the cut could
    // have made stale.
    EXPECT_EQ(shop.entity(cabinet).color, QColor("#0000ff"));
}

// The states are set straight on the document, which makes one undo step of its own. The refused
// edits must therefore leave the undo index at 1, not 0.
TEST(McpPlanTools, LockedHiddenAndLinkedTargetsAreRefused)
{
    Shop shop;
    shop.document.commit("lock", [&](ruvo::ProjectData& project) {
        ruvo::findEntity(project.objects, shop.shelf())->locked = true;
        ruvo::findEntity(project.objects, shop.cabinet())->visible = false;
    });
    const QJsonArray move{QJsonObject{{"target", 1}, {"tool", "move"}, {"delta", QJsonArray{10, 0, 0}}}};
    // The rack itself is not locked. Moving it would carry the locked shelf along, so the check
    // has to look at the group's members too.
    EXPECT_EQ(errorOf([&] { shop.edit(targets({target(shop.rack())}), move); }),
              "物件已鎖定或屬於共享元件。 / The target is locked or belongs to a linked component.")
        << "a group holding a locked member";
    EXPECT_EQ(errorOf([&] { shop.edit(targets({target(shop.shelf())}), move); }),
              "物件已鎖定或屬於共享元件。 / The target is locked or belongs to a linked component.");
    EXPECT_EQ(errorOf([&] { shop.edit(targets({target(shop.cabinet())}), move); }), "Select visible geometry");
    EXPECT_EQ(shop.document.undoIndex(), 1u);
}

TEST(McpPlanTools, AChangeWaitsForAnIdleViewAndAStaleRevisionChangesNothing)
{
    Shop shop;
    // A first point without a second puts the view in the middle of a drawing, which is enough to
    // hold back changes.
    shop.viewport.previewState->firstPoint = ruvo::Vec3{1, 2, 3};
    EXPECT_EQ(errorOf([&] { shop.call("varno_draw", shop.current({{"plan", boxPlan()}})); }),
              "Finish the active drawing or drag in varno first.");
    // The same plan passes as a dry run while the view is busy, since it changes nothing.
    EXPECT_EQ(shop.call("varno_draw", shop.current({{"plan", boxPlan()}, {"dry_run", true}})).value("dry_run"),
              QJsonValue(true));
    // Clears the unfinished drawing so that the next refusal can come only from the revision.
    shop.viewport.previewState->firstPoint.reset();
    QJsonObject stale = shop.current({{"plan", boxPlan()}});
    // This is the document's present revision sent as a JSON number, whereas replies carry it as
    // text; it does not count as a match, and the plan is refused.
    stale.insert("revision", static_cast<double>(shop.document.revision()));
    EXPECT_EQ(errorOf([&] { shop.call("varno_draw", stale); }),
              "The open project or revision changed. Read varno_scene again before changing the model.");
    EXPECT_EQ(shop.objects().size(), 3u);
    EXPECT_EQ(shop.document.undoIndex(), 0u);
}
