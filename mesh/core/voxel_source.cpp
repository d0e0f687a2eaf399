/*
 * Turns a mesh into a flat triangle list with a box tree, then answers nearest-point queries and
 * fills a lattice with signed values. For sampling, a Source is built with requireClosed set,
 * checkVoxelSize derives the lattice from a box and a cell size, and sampleVoxels casts one ray
 * along +x per lattice row. The signed crossings of a row are sorted, merged and walked once to
 * give each sample its winding and magnitude. Triangle indices are the mesh's own, in the list,
 * the tree items and the hits.
 */
#include "mesh/core/voxel_source.h"

#include "mesh/core/mesh_diagnostics.h"
#include "mesh/core/triangle_tests.h"
#include "model/records/polygon_mesh.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ruvo::polygon_voxel {

namespace {

// The nearest point of one triangle to p, with its barycentric weights; the
// edges in the order P0-P1, P1-P2, P2-P0 when p projects outside.
template <class Offer>
void nearestOnTriangle(const std::array<Vec3, 3>& t, const Vec3& p, Offer&& offer)
{
    // Solves for the projection of p as t[0] + s * e1 + u * e2 through the 2x2 normal equations.
    // det is the squared length of e1 x e2, so a sliver or collapsed triangle falls through to the
    // edge tests.
    const Vec3 e1 = t[1] - t[0];
    const Vec3 e2 = t[2] - t[0];
    const Vec3 d = p - t[0];
    const double a = dot(e1, e1);
    const double b = dot(e1, e2);
    const double c = dot(e2, e2);
    const double det = a * c - b * b;
    if (det > 1e-28) {
        const double s = (c * dot(e1, d) - b * dot(e2, d)) / det;
        const double u = (a * dot(e2, d) - b * dot(e1, d)) / det;
        // A projection inside the triangle is already its nearest point, so the three edges need
        // no test.
        if (s >= 0.0 && u >= 0.0 && s + u <= 1.0) {
            offer(t[0] + e1 * s + e2 * u, std::array<double, 3>{1.0 - s - u, s, u});
            return;
        }
    }
    auto onEdge = [&](const Vec3& from, const Vec3& to) {
        const Vec3 along = to - from;
        // Clamping keeps the point on the segment. An edge with coincident corners gives 0/0 here,
        // and the NaN point is dropped by the distance check in Source::nearest.
        const double u = std::clamp(dot(along, p - from) / dot(along, along), 0.0, 1.0);
        return std::pair{from + along * u, u};
    };
    auto [q01, u01] = onEdge(t[0], t[1]);
    offer(q01, std::array<double, 3>{1.0 - u01, u01, 0.0});
    auto [q12, u12] = onEdge(t[1], t[2]);
    offer(q12, std::array<double, 3>{0.0, 1.0 - u12, u12});
    auto [q20, u20] = onEdge(t[2], t[0]);
    offer(q20, std::array<double, 3>{u20, 0.0, 1.0 - u20});
}

// One place where a row's ray meets the surface: `at` is the distance from the ray's start, and
// sign is the change in winding, +1 on entering and -1 on leaving.
struct Crossing {
    double at = 0.0;
    int sign = 0;
};

} // namespace

Source::Source(const PolygonMesh& mesh, bool requireClosed)
{
    bounds_ = polygonMeshBounds(mesh, gp_Trsf());
    closed_ = requireClosed;
    if (requireClosed) {
        const QJsonObject report = meshDiagnostics(mesh, false, std::nullopt, nullptr);
        // A missing or non-numeric volume counts as not solid, because isDouble is then false.
        const bool solid = report.value("volume_mm3").isDouble() && report.value("nonmanifold_edges").toInt() == 0 &&
                           report.value("degenerate_triangles").toInt() == 0;
        if (!solid)
            throw std::runtime_error("Voxel solid operations need a closed, consistently wound mesh. Inspect and repair "
                                     "its boundary and winding first.");
    }
    // A rigged mesh is measured in its current pose, not in its stored vertices.
    const std::vector<Vec3> positions = mesh.rig ? mesh.rig->posedVertices(mesh) : mesh.vertices;
    std::vector<Bounds> boxes;
    boxes.reserve(mesh.triangles.size());
    triangles_.reserve(mesh.triangles.size());
    for (const auto& t : mesh.triangles) {
        triangles_.push_back({positions[t[0]], positions[t[1]], positions[t[2]]});
        boxes.push_back(triangleBounds(triangles_.back()));
    }
    tree_.build(boxes);
}

Source::Hit Source::nearest(const Vec3& p, double r) const
{
    Hit hit;
    // The search radius doubles as the first distance to beat. With r = 2, a point at exactly 2 is
    // accepted while no triangle is set, and a later one at 2 wins only with a lower index, so the
    // tree's visiting order does not matter.
    hit.distance = r;
    const Bounds box{p - Vec3{r, r, r}, p + Vec3{r, r, r}};
    tree_.query(box, [&](std::int32_t index) {
        nearestOnTriangle(triangles_[static_cast<std::size_t>(index)], p,
                          [&](const Vec3& q, const std::array<double, 3>& weights) {
                              const double d = std::hypot(p.x - q.x, p.y - q.y, p.z - q.z);
                              if (std::isnan(d))
                                  return;
                              if (hit.distance > d || (d == hit.distance && (hit.triangle < 0 || index < hit.triangle)))
                                  hit = {q, weights, index, d};
                          });
    });
    return hit;
}

Lattice checkVoxelSize(const Bounds& box, double cell)
{
    // The negated comparison also refuses NaN.
    if (!(cell > 1e-7) || !std::isfinite(cell))
        throw std::runtime_error("Use a positive voxel size in millimetres.");
    auto samples = [&](double lo, double hi) {
        // The five extra samples cover the offset origin and leave room past the far side. A 10 mm
        // extent with 1 mm cells gives 15 samples, from 2.17 mm before the box to 1.83 mm after it
        // in x.
        const double n = std::ceil((hi - lo) / cell) + 5.0;
        if (!(n <= 512.0))
            throw std::runtime_error("This voxel size exceeds the lattice dimension budget. Use a larger cell size.");
        return static_cast<std::int32_t>(n);
    };
    Lattice lattice;
    lattice.nx = samples(box.min.x, box.max.x);
    lattice.ny = samples(box.min.y, box.max.y);
    lattice.nz = samples(box.min.z, box.max.z);
    // Three different fractions keep the samples off the faces of axis-aligned models.
    lattice.origin = {box.min.x - 2.17 * cell, box.min.y - 2.31 * cell, box.min.z - 2.43 * cell};
    lattice.cell = cell;
    // Three axes at 512 would make 134,217,728 samples, so the total needs its own limit; exactly
    // 2,500,000 still passes.
    if (std::int64_t(lattice.nx) * lattice.ny * lattice.nz >= 2'500'001)
        throw std::runtime_error("This voxel size exceeds the 2.5-million-sample budget. Use a larger cell size.");
    return lattice;
}

std::vector<float> sampleVoxels(const Source& source, const Lattice& lattice, const std::function<bool()>& cancelled)
{
    if (!source.closed())
        throw std::runtime_error("Interior sampling requires a closed mesh source.");
    const std::size_t nx = static_cast<std::size_t>(lattice.nx);
    std::vector<float> values(nx * static_cast<std::size_t>(lattice.ny) * static_cast<std::size_t>(lattice.nz));
    const double cell = lattice.cell;
    // The ray starts at least one cell before the bounds and no later than the first sample; the
    // span likewise reaches past both the bounds and the last sample. Every sample's offset from
    // xs is therefore zero or more.
    const double xs = std::min(source.bounds().min.x - cell, lattice.origin.x);
    const double span = std::max(source.bounds().max.x + cell, lattice.origin.x + (lattice.nx - 1) * cell) - xs;
    const double merge = std::max(cell * 1e-8, 1e-9);
    const BoundsTree& tree = source.tree();
    std::vector<Crossing> crossings;
    std::vector<Crossing> merged;
    std::vector<std::int32_t> stack;
    const std::int32_t rows = lattice.ny * lattice.nz;
    for (std::int32_t row = 0; row < rows; ++row) {
        if (row % 32 == 0 && cancelled && cancelled())
            throw std::runtime_error("Voxel sampling cancelled.");
        const std::int32_t j = row % lattice.ny;
        const std::int32_t k = row / lattice.ny;
        const double y = lattice.origin.y + j * cell;
        const double z = lattice.origin.z + k * cell;
        // The direction is the unit x axis, so ray parameters are plain distances from xs in
        // millimetres.
        const MeshRay ray{{xs, y, z}, {1, 0, 0}, {1, 0, 0}, 0.0, span};
        crossings.clear();
        if (!tree.nodes.empty())
            stack.assign(1, 0);
        while (!stack.empty()) {
            const BoundsTree::Node& node = tree.nodes[static_cast<std::size_t>(stack.back())];
            stack.pop_back();
            if (std::isinf(rayBoxEntry(ray, node.box)))
                continue;
            if (node.left >= 0) {
                stack.push_back(node.right);
                stack.push_back(node.left);
                continue;
            }
            for (std::int32_t i = node.first; i < node.first + node.count; ++i) {
                const auto& t = source.triangles()[static_cast<std::size_t>(tree.items[static_cast<std::size_t>(i)])];
                const Vec3 &p0 = t[0], &p1 = t[1], &p2 = t[2];
                // This is the x component of the triangle's normal, twice its signed area seen
                // along x. Near zero the triangle is edge-on to the ray and has no single
                // crossing.
                const double nX = (p1.y - p0.y) * (p2.z - p0.z) - (p1.z - p0.z) * (p2.y - p0.y);
                if (std::abs(nX) < 1e-20)
                    continue;
                // s and u are the weights of p1 and p2 in the y-z projection. The small tolerance
                // keeps a ray through a shared edge from slipping between both triangles; double
                // hits are merged below.
                const double s = ((p2.z - p0.z) * (y - p0.y) - (p2.y - p0.y) * (z - p0.z)) / nX;
                const double u = ((p1.y - p0.y) * (z - p0.z) - (p1.z - p0.z) * (y - p0.y)) / nX;
                if (s < -1e-10 || u < -1e-10 || s + u > 1.0000000001)
                    continue;
                const double at = p0.x + s * (p1.x - p0.x) + u * (p2.x - p0.x) - xs;
                // With outward winding, a normal towards +x means the ray is leaving the solid.
                if (at > 0.0 && at < span)
                    crossings.push_back({at, nX > 0.0 ? -1 : 1});
            }
        }
        std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.at < b.at; });
        // A ray through a shared edge or vertex meets one crossing there; a graze cancels out.
        merged.clear();
        for (std::size_t i = 0; i < crossings.size();) {
            // The group's width is measured from its first crossing, so close crossings cannot
            // chain into an ever longer group. Signs +1 and +1 become a single +1.
            const double start = crossings[i].at;
            int sum = 0;
            std::size_t next = i;
            while (next < crossings.size() && crossings[next].at - start <= merge)
                sum += crossings[next++].sign;
            if (sum != 0)
                merged.push_back({start, sum > 0 ? 1 : -1});
            i = next;
        }
        int winding = 0;
        std::size_t passed = 0;
        float* out = values.data() + static_cast<std::size_t>(row) * nx;
        for (std::int32_t i = 0; i < lattice.nx; ++i) {
            // Samples and merged crossings both ascend, so `passed` only moves forward. With cell
            // 1 and crossings at 2 and 5, a sample at 4.7 has winding 1, is 2.7 past one and 0.3
            // before the other, and stores -0.3.
            const double at = lattice.origin.x + i * cell - xs;
            while (passed < merged.size() && merged[passed].at <= at)
                winding += merged[passed++].sign;
            double magnitude = cell;
            if (passed > 0)
                magnitude = std::min(at - merged[passed - 1].at, cell);
            if (passed < merged.size())
                magnitude = std::min(merged[passed].at - at, magnitude);
            // The floor keeps a sample lying on a crossing from becoming zero and losing its sign.
            magnitude = std::max(magnitude, 1e-4 * cell);
            out[i] = static_cast<float>(winding != 0 ? -magnitude : magnitude);
        }
    }
    return values;
}

} // namespace ruvo::polygon_voxel
