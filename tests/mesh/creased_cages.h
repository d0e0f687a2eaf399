#pragma once

// SubD cages with creases, boundaries and triangles, shared by the
// OpenSubdiv comparison and the level benchmark.

#include "mesh/core/mesh_identity.h"
#include "mesh/subd/subd_creases.h"
#include "mesh/subd/subd_layout.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace creased_cages {

using ruvo::edgeKey;
using ruvo::SubdCreases;
using ruvo::SubdFace;
using ruvo::Vec3;

inline SubdFace quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    SubdFace f;
    f.corner = {a, b, c, d};
    f.count = 4;
    return f;
}

inline SubdFace triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    SubdFace f;
    f.corner = {a, b, c, 0};
    f.count = 3;
    return f;
}

struct Cage {
    std::vector<Vec3> points;
    std::vector<SubdFace> faces;
    SubdCreases creases;
};

// A torus of quads, bumped so that no two points mirror each other, with a
// creased ring (sharpness 2), a fully sharp ring, one sharpness-3 edge
// beside a sharpness-1 edge, a lone half-sharp edge and a sharp corner.
inline Cage creasedTorus(int around, int tube)
{
    Cage cage;
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < tube; ++j) {
            const double u = 2 * std::numbers::pi * i / around;
            const double v = 2 * std::numbers::pi * j / tube;
            const double r = 100 + (30 + 2 * std::sin(3 * u + j)) * std::cos(v);
            cage.points.push_back({r * std::cos(u), r * std::sin(u), 30 * std::sin(v) + 0.5 * std::cos(5 * u)});
        }
    const auto at = [&](int i, int j) { return static_cast<std::uint32_t>((i % around) * tube + (j % tube)); };
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < tube; ++j)
            cage.faces.push_back(quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)));
    for (int i = 0; i < around; ++i) {
        cage.creases.edges[edgeKey(at(i, 0), at(i + 1, 0))] = 2.0;
        cage.creases.edges[edgeKey(at(i, tube / 2), at(i + 1, tube / 2))] = 10.0;
    }
    cage.creases.edges[edgeKey(at(3, 3), at(3, 4))] = 3.0;
    cage.creases.edges[edgeKey(at(3, 4), at(3, 5))] = 1.0;
    cage.creases.edges[edgeKey(at(around / 2, 2), at(around / 2 + 1, 2))] = 0.5;
    cage.creases.vertices[at(around / 3, tube / 4 + 1)] = 2.0;
    return cage;
}

// An open wavy plate of quads with a fan of triangles in one cell, an
// interior crease running into the border and a sharp corner.
inline Cage openPlate(int n)
{
    Cage cage;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            cage.points.push_back({10.0 * i + 0.3 * j, 10.0 * j, 3 * std::sin(i + 0.7 * j)});
    const auto at = [&](int i, int j) { return static_cast<std::uint32_t>(j * (n + 1) + i); };
    const auto centre = static_cast<std::uint32_t>(cage.points.size());
    cage.points.push_back({10.0 * 2.5 + 0.3 * 2.5, 25.0, 4.0});
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            if (i == 2 && j == 2) {
                cage.faces.push_back(triangle(at(i, j), at(i + 1, j), centre));
                cage.faces.push_back(triangle(at(i + 1, j), at(i + 1, j + 1), centre));
                cage.faces.push_back(triangle(at(i + 1, j + 1), at(i, j + 1), centre));
                cage.faces.push_back(triangle(at(i, j + 1), at(i, j), centre));
                continue;
            }
            cage.faces.push_back(quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)));
        }
    for (int i = 0; i < 4; ++i)
        cage.creases.edges[edgeKey(at(i, 4), at(i + 1, 4))] = 2.0;
    cage.creases.vertices[at(n - 1, 1)] = 1.0;
    return cage;
}

} // namespace creased_cages
