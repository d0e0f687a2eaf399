/*
 * Attaches a new sketch to its neighbours along one of two paths. A sketch without faces goes to
 * integrateLine, which offers it in list order to overlapping entities with faces and, when none
 * takes it, gathers a line network and rebuilds regions. A flat sketch with faces gathers coplanar
 * neighbours and goes to mergeFaceSketches. Both paths use grow to fill a Collection, and both
 * read the shared candidate cache only before the first edit of the entity list. Afterwards one
 * entity holds the result and the absorbed ones are erased.
 */
#include "geometry/topology/sketch_integration.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/general_fuse.h"
#include "geometry/topology/line_imprint.h"
#include "geometry/exact/planar_regions.h"
#include "geometry/exact/sketch_candidates.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/topology/touching_faces.h"
#include "model/records/groups.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepBuilderAPI_FindPlane.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <stdexcept>

namespace ruvo {
namespace {

// The same number serves as a distance in touches, an area margin in mergeFaceSketches and a
// length limit in integrateLine.
constexpr double kTolerance = 1e-7;

bool hasType(const TopoDS_Shape& shape, TopAbs_ShapeEnum type)
{
    return !shape.IsNull() && TopExp_Explorer(shape, type).More();
}

bool onOnePlane(const TopoDS_Shape& shape)
{
    return BRepBuilderAPI_FindPlane(shape, kTolerance).Found();
}

// Crossing or overlapping shapes have distance zero and count as touching; a distance that cannot
// be computed counts as not touching.
bool touches(const TopoDS_Shape& a, const TopoDS_Shape& b)
{
    if (!boundsOverlap(shapeBounds(a), shapeBounds(b)))
        return false;
    BRepExtrema_DistShapeShape distance(a, b);
    return distance.IsDone() && distance.Value() <= kTolerance;
}

// The collected set of one integration: ids and world shapes in step.
struct Collection {
    // Entry 0 is the drawn sketch and grown entities follow in the order found; the choice of a
    // survivor from entry 1 onwards relies on that.
    QStringList ids;
    std::vector<TopoDS_Shape> shapes;
};

// Grows the set through entities of the group that touch it, directly or
// through each other, until a pass adds nothing.
void grow(const std::vector<Entity>& entities, const QString& parentId, SketchCandidateCache& cache,
          Collection& collected, const TopoDS_Shape* planeWith)
{
    // An entity added late in a pass can link to one already skipped, hence the repeated passes.
    // With A before B in the list, the sketch touching only B and B touching A, pass one adds B,
    // pass two adds A, and pass three adds nothing and ends the loop.
    bool added = true;
    while (added) {
        added = false;
        for (const Entity& entity : entities) {
            if (collected.ids.contains(entity.id) || !isSketchCandidate(entities, entity, parentId) || entity.panel)
                continue;
            bool near = false;
            for (const TopoDS_Shape& shape : collected.shapes)
                if (cache.overlaps(entity, shapeBounds(shape))) {
                    near = true;
                    break;
                }
            if (!near)
                continue;
            const TopoDS_Shape shape = cache.worldShape(entity);
            if (hasType(shape, TopAbs_SOLID) || hasNonPlanarFreeFace(shape) || !hasType(shape, TopAbs_EDGE))
                continue;
            // Testing against the drawn sketch alone is enough, because its faces fix the plane
            // for the whole set. The line path passes null and may collect lines in different
            // planes.
            if (planeWith && !onOnePlane(makeCompound({*planeWith, shape})))
                continue;
            bool touching = false;
            for (const TopoDS_Shape& member : collected.shapes)
                if (touches(member, shape)) {
                    touching = true;
                    break;
                }
            if (!touching)
                continue;
            collected.ids.append(entity.id);
            collected.shapes.push_back(shape);
            added = true;
        }
    }
}

// Needs at least two collected entries; integrateLooseSketch returns earlier when there is only
// one.
QString mergeFaceSketches(std::vector<Entity>& entities, const Collection& collected)
{
    const TopoDS_Shape merged = connectEdgesToFaces(collected.shapes);
    const QString survivorId = collected.ids.at(1);
    std::vector<Entity> sources;
    for (const QString& id : collected.ids)
        sources.push_back(*findEntity(entities, id));
    const Entity& survivor = sources[1];

    // The survivor's faces first, the new sketch last: the first large overlap wins.
    std::vector<std::size_t> order;
    for (std::size_t k = 1; k < sources.size(); ++k)
        order.push_back(k);
    order.push_back(0);

    QMap<int, QColor> colours;
    QMap<int, QString> materials;
    const std::vector<TopoDS_Shape> mergedFaces = subShapeList(merged, TopAbs_FACE);
    for (std::size_t m = 0; m < mergedFaces.size(); ++m) {
        const int faceNumber = static_cast<int>(m) + 1;
        double best = 0.0;
        for (const std::size_t k : order) {
            const Entity& source = sources[k];
            const std::vector<TopoDS_Shape> sourceFaces = subShapeList(collected.shapes[k], TopAbs_FACE);
            for (std::size_t j = 0; j < sourceFaces.size(); ++j) {
                const double overlap = shapeArea(junctionCommon(mergedFaces[m], sourceFaces[j]));
                // A later source must beat the best overlap by more than the tolerance, so ties
                // keep the earlier one. If the survivor and the new sketch both cover 5 units of a
                // merged face, 5 is not above 5 + 1e-7 and the survivor's colour stays.
                if (overlap <= best + kTolerance)
                    continue;
                best = overlap;
                const int sourceFace = static_cast<int>(j) + 1;
                colours.insert(faceNumber, source.faceColors.value(sourceFace, source.color));
                const QString material = source.renderFaceMaterials.value(sourceFace, source.renderMaterial);
                // The survivor's own material needs no entry per face, but an entry left by a
                // smaller overlap has to go, or the face would keep the losing source's material.
                if (material == survivor.renderMaterial)
                    materials.remove(faceNumber);
                else
                    materials.insert(faceNumber, material);
            }
        }
    }

    setWorldShape(entities, survivorId, merged);
    // The pointer is used up before the erase below, which can move the list's elements. Both maps
    // are replaced whole because their keys number the faces of the merged shape.
    Entity* stored = findEntity(entities, survivorId);
    stored->faceColors = colours;
    stored->renderFaceMaterials = materials;
    QList<QString> absorbed = collected.ids;
    absorbed.removeAll(survivorId);
    eraseEntities(entities, absorbed);
    return survivorId;
}

QString integrateLine(std::vector<Entity>& entities, const Entity& sketch, const TopoDS_Shape& drawn,
                      SketchCandidateCache& cache)
{
    const Bounds lineBounds = shapeBounds(drawn);
    for (const Entity& host : entities) {
        if (host.id == sketch.id || !isSketchCandidate(entities, host, sketch.parentId) ||
            !cache.overlaps(host, lineBounds))
            continue;
        const TopoDS_Shape hostShape = cache.worldShape(host);
        if (!hasType(hostShape, TopAbs_FACE) || !boundsOverlap(shapeBounds(hostShape), lineBounds))
            continue;
        const TopoDS_Shape imprinted = imprintLineOnHost(hostShape, drawn);
        // A null result passes the line on to the next host; the first host that takes it ends the
        // search.
        if (imprinted.IsNull())
            continue;
        const QString hostId = host.id;
        setWorldShape(entities, hostId, imprinted);
        eraseEntities(entities, {sketch.id});
        return hostId;
    }

    Collection collected{{sketch.id}, {drawn}};
    grow(entities, sketch.parentId, cache, collected, nullptr);
    const TopoDS_Shape network = makeCompound(collected.shapes);
    TopoDS_Shape regions = rebuildFaceRegions(network);
    const std::vector<TopoDS_Shape> extension =
        solidExtensionFaces(entities, sketch.parentId, network, drawn, cache);
    if (!extension.empty()) {
        std::vector<TopoDS_Shape> pieces{regions};
        pieces.insert(pieces.end(), extension.begin(), extension.end());
        regions = connectEdgesToFaces(pieces);
    }
    if (hasType(network, TopAbs_FACE)) {
        // Only new faces along the drawn line join; the old pieces come back as collected.
        std::vector<TopoDS_Shape> kept = collected.shapes;
        for (TopExp_Explorer it(regions, TopAbs_FACE); it.More(); it.Next()) {
            BRepAlgoAPI_Common common;
            // Only the face's edges are intersected with the line, so a line crossing just the
            // interior adds no length. A region that meets the line at a single point gives length
            // 0 and is left out.
            if (!runJunctionBoolean(common, makeCompound(subShapeList(it.Current(), TopAbs_EDGE)), drawn))
                throw std::runtime_error("無法驗證新面的封閉邊界。");
            if (shapeLength(common.Shape()) > kTolerance)
                kept.push_back(it.Current());
        }
        regions = connectEdgesToFaces(kept);
    }
    if (collected.ids.size() == 1 && !hasType(regions, TopAbs_FACE))
        return sketch.id;

    QString survivorId = sketch.id;
    // The first collected entity that already has a face keeps its identity; if there is none, the
    // new sketch survives and absorbs the others.
    for (qsizetype k = 1; k < collected.ids.size(); ++k) {
        const Entity* candidate = findEntity(entities, collected.ids.at(k));
        if (candidate && hasType(entityWorldShape(worldPlacedEntity(entities, *candidate)), TopAbs_FACE)) {
            survivorId = candidate->id;
            break;
        }
    }
    setWorldShape(entities, survivorId, regions);
    QList<QString> absorbed = collected.ids;
    absorbed.removeAll(survivorId);
    if (!absorbed.isEmpty())
        eraseEntities(entities, absorbed);
    return survivorId;
}

}  // namespace

QString integrateLooseSketch(std::vector<Entity>& entities, const QString& sketchId,
                             const QMap<QString, Bounds>& bounds)
{
    ScopedTimer timer("integrate_loose_sketch");
    const Entity* found = findEntity(entities, sketchId);
    if (!found || found->guide || found->kind == EntityKind::Group || found->kind == EntityKind::Mesh)
        return sketchId;
    // Later edits can move or erase the element that found points to, so the sketch is kept by
    // value.
    const Entity sketch = *found;
    SketchCandidateCache cache(entities, bounds);
    const TopoDS_Shape drawn = cache.worldShape(sketch);
    if (!hasType(drawn, TopAbs_EDGE))
        return sketchId;
    if (!hasType(drawn, TopAbs_FACE))
        return integrateLine(entities, sketch, drawn, cache);

    if (sketch.panel || hasType(drawn, TopAbs_SOLID) || hasNonPlanarFreeFace(drawn) || !onOnePlane(drawn))
        return sketchId;
    Collection collected{{sketch.id}, {drawn}};
    grow(entities, sketch.parentId, cache, collected, &drawn);
    if (collected.ids.size() == 1)
        return sketchId;
    return mergeFaceSketches(entities, collected);
}

}  // namespace ruvo
