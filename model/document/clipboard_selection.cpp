/*
 * Turns a selection into a self-contained project and turns such a project back into entities for
 * a document. On copy, clipboardProject gathers whole objects first, then connected pieces, then
 * single faces, edges and points, and finally drops unused materials and textures. On paste,
 * preparePaste takes a project such as readClipboardSelection returns and gives a PasteSet with
 * fresh ids and target placement. Its objects and roots suit applyPaste, while its materials,
 * textures and definitions suit mergePasteResources. The functions share no state beyond what is
 * passed between them.
 */
#include "model/document/clipboard_selection.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/face_attribute_remap.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/topology/sketch_integration.h"
#include "model/document/material_ids.h"
#include "model/document/project_document.h"
#include "model/document/selection_transforms.h"
#include "model/records/render_material_json.h"
#include "model/records/scene_hierarchy.h"

#include <BRepBuilderAPI_Transform.hxx>
#include <QHash>
#include <QSet>
#include <QUuid>

#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

// Kind 0 stands for a whole object and must be filtered out by the caller, since it would come out
// as a vertex here.
TopAbs_ShapeEnum itemShapeType(int kind)
{
    return kind == 1 ? TopAbs_FACE : kind == 2 ? TopAbs_EDGE : TopAbs_VERTEX;
}

// Per-face colours and materials are left to the caller, because their face indices need not fit
// the new shape.
void takeLook(Entity& made, const Entity& source)
{
    made.color = source.color;
    made.renderMaterial = source.renderMaterial;
    made.layer = source.layer;
    made.phase = source.phase;
}

} // namespace

ProjectData clipboardProject(const ProjectData& source, const SelectionManager& selection)
{
    // Only an empty item list is refused here. Items that yield nothing to copy leave a clip
    // without objects, which preparePaste refuses.
    if (selection.items.empty())
        throw std::runtime_error("Select geometry to copy");
    const std::vector<Entity>& entities = source.objects;
    ProjectData clip;
    clip.definitions = source.definitions;
    clip.renderMaterials = source.renderMaterials;
    clip.renderTextures = source.renderTextures;

    QList<QString> whole;
    for (const SelectionItem& item : selection.resolved(entities))
        if (item.kind == 0 && !whole.contains(item.objectId))
            whole.append(item.objectId);
    const QList<QString> roots = selectionRoots(entities, whole);
    const QSet<QString> rootSet(roots.begin(), roots.end());
    QSet<QString> copied = subtreeIds(entities, roots);
    for (const Entity& entity : entities) {
        if (!copied.contains(entity.id))
            continue;
        Entity copy = entity;
        // A root leaves its parent behind, so its world placement becomes its local one: a root at
        // x = 5 in a group at x = 10 is stored at x = 15. Descendants keep their local placement,
        // as their parent is copied too.
        if (rootSet.contains(entity.id)) {
            setLocalTransform(copy, worldTransform(entities, entity.id));
            copy.parentId.clear();
            copy.memberId.clear();
        }
        clip.objects.push_back(std::move(copy));
    }

    // Faces of an object that part cleanly from the rest travel as one piece.
    for (const QString& id : selection.selectedIds()) {
        if (copied.contains(id))
            continue;
        const Entity* object = findEntity(entities, id);
        if (!object)
            continue;
        const auto partition = selection.connectedPartition(entities, id);
        // Without a partition the id stays out of copied, so the loop over single items below
        // picks up its faces.
        if (!partition)
            continue;
        Entity piece = makeBrepEntity(partition->first, QStringLiteral("Copied connected geometry"), QString(), {});
        takeLook(piece, *object);
        if (!object->faceColors.isEmpty() || !object->renderFaceMaterials.isEmpty()) {
            // The piece is in world space, while the remapping compares it with the object's own
            // local shape, so the placement is undone first. It runs on a copy of the object, from
            // which only the face maps are taken; the piece keeps its world shape.
            const TopoDS_Shape local =
                BRepBuilderAPI_Transform(partition->first, worldTransform(entities, id).Inverted(), true).Shape();
            Entity remapped = *object;
            remapFaceColours(remapped, local);
            piece.faceColors = remapped.faceColors;
            piece.renderFaceMaterials = remapped.renderFaceMaterials;
        }
        clip.objects.push_back(std::move(piece));
        // Keeps the loop below from copying the same faces a second time.
        copied.insert(id);
    }

    for (const SelectionItem& item : selection.resolved(entities)) {
        if (item.kind == 0 || copied.contains(item.objectId))
            continue;
        const Entity* object = findEntity(entities, item.objectId);
        if (!object)
            continue;
        const TopoDS_Shape world = entityWorldShape(worldPlacedEntity(entities, *object));
        Entity part = makeBrepEntity(subShape(world, itemShapeType(item.kind), item.index),
                                     QStringLiteral("Copied geometry"), QString(), {});
        takeLook(part, *object);
        // A single face becomes an object of its own, so its face override, if there is one,
        // replaces the object-wide look set by takeLook.
        if (item.kind == 1) {
            if (const auto material = object->renderFaceMaterials.constFind(item.index);
                material != object->renderFaceMaterials.constEnd())
                part.renderMaterial = material.value();
            if (const auto colour = object->faceColors.constFind(item.index); colour != object->faceColors.constEnd())
                part.color = colour.value();
        }
        clip.objects.push_back(std::move(part));
    }

    QList<QString> plainRoots;
    for (const QString& root : roots)
        if (const Entity* e = findEntity(clip.objects, root); e && e->componentId.isEmpty())
            plainRoots.append(root);
    detachComponents(clip.objects, plainRoots);

    // Definitions travel in full, so materials used only by their members count as used as well.
    QSet<QString> used;
    collectMaterialIds(used, clip.objects);
    for (const ComponentDefinition& definition : clip.definitions)
        collectMaterialIds(used, definition.members);
    QSet<QString> textures;
    for (auto it = clip.renderMaterials.begin(); it != clip.renderMaterials.end();) {
        if (!used.contains(it.key())) {
            it = clip.renderMaterials.erase(it);
            continue;
        }
        // Texture ids are gathered only from materials that survive, which is why textures are
        // pruned after materials.
        for (const QString* slot : {&it->albedo, &it->normal, &it->roughnessMap, &it->heightMap})
            if (!slot->isEmpty() && !isBuiltinMaterial(*slot))
                textures.insert(*slot);
        ++it;
    }
    for (auto it = clip.renderTextures.begin(); it != clip.renderTextures.end();)
        it = textures.contains(it.key()) ? std::next(it) : clip.renderTextures.erase(it);
    return clip;
}

ProjectData readClipboardSelection(const QByteArray& bytes)
{
    return readProjectJson(bytes);
}

PasteSet preparePaste(ProjectData project, const std::vector<Entity>& entities, const QString& editContext)
{
    if (project.objects.empty())
        throw std::runtime_error("No geometry to place");

    QMap<QString, QString> contentIds;
    PasteSet paste;
    // Materials with equal hashes collapse into one entry, and contentIds then leads both old keys
    // to it.
    for (auto it = project.renderMaterials.cbegin(); it != project.renderMaterials.cend(); ++it) {
        const QString id = renderMaterialHash(it.value());
        contentIds.insert(it.key(), id);
        paste.materials.insert(id, it.value());
    }
    remapMaterialIds(contentIds, project.objects);
    for (ComponentDefinition& definition : project.definitions)
        remapMaterialIds(contentIds, definition.members);
    paste.textures = project.renderTextures;
    paste.definitions = std::move(project.definitions);

    // Measured before the roots are moved into the target group, so the anchor stays in the clip's
    // top-level coordinates.
    const Bounds box = selectionBounds(project.objects, visibleChildren(project.objects, QString()));
    paste.anchor = box.min;

    // New ids are all assigned up front, because a child may come before its parent in the list.
    QHash<QString, QString> newIds;
    for (const Entity& e : project.objects)
        newIds.insert(e.id, QUuid::createUuid().toString(QUuid::WithoutBraces));
    const gp_Trsf toTarget = editContext.isEmpty() ? gp_Trsf() : worldTransform(entities, editContext).Inverted();
    paste.objects = std::move(project.objects);
    for (Entity& e : paste.objects) {
        e.id = newIds.value(e.id);
        e.locked = false;
        e.revision = 1;
        if (!e.parentId.isEmpty() && newIds.contains(e.parentId)) {
            e.parentId = newIds.value(e.parentId);
            continue;
        }
        // Cancels the open group's placement: with the group at x = 10, a root at x = 15 gets
        // local x = 5 and still appears at 15.
        setLocalTransform(e, toTarget.Multiplied(localTransform(e)));
        e.parentId = editContext;
        // A root pasted into a component instance must not carry a foreign member id;
        // definitionMembers gives a new one where it is empty.
        e.memberId.clear();
        paste.roots.append(e.id);
    }
    return paste;
}

QList<QString> applyPaste(std::vector<Entity>& entities, const std::vector<Entity>& objects,
                          const QList<QString>& roots, const gp_Trsf& move)
{
    // The objects must be in the list before the move, since the roots are looked up there by id.
    entities.insert(entities.end(), objects.begin(), objects.end());
    transformSelection(entities, roots, move);
    QList<QString> results;
    for (const QString& id : roots) {
        const QString holder = integrateLooseSketch(entities, id, {});
        // Several pasted sketches can end up in the same holder, which is reported once.
        if (!results.contains(holder))
            results.append(holder);
    }
    return results;
}

void mergePasteResources(ProjectData& project, const QMap<QString, RenderMaterial>& materials,
                         const QMap<QString, QByteArray>& textures,
                         const std::vector<ComponentDefinition>& definitions)
{
    for (auto it = materials.cbegin(); it != materials.cend(); ++it)
        project.renderMaterials.insert(it.key(), it.value());
    for (auto it = textures.cbegin(); it != textures.cend(); ++it)
        project.renderTextures.insert(it.key(), it.value());
    for (const ComponentDefinition& definition : definitions) {
        bool held = false;
        // The document's own definition wins, so pasted instances of a known component take its
        // members when synchronizeComponents rebuilds them.
        for (const ComponentDefinition& existing : project.definitions)
            held = held || existing.id == definition.id;
        if (!held)
            project.definitions.push_back(definition);
    }
}

Vec3 pasteOffset(const Vec3& offset, const std::vector<double>& typed)
{
    if (typed.empty())
        return offset;
    if (typed.size() == 3)
        return Vec3{typed[0], typed[1], typed[2]};
    // A typed length keeps the direction of the offset: (3, 4, 0) with 10 typed gives (6, 8, 0),
    // and a negative length reverses it. An offset too short to have a direction falls back to the
    // X axis, which also avoids dividing by zero.
    const double size = length(offset);
    const Vec3 direction = size > 1e-7 ? offset / size : Vec3{1.0, 0.0, 0.0};
    return direction * typed.front();
}

} // namespace ruvo
