#pragma once

#include "model/records/polygon_mesh.h"

#include <QJsonObject>

#include <functional>

namespace ruvo {

// Voxel rebuilds of a closed mesh, as operations name them.
enum class VoxelMode : int { Remesh = 0, Retopology = 1, Union = 2, Intersection = 3, Difference = 4 };

struct ReconstructedMesh {
    PolygonMesh mesh;
    QJsonObject report;
};

// Samples the closed mesh (combined with the closed tool for the Booleans)
// as a signed field on a lattice of `cellMm` cells and extracts its zero
// level as a new mesh; retopology then relaxes it and snaps it back onto the
// source. Without a tool the new vertices' distance to the source is
// measured and the source's UVs are carried over.
ReconstructedMesh reconstructMesh(const PolygonMesh& mesh, const PolygonMesh* tool, double cellMm, VoxelMode mode,
                                  const std::function<bool()>& cancel);

} // namespace ruvo
