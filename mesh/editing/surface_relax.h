#pragma once

#include <vector>

namespace ruvo {

struct PolygonMesh;

// Umbrella smoothing of the weighted vertices, Jacobi style, with open,
// non-manifold and (with preserveDetail) sharp edges pinned (their weights
// set to 0); preserveDetail also adds a shrink-compensating step and limits
// each vertex's motion, preserveVolume restores the enclosed volume. Folds
// are pulled back; returns the limited flags (empty when none).
std::vector<bool> relaxMeshSurface(PolygonMesh& mesh, const PolygonMesh& unedited, std::vector<double>& weights,
                                   int iterations, bool preserveDetail, bool preserveVolume);

} // namespace ruvo
