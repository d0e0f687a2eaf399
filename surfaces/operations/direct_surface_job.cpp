/*
 * Runs surface edits away from the document and later applies them as one undo step. The compute
 * functions work on a copy of the request's entities and throw "Cancelled" at set points once the
 * flag is up, so a stopped job leaves the project untouched. Picked items become world-space
 * shapes, one surface operation turns them into a result, and that result either takes over its
 * source object or becomes a new entity. commitDirectSurface then replays the outcome on the live
 * project through applyDirectSurfaceEdit, so it has to run after a compute function has returned.
 */
#include "surfaces/operations/direct_surface_job.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/document/visibility.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "surfaces/operations/surface_operation.h"

#include <BRep_Builder.hxx>
#include <Message_ProgressScope.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Compound.hxx>

#include <map>
#include <stdexcept>

namespace ruvo {
namespace {

void stopWhenCancelled(const DirectSurfaceRequest& request)
{
    if (request.cancelFlag && request.cancelFlag->load())
        throw std::runtime_error("Cancelled");
}

// Whether picking these items used the whole object up.
bool consumed(const TopoDS_Shape& shape, const std::vector<SelectionItem>& items)
{
    if (items.size() == 1 && items.front().kind == 0)
        return true;
    if (items.size() == 1 && items.front().kind == 1)
        return subShapeCount(shape, TopAbs_FACE) == 1 && subShapeCount(shape, TopAbs_SHELL) == 0;
    if (subShapeCount(shape, TopAbs_FACE) > 0 || static_cast<int>(items.size()) != subShapeCount(shape, TopAbs_EDGE))
        return false;
    // Every vertex must belong to an edge: no loose points are left behind.
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    BRep_Builder builder;
    TopoDS_Compound edgesOnly;
    builder.MakeCompound(edgesOnly);
    for (int i = 1; i <= edges.Extent(); ++i)
        builder.Add(edgesOnly, edges(i));
    // The compound holds just the edges, so it reaches only vertices that edges use. One edge plus
    // a loose point gives 2 against 3, and the object is kept.
    return subShapeCount(edgesOnly, TopAbs_VERTEX) == subShapeCount(shape, TopAbs_VERTEX);
}

} // namespace

DirectSurfaceProgress::DirectSurfaceProgress(std::shared_ptr<std::atomic<bool>> cancelFlag)
    : cancelFlag_(std::move(cancelFlag))
{
}

DirectSurfaceProgress::~DirectSurfaceProgress() = default;

// The kernel polls this during long builds. A null flag means the job cannot be cancelled this
// way.
Standard_Boolean DirectSurfaceProgress::UserBreak()
{
    return cancelFlag_ && cancelFlag_->load();
}

void DirectSurfaceProgress::Show(const Message_ProgressScope&, const Standard_Boolean) {}

void DirectSurfaceProgress::Reset() {}

DirectSurfaceResult computeDirectSurface(const DirectSurfaceRequest& request)
{
    stopWhenCancelled(request);
    countCadWorkerJob();
    ScopedTimer timer("direct_surface_exact");

    std::vector<Entity> entities = request.entities;
    std::map<QString, TopoDS_Shape> worldShapes;
    std::map<QString, std::vector<SelectionItem>> filed;
    std::vector<TopoDS_Shape> inputs;
    // Inputs keep the order of the picks, which matters when the first curve is the profile of a
    // join. Each object is placed in world space once, so several edges picked from one object
    // come from the same shape.
    for (const SelectionItem& item : request.curves) {
        stopWhenCancelled(request);
        auto shape = worldShapes.find(item.objectId);
        if (shape == worldShapes.end()) {
            const Entity* entity = findEntity(entities, item.objectId);
            if (entity == nullptr)
                throw std::runtime_error("Missing scene object");
            shape = worldShapes.emplace(item.objectId, entityWorldShape(worldPlacedEntity(entities, *entity))).first;
        }
        if (item.kind == 0)
            inputs.push_back(shape->second);
        else
            inputs.push_back(subShape(shape->second, item.kind == 1 ? TopAbs_FACE : TopAbs_EDGE, item.index));
        filed[item.objectId].push_back(item);
    }

    SurfaceOptions options;
    options.corners = request.corners;
    options.solid = request.solid;
    if (request.pull)
        options.extrudeDirection = request.pullVector;
    // The order of the tests is the priority: join beats pull, and pull beats corners. A request
    // with pull set and four corners is therefore an Extrude; without join or pull, the same
    // corners give a CornerPatch.
    const SurfaceOperation operation = request.join       ? SurfaceOperation::Loft
                                       : request.pull     ? SurfaceOperation::Extrude
                                       : request.corners.empty() ? SurfaceOperation::Fill
                                                                 : SurfaceOperation::CornerPatch;

    Handle(DirectSurfaceProgress) progress = new DirectSurfaceProgress(request.cancelFlag);
    Message_ProgressRange range = progress->Start();
    const TopoDS_Shape result = computeSurfaceOperation(operation, inputs, options, nullptr, range);
    range.Close();
    // Catches a cancel raised while the operation ran, before its result is used for anything.
    stopWhenCancelled(request);

    DirectSurfaceResult out;
    // A locked source is never hidden or replaced, even when fully used, so its result becomes a
    // separate entity.
    for (const auto& [id, items] : filed) {
        if (isEffectivelyLocked(entities, id))
            continue;
        if (consumed(worldShapes.at(id), items))
            out.hiddenIds.append(id);
    }

    const QString name = request.pull ? QStringLiteral("拉出 / Pull") : QStringLiteral("起面 / Make Surface");
    // Replacing in place needs exactly one source object, used up and not locked. Its id then
    // leaves the hide list because that same object now carries the result. With two consumed
    // sources, both stay on the list and a new entity is made.
    if (filed.size() == 1 && out.hiddenIds.size() == 1) {
        const QString id = out.hiddenIds.front();
        setWorldShape(entities, id, result);
        out.entity = *findEntity(entities, id);
        out.hiddenIds.clear();
        out.replacesObject = true;
    } else {
        out.entity = makeBrepEntity(result, name, request.editContext, entities);
        if (!request.curves.isEmpty()) {
            const SelectionItem& first = request.curves.front();
            // The new entity takes its look from the first pick. The pick loop has already thrown
            // for ids it could not find, so this lookup relies on that check. A face's own colour
            // or material wins over the object's.
            const Entity* look = findEntity(entities, first.objectId);
            const bool face = first.kind == 1;
            out.entity.layer = look->layer;
            out.entity.color =
                face && look->faceColors.contains(first.index) ? look->faceColors.value(first.index) : look->color;
            out.entity.renderMaterial = face && look->renderFaceMaterials.contains(first.index)
                                            ? look->renderFaceMaterials.value(first.index)
                                            : look->renderMaterial;
        }
        entities.push_back(out.entity);
    }
    out.display = prepareDisplayObject(worldPlacedEntity(entities, out.entity), nullptr);
    out.pull = request.pull;
    return out;
}

DirectSurfaceResult computeTurnProfile(const TurnProfileRequest& request)
{
    // Polled before and after the shape is built. turnProfileShape gets no progress range, so a
    // cancel during it takes effect only when it returns.
    auto cancelled = [&request] { return request.cancelFlag && request.cancelFlag->load(); };
    if (cancelled())
        throw std::runtime_error("Cancelled");
    countCadWorkerJob();
    ScopedTimer timer("turn_profile_exact");
    const TopoDS_Shape shape = turnProfileShape(request.stations, request.result, request.axisFrame);
    // Any value other than RevolvedSurface or SectionOnly is labelled as a solid.
    const QString name = request.result == static_cast<int>(TurnResult::RevolvedSurface)
                             ? QStringLiteral("旋轉曲面 / Revolved surface")
                         : request.result == static_cast<int>(TurnResult::SectionOnly)
                             ? QStringLiteral("尺寸截面 / Dimensioned section")
                             : QStringLiteral("旋轉實體 / Revolved solid");
    if (cancelled())
        throw std::runtime_error("Cancelled");
    std::vector<Entity> entities = request.entities;
    DirectSurfaceResult out;
    out.entity = makeBrepEntity(shape, name, request.editContext, entities);
    entities.push_back(out.entity);
    out.display = prepareDisplayObject(worldPlacedEntity(entities, out.entity), nullptr);
    out.undoLabel = name;
    return out;
}

QString directSurfaceUndoLabel(const DirectSurfaceResult& result)
{
    if (!result.undoLabel.isEmpty())
        return result.undoLabel;
    return result.pull ? QStringLiteral("Pull profile") : QStringLiteral("Make surface");
}

// For a replacement, the object is looked up again by id because the live project may have changed
// since the job copied its entities; if it has gone, the edit throws.
void applyDirectSurfaceEdit(ProjectData& project, const DirectSurfaceResult& result)
{
    hideEntities(project, result.hiddenIds);
    if (!result.replacesObject) {
        project.objects.push_back(result.entity);
        return;
    }
    Entity* target = findEntity(project.objects, result.entity.id);
    if (target == nullptr)
        throw std::runtime_error("Missing scene object");
    *target = result.entity;
}

void commitDirectSurface(Document& document, const DirectSurfaceResult& result)
{
    document.commit(directSurfaceUndoLabel(result),
                    [&result](ProjectData& project) { applyDirectSurfaceEdit(project, result); });
}

} // namespace ruvo
