/*
 * Compares a mesh before and after an operation and throws if the protected part differs.
 * Topology, skeleton and the presence of attributes are compared first, for the whole mesh and
 * whatever the masks say, because the later comparisons by index rely on them. After that come the
 * protected triangles and then the protected vertices. Neither mesh is changed, so a caller can
 * run this on a result before accepting it.
 */
#include "mesh/editing/protected_region.h"

#include "model/records/polygon_mesh.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace ruvo {
namespace {

// Doubles compare with ==, so a NaN never counts as unchanged.
bool same(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool same(const MeshUv& a, const MeshUv& b) { return a[0] == b[0] && a[1] == b[1]; }

// Slots are compared in order, so the same influences stored in different slots count as a change.
bool same(const MeshWeights& a, const MeshWeights& b)
{
    for (std::size_t i = 0; i < 4; ++i)
        if (a[i].bone != b[i].bone || !(a[i].weight == b[i].weight))
            return false;
    return true;
}

// The rotation is included, so merely posing a bone counts as a change of the skeleton.
bool same(const MeshBone& a, const MeshBone& b)
{
    return a.name == b.name && a.parent == b.parent && same(a.head, b.head) && same(a.tail, b.tail)
        && same(a.rotation, b.rotation);
}

// Position, normal and skin of one vertex in both meshes.
bool vertexUnchanged(const PolygonMesh& before, const PolygonMesh& after, std::uint32_t v)
{
    if (!same(before.vertices[v], after.vertices[v]))
        return false;
    // Only the mesh before is tested for normals and a rig; checkProtectedRegion has already made
    // sure that the mesh after agrees on both.
    if (!before.normals.empty() && !same(before.normals[v], after.normals[v]))
        return false;
    return !before.rig || same(before.rig->weights[v], after.rig->weights[v]);
}

} // namespace

void checkProtectedRegion(const PolygonMesh& before, const PolygonMesh& after,
                          const std::vector<bool>& protectedTriangles, const std::vector<bool>& protectedVertices)
{
    // Equal vertex counts and identical triangles let one index mean the same vertex or corner in
    // both meshes.
    if (before.vertices.size() != after.vertices.size() || before.triangles != after.triangles)
        throw std::runtime_error("The operation rewrites topology. The protected region cannot be verified on the new mesh.");
    // The four-iterator form of equal also fails when the bone counts differ, without reading past
    // the shorter list.
    if (before.rig.has_value() != after.rig.has_value()
        || (before.rig
            && !std::equal(before.rig->bones.begin(), before.rig->bones.end(), after.rig->bones.begin(),
                           after.rig->bones.end(), [](const MeshBone& a, const MeshBone& b) { return same(a, b); })))
        throw std::runtime_error("The operation would change the skeleton of the protected mesh.");
    if (before.uvs.empty() != after.uvs.empty() || before.normals.empty() != after.normals.empty())
        throw std::runtime_error("The operation would remove or introduce mesh attributes on the protected surface.");
    const bool hasUvs = !before.uvs.empty();
    const auto anySet = [](const std::vector<bool>& bits) { return std::find(bits.begin(), bits.end(), true) != bits.end(); };

    if (anySet(protectedTriangles)) {
        // The mask may be shorter or longer than the triangle list: triangles beyond its end are
        // unprotected, and surplus bits are ignored.
        for (std::size_t t = 0; t < protectedTriangles.size() && t < before.triangles.size(); ++t) {
            if (!protectedTriangles[t])
                continue;
            for (std::size_t k = 0; k < 3; ++k) {
                const std::uint32_t v = before.triangles[t][k];
                // UVs belong to triangle corners, so corner 2 of triangle 4 is entry 14. A
                // neighbour sharing this vertex may still change its own UV there, unless it is
                // protected too.
                if (!vertexUnchanged(before, after, v) || (hasUvs && !same(before.uvs[3 * t + k], after.uvs[3 * t + k])))
                    throw std::runtime_error("The operation would modify protected triangle " + std::to_string(t)
                                             + " at vertex " + std::to_string(v)
                                             + ". Reduce the edit scope or select a different region.");
            }
        }
    }
    if (!anySet(protectedVertices))
        return;
    for (std::size_t v = 0; v < protectedVertices.size() && v < before.vertices.size(); ++v)
        if (protectedVertices[v] && !vertexUnchanged(before, after, static_cast<std::uint32_t>(v)))
            throw std::runtime_error("The operation would modify protected vertex " + std::to_string(v)
                                     + ". Reduce the edit scope or select a different region.");
    if (!hasUvs)
        return;
    // A protected vertex keeps its UV in every triangle that uses it, which takes a pass over all
    // triangles, as the vertex alone does not tell which corners refer to it.
    for (std::size_t t = 0; t < before.triangles.size(); ++t)
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint32_t v = before.triangles[t][k];
            // The vertex mask may be shorter than the vertex list, so the size is tested before
            // the bit is read.
            if (v < protectedVertices.size() && protectedVertices[v] && !same(before.uvs[3 * t + k], after.uvs[3 * t + k]))
                throw std::runtime_error("The operation would change the UV of a protected vertex on triangle "
                                         + std::to_string(t) + ".");
        }
}

} // namespace ruvo
