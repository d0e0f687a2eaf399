/*
 * Edits the UVs of a mesh, which are stored per triangle corner, so one vertex can have different
 * UVs in neighbouring triangles. One function moves a single corner, with its welded copies if
 * wanted; the other rebuilds the whole list in triangle order from positions normalised to the
 * mesh's box.
 */
#include "mesh/editing/mesh_uv_editing.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace ruvo {
namespace {

// Maps a point to 0..1 along each side of the box. A side that is practically flat gives 0.5,
// which avoids dividing by zero.
struct LocalBox {
    Vec3 min;
    Vec3 extent;

    double normalised(double q, double low, double size) const { return size <= 1e-7 ? 0.5 : (q - low) / size; }
    Vec3 of(const Vec3& p) const
    {
        return {normalised(p.x, min.x, extent.x), normalised(p.y, min.y, extent.y), normalised(p.z, min.z, extent.z)};
    }
};

// (u, v) of the plane across the given axis: x -> (y, z), y -> (z, x), z -> (x, y).
MeshUv planar(const Vec3& n, int axis)
{
    switch (axis) {
    case 0: return {n.y, n.z};
    case 1: return {n.z, n.x};
    default: return {n.x, n.y};
    }
}

} // namespace

void setUvCorner(PolygonMesh& mesh, std::uint32_t triangle, int corner, const MeshUv& uv, bool weld)
{
    if (mesh.uvs.empty() || corner < 0 || corner > 2 || triangle >= mesh.triangles.size())
        throw std::runtime_error("Select a mapped triangle corner.");
    // Corner UVs lie three to a triangle: corner 1 of triangle 2 is slot 7.
    const std::size_t slot = 3 * static_cast<std::size_t>(triangle) + static_cast<std::size_t>(corner);
    if (weld) {
        const std::uint32_t vertex = mesh.triangles[triangle][static_cast<std::size_t>(corner)];
        // Taken by value, because the loop overwrites this very slot and later corners must still
        // be compared with the old UV.
        const MeshUv old = mesh.uvs[slot];
        for (std::size_t t = 0; t < mesh.triangles.size(); ++t)
            for (std::size_t k = 0; k < 3; ++k) {
                MeshUv& other = mesh.uvs[3 * t + k];
                if (mesh.triangles[t][k] == vertex && std::abs(other[0] - old[0]) < 1e-9
                    && std::abs(other[1] - old[1]) < 1e-9)
                    other = uv;
            }
    }
    mesh.uvs[slot] = uv;
}

void projectMeshUvs(PolygonMesh& mesh, int projection)
{
    // The mesh must have at least one vertex, since the box starts from the first.
    Bounds bounds{mesh.vertices.front(), mesh.vertices.front()};
    for (const Vec3& p : mesh.vertices)
        bounds.include(p);
    const LocalBox box{bounds.min, bounds.max - bounds.min};
    mesh.uvs.clear();
    mesh.uvs.reserve(3 * mesh.triangles.size());
    const auto projected = static_cast<UvProjection>(projection);
    if (projected == UvProjection::PlanarX || projected == UvProjection::PlanarY || projected == UvProjection::PlanarZ) {
        for (const auto& tri : mesh.triangles)
            for (std::uint32_t v : tri)
                mesh.uvs.push_back(planar(box.of(mesh.vertices[v]), projection - 1));
        return;
    }
    if (projected == UvProjection::Box) {
        for (const auto& tri : mesh.triangles) {
            const Vec3& p0 = mesh.vertices[tri[0]];
            const Vec3 n = cross(mesh.vertices[tri[1]] - p0, mesh.vertices[tri[2]] - p0);
            const double ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
            // The largest normal component picks the axis. Ties avoid z, then x: a normal of (1,
            // 1, 1) maps along y.
            const int axis = az > std::max(ax, ay) ? 2 : ax > ay ? 0 : 1;
            const bool negative = (axis == 0 ? n.x : axis == 1 ? n.y : n.z) < 0.0;
            for (std::uint32_t v : tri) {
                const MeshUv uv = planar(box.of(mesh.vertices[v]), axis);
                const double u = negative ? 1.0 - uv[0] : uv[0];
                // Three columns by axis and two rows by sign, with a margin of 0.025 tile at each
                // edge. For a face toward +z, u = 1 and v = 0 give (2.975 / 3, 0.025 / 2), about
                // (0.992, 0.013). U is flipped on negative faces so the image does not read
                // mirrored from outside.
                mesh.uvs.push_back({(u * 0.95 + axis + 0.025) / 3.0, (uv[1] * 0.95 + (negative ? 1.025 : 0.025)) / 2.0});
            }
        }
        return;
    }
    const Vec3 centre = bounds.min + 0.5 * box.extent;
    const Vec3 half{std::max(0.5 * box.extent.x, 1e-7), std::max(0.5 * box.extent.y, 1e-7),
                    std::max(0.5 * box.extent.z, 1e-7)};
    const bool sphere = projected == UvProjection::Sphere;
    for (const auto& tri : mesh.triangles) {
        std::array<MeshUv, 3> uv{};
        std::array<bool, 3> onAxis{};
        for (std::size_t k = 0; k < 3; ++k) {
            const Vec3 p = mesh.vertices[tri[k]];
            const Vec3 q{(p.x - centre.x) / half.x, (p.y - centre.y) / half.y, (p.z - centre.z) / half.z};
            uv[k][0] = std::atan2(q.y, q.x) / (2.0 * std::numbers::pi) + 0.5;
            uv[k][1] = sphere ? std::asin(std::clamp(q.z / std::max(length(q), 1e-12), -1.0, 1.0)) / std::numbers::pi + 0.5
                              : box.of(p).z;
            onAxis[k] = std::hypot(q.x, q.y) < 1e-9;
        }
        // The seeds lie outside 0..1, so the first corner off the axis replaces both. A seam
        // triangle with U of 0.95, 0.98 and 0.05 ends as 0.95, 0.98 and 1.05.
        double low = 2.0, high = -1.0;
        for (std::size_t k = 0; k < 3; ++k)
            if (!onAxis[k]) {
                low = std::min(low, uv[k][0]);
                high = std::max(high, uv[k][0]);
            }
        // A triangle across the seam takes U above 1 rather than wrapping.
        if (high - low > 0.5)
            for (std::size_t k = 0; k < 3; ++k)
                if (!onAxis[k] && uv[k][0] < 0.5)
                    uv[k][0] += 1.0;
        // A corner on the axis has no angle of its own and takes the mean of the others. This
        // follows the seam shift, so 0.95 and 1.05 average to 1.0 and not to 0.5.
        double sum = 0.0;
        int others = 0;
        for (std::size_t k = 0; k < 3; ++k)
            if (!onAxis[k]) {
                sum += uv[k][0];
                ++others;
            }
        for (std::size_t k = 0; k < 3; ++k)
            if (onAxis[k])
                uv[k][0] = others > 0 ? sum / others : 0.5;
        mesh.uvs.insert(mesh.uvs.end(), uv.begin(), uv.end());
    }
}

} // namespace ruvo
