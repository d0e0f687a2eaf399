#pragma once

#include <functional>

namespace ruvo {

struct PolygonMesh;
namespace polygon_voxel {
class Source;
}

// Largest sampled distance, set only when every sample lay within tolerance.
struct DeviationCheck {
    double largestMm = 0.0;
    bool within = false;
};

// Checks that the vertices and triangle centroids of `samples` (about 2048
// of each, evenly strided) lie within toleranceMm of the reference surface;
// stops at the first sample that does not.
DeviationCheck surfaceDeviation(const PolygonMesh& samples, const polygon_voxel::Source& reference, double toleranceMm,
                                const std::function<bool()>& cancel);

} // namespace ruvo
