/*
 * Looks up sub-shapes by number and validates an entity's geometry at the lowest cost its kind
 * allows. Both lookups number through TopExp::MapShapes, so a position in the list and a number
 * given to subShape agree. validateEntityGeometry checks the fields first, then skips the shape
 * build when a cache already vouches for the same data.
 */
#include "geometry/exact/subshape_lookup.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "model/records/entity.h"
#include "model/records/entity_compare.h"
#include "model/records/entity_validation.h"
#include "model/records/performance_log.h"
#include "model/records/polygon_mesh.h"

#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <stdexcept>

namespace ruvo {
namespace {

// A set curve rules this out, because the shape then no longer follows from the plain fields.
bool builtFromFields(const Entity& entity)
{
    return !entity.curve
        && (entity.kind == EntityKind::Line || entity.kind == EntityKind::Rectangle || entity.kind == EntityKind::Circle);
}

}  // namespace

TopoDS_Shape subShape(const TopoDS_Shape& shape, TopAbs_ShapeEnum type, int index)
{
    TopTools_IndexedMapOfShape map;
    if (!shape.IsNull())
        TopExp::MapShapes(shape, type, map);
    // A null shape leaves the map empty, so every index is refused.
    if (index < 1 || index > map.Extent())
        throw std::runtime_error("Subgeometry no longer exists");
    return map.FindKey(index);
}

std::vector<TopoDS_Shape> subShapeList(const TopoDS_Shape& shape, TopAbs_ShapeEnum type)
{
    TopTools_IndexedMapOfShape map;
    if (!shape.IsNull())
        TopExp::MapShapes(shape, type, map);
    std::vector<TopoDS_Shape> list;
    list.reserve(static_cast<std::size_t>(map.Extent()));
    for (int i = 1; i <= map.Extent(); ++i)
        list.push_back(map(i));
    return list;
}

void validateEntityGeometry(const Entity& entity)
{
    validateEntity(entity);
    // A B-rep payload not yet proven valid falls through the whole chain to the build at the end,
    // as do the kinds no branch handles.
    if (entity.kind == EntityKind::Brep && !entity.curve && !entity.geometryData.isEmpty()) {
        if (isValidatedShape(entity.geometryData, exactDigest(entity.geometryData))) {
            PerformanceLog::instance().add(QStringLiteral("exact_entity_validation_reused"), 1.0);
            return;
        }
    } else if (entity.kind == EntityKind::Mesh) {
        validatePolygonMeshData(entity.geometryData);
        return;
    } else if (builtFromFields(entity)) {
        // The shape and its check follow from these fields alone, so one
        // pass per distinct key answers for every later commit.
        const QByteArray key = geometrySignature(entity);
        if (isValidatedBuiltGeometry(key)) {
            PerformanceLog::instance().add(QStringLiteral("built_geometry_validation_reused"), 1.0);
            return;
        }
        (void)entityWorldShape(entity);
        // Stored only after the build has returned, so a geometry that throws is checked again
        // next time.
        rememberValidatedBuiltGeometry(key);
        return;
    }
    (void)entityWorldShape(entity);
}

}  // namespace ruvo
