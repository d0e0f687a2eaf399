/*
 * Smooths the weighted vertices toward the average of their neighbours, then corrects the result
 * against the unedited mesh. Pinning and motion limits are worked out once, before the iterations,
 * from the incoming shape. Afterwards folds are limited, volume is optionally restored and
 * authored normals are carried over, in that order. The caller's weights are changed, since pinned
 * vertices are left at zero.
 */
#include "mesh/editing/surface_relax.h"

#include "geometry/exact/mesh_normals.h"
#include "mesh/core/fold_guard.h"
#include "mesh/editing/volume_preservation.h"
#include "mesh/subd/authored_normals.h"
#include "model/records/polygon_mesh.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace ruvo {
namespace {

// cos 48 degrees: a sharper bend is a feature line that stays put.
constexpr double creaseCosine = 0.669130606;

} // namespace

std::vector<bool> relaxMeshSurface(PolygonMesh& mesh, const PolygonMesh& unedited, std::vector<double>& weights,
                                   int iterations, bool preserveDetail, bool preserveVolume)
{
    if (mesh.rig && mesh.rig->isPosed())
        throw std::runtime_error("Reset the pose before relaxing rest vertices.");
    const std::size_t n = mesh.vertices.size();
    if (weights.size() != n || unedited.vertices.size() != n)
        throw std::invalid_argument("relaxMeshSurface: one weight and one unedited position per vertex");

    const std::vector<Vec3> normals = triangleNormals(mesh, mesh.vertices);
    const MeshEdgeMap edges = buildEdgeMap(mesh);
    std::vector<std::vector<std::uint32_t>> neighbours(n);
    for (const auto& [key, edge] : edges) {
        neighbours[edge.lower].push_back(edge.upper);
        neighbours[edge.upper].push_back(edge.lower);
        // Tested before sharp, so a missing half-edge never indexes the normals.
        const bool open = edge.forward < 0 || edge.backward < 0;
        const bool sharp = preserveDetail && !open &&
                           dot(normals[static_cast<std::size_t>(edge.forward / 3)],
                               normals[static_cast<std::size_t>(edge.backward / 3)]) < creaseCosine;
        // Pins both ends, and since a zero weight skips the vertex in all later steps, borders and
        // creases hold their position exactly.
        if (edge.nonManifold || open || sharp)
            weights[edge.lower] = weights[edge.upper] = 0.0;
    }
    // A fixed order keeps the floating-point sums independent of the order of the edge map.
    for (auto& list : neighbours)
        std::sort(list.begin(), list.end());

    // Each movable vertex may travel at most 35% of its shortest unedited edge: edges of 2 and 4
    // allow 0.7. Without preserveDetail the limit stays infinite.
    std::vector<double> limit(n, std::numeric_limits<double>::infinity());
    if (preserveDetail)
        for (std::size_t v = 0; v < n; ++v)
            if (weights[v] != 0.0)
                for (std::uint32_t u : neighbours[v])
                    limit[v] = std::min(limit[v], 0.35 * length(unedited.vertices[u] - unedited.vertices[v]));

    std::vector<Vec3> next(n);
    // Reads only mesh.vertices and writes only next, so no vertex sees a neighbour already moved
    // in the same step. The swap then publishes the result and recycles the old buffer.
    const auto step = [&](double factor) {
        for (std::size_t v = 0; v < n; ++v) {
            const Vec3& old = mesh.vertices[v];
            next[v] = old;
            if (weights[v] == 0.0 || neighbours[v].empty())
                continue;
            Vec3 average;
            for (std::uint32_t u : neighbours[v])
                average += mesh.vertices[u];
            average = average / static_cast<double>(neighbours[v].size());
            next[v] = old + weights[v] * factor * (average - old);
            if (preserveDetail) {
                // The limit applies to the total offset from the unedited position, not to one
                // step, so iterations cannot add up beyond it.
                const Vec3 offset = next[v] - unedited.vertices[v];
                const double reach = length(offset);
                if (reach > limit[v])
                    next[v] = unedited.vertices[v] + offset * (limit[v] / reach);
            }
        }
        mesh.vertices.swap(next);
    };
    // The negative step pushes back out most of what the first pulled in. At weight 1, with
    // neighbours held still, an offset of 1 from their average shrinks to 0.58, then grows by 1.44
    // to about 0.84.
    for (int i = 0; i < iterations; ++i) {
        step(0.42);
        if (preserveDetail)
            step(-0.44);
    }

    std::vector<bool> limited;
    limitTriangleFlips(mesh.triangles, unedited.vertices, unedited.vertices, mesh.vertices, limited);
    // Runs after the fold limiting because it takes the limited flags as input.
    if (preserveVolume)
        preserveMeshVolume(mesh, unedited, weights, limited);
    carryAuthoredNormals(mesh, unedited.vertices);
    validatePolygonMesh(mesh);
    return limited;
}

} // namespace ruvo
