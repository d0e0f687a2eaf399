// Render materials on faces and objects: the targets of a selection, applying
// and removing materials as one undo step each, the material the paint bucket
// applies, and the appearance summary of the selection.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_paint_state.h"

#include "geometry/exact/entity_shape.h"
#include "model/document/components.h"
#include "model/document/document.h"
#include "model/document/material_ids.h"
#include "model/records/builtin_materials.h"
#include "model/records/render_material_json.h"
#include "model/records/scene_hierarchy.h"

#include <QSettings>

#include <TopAbs_ShapeEnum.hxx>

#include <optional>
#include <stdexcept>

namespace ruvo {

namespace {

// Objects by id, children by parent and display records by id. The tables
// are made when first needed: a refresh that asks about one selected object
// should not index the whole scene. The document's own list comes with the
// view's id table.
struct SceneIndex {
    // Held by reference, and the entity pointers handed out point into this list. It must outlive
    // the index and must not grow or shrink while the index is in use.
    const std::vector<Entity>& entities;
    const PreviewRenderer* renderer = nullptr;
    EntityOfId entityOf;
    mutable std::optional<QHash<QString, const Entity*>> byId;
    mutable std::optional<QHash<QString, std::vector<const Entity*>>> byParent;
    // Counts searches made without a lookup function. It is mutable like the tables, because the
    // const methods fill them on demand.
    mutable int lookups = 0;

    SceneIndex(const std::vector<Entity>& list, const PreviewRenderer* shown, EntityOfId lookup = {})
        : entities(list), renderer(shown), entityOf(std::move(lookup))
    {
    }

    const Entity* entity(const QString& id) const
    {
        if (entityOf)
            return entityOf(id);
        // A few lookups search the list; more make the table pay.
        if (!byId && ++lookups > 8)
            byId = indexById(entities);
        // The ninth lookup is the first to find the table built; the eight before it search the
        // list.
        return byId ? byId->value(id, nullptr) : findEntity(entities, id);
    }
    // Builds the parent table on first use. An object without children gives an empty list.
    std::vector<const Entity*> childrenOf(const QString& id) const
    {
        if (!byParent)
            byParent = childrenByParent(entities);
        return byParent->value(id);
    }
    const DisplayObject* shown(const QString& id) const
    {
        // Position -1 stands for both no renderer and an object the renderer does not have, so
        // callers get null in either case.
        const std::int32_t position = renderer ? renderer->objectPosition(id) : -1;
        return position < 0 ? nullptr : &renderer->objects[static_cast<std::size_t>(position)];
    }

    // The object or a group above it is locked; a broken parent chain counts as locked.
    bool locked(const QString& id) const
    {
        QSet<QString> visited;
        for (const Entity* current = entity(id); current;
             current = entity(current->parentId)) {
            // Meeting an id twice means the parents form a loop. Without this test the climb would
            // never end.
            if (visited.contains(current->id) || current->locked)
                return true;
            visited.insert(current->id);
            if (current->parentId.isEmpty())
                return false;
        }
        // Reached when the id itself or one of its parents is not found, so an object with an
        // incomplete chain cannot be edited.
        return true;
    }

    // Walks whole objects from a stack, newest first, each id once; groups push
    // their children, every other object is handed to `leaf`.
    template <typename Leaf>
    void walk(std::vector<QString> stack, Leaf&& leaf) const
    {
        QSet<QString> visited;
        while (!stack.empty()) {
            const QString id = stack.back();
            stack.pop_back();
            // An object can arrive twice, for example when it is selected together with its group.
            // The test also stops groups that contain each other.
            if (visited.contains(id))
                continue;
            visited.insert(id);
            const Entity* found = entity(id);
            if (!found)
                continue;
            if (found->kind == EntityKind::Group) {
                for (const Entity* child : childrenOf(id))
                    stack.push_back(child->id);
                continue;
            }
            leaf(*found);
        }
    }
};

// Counts on the exact shape rather than the display mesh. applyRenderMaterials uses the result as
// the highest valid face number.
int exactFaceCount(const Entity& entity)
{
    return subShapeCount(entityWorldShape(entity), TopAbs_FACE);
}

// A face entry wins even when it is empty. That is how clearRenderMaterial strips one face while
// the rest of the object keeps its material.
QString effectiveMaterial(const Entity& entity, int face)
{
    const auto entry = entity.renderFaceMaterials.constFind(face);
    return entry != entity.renderFaceMaterials.cend() ? *entry : entity.renderMaterial;
}

// Joins id, kind and index, so face 4 of object "a" becomes "a/1/4" and differs from the whole
// object's "a/0/0".
QString itemKey(const SelectionItem& item)
{
    return item.objectId + QLatin1Char('/') + QString::number(item.kind) + QLatin1Char('/')
        + QString::number(item.index);
}

// Face items stay; whole objects and groups become whole-object items of the
// leaf objects that have faces, which then stand for their face items too.
std::vector<SelectionItem> expandTargets(const std::vector<SelectionItem>& items, const SceneIndex& index)
{
    std::vector<SelectionItem> result;
    std::vector<QString> stack;
    // Only faces (kind 1) and whole objects (kind 0) can carry a material; items of other kinds
    // are left out.
    for (const SelectionItem& item : items) {
        if (item.kind == 1)
            result.push_back(item);
        else if (item.kind == 0)
            stack.push_back(item.objectId);
    }
    QSet<QString> taken;
    index.walk(std::move(stack), [&](const Entity& entity) {
        const DisplayObject* shown = index.shown(entity.id);
        // The display mesh answers when the object is shown. Otherwise the faces of the exact
        // shape are counted.
        const bool hasFaces = shown ? !shown->mesh.faceRanges.empty() : exactFaceCount(entity) > 0;
        if (!hasFaces)
            return;
        result.push_back(SelectionItem{entity.id, 0, 0});
        taken.insert(entity.id);
    });
    // With face 3 of a box and the box itself selected, only the box remains, so nothing is
    // treated twice.
    if (!taken.isEmpty())
        std::erase_if(result, [&](const SelectionItem& i) { return i.kind == 1 && taken.contains(i.objectId); });
    return result;
}

} // namespace

std::vector<SelectionItem> Viewport::expandSelectionToFaces(const std::vector<SelectionItem>& items) const
{
    return expandTargets(items, SceneIndex(document->data().objects, &sceneRenderer, documentEntityLookup()));
}

// Works in two passes. The first checks targets, locks and face numbers and collects what would
// change, without touching the project; the second writes it in one commit. A locked object or a
// stale face thus stops the whole call before any edit. Returns the number of distinct targets,
// including those that already had the material.
int Viewport::applyRenderMaterials(const std::vector<MaterialAssignment>& assignments, bool uniqueInstances)
{
    struct Pending {
        QString id;
        const MaterialAssignment* assignment;
        std::vector<SelectionItem> changes;
    };
    const SceneIndex index(document->data().objects, &sceneRenderer);
    // Face counts are kept per object, so selecting many faces of one object counts its exact
    // shape once.
    QHash<QString, int> faceCounts;
    std::vector<Pending> pending;
    int counted = 0;
    for (const MaterialAssignment& assignment : assignments) {
        validateRenderMaterial(assignment.material);
        // The id is a hash of the material, so the assignment is compared with and stored under
        // that id, not its name. The pointer refers to the caller's list, which outlives this
        // call.
        Pending application{renderMaterialHash(assignment.material), &assignment, {}};
        bool changing = false;
        QSet<QString> handled;
        for (const SelectionItem& item : expandTargets(assignment.targets, index)) {
            const Entity* entity = index.entity(item.objectId);
            if (!entity || entity->kind == EntityKind::Group)
                continue;
            if (index.locked(item.objectId))
                throw std::runtime_error("物件或所屬群組已鎖定。");
            if (item.kind == 1) {
                auto count = faceCounts.constFind(item.objectId);
                if (count == faceCounts.cend())
                    count = faceCounts.insert(item.objectId, exactFaceCount(*entity));
                // Face numbers start at 1: a box with six faces accepts 1 to 6. A number outside
                // means the shape has changed since it was picked.
                if (item.index < 1 || item.index > *count)
                    throw std::runtime_error("所選面已改變，請重新選取。");
            }
            // The same target may be listed twice in one assignment; only the first counts.
            const QString key = itemKey(item);
            if (handled.contains(key))
                continue;
            handled.insert(key);
            ++counted;
            bool itemChanging = false;
            if (item.kind == 1) {
                itemChanging = effectiveMaterial(*entity, item.index) != application.id;
            } else {
                // A whole object also changes if its base material already matches but some face
                // carries a different entry, since those entries will be cleared.
                itemChanging = entity->renderMaterial != application.id;
                for (const QString& face : entity->renderFaceMaterials)
                    itemChanging = itemChanging || face != application.id;
            }
            // With unique instances, targets that already match are left out, so they are not made
            // unique for nothing. Otherwise they stay in the list and are written along with the
            // changing ones.
            if (itemChanging || !uniqueInstances)
                application.changes.push_back(item);
            changing = changing || itemChanging;
        }
        // An assignment in which no target changes is dropped as a whole.
        if (changing)
            pending.push_back(std::move(application));
    }
    if (counted == 0)
        throw std::runtime_error("請先選擇面或物件，再套用材質。");
    // Everything already has its material, so there is no commit and no empty undo step.
    if (pending.empty())
        return counted;

    document->commit(QStringLiteral("Apply render material"), [&](ProjectData& project) {
        QList<QString> touched;
        // Points into the project's own objects, so the writes below land there directly. The
        // object list must keep its size while these pointers are in use.
        QHash<QString, Entity*> byId;
        byId.reserve(static_cast<qsizetype>(project.objects.size()));
        for (Entity& entity : project.objects)
            byId.insert(entity.id, &entity);
        for (const Pending& application : pending) {
            const RenderMaterial& material = application.assignment->material;
            for (const QString& reference : {material.albedo, material.normal, material.roughnessMap, material.heightMap}) {
                // Empty references, built-in materials and textures the project already holds need
                // no image. The rest must come with the assignment, or the project would refer to
                // a picture it does not have.
                if (reference.isEmpty() || isBuiltinMaterial(reference) || project.renderTextures.contains(reference))
                    continue;
                const auto image = application.assignment->textures.constFind(reference);
                if (image == application.assignment->textures.cend())
                    throw std::runtime_error("自訂貼圖已遺失，請重新匯入。");
                project.renderTextures.insert(reference, *image);
            }
            project.renderMaterials.insert(application.id, material);
            for (const SelectionItem& item : application.changes) {
                Entity* entity = byId.value(item.objectId, nullptr);
                if (!entity)
                    continue;
                if (item.kind == 1) {
                    entity->renderFaceMaterials[item.index] = application.id;
                } else {
                    entity->renderMaterial = application.id;
                    // Without clearing the face entries, those faces would go on showing their old
                    // material over the new one.
                    entity->renderFaceMaterials.clear();
                }
                touched.append(entity->id);
            }
        }
        // Runs after all assignments are written, when the list of touched objects is complete.
        if (uniqueInstances)
            makeInstancesUnique(project, touched);
    });
    if (modelEditedCallback)
        modelEditedCallback();
    update();
    if (messageCallback) {
        if (assignments.size() == 1)
            messageCallback(QStringLiteral("已套用「%1」至 %2 個面／物件。").arg(assignments.front().material.name).arg(counted));
        else
            messageCallback(QStringLiteral("已將 %1 款材質套用至 %2 個面／物件。").arg(assignments.size()).arg(counted));
    }
    return counted;
}

// The single-material form; it shares all checks, the commit and the return value with
// applyRenderMaterials.
int Viewport::applyRenderMaterial(const RenderMaterial& material, const QMap<QString, QByteArray>& textures,
                                  const std::vector<SelectionItem>& items, bool uniqueInstances)
{
    return applyRenderMaterials({MaterialAssignment{material, textures, items}}, uniqueInstances);
}

// Removes materials in one undo step. Unlike applying, it makes its lock checks inside the commit,
// item by item as it writes.
void Viewport::clearRenderMaterial(const std::vector<SelectionItem>& items)
{
    document->commit(QStringLiteral("Remove render material"), [&](ProjectData& project) {
        // Built on the project being edited and without a renderer, since only parents, children
        // and locks are asked for. The edits below change material fields and leave the list
        // itself alone.
        const SceneIndex index(project.objects, nullptr);
        QHash<QString, Entity*> byId;
        for (Entity& entity : project.objects)
            byId.insert(entity.id, &entity);
        for (const SelectionItem& item : items) {
            // The item, and for a whole object everything below it, hidden members too.
            std::vector<QString> ids{item.objectId};
            if (item.kind == 0) {
                // The id list grows while it is being read, so the loop runs by position. This set
                // keeps a group that contains itself from being added again and again.
                QSet<QString> entered{item.objectId};
                for (std::size_t next = 0; next < ids.size(); ++next)
                    for (const Entity* child : index.childrenOf(ids[next]))
                        if (!entered.contains(child->id)) {
                            entered.insert(child->id);
                            ids.push_back(child->id);
                        }
            }
            for (const QString& id : ids) {
                Entity* entity = byId.value(id, nullptr);
                if (!entity)
                    continue;
                if (index.locked(id))
                    throw std::runtime_error("物件已鎖定。");
                if (item.kind == 0) {
                    entity->renderMaterial.clear();
                    entity->renderFaceMaterials.clear();
                } else if (item.kind == 1) {
                    // Stores an empty entry instead of removing it. Without an entry,
                    // effectiveMaterial would fall back to the object's material and the face
                    // would not be cleared.
                    entity->renderFaceMaterials[item.index] = QString();
                }
            }
        }
    });
    if (modelEditedCallback)
        modelEditedCallback();
    update();
}

void Viewport::setCurrentRenderMaterial(const RenderMaterial& material, const QMap<QString, QByteArray>& textures)
{
    // Validation comes first, so a rejected material leaves the bucket and its mode as they were.
    validateRenderMaterial(material);
    paintState->currentRenderMaterial = material;
    paintState->currentRenderTextures = textures;
    // Choosing a material also turns painting on, so the caller need not call setMaterialPaintMode
    // as well.
    paintState->materialPaintMode = true;
    paintSourceChanged();
}

void Viewport::setMaterialPaintMode(bool on)
{
    // Painting needs a material, so with none chosen the first of the built-in library is taken.
    // Switching off keeps the chosen material for the next time.
    if (on && !paintState->currentRenderMaterial)
        setCurrentRenderMaterial(builtinMaterialLibrary().first(), {});
    paintState->materialPaintMode = on;
    paintSourceChanged();
    update();
}

void Viewport::paintSourceChanged()
{
    if (paintStateCallback)
        paintStateCallback();
}

// Goes through the faces of the selection and sums up their material and colour. With no face or
// whole object selected, the summary stays at its default.
SelectionMaterial Viewport::selectionMaterial() const
{
    SelectionMaterial summary;
    const auto& items = selection.items;
    const auto wholeOrFace = [](const SelectionItem& i) { return i.kind == 0 || i.kind == 1; };
    if (std::none_of(items.begin(), items.end(), wholeOrFace))
        return summary;
    const ProjectData& project = document->data();
    QString firstId;
    const auto count = [&](const Entity& entity, int face) {
        const QString id = effectiveMaterial(entity, face);
        const auto material = project.renderMaterials.constFind(id);
        // A known material gives its tint. Otherwise the face's own colour counts, and after that
        // the object's.
        const QColor shown = material != project.renderMaterials.cend() ? material->tint
                                                                        : entity.faceColors.value(face, entity.color);
        // The first face sets the reference and the later ones are compared with it. Two faces
        // with the same colour but different materials still count as mixed.
        if (++summary.faceCount == 1) {
            firstId = id;
            summary.colour = shown;
            if (material != project.renderMaterials.cend())
                summary.material = *material;
        } else if (id != firstId || shown != summary.colour) {
            summary.mixed = true;
        }
    };
    const SceneIndex index(project.objects, &sceneRenderer, documentEntityLookup());
    const bool anyObject = std::any_of(items.begin(), items.end(), [](const SelectionItem& i) { return i.kind == 0; });
    if (anyObject) {
        std::vector<QString> stack;
        for (const SelectionItem& item : items) {
            const Entity* entity = index.entity(item.objectId);
            if (!entity)
                continue;
            if (item.kind == 1)
                count(*entity, item.index);
            else if (item.kind == 0)
                stack.push_back(item.objectId);
        }
        // Whole objects are walked after the loop, so groups are opened and an object reached
        // through two groups is counted once.
        index.walk(std::move(stack), [&](const Entity& entity) {
            const DisplayObject* shown = index.shown(entity.id);
            // An object without a display record or topology adds no faces.
            const int faces = shown && shown->topology ? shown->topology->faces.Extent() : 0;
            for (int face = 1; face <= faces; ++face)
                count(entity, face);
        });
    } else {
        for (const SelectionItem& item : items)
            if (const Entity* entity = index.entity(item.objectId); entity && item.kind == 1)
                count(*entity, item.index);
    }
    // A mixed selection reports no single material, but the colour of its first face stays in the
    // summary.
    if (summary.mixed)
        summary.material.reset();
    return summary;
}

std::optional<RenderMaterial> Viewport::selectionRenderMaterial() const
{
    return selectionMaterial().material;
}

// Without `store` the switch holds for this view and is not written to the settings. The callback
// runs even if the value is the same as before.
void Viewport::setMaterialPreview(bool on, bool store)
{
    displayState->materialPreview = on;
    if (store)
        QSettings().setValue(QStringLiteral("renderBeta/materialPreview"), on);
    update();
    if (materialPreviewChanged)
        materialPreviewChanged(on);
}

} // namespace ruvo
