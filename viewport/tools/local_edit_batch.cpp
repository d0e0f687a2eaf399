// The local edit of shapes whose faces, edges or vertices are moved, rotated
// or scaled: only the selected sub-elements move and the solid follows them.
// Heavy owners are computed ahead on the geometry pool; every owner is then
// applied in order, since one owner's edit can change what a later one finds.
#include "viewport/tools/local_edit_batch.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/general_transform.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/solids/sketch_boundary.h"
#include "geometry/topology/dissolve_merge.h"
#include "geometry/topology/sketch_integration.h"
#include "model/records/entity_compare.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "viewport/display/geometry_pool.h"
#include "viewport/display/performance_count.h"

#include <BRepBuilderAPI_Transform.hxx>
#include <BRep_Builder.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Ax1.hxx>
#include <gp_Mat.hxx>
#include <gp_Trsf.hxx>

#include <QSet>

#include <exception>
#include <stdexcept>

namespace ruvo {

// A scale takes precedence over the rotate flag, and with neither set the result is a translation.
// The rigid cases go through gp_Trsf, so they keep a form that transformOwnerShape can give to the
// plain builder, while the scale is built as a bare matrix and takes the general one. gp_Dir
// throws on a zero axis.
gp_GTrsf ownerTransform(const QString& ownerId, const TransformParameters& p, const std::vector<Entity>& baseEntities)
{
    if (!p.scale) {
        gp_Trsf rigid;
        if (p.rotate)
            rigid.SetRotation(gp_Ax1(gp_Pnt(p.pivot.x, p.pivot.y, p.pivot.z), gp_Dir(p.axis.x, p.axis.y, p.axis.z)),
                              p.angle * M_PI / 180.0);
        else
            rigid.SetTranslation(gp_Vec(p.translation.x, p.translation.y, p.translation.z));
        return gp_GTrsf(rigid);
    }
    gp_Mat m(p.factors.x, 0, 0, 0, p.factors.y, 0, 0, 0, p.factors.z);
    if (p.localAxes) {
        // Turns into the owner's axes, scales there and turns back. An owner turned 90 degrees
        // about Z with factors (2, 1, 1) thus stretches along world Y.
        const gp_Mat r = worldTransform(baseEntities, ownerId).VectorialPart();
        m = r * m * r.Inverted();
    }
    const gp_XYZ c(p.pivot.x, p.pivot.y, p.pivot.z);
    gp_GTrsf result;
    result.SetVectorialPart(m);
    // Chosen so that the pivot maps to itself: with pivot x = 10 and factor 2 the shift is 10 - 20
    // = -10, so x = 10 stays and x = 12 goes to 14.
    result.SetTranslationPart(c - m * c);
    return result;
}

TopoDS_Shape transformOwnerShape(const TopoDS_Shape& shape, const gp_GTrsf& transform)
{
    // SetVectorialPart marks the map gp_Other even when the factors are equal, and Trsf() throws
    // on that form, so this test must come first.
    if (transform.Form() == gp_Other)
        return generalTransformShape(shape, transform);
    // The last argument copies the geometry, so the result shares none with the source shape.
    return BRepBuilderAPI_Transform(shape, transform.Trsf(), Standard_True).Shape();
}

QByteArray movedSubShapes(const LocalEditJob& job)
{
    const TopoDS_Shape world = entityWorldShape(job.baseOwner);
    TopoDS_Compound compound;
    BRep_Builder builder;
    builder.MakeCompound(compound);
    for (const auto& [type, index] : job.subShapes)
        builder.Add(compound, transformOwnerShape(subShape(world, TopAbs_ShapeEnum(type), index), job.transform));
    return writeBrep(compound);
}

// Tries the boundary edit first and falls back to transformSubShapes when that is ruled out,
// throws or gives a null shape. Only the boundary path reads movedGeometry; the fallback moves the
// sub-shapes itself, and its exceptions do reach the caller.
TopoDS_Shape applyLocalEdit(const Entity& owner, const SubShapeSelection& subShapes, const gp_GTrsf& transform,
                            bool boundaryEdit, const std::vector<std::int32_t>& boundaryEdges,
                            const QByteArray& movedGeometry)
{
    const TopoDS_Shape shape = entityWorldShape(owner);
    TopoDS_Shape result;
    if (boundaryEdit) {
        try {
            bool inside = true;
            for (std::int32_t edge : boundaryEdges) {
                // dissolveEdge is asked only for its verdict here. One edge of another kind rules
                // out the boundary edit for the whole selection.
                const int kind = dissolveEdge(shape, edge).kind;
                inside = inside && (kind == Mergeable || kind == InsideFace);
            }
            if (inside)
                result = editSketchBoundary(shape, std::vector<int>(boundaryEdges.begin(), boundaryEdges.end()),
                                            readBrepPayload(movedGeometry));
        } catch (const Standard_Failure&) {
            result.Nullify();
        } catch (const std::exception&) {
            result.Nullify();
        }
    }
    if (result.IsNull())
        result = transformSubShapes(shape, subShapes, transform);
    return result;
}

// Works from the job alone, without the entity list, so it can run before earlier jobs have been
// applied.
LocalEditCalculation calculateLocalEdit(const LocalEditJob& job)
{
    LocalEditCalculation calculation;
    // Records which geometry the result was worked out from; the batch uses the result only while
    // the owner still has this signature.
    calculation.signature = geometrySignature(job.owner);
    try {
        calculation.movedGeometry = movedSubShapes(job);
        const TopoDS_Shape shape = applyLocalEdit(job.owner, job.subShapes, job.transform, job.boundaryEdit,
                                                  job.boundaryEdges, calculation.movedGeometry);
        calculation.result = writeBrep(shape);
    } catch (...) {
        // Kept rather than thrown, so that the batch raises it at this job's turn, after its
        // checks for vanished and changed owners.
        calculation.error = std::current_exception();
    }
    return calculation;
}

// The list is taken by value and handed back only at the end, so a throw on the way drops the
// whole batch, including jobs already applied.
BatchResult runLocalEditBatch(std::vector<Entity> entities, std::vector<LocalEditJob> jobs)
{
    std::vector<LocalEditJob> work;
    for (const LocalEditJob& job : jobs)
        if (job.precompute)
            work.push_back(job);
    const std::vector<LocalEditCalculation> calculations =
        geometryBatch(work, [](const LocalEditJob& job) { return calculateLocalEdit(job); }, 2);
    QMap<QString, LocalEditCalculation> precomputed;
    // Relies on geometryBatch returning its results in the order of `work`.
    for (std::size_t i = 0; i < work.size(); ++i)
        precomputed.insert(work[i].ownerId, calculations[i]);

    BatchResult batch;
    for (const LocalEditJob& job : jobs) {
        const Entity* found = findEntity(entities, job.ownerId);
        if (!found) {
            addPerformanceCount("local_edit_removed_owner_rejected");
            throw std::runtime_error("接合已改變所選物件；請重新選取後再編輯。原模型未變。");
        }
        const Entity placed = worldPlacedEntity(entities, *found);
        const auto ahead = precomputed.constFind(job.ownerId);
        const QByteArray expected = ahead != precomputed.cend() ? ahead->signature : geometrySignature(job.owner);
        // An earlier job may have altered this owner. Its sub-shape indices could then name other
        // elements, and a precomputed result would overwrite that change.
        if (expected != geometrySignature(placed)) {
            addPerformanceCount("local_edit_stale_owner_rejected");
            throw std::runtime_error("接合已改變所選點／邊／面；請重新選取後再編輯。原模型未變。");
        }
        QByteArray moved;
        TopoDS_Shape shape;
        if (ahead != precomputed.cend()) {
            moved = ahead->movedGeometry;
            if (ahead->error)
                std::rethrow_exception(ahead->error);
            shape = readBrepPayload(ahead->result);
            addPerformanceCount("local_edit_precomputed_results");
        }
        // Jobs that were not precomputed do both steps here. A precomputed result that reads back
        // as a null shape is also worked out again.
        if (moved.isEmpty())
            moved = movedSubShapes(job);
        if (shape.IsNull())
            shape = applyLocalEdit(placed, job.subShapes, job.transform, job.boundaryEdit, job.boundaryEdges, moved);
        setWorldShape(entities, job.ownerId, shape);
        batch.changedIds.append(job.ownerId);
        if (job.keepMovedGeometry)
            batch.movedSketches.emplace_back(job.ownerId, moved);
    }

    // Collected after the last job, so each object is shown once and in its final state; groups
    // and ids no longer in the list are left out.
    std::vector<Entity> shown;
    QSet<QString> seen;
    for (const QString& id : batch.changedIds) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        const Entity* entity = findEntity(entities, id);
        if (entity && entity->kind != EntityKind::Group)
            shown.push_back(worldPlacedEntity(entities, *entity));
    }
    batch.displayObjects =
        geometryBatch(shown, [](const Entity& entity) { return prepareDisplayObject(entity, nullptr); }, 2);
    // Moved last, because the lookups above still read the list.
    batch.objects = std::move(entities);
    return batch;
}

// With boundaryEdit set, movedGeometry must be filled in beforehand, since nothing here computes
// it. The missing-owner check comes before the first write, so that throw leaves the list
// unchanged.
void LocalEdit::apply(std::vector<Entity>& entities) const
{
    const Entity* found = findEntity(entities, ownerId);
    if (!found)
        throw std::runtime_error("選取幾何已改變，請重新選取 / Selection changed; reselect the geometry");
    const Entity placed = worldPlacedEntity(entities, *found);
    setWorldShape(entities, ownerId,
                  applyLocalEdit(placed, subShapes, transform, boundaryEdit, boundaryEdges, movedGeometry));
}

std::tuple<std::vector<Entity>, QString, DisplayObject> runSingleLocalEdit(std::vector<Entity> entities,
                                                                             const QString& ownerId,
                                                                             const LocalEdit& edit, bool deferJoin)
{
    edit.apply(entities);
    // The join may merge the owner into another object, so the display below is built for the
    // returned id rather than the owner's.
    const QString carrier = deferJoin ? ownerId : integrateLooseSketch(entities, ownerId, {});
    DisplayObject display;
    if (const Entity* entity = findEntity(entities, carrier))
        display = prepareDisplayObject(worldPlacedEntity(entities, *entity), nullptr);
    return {std::move(entities), carrier, std::move(display)};
}

// Joins the ids one at a time and records where each vanished one went. If A merges into B and B
// later into C, the map first holds A to B and B to C; the last loop turns the first entry into A
// to C. The hop limit ends that loop should the entries form a ring.
QMap<QString, QString> joinTransformedSketches(std::vector<Entity>& entities, const QList<QString>& ids)
{
    QMap<QString, QString> merged;
    QSet<QString> done;
    for (const QString& id : ids) {
        if (done.contains(id) || !findEntity(entities, id))
            continue;
        done.insert(id);
        const std::size_t before = entities.size();
        const QString holder = integrateLooseSketch(entities, id, {});
        // A merge is recognised by the list's size alone: an equal count is taken as nothing
        // absorbed.
        if (entities.size() == before)
            continue;
        // One join can absorb several listed ids, so each one now missing and not yet recorded
        // gets this holder.
        for (const QString& listed : ids)
            if (!merged.contains(listed) && !findEntity(entities, listed))
                merged.insert(listed, holder);
    }
    // An id merged into one that was merged again later names the last holder.
    for (auto it = merged.begin(); it != merged.end(); ++it)
        for (int hops = 0; merged.contains(it.value()) && merged.value(it.value()) != it.value() && hops < 64; ++hops)
            it.value() = merged.value(it.value());
    return merged;
}

// Works on its own list, and the join must finish before the return statement moves that list out.
std::pair<std::vector<Entity>, QMap<QString, QString>> joinMovedSketches(std::vector<Entity> entities,
                                                                         const QList<QString>& ids)
{
    QMap<QString, QString> merged = joinTransformedSketches(entities, ids);
    return {std::move(entities), std::move(merged)};
}

} // namespace ruvo
