// The exact transform edit: the function the transform preview hands to the
// geometry transaction whenever a live matrix will not do. Whole objects move
// through the scene operations; selected faces with their edges split off and
// move rigidly; other sub-element selections are edited locally, heavy ones in
// the background; at an exact run moved loose lines join the solids they touch.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/face_attribute_remap.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/topology/sketch_integration.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/document/selection_transforms.h"
#include "model/records/groups.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/display/performance_count.h"
#include "viewport/snapping/subshape_matching.h"
#include "viewport/tools/local_edit_batch.h"

#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>

#include <QSet>

#include <stdexcept>

namespace ruvo {

namespace {

// Rebuilds the object list for one set of transform parameters, then works out what to highlight
// on the result. The selection is sorted into whole objects and per-owner faces, edges and
// vertices; the partition step takes some owners out of those maps, and the local edits handle the
// rest, in one background batch or owner by owner. Sub-element shapes are read from the
// transaction's base objects, while changes go into `entities`. The editing steps collect result
// ids in previewResultIds and moved edge shapes in `reselect`. The final join may rename ids in
// both, so highlights are worked out last.
TopAbs_ShapeEnum shapeTypeOfKind(int kind)
{
    // Kind 0, a whole object, must be handled before calling this, because any value other than 1
    // or 2 comes out as a vertex.
    return kind == 1 ? TopAbs_FACE : kind == 2 ? TopAbs_EDGE : TopAbs_VERTEX;
}

// Gives a null shape when the id is not in the list, which callers use to skip objects that a join
// has absorbed.
TopoDS_Shape placedWorldShape(const std::vector<Entity>& entities, const QString& id)
{
    const Entity* entity = findEntity(entities, id);
    return entity ? entityWorldShape(worldPlacedEntity(entities, *entity)) : TopoDS_Shape();
}

// A new object holding `moved`, with the look of the source; its per-face
// colours come from the source faces that `unmoved` (world) covers.
Entity copyOfPart(const TopoDS_Shape& moved, const TopoDS_Shape& unmoved, const QString& name,
                  const std::vector<Entity>& entities, const QString& sourceId, const QString& context)
{
    // `sourceId` must name an object in `entities`. The pointer stays valid because the list is
    // not changed here; callers append the new object after this returns.
    const Entity* source = findEntity(entities, sourceId);
    Entity made = makeBrepEntity(moved, name, context, entities);
    made.color = source->color;
    made.renderMaterial = source->renderMaterial;
    made.layer = source->layer;
    made.phase = source->phase;
    if (!source->faceColors.isEmpty() || !source->renderFaceMaterials.isEmpty()) {
        // The remap works on a copy of the source, so the source keeps its own colours. `unmoved`
        // is in world coordinates and is first taken back into the source's local frame: with a
        // source placed at x = 10, a face at world x = 12 is compared at x = 2. The moved shape
        // would not do, as its faces no longer lie on the source faces.
        Entity remapped = *source;
        const gp_Trsf toLocal = worldTransform(entities, sourceId).Inverted();
        remapFaceColours(remapped, unmoved.Moved(TopLoc_Location(toLocal)));
        made.faceColors = remapped.faceColors;
        made.renderFaceMaterials = remapped.renderFaceMaterials;
    }
    return made;
}

void appendOnce(QList<QString>& ids, const QString& id)
{
    if (!ids.contains(id))
        ids.append(id);
}

} // namespace

void Viewport::exactTransformEdit(std::vector<Entity>& entities, const TransformParameters& parameters, bool typed,
                                  std::vector<DisplayObject>& displays)
{
    // Typed values count as exact even before the commit; a run that is neither leaves the joining
    // of loose lines for later and marks the preview as pending.
    const bool exact = previewState->committing || typed;
    // With two or more operands the per-object joins below are skipped and one join at the end
    // covers the results together.
    const bool multi = previewState->operandIds.size() >= 2;
    const std::vector<Entity>& base = transaction.baseEntities;
    const std::uint64_t revision = transaction.documentRevision;
    const QString context = selection.editContext;
    // Transforms are derived from the base objects, not from `entities`, which changes while this
    // function runs.
    auto transformFor = [&](const QString& id) { return ownerTransform(id, parameters, base); };
    // Called after a background task and before its result is stored. The task worked on a copy of
    // the objects, so its result must not replace the list once the document has another revision.
    auto documentMoved = [&] {
        if (document->revision() != revision)
            throw std::runtime_error("Document changed during geometry edit");
    };

    // Working sets from the items taken at the first click.
    QList<QString> wholeIds;
    QList<QString> owners;
    QMap<QString, std::vector<int>> faces;
    QMap<QString, std::vector<int>> edges;
    QMap<QString, std::vector<int>> vertices;
    for (const SelectionItem& item : previewState->selectedItems) {
        if (item.kind == 0) {
            appendOnce(wholeIds, item.objectId);
            continue;
        }
        // An owner can have entries in several maps, and may be in `wholeIds` as well; the later
        // steps then leave it to the whole-object move.
        auto& map = item.kind == 1 ? faces : item.kind == 2 ? edges : vertices;
        map[item.objectId].push_back(item.index);
        appendOnce(owners, item.objectId);
    }
    // Results are collected afresh on each run, so ids from an earlier run must not remain.
    previewState->previewResultIds.clear();
    previewState->exactPreviewPending = false;
    std::vector<std::pair<QString, TopoDS_Shape>> reselect;

    // Faces selected with their edges move as one connected part of the object.
    for (const QString& id : selection.selectedIds()) {
        if (wholeIds.contains(id) || !faces.contains(id) || vertices.contains(id))
            continue;
        // The partition depends on the base objects and not on the parameters, so it is kept for
        // later runs. An empty answer is stored too, which spares owners without a partition from
        // being tried again.
        auto cached = transformState->partitionCache.find(id);
        if (cached == transformState->partitionCache.end()) {
            cached = transformState->partitionCache.emplace(id, selection.connectedPartition(base, id)).first;
            addPerformanceCount("connected_partition_builds");
        }
        if (!cached->second)
            continue;
        // Both parts come from the base shape, so the transform applies to the original position.
        const auto& [part, rest] = *cached->second;
        const TopoDS_Shape moved = transformOwnerShape(part, transformFor(id));
        if (transformState->copyMode) {
            Entity made = copyOfPart(moved, part, QStringLiteral("Connected geometry copy"), entities, id, context);
            previewState->previewResultIds.append(made.id);
            entities.push_back(std::move(made));
        } else {
            // The object keeps its id and receives a compound of the moved part and the part that
            // stayed. The order is moved first, then the rest.
            TopoDS_Compound both;
            BRep_Builder builder;
            builder.MakeCompound(both);
            builder.Add(both, moved);
            builder.Add(both, rest);
            setWorldShape(entities, id, both);
            previewState->previewResultIds.append(id);
        }
        // Taking the owner out of the maps marks it as done; otherwise the local edits below would
        // transform the same faces a second time.
        faces.remove(id);
        edges.remove(id);
        vertices.remove(id);
    }

    // Local edits of what is left.
    QList<QString> remaining;
    for (const QString& id : owners)
        if (!wholeIds.contains(id) && (faces.contains(id) || edges.contains(id) || vertices.contains(id)))
            remaining.append(id);
    // Uses value() rather than operator[], which would insert an empty entry for a missing owner
    // and make the later contains() tests wrong.
    auto referencesOf = [&](const QString& id) {
        SubShapeSelection refs;
        for (int index : edges.value(id))
            refs.emplace_back(TopAbs_EDGE, index);
        for (int index : faces.value(id))
            refs.emplace_back(TopAbs_FACE, index);
        for (int index : vertices.value(id))
            refs.emplace_back(TopAbs_VERTEX, index);
        return refs;
    };
    auto heavy = [](const Entity& entity) { return entity.geometryData.size() > kHeavyPayloadBytes; };
    bool batchRan = false;
    bool largeLocal = false;
    // Jobs are prepared for the remaining owners, but run as a batch only if at least two are
    // heavy. Two heavy owners and a light one all go into the batch; one heavy and two light ones
    // go through the loop below, where the heavy one gets its own task.
    if (!transformState->copyMode && exact && !remaining.isEmpty()) {
        std::vector<LocalEditJob> jobs;
        int large = 0;
        for (const QString& id : remaining) {
            const Entity* now = findEntity(entities, id);
            const Entity* before = findEntity(base, id);
            if (!now || !before)
                throw std::runtime_error("Selected geometry changed before the edit; start again");
            LocalEditJob job;
            job.ownerId = id;
            job.owner = worldPlacedEntity(entities, *now);
            job.baseOwner = worldPlacedEntity(base, *before);
            job.subShapes = referencesOf(id);
            job.transform = transformFor(id);
            for (int index : edges.value(id))
                job.boundaryEdges.push_back(index);
            // True when edges alone are selected on this owner; a selected face or vertex makes it
            // an ordinary sub-element edit.
            job.boundaryEdit = edges.contains(id) && !faces.contains(id) && !vertices.contains(id);
            job.keepMovedGeometry = !faces.contains(id) && !vertices.contains(id);
            job.precompute = heavy(*now);
            large += job.precompute ? 1 : 0;
            jobs.push_back(std::move(job));
        }
        if (large >= 2) {
            // The task captures copies of the object list and jobs, so it shares neither with this
            // function while it runs.
            BatchResult batch = cadTask(this, QStringLiteral("並行計算精確點／邊／面 · 可取消"),
                                        [list = entities, jobs]() { return runLocalEditBatch(list, jobs); });
            documentMoved();
            entities = std::move(batch.objects);
            previewState->previewResultIds.append(batch.changedIds);
            // Moved edges come back as BRep text and are read into shapes, so that they can be
            // found again in the result when highlights are made.
            for (const auto& [id, text] : batch.movedSketches)
                reselect.emplace_back(id, readBrepPayload(text));
            for (DisplayObject& display : batch.displayObjects)
                displays.push_back(std::move(display));
            // The batch covered every remaining owner, light ones included, so the loop below must
            // find nothing to do.
            remaining.clear();
            batchRan = true;
        }
    }
    for (const QString& id : remaining) {
        const Entity* now = findEntity(entities, id);
        const Entity* before = findEntity(base, id);
        if (!now || !before)
            throw std::runtime_error("選取幾何已改變，請重新選取 / Selection changed; reselect the geometry");
        const SubShapeSelection refs = referencesOf(id);
        const gp_GTrsf transform = transformFor(id);
        // The selected indices are looked up in the base shape. Faces, edges and vertices may be
        // numbered differently after an edit, so the current object's shape would not be a
        // reliable place to look them up.
        const TopoDS_Shape baseShape = entityWorldShape(worldPlacedEntity(base, *before));
        TopoDS_Compound moved;
        TopoDS_Compound unmoved;
        BRep_Builder builder;
        builder.MakeCompound(moved);
        builder.MakeCompound(unmoved);
        // Each piece goes into both compounds: `moved` is the new geometry, `unmoved` the original
        // position from which a copy takes its face colours.
        for (const auto& [type, index] : refs) {
            const TopoDS_Shape piece = subShape(baseShape, TopAbs_ShapeEnum(type), index);
            builder.Add(unmoved, piece);
            builder.Add(moved, transformOwnerShape(piece, transform));
        }
        QString resultId;
        if (transformState->copyMode) {
            Entity made = copyOfPart(moved, unmoved, QStringLiteral("Geometry copy"), entities, id, context);
            resultId = made.id;
            entities.push_back(std::move(made));
            // An exact run with one operand joins here and may return another id than the copy's.
            // With several operands neither branch applies, as the join at the end does the work.
            if (exact && !multi)
                resultId = integrateLooseSketch(entities, resultId, {});
            else if (!exact)
                previewState->exactPreviewPending = true;
        } else {
            LocalEdit edit;
            edit.ownerId = id;
            edit.subShapes = refs;
            edit.transform = transform;
            for (int index : edges.value(id))
                edit.boundaryEdges.push_back(index);
            edit.boundaryEdit = edges.contains(id) && !faces.contains(id) && !vertices.contains(id);
            edit.movedGeometry = writeBrep(moved);
            // A heavy owner is edited on a copy of the list in a task, which also returns the id
            // that carries the result and its display object. `multi` is passed on because the
            // join must wait when there are several operands.
            if (exact && heavy(*now)) {
                auto [list, carrier, display] =
                    cadTask(this, QStringLiteral("更新精確點／邊／面 · 可取消"),
                            [list = entities, id, edit, multi]() { return runSingleLocalEdit(list, id, edit, multi); });
                documentMoved();
                entities = std::move(list);
                resultId = carrier;
                displays.push_back(std::move(display));
                // Makes the final join run in the background as well, since the list now holds a
                // large edited object.
                largeLocal = true;
            } else {
                edit.apply(entities);
                resultId = id;
                if (exact && !multi)
                    resultId = integrateLooseSketch(entities, id, {});
                else if (!exact)
                    previewState->exactPreviewPending = true;
            }
        }
        previewState->previewResultIds.append(resultId);
        // With edges alone selected, the moved edges are remembered as shapes, because their old
        // indices may not fit the edited object.
        if (edges.contains(id) && !faces.contains(id) && !vertices.contains(id))
            reselect.emplace_back(id, moved);
    }

    // Whole objects.
    QList<QString> moved = wholeIds;
    // From here on `moved` holds the ids of the duplicates, so the sources keep their place.
    if (transformState->copyMode && !moved.isEmpty())
        moved = duplicateEntities(entities, moved);
    if (!moved.isEmpty()) {
        // Scaling has its own operation because a gp_Trsf can hold a uniform scale but not
        // different factors per axis; moves and turns fit into one and are applied to the whole
        // list together.
        if (parameters.scale)
            scaleSelection(entities, moved, parameters.pivot, parameters.factors, parameters.localAxes);
        else
            transformSelection(entities, moved, ownerTransform(QString(), parameters, base).Trsf());
    }
    for (const QString& id : moved) {
        if (exact && !multi)
            previewState->previewResultIds.append(integrateLooseSketch(entities, id, {}));
        else
            previewState->previewResultIds.append(id);
        if (!exact)
            previewState->exactPreviewPending = true;
    }

    // Moved sketch lines of several operands join once, at the end.
    QMap<QString, QString> merged;
    if (exact && multi && !previewState->operandIds.isEmpty()) {
        // The join goes to the background for more than 24 operands or after a heavy edit; smaller
        // cases are joined directly in the list.
        if (previewState->operandIds.size() > 24 || batchRan || largeLocal) {
            auto [list, map] = cadTask(
                this, QStringLiteral("接合已移動幾何 / Joining transformed sketches"),
                [list = entities, ids = previewState->previewResultIds]() { return joinMovedSketches(list, ids); });
            documentMoved();
            entities = std::move(list);
            merged = std::move(map);
        } else {
            merged = joinTransformedSketches(entities, previewState->previewResultIds);
        }
        // `merged` leads from an absorbed id to the object that took it in; an id without an entry
        // stays as it is. `reselect` needs the same renaming, or its edges would be sought in an
        // object that no longer exists.
        for (QString& id : previewState->previewResultIds)
            id = merged.value(id, id);
        for (auto& entry : reselect)
            entry.first = merged.value(entry.first, entry.first);
    }
    // Several results can end in one object after the join. Results A, B and C with A joined into
    // B read B, B, C at this point and become B, C, in the same order.
    QList<QString> unique;
    for (const QString& id : previewState->previewResultIds)
        appendOnce(unique, id);
    previewState->previewResultIds = unique;

    if (!previewState->selectHighlightsOnCommit)
        return;
    auto addHighlight = [&](const SelectionItem& item) {
        if (std::find(previewState->previewHighlights.begin(), previewState->previewHighlights.end(), item)
            == previewState->previewHighlights.end())
            previewState->previewHighlights.push_back(item);
    };
    QSet<QString> edgesOnly;
    // Edge selections are recovered by comparing shapes, as one moved edge need not keep its index
    // or remain a single edge.
    for (const auto& [id, shape] : reselect) {
        edgesOnly.insert(id);
        const TopoDS_Shape now = placedWorldShape(entities, id);
        if (now.IsNull())
            continue;
        for (int index : correspondingEdges(now, shape))
            addHighlight(SelectionItem{id, 2, index});
    }
    // For whole objects whose placement-free key is the same before and after, the original items
    // are kept with their indices and no geometric match is needed.
    QSet<QString> placementOnly;
    if (!transformState->copyMode) {
        for (const QString& id : wholeIds) {
            const Entity* before = findEntity(base, id);
            const Entity* now = findEntity(entities, id);
            if (before && now && placementFreeKey(*before) == placementFreeKey(*now))
                placementOnly.insert(id);
        }
    }
    for (const SelectionItem& item : selection.items) {
        if (placementOnly.contains(item.objectId)) {
            addHighlight(item);
            continue;
        }
        // These edges were already highlighted from `reselect` above. Edges of owners with a mixed
        // selection go on to the match below.
        if (item.kind == 2 && edgesOnly.contains(merged.value(item.objectId, item.objectId)))
            continue;
        const QString id = merged.value(item.objectId, item.objectId);
        if (!findEntity(entities, id))
            continue;
        if (item.kind == 0) {
            addHighlight(SelectionItem{id, 0, 0});
            continue;
        }
        const TopAbs_ShapeEnum type = shapeTypeOfKind(item.kind);
        const TopoDS_Shape baseShape = placedWorldShape(base, item.objectId);
        if (baseShape.IsNull())
            continue;
        // The expected position is the original sub-shape put through the same transform as the
        // edit; the result is then searched for a sub-shape of that type there. An index of 0 or
        // less means no match, and the item gets no highlight.
        const TopoDS_Shape target =
            transformOwnerShape(subShape(baseShape, type, item.index), transformFor(item.objectId));
        if (const int index = matchingSubshapeIndex(placedWorldShape(entities, id), target, type); index > 0)
            addHighlight(SelectionItem{id, item.kind, index});
    }
}

} // namespace ruvo
