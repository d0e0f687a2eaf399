/*
 * Builds a closed triangle ellipsoid from one vertex at each pole and rings of vertices between
 * them. Vertices are stored north pole first, then ring by ring, then the south pole, and the
 * triangle loop computes its indices from that order.
 */
#include "mesh/core/ellipsoid_mesh.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace ruvo {

PolygonMesh makeEllipsoidMesh(const Vec3& radii, int segments, int rings)
{
    // Writing !(x > 0.0) rather than x <= 0.0 also rejects NaN radii.
    if (segments < 8 || segments > 128 || segments % 4 != 0 || rings < 4 || rings > 128 || rings % 2 != 0
        || !(radii.x > 0.0) || !(radii.y > 0.0) || !(radii.z > 0.0))
        throw std::runtime_error(
            "Use positive radii, segments divisible by four (8–128), and an even ring count (4–128).");
    const auto S = static_cast<std::uint32_t>(segments);
    const auto R = static_cast<std::uint32_t>(rings);
    PolygonMesh mesh;
    // Eight segments and four rings give 3 * 8 + 2 = 26 vertices and 48 triangles.
    mesh.vertices.reserve((R - 1) * S + 2);
    mesh.triangles.reserve(2 * S * (R - 1));
    mesh.vertices.push_back({0.0, 0.0, radii.z});
    for (std::uint32_t l = 1; l < R; ++l) {
        const double phi = l * std::numbers::pi / R;
        for (std::uint32_t i = 0; i < S; ++i) {
            const double theta = i * 2.0 * std::numbers::pi / S;
            mesh.vertices.push_back({radii.x * std::sin(phi) * std::cos(theta), radii.y * std::sin(phi) * std::sin(theta),
                                     radii.z * std::cos(phi)});
        }
    }
    mesh.vertices.push_back({0.0, 0.0, -radii.z});
    const std::uint32_t south = (R - 1) * S + 1;
    for (std::uint32_t t = 0; t < S; ++t) {
        const std::uint32_t next = (t + 1) % S;
        mesh.triangles.push_back({0, 1 + t, 1 + next});
        // R rings leave R - 2 quad bands; this form needs no unsigned subtraction.
        for (std::uint32_t w = 0; w + 3 <= R; ++w) {
            const std::uint32_t f = 1 + w * S + t;
            const std::uint32_t e = 1 + w * S + next;
            mesh.triangles.push_back({f, f + S, e});
            mesh.triangles.push_back({e, f + S, e + S});
        }
        // south - S is the first vertex of the last ring, 25 - 8 = 17 in the example above.
        mesh.triangles.push_back({south, south - S + next, south - S + t});
    }
    return mesh;
}

} // namespace ruvo
