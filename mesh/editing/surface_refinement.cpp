/*
 * Refines a surface either as a whole, by welding, smoothing and optional subdivision, or locally,
 * by splitting the edges that pass near a point. Both change the mesh in place and can carry face
 * paint on the entity to the new triangles. The local path gathers its edges first and rebuilds
 * once, so all are judged on the same geometry.
 */
#include "mesh/editing/surface_refinement.h"

#include "mesh/core/edge_split_rebuild.h"
#include "mesh/core/mesh_face_carry.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/core/mesh_subdivision.h"
#include "mesh/core/mesh_weld.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ruvo {

void refineMeshSurface(PolygonMesh& mesh, const RefineSurfaceOptions& options, Entity* entity)
{
    // Welding first lets triangles that merely touch share vertices, so smoothing cannot pull the
    // coincident copies apart.
    weldMeshVertices(mesh);
    smoothMeshVertices(mesh, options);
    if (options.densify) {
        mesh = subdivideMesh(mesh, false, entity);
        RefineSurfaceOptions again = options;
        // Clamped before halving: 20 passes count as 8 and give 4, while 3 would give 1 and is
        // raised to 2.
        again.passes = std::max(2, std::clamp(options.passes, 1, 8) / 2);
        smoothMeshVertices(mesh, again);
    }
    validatePolygonMesh(mesh);
}

int subdivideMeshLocally(PolygonMesh& mesh, const Vec3& centre, double radius, Entity* entity)
{
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z)
        || std::max({std::abs(centre.x), std::abs(centre.y), std::abs(centre.z)}) > 10'000'000.0
        || !std::isfinite(radius) || !(radius > 1e-7))
        throw std::runtime_error("Enter a positive detail radius.");
    if (mesh.rig && mesh.rig->isPosed())
        throw std::runtime_error("Reset the pose before subdividing.");
    // A radius of 5 leaves edges up to 0.5 whole; a radius of 0.1 falls back to the 0.025 floor.
    const double shortest = std::max(radius / 10.0, 0.025);
    // The edges to split, each judged once from its lower end.
    EdgeFractions split;
    for (const auto& t : mesh.triangles)
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = std::min(t[k], t[(k + 1) % 3]);
            const std::uint32_t b = std::max(t[k], t[(k + 1) % 3]);
            const Vec3 ab = mesh.vertices[b] - mesh.vertices[a];
            const double squared = dot(ab, ab);
            // Also turns away zero-length edges, which would divide by zero below.
            if (shortest * shortest >= squared)
                continue;
            // Measures to the nearest point of the edge, so a long edge crossing the sphere
            // qualifies even with both ends outside.
            const double s = std::clamp(dot(centre - mesh.vertices[a], ab) / squared, 0.0, 1.0);
            const Vec3 off = centre - (mesh.vertices[a] + s * ab);
            if (radius * radius >= dot(off, off))
                split.emplace(edgeKey(a, b), 0.5);
        }
    // The source list is requested only when there is paint to carry.
    const bool painted = entity && (!entity->faceColors.isEmpty() || !entity->renderFaceMaterials.isEmpty());
    std::vector<std::uint64_t> sources;
    const std::size_t added = rebuildWithEdgeSplits(mesh, split, painted ? &sources : nullptr);
    if (painted && added > 0)
        remapMeshFaceAttributes(*entity, mesh.triangles.size(), sources);
    return static_cast<int>(added);
}

} // namespace ruvo
