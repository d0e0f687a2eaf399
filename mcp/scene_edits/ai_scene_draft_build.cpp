/*
 * Turns a JSON plan into a draft of changed and added entities without touching the document.
 * Edits run in order on one working copy of the scope's parts, so each sees the results of those
 * before it and reports its measured bounds. Entities that differ from the scope's copies then
 * become the draft's changes, after which the interpreter's new geometry is appended. Finally the
 * whole working list is measured and validated; a fault throws, so no partial draft comes back.
 */
#include "mcp/scene_edits/ai_scene_draft_build.h"

#include "ai/scene_draft/material_palette.h"
#include "ai/scene_draft/scene_draft_interpreter.h"
#include "ai/scene_draft/through_hole.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/solids/push_pull.h"
#include "model/document/scene_validation.h"
#include "model/document/selection_transforms.h"
#include "model/records/groups.h"
#include "model/records/project_data.h"
#include "model/records/reply_numbers.h"
#include "model/records/scene_hierarchy.h"

#include <QJsonArray>
#include <QSet>

#include <gp.hxx>
#include <gp_Ax1.hxx>

#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

constexpr int kMaxEdits = 24;
// Counts entries of the working list rather than copy edits: with 10 parts in scope the list may
// grow to 250.
constexpr std::size_t kMaxAddedByEdits = 240;
constexpr double kMaxMove = 1'000'000.0;

// Values compared with AiSceneTarget::selection; any other selection kind matches no branch of
// applyEdit and ends in needsMatchingSelection.
enum TargetKind : std::int32_t { WholeObject = 0, Face = 1 };

[[noreturn]] void needsMatchingSelection()
{
    throw std::runtime_error("呢個操作需要選取相應嘅物件或面。 / The tool needs a matching object or face selection.");
}

Vec3 centreOf(const Bounds& bounds)
{
    return {(bounds.min.x + bounds.max.x) / 2.0, (bounds.min.y + bounds.max.y) / 2.0,
            (bounds.min.z + bounds.max.z) / 2.0};
}

// A whole JSON number; anything else (a string or a fraction too) is 0.
int targetNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The 1e9 bound keeps the cast below within int. 3.0 gives 3, while 2.5 gives 0, which the
    // caller's range check rejects as a target.
    if (!std::isfinite(number) || number != std::floor(number) || std::abs(number) > 1e9)
        return 0;
    return static_cast<int>(number);
}

Vec3 nonzeroDelta(const QJsonObject& edit)
{
    const Vec3 delta = jsonVec3(edit.value("delta"), -kMaxMove, kMaxMove);
    // Tests the length, not each component, so (0, 0, 5) passes while (0, 0, 0) and a move of 1e-8
    // are refused.
    if (std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z) <= 1e-7)
        throw std::runtime_error("請提供移動距離。 / A nonzero move is required.");
    return delta;
}

gp_Trsf translation(const Vec3& delta)
{
    gp_Trsf move;
    move.SetTranslation(gp_Vec(delta.x, delta.y, delta.z));
    return move;
}

gp_Dir worldAxis(const QJsonValue& axis)
{
    if (axis == QJsonValue("x"))
        return gp::DX();
    if (axis == QJsonValue("y"))
        return gp::DY();
    if (axis == QJsonValue("z"))
        return gp::DZ();
    throw std::runtime_error("旋轉需要 X、Y 或 Z 軸。 / Rotation needs an X, Y or Z axis.");
}

// The working copies an edit list changes, with what it learnt on the way.
struct Working {
    // Starts as a copy of the scope's parts and grows with copies; a reference from entityIn holds
    // only until the list next grows.
    std::vector<Entity> entities;
    // Ids of objects cut or pushed so far. The targets' face indexes were taken before that
    // change, so later push_pull and face paint edits on these objects are refused.
    QSet<QString> reshaped;
    QMap<QString, RenderMaterial> materials;
};

Entity& entityIn(Working& working, const QString& id)
{
    Entity* entity = findEntity(working.entities, id);
    if (!entity)
        throw std::runtime_error("Subgeometry no longer exists");
    return *entity;
}

// A face target gets an override for that one index, while an object target recolours itself and
// everything below it. The whole-object path needs no face index, so it still works after the
// shape has changed.
void paint(Working& working, const AiSceneTarget& target, const QJsonObject& edit)
{
    if (!edit.contains("colour") && !edit.contains("finish"))
        throw std::runtime_error("請提供顏色或材質。 / A colour or finish is required.");
    if (target.selection == Face && working.reshaped.contains(target.objectId))
        throw std::runtime_error("幾何已改動，請重新選取要上色嘅面。 / Reselect a face after changing topology.");
    // The palette writes its material into a project; an empty one receives it here, so the record
    // can be picked out by id.
    ProjectData scratch;
    const DraftMaterial material = aiMaterialPalette(scratch, edit);
    working.materials.insert(material.materialId, scratch.renderMaterials.value(material.materialId));
    if (target.selection == Face) {
        Entity& entity = entityIn(working, target.objectId);
        entity.faceColors.insert(target.index, material.colour);
        entity.renderFaceMaterials.insert(target.index, material.materialId);
        return;
    }
    for (const QString& id : descendantIds(working.entities, target.objectId, true)) {
        Entity& entity = entityIn(working, id);
        if (entity.kind == EntityKind::Group)
            continue;
        entity.color = material.colour;
        entity.renderMaterial = material.materialId;
        // Earlier face overrides are dropped so that the new colour covers the whole object;
        // painting the object first and a face afterwards keeps both.
        entity.faceColors.clear();
        entity.renderFaceMaterials.clear();
    }
}

// Works on the shape in world placement and lets setWorldShape store the result back, so a part
// inside a moved group is handled like a top-level one.
void pushPull(Working& working, const AiSceneTarget& target, const QJsonObject& edit)
{
    if (working.reshaped.contains(target.objectId))
        throw std::runtime_error("幾何已改動，請重新選取要推拉嘅面。 / Reselect a face after changing topology.");
    const double distance = boundedNumber(edit, "distance", 0.0, -20'000.0, 20'000.0);
    const Entity placed = worldPlacedEntity(working.entities, entityIn(working, target.objectId));
    const TopoDS_Shape moved = pushPullFace(entityWorldShape(placed), target.index, distance, false);
    setWorldShape(working.entities, target.objectId, moved);
    working.reshaped.insert(target.objectId);
}

// Applies one edit; returns the id of the object its report entry measures.
QString applyEdit(Working& working, const AiSceneTarget& target, const QString& tool, const QJsonObject& edit,
                  QJsonObject& entry)
{
    const QString& id = target.objectId;
    if (tool == "move" && target.selection == WholeObject) {
        transformSelection(working.entities, {id}, translation(nonzeroDelta(edit)));
        return id;
    }
    if (tool == "copy" && target.selection == WholeObject) {
        const Vec3 delta = nonzeroDelta(edit);
        const QList<QString> copies = duplicateEntities(working.entities, {id});
        transformSelection(working.entities, copies, translation(delta));
        // The report measures the new copy, not the original; the id is only a fallback for an
        // empty list.
        return copies.value(0, id);
    }
    if (tool == "rotate" && target.selection == WholeObject) {
        // The pivot is the middle of the object's bounds before turning: an x extent of 0 to 100
        // gives 50.
        const Vec3 centre = centreOf(selectionBounds(working.entities, {id}));
        const double degrees = boundedNumber(edit, "degrees", 0.0, -3600.0, 3600.0);
        gp_Trsf turn;
        turn.SetRotation(gp_Ax1(gp_Pnt(centre.x, centre.y, centre.z), worldAxis(edit.value("axis"))),
                         degrees * kRadiansPerDegree);
        transformSelection(working.entities, {id}, turn);
        return id;
    }
    if (tool == "paint" && (target.selection == WholeObject || target.selection == Face)) {
        paint(working, target, edit);
        return id;
    }
    if (tool == "push_pull" && target.selection == Face) {
        pushPull(working, target, edit);
        return id;
    }
    if (tool == "cut_hole" && (target.selection == WholeObject || target.selection == Face)
        && entityIn(working, id).kind != EntityKind::Group) {
        // Takes no face index, so it can be repeated on an object that was already cut or pushed.
        entry.insert("removed_volume_mm3", cutThroughHole(working.entities, id, edit));
        working.reshaped.insert(id);
        return id;
    }
    needsMatchingSelection();
}

} // namespace

AiSceneDraftResult buildAiSceneDraft(const AiSceneScope& scope, const QJsonObject& plan)
{
    AiSceneDraftResult result;
    QJsonObject& report = result.report;
    report.insert("units", "mm");
    Working working{scope.parts, {}, {}};
    QJsonArray entries;

    const QJsonValue editsValue = plan.value("edits");
    // A plan without edits is fine: the missing value then reads as an empty array and the loop
    // does not run.
    if (plan.contains("edits") && (!editsValue.isArray() || editsValue.toArray().size() > kMaxEdits))
        throw std::runtime_error("AI 修改指令無效。 / Invalid edit list.");
    for (const QJsonValue& value : editsValue.toArray()) {
        const QJsonObject edit = value.toObject();
        const int number = targetNumber(edit.value("target"));
        // Targets count from 1, so with 3 targets the valid numbers are 1 to 3 and number 1 is
        // element 0. An edit that is not an object has no target and fails here as 0.
        if (number < 1 || number > static_cast<int>(scope.targets.size()))
            throw std::runtime_error("AI 選咗範圍之外嘅物件。 / The target was not selected.");
        const AiSceneTarget& target = scope.targets[static_cast<std::size_t>(number - 1)];
        if (!target.editable)
            throw std::runtime_error("物件已鎖定或屬於共享元件。 / The target is locked or belongs to a linked component.");
        const QString tool = edit.value("tool").toString();
        QJsonObject entry{{"tool", tool}, {"target", number}};
        const QString subject = applyEdit(working, target, tool, edit, entry);
        if (working.entities.size() > scope.parts.size() + kMaxAddedByEdits)
            throw std::runtime_error("AI 建議嘅副本太多。 / Too many copies in one AI draft.");
        const Bounds bounds = selectionBounds(working.entities, {subject});
        entry.insert("min_mm", toJsonArray(bounds.min));
        entry.insert("max_mm", toJsonArray(bounds.max));
        entries.append(entry);
    }

    AiSceneDraft& draft = result.draft;
    draft.addedMaterials = working.materials;
    draft.contextGroupId = scope.editGroupId;
    draft.documentRevision = scope.revision;
    // Runs before drawn geometry joins the working list, otherwise that geometry would be added
    // twice. An entity the edits left equal to its original goes in neither list.
    for (const Entity& entity : working.entities) {
        const Entity* before = findEntity(scope.parts, entity.id);
        if (!before)
            draft.addedEntities.push_back(entity);
        else if (!(*before == entity))
            draft.changedEntities.push_back(entity);
    }

    const QJsonValue commands = plan.value("commands");
    if ((commands.isArray() && !commands.toArray().isEmpty()) || plan.value("layout").isObject()) {
        const SceneDraftResult drawn = interpretSceneDraft(plan, &entries);
        for (const Entity& entity : drawn.project.objects) {
            draft.addedEntities.push_back(entity);
            working.entities.push_back(entity);
        }
        for (auto it = drawn.project.renderMaterials.cbegin(); it != drawn.project.renderMaterials.cend(); ++it)
            draft.addedMaterials.insert(it.key(), it.value());
    }
    if (draft.changedEntities.empty() && draft.addedEntities.empty())
        throw std::runtime_error("AI 未有畫圖或修改。 / The plan did not change any geometry.");

    // Measured under one throwaway group, which also proves the whole draft valid.
    Entity measure(EntityKind::Group);
    // Only the working copies get the temporary parent; the draft took its own copies above and
    // keeps their empty parents. The group joins the list after the loop so that it does not
    // become its own parent.
    for (Entity& entity : working.entities) {
        if (entity.parentId.isEmpty())
            entity.parentId = measure.id;
    }
    working.entities.push_back(measure);
    validateEntities(working.entities);
    const Bounds size = selectionBounds(working.entities, {measure.id});
    // Extents rather than positions: x from -50 to 150 is reported as 200.
    report.insert("size_mm", toJsonArray({size.max.x - size.min.x, size.max.y - size.min.y, size.max.z - size.min.z}));
    report.insert("ok", true);
    report.insert("errors", QJsonArray());
    report.insert("commands", entries);
    return result;
}

} // namespace ruvo
