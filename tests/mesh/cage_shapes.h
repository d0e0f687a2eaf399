#pragma once

// Quad cages for the cage edits: grids and tubes whose squares pair as
// (2k, 2k + 1), and the entities that carry them.

#include "mesh/subd/subd_layout.h"
#include "model/records/entity.h"
#include "tests/mesh/subd_test_support.h"

#include <cmath>
#include <numbers>

namespace cage_shapes {

using ruvo::PolygonMesh;

// Every square k of the mesh as the pair of triangles 2k and 2k + 1.
inline void pairSquares(ruvo::Entity& entity, const PolygonMesh& mesh)
{
    std::vector<std::pair<int, int>> pairs;
    for (int k = 0; 2 * k + 1 < static_cast<int>(mesh.triangles.size()); ++k)
        pairs.emplace_back(2 * k, 2 * k + 1);
    entity.meshEditing.insert(QStringLiteral("quad_layout"), ruvo::quadLayoutRecord(mesh, pairs));
}

inline void addSquare(PolygonMesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    mesh.triangles.push_back({a, b, c});
    mesh.triangles.push_back({a, c, d});
}

// A flat grid of n x m unit squares (10 mm), vertex j * (n + 1) + i, facing +z.
inline PolygonMesh plate(int n, int m)
{
    PolygonMesh mesh;
    for (int j = 0; j <= m; ++j)
        for (int i = 0; i <= n; ++i)
            mesh.vertices.push_back({10.0 * i, 10.0 * j, 0.0});
    const auto at = [n](int i, int j) { return static_cast<std::uint32_t>(j * (n + 1) + i); };
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < n; ++i)
            addSquare(mesh, at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    return mesh;
}

// An open tube of `around` x `along` squares about the z axis, facing out;
// vertex k * around + i.
inline PolygonMesh tube(int around, int along, double radius = 50.0)
{
    PolygonMesh mesh;
    for (int k = 0; k <= along; ++k)
        for (int i = 0; i < around; ++i) {
            const double a = 2.0 * std::numbers::pi * i / around;
            mesh.vertices.push_back({radius * std::cos(a), radius * std::sin(a), 20.0 * k});
        }
    const auto at = [around](int i, int k) { return static_cast<std::uint32_t>(k * around + (i % around)); };
    for (int k = 0; k < along; ++k)
        for (int i = 0; i < around; ++i)
            addSquare(mesh, at(i, k), at(i + 1, k), at(i + 1, k + 1), at(i, k + 1));
    return mesh;
}

inline ruvo::Entity pairedEntity(const PolygonMesh& mesh)
{
    ruvo::Entity entity = subd_test::meshEntity(mesh);
    pairSquares(entity, mesh);
    return entity;
}

} // namespace cage_shapes
