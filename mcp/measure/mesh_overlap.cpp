/*
 * Estimates the volume two bodies share by laying a lattice over the common part of their bounding
 * boxes, counting the points inside both and multiplying by the cell volume. The entry point
 * shifts both bodies by the first one's world position, then chooses the mesh-to-mesh or the
 * mesh-to-solid path by kind. Each path hands its boxes and a counting callback to the shared
 * report, which calls it just when the boxes overlap with positive extent on all three axes. A
 * count of zero is reported as unresolved rather than as no overlap.
 */
#include "mcp/measure/mesh_overlap.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "model/document/cad_task.h"
#include "model/records/scene_hierarchy.h"

#include <BRepClass3d_SolidClassifier.hxx>
#include <TopoDS_Iterator.hxx>

#include <stdexcept>

namespace ruvo {

namespace {

// Samples inside both closed meshes.
std::int64_t countSharedInteriorSamples(const polygon_voxel::Source& first, const polygon_voxel::Source& second,
                                        const polygon_voxel::Lattice& lattice, const std::function<bool()>& cancelled)
{
    // Both meshes are sampled on the same lattice, so index s is the same point in both arrays. A
    // negative value means inside; exactly 0 counts as outside.
    const std::vector<float> a = polygon_voxel::sampleVoxels(first, lattice, cancelled);
    const std::vector<float> b = polygon_voxel::sampleVoxels(second, lattice, cancelled);
    std::int64_t shared = 0;
    for (std::size_t s = 0; s < a.size(); ++s)
        shared += (a[s] < 0.0f && b[s] < 0.0f) ? 1 : 0;
    return shared;
}

// Samples inside the mesh classified against the solid; the solid's boundary counts as outside.
std::int64_t countSolidInteriorSamples(const polygon_voxel::Source& mesh, const TopoDS_Shape& solid,
                                       const polygon_voxel::Lattice& lattice, const std::function<bool()>& cancelled,
                                       std::int64_t& classified, std::int64_t& unknown)
{
    // Loaded with the solid once and reused for each point.
    BRepClass3d_SolidClassifier classifier(solid);
    const std::vector<float> values = polygon_voxel::sampleVoxels(mesh, lattice, cancelled);
    const std::size_t nx = static_cast<std::size_t>(lattice.nx);
    const std::size_t ny = static_cast<std::size_t>(lattice.ny);
    std::int64_t inside = 0;
    for (std::size_t s = 0; s < values.size(); ++s) {
        // The voxel sampler received the callback for its own work; this loop has to poll for
        // itself. An empty callback means the count cannot be cancelled.
        if (s % 128 == 0 && cancelled && cancelled())
            throw std::runtime_error("Mixed solid overlap measurement cancelled.");
        // Points outside the mesh cannot be shared, so they skip the exact classification.
        if (values[s] >= 0.0f)
            continue;
        // Unpacks the flat index with x running fastest, then y, then z. With nx = 4 and ny = 3, s
        // = 17 becomes (1, 1, 1).
        const Vec3 p = lattice.origin + Vec3{double(s % nx), double((s / nx) % ny), double(s / (nx * ny))} * lattice.cell;
        classifier.Perform(gp_Pnt(p.x, p.y, p.z), 1e-7);
        ++classified;
        const TopAbs_State state = classifier.State();
        // Undecided points stay out of the inside count but remain in `classified`, so the caller
        // can report how many were left open.
        if (state == TopAbs_UNKNOWN)
            ++unknown;
        else if (state == TopAbs_IN)
            ++inside;
    }
    return inside;
}

} // namespace

PolygonMesh relativeWorldPolygonMesh(const std::vector<Entity>& objects, const QString& id, const Vec3& reference)
{
    const Entity* entity = findEntity(objects, id);
    if (!entity)
        throw std::runtime_error("Missing scene object");
    PolygonMesh mesh = decodePolygonMeshData(entity->geometryData);
    gp_Trsf transform = worldTransform(objects, id);
    // The reference is taken off the translation before any vertex is transformed, so large world
    // coordinates never enter the vertices. An object at x = 1000010 with a reference at 1000000
    // is placed at x = 10.
    transform.SetTranslationPart(transform.TranslationPart() - gp_XYZ(reference.x, reference.y, reference.z));
    // The pose applies in the mesh's own coordinates, so it has to come before the world
    // transform.
    std::vector<Vec3> positions = mesh.rig ? mesh.rig->posedVertices(mesh) : mesh.vertices;
    for (Vec3& p : positions) {
        gp_Pnt point(p.x, p.y, p.z);
        point.Transform(transform);
        p = {point.X(), point.Y(), point.Z()};
    }
    mesh.vertices = std::move(positions);
    // The vertices now hold the pose; a rig left in place could apply it a second time.
    mesh.rig.reset();
    return mesh;
}

QJsonObject occupancyOverlapReport(const Bounds& first, const Bounds& second, double cell, const QString& method,
                                   const std::function<std::int64_t(const polygon_voxel::Lattice&)>& counter)
{
    QJsonObject report{{"method", method}, {"cell_mm", cell}, {"contact_status", "not_tested"}};
    const Bounds common{{std::max(first.min.x, second.min.x), std::max(first.min.y, second.min.y),
                         std::max(first.min.z, second.min.z)},
                        {std::min(first.max.x, second.max.x), std::min(first.max.y, second.max.y),
                         std::min(first.max.z, second.max.z)}};
    // Boxes that merely touch count as disjoint: x ranges 0 to 10 and 10 to 20 share an extent of
    // 0. In this case `counter` is not called.
    if (!(common.max.x - common.min.x > 0.0 && common.max.y - common.min.y > 0.0 && common.max.z - common.min.z > 0.0)) {
        report.insert("status", "disjoint_interiors_by_bounds");
        report.insert("has_overlap", false);
        report.insert("overlap_mm3", 0);
        return report;
    }
    // A point shared by both bodies must lie in both boxes, so the common box is enough to sample.
    const polygon_voxel::Lattice lattice = polygon_voxel::checkVoxelSize(common, cell);
    const std::int64_t shared = counter(lattice);
    report.insert("status", shared > 0 ? "sampled_overlap" : "unresolved_at_cell_size");
    // Null rather than false, because an overlap thinner than a cell can slip between the samples.
    report.insert("has_overlap", shared > 0 ? QJsonValue(true) : QJsonValue(QJsonValue::Null));
    // Each shared sample stands for one whole cell: 250 samples at 0.5 mm give 250 * 0.125 = 31.25
    // mm3.
    report.insert("overlap_mm3", shared > 0 ? QJsonValue(double(shared) * cell * cell * cell) : QJsonValue(QJsonValue::Null));
    // The cast comes first so that the whole product is computed in 64 bits.
    report.insert("sample_count", static_cast<qint64>(lattice.nx) * lattice.ny * lattice.nz);
    report.insert("occupied_samples", static_cast<qint64>(shared));
    report.insert("approximate", true);
    return report;
}

QJsonObject closedMeshOverlap(const PolygonMesh& first, const PolygonMesh& second, double cell,
                              const std::function<bool()>& cancelled)
{
    const polygon_voxel::Source a(first, true);
    const polygon_voxel::Source b(second, true);
    // The identity transform is right because the vertices already share one frame. The callback
    // borrows both sources by reference, which holds as the report calls it before returning.
    return occupancyOverlapReport(polygonMeshBounds(first, gp_Trsf()), polygonMeshBounds(second, gp_Trsf()), cell,
                                  "closed_mesh_occupancy_sampling", [&](const polygon_voxel::Lattice& lattice) {
                                      return countSharedInteriorSamples(a, b, lattice, cancelled);
                                  });
}

QJsonObject meshSolidOverlap(const PolygonMesh& mesh, const TopoDS_Shape& shape, double cell,
                             const std::function<bool()>& cancelled)
{
    TopoDS_Shape solid = shape;
    // Peels off nested compounds that wrap a single child. A compound with several children stays
    // a compound and is refused below.
    while (!solid.IsNull() && solid.ShapeType() == TopAbs_COMPOUND && solid.NbChildren() == 1) {
        // The two flags carry the compound's orientation and location over to the child; without
        // them a moved compound would yield a solid in the wrong place.
        TopoDS_Iterator only(solid, Standard_True, Standard_True);
        solid = only.Value();
    }
    // The null test must come first, since a null shape has no type to ask for.
    if (solid.IsNull() || solid.ShapeType() != TopAbs_SOLID || !checkExactShape(solid) || !(solidVolume(solid) > 0.0))
        throw std::runtime_error("Supply a single closed CAD solid with the polygon mesh.");
    const polygon_voxel::Source source(mesh, true);
    // Declared outside the callback so that both read 0 when the boxes are disjoint and nothing is
    // classified.
    std::int64_t classified = 0;
    std::int64_t unknown = 0;
    QJsonObject report = occupancyOverlapReport(
        polygonMeshBounds(mesh, gp_Trsf()), shapeBounds(solid), cell, "mesh_occupancy_and_exact_cad_point_sampling",
        [&](const polygon_voxel::Lattice& lattice) {
            return countSolidInteriorSamples(source, solid, lattice, cancelled, classified, unknown);
        });
    report.insert("cad_points_classified", static_cast<qint64>(classified));
    report.insert("cad_points_unknown", static_cast<qint64>(unknown));
    return report;
}

QJsonObject measureMeshOverlap(const std::vector<Entity>& objects, const QList<QString>& ids, double cell,
                               const std::shared_ptr<CadTaskProgress>& progress)
{
    const gp_XYZ offset = worldTransform(objects, ids.at(0)).TranslationPart();
    const Vec3 reference{offset.X(), offset.Y(), offset.Z()};
    // Holds its own share of the progress object, keeping the flag alive as long as the callback.
    // Without a progress object nothing cancels.
    const std::function<bool()> cancelled = [progress] { return progress && progress->cancelled.load(); };
    const Entity* first = findEntity(objects, ids.at(0));
    const Entity* second = findEntity(objects, ids.at(1));
    if (!first || !second)
        throw std::runtime_error("Missing scene object");
    if (first->kind == EntityKind::Mesh && second->kind == EntityKind::Mesh) {
        const PolygonMesh b = relativeWorldPolygonMesh(objects, ids.at(1), reference);
        const PolygonMesh a = relativeWorldPolygonMesh(objects, ids.at(0), reference);
        return closedMeshOverlap(a, b, cell, cancelled);
    }
    // If the first object is not a mesh, the second takes the mesh role, so the order of the ids
    // does not matter here.
    const Entity* meshObject = first->kind == EntityKind::Mesh ? first : second;
    const Entity* cadObject = meshObject == first ? second : first;
    Entity placed = worldPlacedEntity(objects, *cadObject);
    // The shift goes into a local copy before the shape is built, putting the solid in the same
    // frame as the mesh and leaving the scene untouched.
    placed.position -= reference;
    const TopoDS_Shape shape = entityWorldShape(placed);
    return meshSolidOverlap(relativeWorldPolygonMesh(objects, meshObject->id, reference), shape, cell, cancelled);
}

} // namespace ruvo
