#pragma once

// Small meshes for the editing tests, with known geometry.

#include "mesh/core/ellipsoid_mesh.h"
#include "model/records/polygon_mesh.h"

#include <cstdint>

namespace editing_test {

// A flat square grid in z = 0 of (cells + 1)^2 vertices, spacing `step`,
// corner at the origin, wound to face +z; vertex i + (cells + 1) * j.
inline ruvo::PolygonMesh grid(int cells, double step = 1.0)
{
    ruvo::PolygonMesh mesh;
    const int n = cells + 1;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            mesh.vertices.push_back({i * step, j * step, 0.0});
    const auto at = [n](int i, int j) { return static_cast<std::uint32_t>(i + n * j); };
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            mesh.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            mesh.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return mesh;
}

// A closed box from min to max, twelve triangles wound outward.
inline ruvo::PolygonMesh box(const ruvo::Vec3& lo, const ruvo::Vec3& hi)
{
    ruvo::PolygonMesh mesh;
    for (int k = 0; k < 8; ++k)
        mesh.vertices.push_back({(k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z});
    mesh.triangles = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                      {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    return mesh;
}

// A closed octahedron of radius r about the origin, wound outward.
inline ruvo::PolygonMesh octahedron(double r = 1.0)
{
    ruvo::PolygonMesh mesh;
    mesh.vertices = {{r, 0, 0}, {-r, 0, 0}, {0, r, 0}, {0, -r, 0}, {0, 0, r}, {0, 0, -r}};
    mesh.triangles = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
    return mesh;
}

inline ruvo::PolygonMesh sphere(double radius, int segments = 32, int rings = 16)
{
    return ruvo::makeEllipsoidMesh({radius, radius, radius}, segments, rings);
}

// Signed volume of a closed mesh about the origin.
inline double volume(const ruvo::PolygonMesh& mesh)
{
    double v = 0.0;
    for (const auto& t : mesh.triangles)
        v += ruvo::dot(mesh.vertices[t[0]], ruvo::cross(mesh.vertices[t[1]], mesh.vertices[t[2]]));
    return v / 6.0;
}

} // namespace editing_test
