#pragma once

#include "mesh/core/triangle_tests.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <QJsonObject>
#include <QString>

#include <atomic>
#include <optional>
#include <vector>

namespace ruvo {

// The mesh of object `id` in world millimetres: posed by its rig, placed by
// its world transform, without the rig.
PolygonMesh worldPolygonMesh(const std::vector<Entity>& objects, const QString& id);

// Distances from deterministic, area-weighted samples on `source` to the
// nearest points of `target`'s triangles, searched out to maxSearch; a region
// keeps the samples inside the sphere. One direction report.
QJsonObject directedMeshDeviation(const PolygonMesh& source, const PolygonMesh& target, int samples,
                                  double maxSearch, const std::optional<MeshSphereRegion>& region,
                                  const std::atomic<bool>& cancel);

// Both directions, first to second and second to first, with the method.
// Throws "Surface comparison cancelled.".
QJsonObject measureMeshDeviation(const PolygonMesh& first, const PolygonMesh& second, int samples, double maxSearch,
                                 const std::optional<MeshSphereRegion>& region, const std::atomic<bool>& cancel);

} // namespace ruvo
