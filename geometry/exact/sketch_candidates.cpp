/*
 * Decides which entities around a sketch deserve an exact look. isSketchCandidate tests an
 * entity's own fields and state, while SketchCandidateCache tests its box and hands out its world
 * shape. overlaps asks worldShape for a shape only when no box is known for the id, so box and
 * shape then both stay cached.
 */
#include "geometry/exact/sketch_candidates.h"

#include "geometry/exact/entity_shape.h"
#include "model/records/performance_log.h"
#include "model/records/scene_hierarchy.h"

#include <BRepAdaptor_Surface.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

namespace ruvo {

// The entity list is kept by pointer and must outlive the cache. Boxes added later go into the
// cache's own map, not the caller's.
SketchCandidateCache::SketchCandidateCache(const std::vector<Entity>& entities, const QMap<QString, Bounds>& bounds)
    : entities_(&entities), bounds_(bounds)
{
}

TopoDS_Shape SketchCandidateCache::worldShape(const Entity& entity)
{
    const auto found = shapes_.constFind(entity.id);
    if (found != shapes_.cend())
        return found.value();
    PerformanceLog::instance().add(QStringLiteral("sketch_candidate_reads"), 1.0);
    const TopoDS_Shape shape = entityWorldShape(worldPlacedEntity(*entities_, entity));
    shapes_.insert(entity.id, shape);
    return shape;
}

bool SketchCandidateCache::overlaps(const Entity& entity, const Bounds& box)
{
    auto found = bounds_.constFind(entity.id);
    if (found == bounds_.cend())
        found = bounds_.insert(entity.id, shapeBounds(worldShape(entity)));
    if (boundsOverlap(found.value(), box))
        return true;
    PerformanceLog::instance().add(QStringLiteral("sketch_candidates_rejected_bounds"), 1.0);
    return false;
}

bool boundsOverlap(const Bounds& a, const Bounds& b)
{
    // Boxes that only touch count as overlapping: a.max.x = 1 and b.min.x = 1.00000005 pass,
    // because 1.00000005 - 1e-7 is below 1.
    constexpr double t = 1e-7;
    return b.min.x - t <= a.max.x && a.min.x - t <= b.max.x && b.min.y - t <= a.max.y && a.min.y - t <= b.max.y &&
           b.min.z - t <= a.max.z && a.min.z - t <= b.max.z;
}

bool hasNonPlanarFreeFace(const TopoDS_Shape& shape)
{
    if (shape.IsNull())
        return false;
    // The map ignores orientation, so a face met again from the whole shape is still recognised as
    // belonging to a solid.
    TopTools_IndexedMapOfShape solidFaces;
    for (TopExp_Explorer solids(shape, TopAbs_SOLID); solids.More(); solids.Next())
        TopExp::MapShapes(solids.Current(), TopAbs_FACE, solidFaces);
    for (TopExp_Explorer faces(shape, TopAbs_FACE); faces.More(); faces.Next()) {
        if (solidFaces.Contains(faces.Current()))
            continue;
        if (BRepAdaptor_Surface(TopoDS::Face(faces.Current())).GetType() != GeomAbs_Plane)
            return true;
    }
    return false;
}

bool isSketchCandidate(const std::vector<Entity>& entities, const Entity& candidate, const QString& sketchParentId)
{
    return candidate.parentId == sketchParentId && !candidate.guide && candidate.kind != EntityKind::Group &&
           candidate.kind != EntityKind::Mesh && isEffectivelyVisible(entities, candidate.id) &&
           !isEffectivelyLocked(entities, candidate.id);
}

}  // namespace ruvo
