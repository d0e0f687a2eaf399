/*
 * Extrudes one triangle along its normal into a prism without a floor, turning the triangle itself
 * into the cap and adding three walls of two triangles each. All checks come before the first
 * change. Optional normals, skin weights and UVs grow together with the geometry so their counts
 * keep matching, and face paint is copied from the extruded triangle to its walls at the end.
 */
#include "mesh/editing/triangle_extrusion.h"

#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <cmath>
#include <stdexcept>

namespace ruvo {

void extrudeTriangle(PolygonMesh& mesh, std::uint32_t triangle, double distance, Entity* entity)
{
    const std::size_t vertexCount = mesh.vertices.size();
    const std::size_t triangleCount = mesh.triangles.size();
    // A negative distance is allowed and pushes the cap against the normal.
    if (triangle >= triangleCount || !std::isfinite(distance) || std::abs(distance) < 1e-7)
        throw std::runtime_error("Select a mesh triangle and enter a nonzero extrusion distance.");
    if (vertexCount + 3 > maxMeshVertices || triangleCount + 6 > maxMeshTriangles)
        throw std::runtime_error("The extrusion exceeds the mesh size limits.");
    if (mesh.rig && mesh.rig->isPosed())
        throw std::runtime_error("Reset the pose before extruding.");

    // Copied, because the walls still need the old corners after this slot is overwritten.
    const auto corners = mesh.triangles[triangle];
    const Vec3 p0 = mesh.vertices[corners[0]];
    const Vec3 face = cross(mesh.vertices[corners[1]] - p0, mesh.vertices[corners[2]] - p0);
    const Vec3 n = face / length(face);
    std::array<std::uint32_t, 3> cap{};
    for (std::size_t k = 0; k < 3; ++k) {
        cap[k] = static_cast<std::uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back(mesh.vertices[corners[k]] + distance * n);
        if (!mesh.normals.empty())
            mesh.normals.push_back(n);
        // Each cap vertex takes the skin record of the corner it rose from, so both follow the
        // bones alike.
        if (mesh.rig)
            mesh.rig->weights.push_back(mesh.rig->weights[corners[k]]);
    }
    // Reusing the slot keeps the triangle's number, and with it its UVs and paint, on the cap.
    mesh.triangles[triangle] = cap;
    const bool hasUvs = !mesh.uvs.empty();
    std::array<MeshUv, 3> uv{};
    if (hasUvs)
        for (std::size_t k = 0; k < 3; ++k)
            uv[k] = mesh.uvs[3 * triangle + k];
    // The old ring of each wall sits 0.03 lower in v than the cap's copy.
    constexpr double drop = 0.03;
    // Each wall runs a to b along the old edge, as the original triangle did, and b to a along the
    // cap, so winding stays consistent with the neighbours and the cap. The last wall wraps from
    // corner 2 to 0.
    for (std::size_t a = 0; a < 3; ++a) {
        const std::size_t b = (a + 1) % 3;
        mesh.triangles.push_back({corners[a], corners[b], cap[b]});
        mesh.triangles.push_back({corners[a], cap[b], cap[a]});
        if (hasUvs) {
            const MeshUv ua{uv[a][0], uv[a][1] - drop};
            const MeshUv ub{uv[b][0], uv[b][1] - drop};
            // Six entries in the corner order of the two triangles just added, keeping three UVs
            // per triangle.
            mesh.uvs.insert(mesh.uvs.end(), {ua, ub, uv[b], ua, uv[b], uv[a]});
        }
    }
    if (!entity || (entity->faceColors.isEmpty() && entity->renderFaceMaterials.isEmpty()))
        return;
    // Paint keys count triangles from 1. Extruding triangle 4 of 12 copies key 5 to keys 13 to 18.
    const int source = static_cast<int>(triangle) + 1;
    // Where the source has no paint, a leftover entry under a new key is removed, or the wall
    // would show it.
    for (int key = static_cast<int>(triangleCount) + 1; key <= static_cast<int>(triangleCount) + 6; ++key) {
        if (const auto c = entity->faceColors.constFind(source); c != entity->faceColors.cend())
            entity->faceColors.insert(key, c.value());
        else
            entity->faceColors.remove(key);
        if (const auto m = entity->renderFaceMaterials.constFind(source); m != entity->renderFaceMaterials.cend())
            entity->renderFaceMaterials.insert(key, m.value());
        else
            entity->renderFaceMaterials.remove(key);
    }
    // Keys beyond the new count cannot name a triangle.
    const int last = static_cast<int>(triangleCount) + 6;
    // Erasing returns the next entry, so the iterator advances exactly once either way.
    for (auto it = entity->faceColors.begin(); it != entity->faceColors.end();)
        it = it.key() > last || it.key() < 1 ? entity->faceColors.erase(it) : std::next(it);
    for (auto it = entity->renderFaceMaterials.begin(); it != entity->renderFaceMaterials.end();)
        it = it.key() > last || it.key() < 1 ? entity->renderFaceMaterials.erase(it) : std::next(it);
}

} // namespace ruvo
