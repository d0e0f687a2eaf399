/*
 * Measures the signed volume of a mesh and pushes an edited shell back to the volume it had before
 * the edit. Each pass measures the remaining error, moves the vertices along the volume gradient
 * by one common scale, and hands the result to the fold guard. The guard may alter that move, so
 * the volume is measured afresh in every pass and once more after the last.
 */
#include "mesh/editing/volume_preservation.h"

#include "mesh/core/fold_guard.h"
#include "mesh/core/mesh_diagnostics.h"
#include "model/records/polygon_mesh.h"

#include <cmath>
#include <stdexcept>

namespace ruvo {

// Each triangle spans a tetrahedron with the centre, worth dot(a, cross(b, d)) / 6. On a closed
// shell the sum does not depend on the centre, but a near one keeps the terms small and the
// rounding error low.
double signedVolumeAbout(const PolygonMesh& mesh, const Vec3& centre)
{
    double volume = 0.0;
    for (const auto& t : mesh.triangles) {
        const Vec3 a = mesh.vertices[t[0]] - centre;
        const Vec3 b = mesh.vertices[t[1]] - centre;
        const Vec3 d = mesh.vertices[t[2]] - centre;
        volume += dot(a, cross(b, d));
    }
    return volume / 6.0;
}

void preserveMeshVolume(PolygonMesh& mesh, const PolygonMesh& unedited, const std::vector<double>& weights,
                        std::vector<bool>& limited)
{
    // The fallbacks of -1 make a missing count fail the test too.
    const QJsonObject diagnostics = meshDiagnostics(unedited, false, std::nullopt, nullptr);
    if (!diagnostics.value(QLatin1String("signed_volume_mm3")).isDouble()
        || diagnostics.value(QLatin1String("connected_components")).toInt(-1) != 1
        || diagnostics.value(QLatin1String("inward_wound_closed_components")).toInt(-1) != 0)
        throw std::runtime_error("Volume preservation needs one closed, consistently outward-wound shell.");

    const Bounds box = polygonMeshBounds(unedited, gp_Trsf());
    const Vec3 centre = 0.5 * (box.min + box.max);
    const double target = signedVolumeAbout(unedited, centre);
    // A target of 1000 gives a tolerance of 0.001; the floor serves tiny volumes.
    const double tolerance = std::max(0.000001 * std::abs(target), 1e-9);
    std::vector<Vec3> gradient(mesh.vertices.size());
    for (int step = 0; step < 8; ++step) {
        const double volume = signedVolumeAbout(mesh, centre);
        if (std::abs(target - volume) <= tolerance)
            return;
        std::fill(gradient.begin(), gradient.end(), Vec3{});
        for (const auto& t : mesh.triangles) {
            const Vec3 a = mesh.vertices[t[0]] - centre;
            const Vec3 b = mesh.vertices[t[1]] - centre;
            const Vec3 d = mesh.vertices[t[2]] - centre;
            gradient[t[0]] += cross(b, d) / 6.0;
            gradient[t[1]] += cross(d, a) / 6.0;
            gradient[t[2]] += cross(a, b) / 6.0;
        }
        double sum = 0.0;
        for (std::size_t v = 0; v < gradient.size(); ++v)
            sum += weights[v] * dot(gradient[v], gradient[v]);
        // No weighted vertex can change the volume, so dividing by the sum would be meaningless;
        // the final check decides.
        if (sum <= 1e-24)
            break;
        // To first order, moving each vertex by weight * scale * gradient changes the volume by
        // scale * sum. With 10 missing and a sum of 50 the scale is 0.2.
        const double scale = (target - volume) / sum;
        const std::vector<Vec3> previous = mesh.vertices;
        std::vector<Vec3> corrected = previous;
        for (std::size_t v = 0; v < corrected.size(); ++v)
            corrected[v] += (weights[v] * scale) * gradient[v];
        limitTriangleFlips(mesh.triangles, unedited.vertices, previous, corrected, limited);
        mesh.vertices = std::move(corrected);
    }
    if (std::abs(signedVolumeAbout(mesh, centre) - target) > tolerance)
        throw std::runtime_error("The selected vertices cannot preserve the requested volume. Widen the editable region.");
}

} // namespace ruvo
