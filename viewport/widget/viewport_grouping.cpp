// Grouping, components and duplicate of the selection. Selected faces, edges
// and vertices are cut out of (or, for duplicate, copied from) their objects
// into new exact objects, so the result holds exactly what was selected.
#include "viewport/widget/viewport_grouping.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/face_attribute_remap.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/topology/delete_edges.h"
#include "geometry/topology/face_removal.h"
#include "model/document/components.h"
#include "model/document/document.h"
#include "model/document/selection_transforms.h"
#include "model/records/furniture_assembly.h"
#include "model/records/groups.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/tools/tool_kind.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_selection_state.h"

#include <BRep_Builder.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS_Compound.hxx>

#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace ruvo {

namespace {

// Turns a selection into groups, components, copies or furniture assemblies. The Viewport methods
// run their edits inside a document transaction or commit, then sync the view and call the edit
// callback. Within an edit, whole objects are handled by id, while selected faces, edges and
// vertices become new entities built from world-space shapes. Grouping also shrinks or erases the
// object a piece came from, whereas duplicating only adds.
const char* const kSelectGeometryFirst = "請先選取要建立群組／元件的幾何。 / Select geometry first";
const char* const kSelectInContext =
    "請在目前群組內選取未鎖定的幾何。 / Select unlocked geometry in the current edit context";

// Selection kinds are 1 for a face, 2 for an edge and anything else for a vertex. Kind 0 marks a
// whole object and would come out as a vertex here, so callers filter it out first.
TopAbs_ShapeEnum shapeTypeOfKind(int kind)
{
    return kind == 1 ? TopAbs_FACE : kind == 2 ? TopAbs_EDGE : TopAbs_VERTEX;
}

bool hasWholeItem(const std::vector<SelectionItem>& items, const QString& id)
{
    return std::any_of(items.begin(), items.end(),
                       [&](const SelectionItem& item) { return item.objectId == id && item.kind == 0; });
}

TopoDS_Shape worldShapeOf(const std::vector<Entity>& entities, const Entity& entity)
{
    return entityWorldShape(worldPlacedEntity(entities, entity));
}

// Records the shape itself and everything nested in it, so that once a solid is held, each of its
// faces, edges and vertices tests as held too. The map compares with IsSame, so a sub-shape met
// again with the opposite orientation still counts as the same one.
void holdAll(TopTools_MapOfShape& held, const TopoDS_Shape& shape)
{
    TopTools_IndexedMapOfShape all;
    TopExp::MapShapes(shape, all);
    for (int i = 1; i <= all.Extent(); ++i)
        held.Add(all(i));
}

// The piece of the object's selected sub-elements and the rest of its shape, in world coordinates.
std::pair<TopoDS_Shape, TopoDS_Shape> cutSelectedPiece(const std::vector<Entity>& entities, const Entity& source,
                                                       const std::vector<SelectionItem>& resolved)
{
    // Item indexes count within this uncut shape, so every sub-shape is looked up here before
    // anything is removed.
    const TopoDS_Shape world = worldShapeOf(entities, source);
    BRep_Builder builder;
    TopoDS_Compound piece;
    builder.MakeCompound(piece);
    TopTools_MapOfShape taken;
    std::vector<int> faces;
    std::vector<TopoDS_Shape> edges;
    std::vector<TopoDS_Shape> vertices;
    for (const SelectionItem& item : resolved) {
        if (item.objectId != source.id || item.kind == 0)
            continue;
        const TopoDS_Shape sub = subShape(world, shapeTypeOfKind(item.kind), item.index);
        builder.Add(piece, sub);
        holdAll(taken, sub);
        if (item.kind == 1)
            faces.push_back(item.index);
        else if (item.kind == 2)
            edges.push_back(sub);
        else
            vertices.push_back(sub);
    }
    // Faces go first because they are removed by index, and those indexes fit only the uncut
    // shape. Edges and vertices are carried as shapes and looked up again in whatever is left, so
    // renumbering does no harm, and one that went away with its face is simply skipped.
    TopoDS_Shape remainder = faces.empty() ? world : removeFaces(world, faces);
    deleteSubShapes(remainder, edges, TopAbs_EDGE);
    deleteSubShapes(remainder, vertices, TopAbs_VERTEX);

    // Each remaining piece once: solids, then loose shells, faces, edges and vertices.
    TopoDS_Compound rest;
    builder.MakeCompound(rest);
    TopTools_MapOfShape held;
    // Runs from large to small so that a piece is added at its highest level. With a box and one
    // loose face left, the box goes in as a solid and marks its six faces as held, so the face
    // pass adds just the loose one.
    for (const TopAbs_ShapeEnum type : {TopAbs_SOLID, TopAbs_SHELL, TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX}) {
        for (TopExp_Explorer explorer(remainder, type); explorer.More(); explorer.Next()) {
            const TopoDS_Shape& shape = explorer.Current();
            if (held.Contains(shape))
                continue;
            // A selected edge or vertex must not stay behind as a loose piece as well. One that
            // still bounds a remaining face is kept through that face, which was added in an
            // earlier pass and is not tested here.
            if ((type == TopAbs_EDGE || type == TopAbs_VERTEX) && taken.Contains(shape))
                continue;
            builder.Add(rest, shape);
            holdAll(held, shape);
        }
    }
    return {piece, rest};
}

// Tells whether anything is left of a cut object. A null test alone is not enough, because
// cutSelectedPiece returns a made compound even when nothing was put in it.
bool holdsVertex(const TopoDS_Shape& shape)
{
    return !shape.IsNull() && TopExp_Explorer(shape, TopAbs_VERTEX).More();
}

// After a group or component commit: the group's level becomes the edit
// context, so the new group is what is selected there.
void selectGroupResult(Viewport& view, const QString& groupId)
{
    // The context has to be set before the selection is made. If the group is not found, the
    // context becomes an empty id.
    const Entity* group = view.document->find(groupId);
    view.selection.editContext = group ? group->parentId : QString();
    view.syncDocument();
    view.selectObject(groupId);
    if (view.modelEditedCallback)
        view.modelEditedCallback();
}

} // namespace

void deleteSubShapes(TopoDS_Shape& shape, const std::vector<TopoDS_Shape>& shapes, TopAbs_ShapeEnum type)
{
    if (type != TopAbs_EDGE && type != TopAbs_VERTEX)
        return;
    // The map is built from the shape as it is now, so the indexes fit the deletion call below.
    // They start at 1, and FindIndex gives 0 for a shape that is not present.
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(shape, type, map);
    std::vector<int> indexes;
    for (const TopoDS_Shape& sub : shapes)
        if (const int index = map.FindIndex(sub); index > 0)
            indexes.push_back(index);
    if (indexes.empty())
        return;
    shape = type == TopAbs_EDGE ? deleteEdges(shape, indexes) : deleteVertex(shape, indexes);
}

QString groupSelectedGeometry(std::vector<Entity>& entities, const SelectionManager& selection)
{
    const std::vector<SelectionItem> items = selection.items;
    QString context = selection.editContext;

    // Whole objects that share a parent are grouped where they are, whatever the context.
    if (!items.empty()) {
        // Stays true only if every item is a whole, existing object and all share one parent. Two
        // objects under group G, picked while the context is the top level, switch the context to
        // G; adding a face or an object with another parent keeps the edit context.
        bool whole = true;
        std::optional<QString> parent;
        for (const SelectionItem& item : items) {
            const Entity* entity = item.kind == 0 ? findEntity(entities, item.objectId) : nullptr;
            if (!entity || (parent && *parent != entity->parentId)) {
                whole = false;
                break;
            }
            parent = entity->parentId;
        }
        if (whole)
            context = *parent;
    }
    if (items.empty())
        throw std::runtime_error(kSelectGeometryFirst);

    const std::vector<SelectionItem> resolved = selection.resolved(entities);
    QList<QString> members;
    for (const QString& id : selection.selectedIds()) {
        const Entity* source = findEntity(entities, id);
        // The object must be its own contextChild: if that call gives another id, the selection is
        // refused, as it is for a missing or locked object.
        if (!source || isEffectivelyLocked(entities, id) || contextChild(entities, id, context) != id)
            throw std::runtime_error(kSelectInContext);
        if (hasWholeItem(resolved, id)) {
            members.append(id);
            continue;
        }
        // The connected partition is preferred. The item-by-item cut is used only when the
        // partition returns nothing.
        std::optional<std::pair<TopoDS_Shape, TopoDS_Shape>> parts = selection.connectedPartition(entities, id);
        if (!parts)
            parts = cutSelectedPiece(entities, *source, resolved);
        const auto& [piece, rest] = *parts;

        Entity made = makeBrepEntity(piece, source->name, context, entities);
        // The piece is in world coordinates, so it is moved back by the inverse of the source's
        // world transform first: for a source shifted 100 along X, the piece goes back by 100. The
        // remap works on a copy of the source, from which the two face maps are then taken.
        if (!source->faceColors.isEmpty() || !source->renderFaceMaterials.isEmpty()) {
            Entity remapped = *source;
            const gp_Trsf toLocal = worldTransform(entities, id).Inverted();
            remapFaceColours(remapped, piece.Moved(TopLoc_Location(toLocal)));
            made.faceColors = remapped.faceColors;
            made.renderFaceMaterials = remapped.renderFaceMaterials;
        }
        made.color = source->color;
        made.renderMaterial = source->renderMaterial;
        made.layer = source->layer;
        made.phase = source->phase;
        // A null rest can come only from connectedPartition, since the cut by items always returns
        // a compound. Panel data is carried over in that case alone.
        if (rest.IsNull())
            made.panel = source->panel;
        // The id is noted before the entity is moved away. Everything needed from the source has
        // also been read by now, because erasing or appending below can shift the list and leave
        // that pointer dangling.
        members.append(made.id);
        if (holdsVertex(rest))
            setWorldShape(entities, id, rest);
        else
            eraseEntities(entities, {id});
        entities.push_back(std::move(made));
    }
    return groupEntities(entities, members, context);
}

// Works in two passes. The first copies one connected piece per object and marks that object as
// done; the second copies the remaining sub-elements one by one. Two selected faces therefore give
// one copy if their object has a connected partition, and two copies if not.
QList<QString> duplicateSelectedGeometry(std::vector<Entity>& entities, const SelectionManager& selection,
                                         const std::vector<SelectionItem>& resolved)
{
    const QString context = selection.editContext;
    QList<QString> result;
    QSet<QString> done;
    for (const QString& id : selection.selectedIds()) {
        if (hasWholeItem(resolved, id))
            continue;
        if (const auto parts = selection.connectedPartition(entities, id)) {
            Entity copy = makeBrepEntity(parts->first, QStringLiteral("Connected geometry copy"), context, entities);
            result.append(copy.id);
            entities.push_back(std::move(copy));
            done.insert(id);
        }
    }
    QList<QString> whole;
    for (const SelectionItem& item : resolved) {
        if (done.contains(item.objectId))
            continue;
        // Whole objects are collected rather than copied at once, so that duplicateEntities gets
        // them in a single call and their ids end up last.
        if (item.kind == 0) {
            whole.append(item.objectId);
            continue;
        }
        const Entity* source = findEntity(entities, item.objectId);
        if (!source)
            continue;
        const TopoDS_Shape sub = subShape(worldShapeOf(entities, *source), shapeTypeOfKind(item.kind), item.index);
        Entity copy = makeBrepEntity(sub, QStringLiteral("Geometry copy"), context, entities);
        result.append(copy.id);
        entities.push_back(std::move(copy));
    }
    if (!whole.isEmpty())
        result.append(duplicateEntities(entities, whole));
    return result;
}

void Viewport::groupSelection()
{
    resetToolState();
    const SelectionManager chosen = selection;
    QString group;
    document->transact(QStringLiteral("Group"), [&](std::vector<Entity>& entities) {
        // Set only when the selection is exactly one whole object. A plain group, or several
        // items, takes the general path and ends up inside a new group.
        const Entity* only = chosen.items.size() == 1 && chosen.items.front().kind == 0
            ? findEntity(entities, chosen.items.front().objectId)
            : nullptr;
        if (only && only->kind == EntityKind::Group && !only->componentId.isEmpty()) {
            // Grouping one instance turns it back into a plain group.
            if (isEffectivelyLocked(entities, only->id))
                throw std::runtime_error("群組已鎖定，請先解鎖。 / Group is locked");
            // The id is copied before detachComponents changes the list that the pointer refers
            // to.
            group = only->id;
            detachComponents(entities, {group});
        } else {
            group = groupSelectedGeometry(entities, chosen);
        }
    });
    selectGroupResult(*this, group);
}

void Viewport::makeComponentOfSelection()
{
    waitForDrawingJobs();
    // Refuses before the tool state is reset, so an empty selection leaves the current tool alone.
    if (selection.items.empty())
        throw std::runtime_error("請先選取要建立元件的幾何。 / Select geometry first");
    const SelectionManager chosen = selection;
    QString group;
    resetToolState();
    // Uses commit because makeComponent needs the whole project, not just the entity list that
    // transact hands over.
    document->commit(QStringLiteral("Make component"), [&](ProjectData& project) {
        const Entity* only = chosen.items.size() == 1 && chosen.items.front().kind == 0
            ? findEntity(project.objects, chosen.items.front().objectId)
            : nullptr;
        // A single plain group becomes the component directly, without another group around it. A
        // group that already has a component id goes the other way and is wrapped in a new group
        // first.
        if (only && only->kind == EntityKind::Group && only->componentId.isEmpty()) {
            if (isEffectivelyLocked(project.objects, only->id))
                throw std::runtime_error("請在目前群組內選取未鎖定的群組。 / Select an unlocked group in the current "
                                         "edit context");
            group = only->id;
        } else {
            group = groupSelectedGeometry(project.objects, chosen);
        }
        makeComponent(project, group);
    });
    selectGroupResult(*this, group);
}

void Viewport::duplicateSelection()
{
    waitForDrawingJobs();
    // A selected light takes precedence: it alone is duplicated and the geometry selection is not
    // looked at.
    if (!selectionState->selectedLightId.isEmpty()) {
        duplicateLight();
        return;
    }
    // The selection and its resolved items are captured before the tool reset, so the edit works
    // on what was selected when the command began.
    const SelectionManager chosen = selection;
    const std::vector<SelectionItem> resolved = selection.resolved(document->data().objects);
    QList<QString> copies;
    resetToolState();
    document->transact(QStringLiteral("Duplicate geometry"), [&](std::vector<Entity>& entities) {
        copies = duplicateSelectedGeometry(entities, chosen, resolved);
    });
    syncDocument();
    selectObjects(copies);
    if (modelEditedCallback)
        modelEditedCallback();
    // The next drag or typed distance moves the copies; with nothing selected Move is simply ready.
    setTool(int(ruvo::Tool::Move));
}

void Viewport::makeFurniture(const QString& name)
{
    waitForDrawingJobs();
    // One face, edge or vertex is enough to send the whole selection through grouping first. Two
    // objects plus one face then reach the assembly as a single member, while three whole objects
    // reach it as three.
    const bool subElements = std::any_of(selection.items.begin(), selection.items.end(),
                                         [](const SelectionItem& item) { return item.kind != 0; });
    const SelectionManager chosen = selection;
    QString assembly;
    resetToolState();
    document->transact(QStringLiteral("Create furniture assembly"), [&](std::vector<Entity>& entities) {
        const QList<QString> members =
            subElements ? QList<QString>{groupSelectedGeometry(entities, chosen)} : chosen.selectedIds();
        assembly = makeFurnitureAssembly(entities, members, name, chosen.editContext);
    });
    syncDocument();
    selectObject(assembly);
    if (modelEditedCallback)
        modelEditedCallback();
}

// Removes only the furniture flag; the assembly and its members stay in the document. The
// assemblies are found from the selected ids, so selecting something inside one is enough.
void Viewport::clearFurniture()
{
    waitForDrawingJobs();
    const QList<QString> assemblies =
        furnitureAssembliesContaining(document->data().objects, selection.selectedIds());
    if (assemblies.isEmpty())
        throw std::runtime_error("請先選取傢俬組件。");
    resetToolState();
    document->transact(QStringLiteral("Remove furniture designation"), [&](std::vector<Entity>& entities) {
        for (const QString& id : assemblies) {
            // The lock is tested per assembly inside the loop, so one locked assembly makes the
            // whole command throw.
            if (isEffectivelyLocked(entities, id))
                throw std::runtime_error("傢俬已鎖定，請先解鎖。");
            findEntity(entities, id)->furniture = false;
        }
    });
    syncDocument();
    if (modelEditedCallback)
        modelEditedCallback();
}

} // namespace ruvo
