/*
 * Keeps hand-set vertex normals in step with a moved surface. Each normal is turned by the
 * rotation that takes the old geometric normal of its vertex to the new one, so its tilt against
 * the surface survives.
 */
#include "mesh/subd/authored_normals.h"

#include "model/records/polygon_mesh.h"

#include <algorithm>

namespace ruvo {

std::vector<Vec3> areaWeightedVertexNormals(const PolygonMesh& mesh, const std::vector<Vec3>& positions)
{
    std::vector<Vec3> sums(positions.size());
    for (const auto& t : mesh.triangles) {
        // The cross product is twice the triangle's area long, so larger triangles weigh more
        // without extra work.
        const Vec3 n = cross(positions[t[1]] - positions[t[0]], positions[t[2]] - positions[t[0]]);
        for (std::uint32_t v : t)
            sums[v] += n;
    }
    for (Vec3& n : sums) {
        const double l = length(n);
        // A vertex without usable area gets a zero vector, which the caller below skips.
        n = l > 1e-12 ? n / l : Vec3{};
    }
    return sums;
}

void carryAuthoredNormals(PolygonMesh& mesh, const std::vector<Vec3>& oldPositions)
{
    if (mesh.normals.empty() || oldPositions.size() != mesh.vertices.size())
        return;
    if (oldPositions == mesh.vertices)
        return;
    const std::vector<Vec3> before = areaWeightedVertexNormals(mesh, oldPositions);
    const std::vector<Vec3> after = areaWeightedVertexNormals(mesh, mesh.vertices);
    const Vec3 zero;
    for (std::size_t i = 0; i < mesh.normals.size(); ++i) {
        const Vec3& a = before[i];
        const Vec3& b = after[i];
        if (a == b || a == zero || b == zero)
            continue;
        const double c = std::clamp(dot(a, b), -1.0, 1.0);
        Vec3& s = mesh.normals[i];
        // Near a half turn the axis is undefined and 1 + c approaches zero, so the new geometric
        // normal is used instead.
        if (c < -0.999) {
            s = b;
            continue;
        }
        const Vec3 w = cross(a, b);
        // Rodrigues' rotation without trigonometry; it keeps the length of `s`.
        s = s + cross(w, s) + cross(w, cross(w, s)) / (1.0 + c);
    }
}

} // namespace ruvo
