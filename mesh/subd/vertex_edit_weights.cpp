/*
 * Builds per-vertex edit strengths in two passes: the region sets each vertex to 0 or 1, then the
 * mask scales it down.
 */
#include "mesh/subd/vertex_edit_weights.h"

#include "mesh/core/mesh_identity.h"
#include "model/records/polygon_mesh.h"

namespace ruvo {

std::vector<double> vertexEditWeights(const PolygonMesh& mesh, const QJsonObject& selection,
                                      const std::vector<bool>& region)
{
    const std::size_t n = mesh.vertices.size();
    std::vector<double> weights(n, region.empty() ? 1.0 : 0.0);
    // One chosen triangle is enough to give a shared vertex full weight.
    if (!region.empty())
        for (std::size_t t = 0; t < mesh.triangles.size() && t < region.size(); ++t)
            if (region[t])
                for (std::uint32_t v : mesh.triangles[t])
                    weights[v] = 1.0;
    const QByteArray mask = base64FromJson(selection.value(QLatin1String("mask")));
    // Mask byte 0 keeps the weight, 255 clears it, and 51 leaves 1 - 51 / 255 = 0.8.
    if (n != 0 && static_cast<std::size_t>(mask.size()) == n)
        for (std::size_t v = 0; v < n; ++v)
            weights[v] *= 1.0 - static_cast<std::uint8_t>(mask[static_cast<qsizetype>(v)]) / 255.0;
    return weights;
}

} // namespace ruvo
