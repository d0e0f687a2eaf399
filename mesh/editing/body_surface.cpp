/*
 * Evaluates an implicit body made of ellipsoids and capsules and provides the steps that turn it
 * into a mesh and refine its head. bodyEdgeCrossing reads signs from grid distances that must
 * already be filled, then bisects on bodyDistance itself and appends vertices to the mesh.
 * refineHeadTriangles splits edges through headEdgeMidpoint. Both keep a cache from edge key to
 * vertex index, so an edge gets one new vertex however often it is asked for.
 */
#include "mesh/editing/body_surface.h"

#include "mesh/core/mesh_identity.h"
#include "model/records/polygon_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ruvo {
namespace {

// Blends two distances where they differ by less than k, and is the plain minimum elsewhere. The
// blend is deepest at equality: d = e = 0 with k = 9 gives -2.25. k is a divisor and must be
// positive.
double smoothMin(double d, double e, double k)
{
    const double h = std::max(0.0, k - std::abs(d - e)) / k;
    return std::min(d, e) - h * h * k / 4.0;
}

bool inside(double distance) { return distance < 0.0; }

Vec3 gridPoint(const BodyGrid& grid, std::uint32_t g)
{
    const std::size_t nx = grid.x.size(), ny = grid.y.size();
    return {grid.x[g % nx], grid.y[(g / nx) % ny], grid.z[g / (nx * ny)]};
}

// The bumps of brow, eyes, cheeks, nose, lips and chin.
struct Bump {
    // xc and zc place the peak in |x| and z, xs and zs are the offsets at which it falls to 1/e,
    // and weight is its height; a negative weight pushes the other way.
    double xc, xs, zc, zs, weight;
};
constexpr std::array<Bump, 12> faceBumps{{{20, 13, 940, 5.5, 3.5},
                                          {20, 10, 929, 6, -7},
                                          {20, 8, 928, 2.8, 2},
                                          {28, 11, 917, 9, 4.4},
                                          {0, 5.7, 927, 15, 9},
                                          {0, 6, 915, 5.5, 12},
                                          {7.5, 5, 912, 4, 4},
                                          {6, 2.4, 909, 2.2, -2.6},
                                          {0, 14, 900, 4.2, 3.2},
                                          {0, 13, 892, 4, 2.7},
                                          {0, 16, 896, 2.8, -1.7},
                                          {0, 18, 881, 5.5, 3.1}}};

} // namespace

double bodyDistance(const BodyShape& shape, const Vec3& p)
{
    // The start value is far beyond blending range, so the first primitive comes through
    // unchanged, and a shape without primitives is outside everywhere. Blending depends on order,
    // so reordering primitives can shift the surface.
    double d = 1e9;
    for (const BodyEllipsoid& e : shape.ellipsoids) {
        const Vec3 q = p - e.centre;
        // scaled is 1 on the surface, so the zero level is exact, but the distance elsewhere is
        // only an estimate. With radii 10, 20 and 30, the point 45 up the z axis gives 0.5 * 10 =
        // 5, not the true 15.
        const double scaled = std::sqrt((q.x / e.rx) * (q.x / e.rx) + (q.y / e.ry) * (q.y / e.ry) + (q.z / e.rz) * (q.z / e.rz));
        d = smoothMin(d, (scaled - 1.0) * std::min({e.rx, e.ry, e.rz}), 9.0);
    }
    for (const BodyCapsule& c : shape.capsules) {
        const Vec3 ab = c.b - c.a;
        // Clamping to the segment gives round ends. The two end points must differ, since the
        // squared axis length is the divisor.
        const double t = std::clamp(dot(p - c.a, ab) / dot(ab, ab), 0.0, 1.0);
        const double r = t == 0.0 ? c.ra : t == 1.0 ? c.rb : c.ra + t * (c.rb - c.ra);
        d = smoothMin(d, length(p - (c.a + t * ab)) - r, c.k);
    }
    return d;
}

void appendAxisSamples(std::vector<double>& axis, double target, double maxStep)
{
    // The axis must already hold a value. From 0 to 10 with maxStep 4, three steps give 3.33, 6.67
    // and 10; a target at or below the last value appends nothing.
    const double from = axis.back();
    const double steps = std::ceil((target - from) / maxStep);
    if (!(steps > 0.0))
        return;
    const int n = static_cast<int>(steps);
    for (int k = 1; k < n; ++k)
        axis.push_back(from + (static_cast<double>(k) / n) * (target - from));
    axis.push_back(target);
}

std::uint32_t bodyEdgeCrossing(BodyCrossingContext& context, std::uint32_t i, std::uint32_t j)
{
    const std::uint64_t key = edgeKey(i, j);
    if (const auto found = context.cache.find(key); found != context.cache.end())
        return found->second;
    const Vec3 pi = gridPoint(context.grid, i);
    const Vec3 pj = gridPoint(context.grid, j);
    // Only the sign at i is read; j is taken to lie on the other side.
    const bool startInside = inside(context.grid.distance[i]);
    double lo = 0.0, hi = 1.0;
    // lo stays on i's side and hi on the other. Seven halvings leave a bracket 1/128 of the edge
    // long.
    for (int step = 0; step < 7; ++step) {
        const double m = (lo + hi) / 2.0;
        if (inside(bodyDistance(context.shape, pi + m * (pj - pi))) != startInside)
            hi = m;
        else
            lo = m;
    }
    // Keeps the vertex off both grid points, so crossings on different edges that meet at one
    // point do not coincide there.
    const double t = std::clamp((lo + hi) / 2.0, 0.008, 0.992);
    const auto index = static_cast<std::uint32_t>(context.mesh.vertices.size());
    context.mesh.vertices.push_back(pi + t * (pj - pi));
    context.cache.emplace(key, index);
    return index;
}

std::int32_t headEdgeMidpoint(HeadRefineContext& context, std::uint32_t a, std::uint32_t b)
{
    // The decision rests only on the edge's two end positions and the context's limits, so both
    // triangles on an edge agree and no crack opens.
    const Vec3 pa = context.mesh.vertices[a];
    const Vec3 pb = context.mesh.vertices[b];
    const Vec3 m = (pa + pb) / 2.0;
    if (m.z < 854.0 || length(pa - pb) < context.minimumEdge)
        return -1;
    if (context.faceOnly && (m.y > -18.0 || m.z < 878.0 || m.z > 966.0 || std::abs(m.x) > 44.0))
        return -1;
    const std::uint64_t key = edgeKey(a, b);
    if (const auto found = context.cache.find(key); found != context.cache.end())
        return static_cast<std::int32_t>(found->second);
    const auto index = static_cast<std::uint32_t>(context.mesh.vertices.size());
    context.mesh.vertices.push_back(m);
    context.cache.emplace(key, index);
    return static_cast<std::int32_t>(index);
}

void refineHeadTriangles(PolygonMesh& mesh, double minimumEdge, bool faceOnly)
{
    HeadRefineContext context{mesh, minimumEdge, faceOnly, {}};
    std::vector<std::array<std::uint32_t, 3>> triangles;
    triangles.reserve(mesh.triangles.size());
    // Midpoints are only appended to the vertices, so the indices in this copy stay valid
    // throughout the pass.
    const std::vector<std::array<std::uint32_t, 3>> source = mesh.triangles;
    for (const auto& t : source) {
        // mid[k] belongs to the edge from corner k to corner k + 1, wrapping round.
        const std::array<std::int32_t, 3> mid{headEdgeMidpoint(context, t[0], t[1]), headEdgeMidpoint(context, t[1], t[2]),
                                               headEdgeMidpoint(context, t[2], t[0])};
        const int split = (mid[0] >= 0) + (mid[1] >= 0) + (mid[2] >= 0);
        const auto m = [&](int k) { return static_cast<std::uint32_t>(mid[k]); };
        if (split == 0) {
            triangles.push_back(t);
        } else if (split == 3) {
            // The new triangles list their corners in the old cyclic order, which preserves the
            // winding.
            triangles.push_back({t[0], m(0), m(2)});
            triangles.push_back({m(0), t[1], m(1)});
            triangles.push_back({m(2), m(1), t[2]});
            triangles.push_back({m(0), m(1), m(2)});
        } else if (split == 1) {
            // Edge from corner a to b split at mid, c opposite.
            const int k = mid[0] >= 0 ? 0 : mid[1] >= 0 ? 1 : 2;
            const std::uint32_t a = t[k], b = t[(k + 1) % 3], c = t[(k + 2) % 3];
            triangles.push_back({a, m(k), c});
            triangles.push_back({m(k), b, c});
        } else {
            // The unsplit edge runs c -> a: a, b, c in the triangle's cyclic order.
            const int unsplit = mid[0] < 0 ? 0 : mid[1] < 0 ? 1 : 2;
            // With edge 0-1 unsplit, a, b and c are corners 1, 2 and 0, and the midpoints used are
            // mid[1] and mid[2].
            const int ka = (unsplit + 1) % 3; // the unsplit edge unsplit -> unsplit + 1 is c -> a
            const std::uint32_t a = t[ka], b = t[(ka + 1) % 3], c = t[(ka + 2) % 3];
            const std::uint32_t mab = m(ka), mbc = m((ka + 1) % 3);
            triangles.push_back({a, mab, c});
            triangles.push_back({mab, b, mbc});
            triangles.push_back({mab, mbc, c});
        }
    }
    mesh.triangles = std::move(triangles);
}

double faceRelief(const Vec3& p)
{
    if (!(p.y < -23.0) || p.z < 866.0 || p.z > 971.0 || std::abs(p.x) > 53.0)
        return 0.0;
    // Using |x| mirrors the bumps, so one centred at 20 also appears at -20.
    const double b = std::abs(p.x);
    double raw = 0.0;
    for (const Bump& bump : faceBumps) {
        const double u = (b - bump.xc) / bump.xs;
        const double v = (p.z - bump.zc) / bump.zs;
        raw += bump.weight * std::exp(-u * u - v * v);
    }
    // Fades the relief in from y = -23 to full strength at y = -35 with zero slope at both ends,
    // which avoids a crease; y = -29 gets half.
    const double m = std::clamp((p.y + 23.0) / -12.0, 0.0, 1.0);
    return raw * m * m * (3.0 - 2.0 * m);
}

} // namespace ruvo
