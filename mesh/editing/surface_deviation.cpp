#include "mesh/editing/surface_deviation.h"

#include "mesh/core/voxel_source.h"
#include "model/records/polygon_mesh.h"

#include <algorithm>
#include <stdexcept>

namespace ruvo {
namespace {

constexpr std::size_t sampleBudget = 2048;

std::size_t strideFor(std::size_t count)
{
    return std::max<std::size_t>(1, (count + sampleBudget - 1) / sampleBudget);
}

} // namespace

DeviationCheck surfaceDeviation(const PolygonMesh& samples, const polygon_voxel::Source& reference, double toleranceMm,
                                const std::function<bool()>& cancel)
{
    // The slack covers the rounding of a point projected onto its own triangle,
    // so a surface checked against itself passes at tolerance 0.
    const double radius = toleranceMm + 1e-8;
    double largest = 0.0;
    // False at the first sample with nothing of the reference within tolerance.
    const auto measure = [&](const Vec3& point) {
        if (cancel && cancel())
            throw std::runtime_error("Surface deviation check cancelled.");
        const polygon_voxel::Source::Hit hit = reference.nearest(point, radius);
        if (hit.triangle < 0 || hit.distance > radius)
            return false;
        largest = std::max(largest, hit.distance);
        return true;
    };
    const std::size_t vertexStride = strideFor(samples.vertices.size());
    for (std::size_t v = 0; v < samples.vertices.size(); v += vertexStride)
        if (!measure(samples.vertices[v]))
            return {};
    const std::size_t triangleStride = strideFor(samples.triangles.size());
    for (std::size_t t = 0; t < samples.triangles.size(); t += triangleStride) {
        const auto& tri = samples.triangles[t];
        if (!measure((samples.vertices[tri[0]] + samples.vertices[tri[1]] + samples.vertices[tri[2]]) / 3.0))
            return {};
    }
    return {largest, true};
}

} // namespace ruvo
