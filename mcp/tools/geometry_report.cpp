/*
 * Measures a list of objects and returns the caller's summary with one JSON entry for each. The
 * arguments are checked first, so a bad option fails before any geometry is built. Each entry then
 * starts with the description and bounds, and the object's kind decides the rest: meshes are
 * decoded and counted, exact shapes are built in world position and measured, and groups get
 * nothing more. Face and edge pages come from the geometry listing functions, which add to the
 * same entry.
 */
#include "mcp/tools/geometry_report.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/shape_measures.h"
#include "mcp/tools/geometry_listing.h"
#include "mcp/tools/scene_listing.h"
#include "mcp/tools/tool_arguments.h"
#include "mesh/core/mesh_diagnostics.h"
#include "model/document/selection_transforms.h"
#include "model/records/polygon_mesh.h"
#include "model/records/project_data.h"
#include "model/records/reply_numbers.h"
#include "model/records/scene_hierarchy.h"

#include <QJsonArray>


#include <cmath>

namespace ruvo {

namespace {

constexpr double kMaxOffset = 2147483615.0; // an offset plus a page of 32 still fits 32 bits

// An absent offset means the first page. The number arrives as a double, so 32.5 passes the range
// test and is refused by the whole-number test; the range makes the final cast fit.
std::int32_t pageOffset(const QJsonObject& arguments, const char* key)
{
    if (!arguments.contains(QLatin1String(key)))
        return 0;
    const double value = requiredNumber(arguments, QLatin1String(key), 0.0, kMaxOffset);
    requireTrue(value == std::floor(value), "Use a whole number for topology indices, degrees of curves and regions.");
    return static_cast<std::int32_t>(value);
}

// Without diagnostics the entry gets just the two counts, since volume and area come out of the
// diagnostics run.
void addMeshEntry(QJsonObject& entry, const Entity& entity, const std::vector<Entity>& objects,
                  const QString& diagnostics)
{
    const PolygonMesh mesh = decodePolygonMeshData(entity.geometryData);
    entry.insert("vertex_count", static_cast<qint64>(mesh.vertices.size()));
    entry.insert("triangle_count", static_cast<qint64>(mesh.triangles.size()));
    if (diagnostics.isEmpty())
        return;
    const QJsonObject quality = meshDiagnostics(mesh, diagnostics == "deep", std::nullopt, nullptr);
    // The diagnostics measure in the mesh's own millimetres; the report is in the world.
    const double s = std::abs(worldTransform(objects, entity.id).ScaleFactor());
    const QJsonValue volume = quality.value("volume_mm3");
    // Volume grows with the cube of the scale and area with its square: at scale 2 a volume of 10
    // becomes 80 and an area of 10 becomes 40. The absolute value of the scale keeps a mirrored
    // placement from turning the volume negative. A volume that is not a number is passed on as it
    // is.
    entry.insert("volume_mm3", volume.isDouble() ? QJsonValue(volume.toDouble() * s * s * s) : volume);
    entry.insert("volume_status", quality.value("volume_status"));
    entry.insert("surface_area_mm2", quality.value("surface_area_mm2").toDouble(0.0) * s * s);
    // The nested object goes in unscaled, so at a scale other than 1 its figures differ from those
    // of the entry.
    entry.insert("quality", quality);
}

} // namespace

QJsonObject mcpGeometryReport(const ProjectData& project, QList<QString> defaultIds, const QJsonObject& arguments,
                              QJsonObject summary)
{
    // Both offsets are read even when no listing is asked for, so a bad one fails in either case.
    const std::int32_t faceOffset = pageOffset(arguments, "face_offset");
    const std::int32_t edgeOffset = pageOffset(arguments, "edge_offset");
    QList<QString> ids = std::move(defaultIds);
    if (arguments.contains("object_ids")) {
        const QJsonValue value = arguments.value("object_ids");
        requireTrue(value.isArray(), "object_ids must be an array.");
        // The given IDs replace the defaults and are not added to them; an empty array therefore
        // ends at the count check below.
        ids.clear();
        for (const QJsonValue& element : value.toArray()) {
            requireTrue(element.isString() && !element.toString().isEmpty(), "An object ID is missing.");
            ids.append(element.toString());
        }
    }
    requireTrue(!ids.isEmpty() && ids.size() <= 24, "Select or supply between one and 24 object IDs.");
    QString diagnostics;
    if (arguments.contains("mesh_diagnostics")) {
        // A value that is not a string reads as an empty one, which the next check refuses.
        diagnostics = arguments.value("mesh_diagnostics").toString();
        requireTrue(diagnostics == "basic" || diagnostics == "deep", "Use basic or deep mesh_diagnostics.");
    }
    // A flag is on for the JSON value true alone; 1 or "true" leaves it off.
    const auto flag = [&](const char* key) { return arguments.value(QLatin1String(key)) == QJsonValue(true); };
    const bool faces = flag("faces");
    const bool edges = flag("edges");
    // These measurements are written into the items of the edge or face pages, so without the page
    // they would have no place to go.
    requireTrue(!flag("cad_edge_continuity") || edges, "Enable edges to measure CAD edge continuity.");
    requireTrue(!flag("cad_face_curvature") || faces, "Enable faces to sample CAD face curvature.");

    const std::vector<Entity>& objects = project.objects;
    QJsonArray entries;
    for (const QString& id : ids) {
        const Entity* entity = findEntity(objects, id);
        // One missing object ends the whole report, and the entries made so far are dropped.
        requireTrue(entity != nullptr, "An object no longer exists. Read varno_scene again.");
        QJsonObject entry = mcpObjectJson(*entity);
        const Bounds box = selectionBounds(objects, {id});
        entry.insert("min_mm", toJsonArray(box.min));
        entry.insert("max_mm", toJsonArray(box.max));
        entry.insert("size_mm", toJsonArray(box.max - box.min));
        if (entity->kind == EntityKind::Mesh) {
            addMeshEntry(entry, *entity, objects, diagnostics);
        } else if (entity->kind != EntityKind::Group) {
            // The placement is already part of this shape, so area and volume need no scaling
            // here, unlike those of a mesh.
            const TopoDS_Shape shape = entityWorldShape(worldPlacedEntity(objects, *entity));
            entry.insert("surface_area_mm2", totalFaceArea(shape));
            const int solids = subShapeCount(shape, TopAbs_SOLID);
            entry.insert("solid_count", solids);
            entry.insert("volume_status", solids >= 1 ? "closed_solid_components" : "not_a_solid");
            // Null sets an open surface or a curve apart from a solid whose volume was measured.
            entry.insert("volume_mm3", solids >= 1 ? QJsonValue(solidVolume(shape)) : QJsonValue(QJsonValue::Null));
            if (faces)
                addFaceListing(entry, shape, faceOffset, flag("cad_face_curvature"));
            if (edges)
                addEdgeListing(entry, shape, *entity, objects, edgeOffset, flag("cad_edge_continuity"));
        }
        entries.append(entry);
    }
    // Any "objects" value already in the summary is replaced.
    summary.insert("objects", entries);
    return summary;
}

// The report takes the IDs and the summary by value, so it works on its own copies and the ones
// passed in here stay as they were.
QJsonObject runModelMeasurement(const ProjectData& project, const QList<QString>& ids, const QJsonObject& arguments,
                                const QJsonObject& summary)
{
    return mcpGeometryReport(project, ids, arguments, summary);
}

} // namespace ruvo
