#pragma once

// Closed and open test meshes with known topology, area and volume.

#include "model/records/polygon_mesh.h"

#include <cmath>
#include <numbers>

namespace mesh_test {

// Torus about the z axis, outward wound: `around` segments of the major
// circle, `tube` of the minor one; vertex i * tube + j.
inline ruvo::PolygonMesh torus(int around, int tube, double major = 100.0, double minor = 30.0)
{
    ruvo::PolygonMesh mesh;
    for (int i = 0; i < around; ++i) {
        const double u = 2.0 * std::numbers::pi * i / around;
        for (int j = 0; j < tube; ++j) {
            const double v = 2.0 * std::numbers::pi * j / tube;
            const double ring = major + minor * std::cos(v);
            mesh.vertices.push_back({ring * std::cos(u), ring * std::sin(u), minor * std::sin(v)});
        }
    }
    auto at = [&](int i, int j) { return static_cast<std::uint32_t>((i % around) * tube + (j % tube)); };
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < tube; ++j) {
            mesh.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            mesh.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return mesh;
}

// The mesh with the listed triangles removed (ascending indices).
inline ruvo::PolygonMesh withoutTriangles(ruvo::PolygonMesh mesh, std::vector<std::size_t> remove)
{
    for (auto it = remove.rbegin(); it != remove.rend(); ++it)
        mesh.triangles.erase(mesh.triangles.begin() + static_cast<std::ptrdiff_t>(*it));
    return mesh;
}

// Appends `other` with its vertices renumbered after the mesh's own.
inline void append(ruvo::PolygonMesh& mesh, const ruvo::PolygonMesh& other, const ruvo::Vec3& offset = {})
{
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    for (const ruvo::Vec3& v : other.vertices)
        mesh.vertices.push_back(v + offset);
    for (auto t : other.triangles)
        mesh.triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
}

// Two triangles sharing no vertex that cross: one flat at z = 0, one
// upright in the plane y = 0.5 through it.
inline ruvo::PolygonMesh crossingTriangles()
{
    ruvo::PolygonMesh mesh;
    mesh.vertices = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0.2, 0.5, -1}, {1.0, 0.5, -1}, {0.6, 0.5, 1}};
    mesh.triangles = {{0, 1, 2}, {3, 4, 5}};
    return mesh;
}

} // namespace mesh_test
