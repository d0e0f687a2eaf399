/*
 * Prepares a polygon mesh for voxel work by answering nearest-surface queries and filling a
 * lattice with signed values, negative inside. A Source copies the posed triangles and builds
 * their box tree once, and both kinds of query read that copy, so later edits of the mesh do not
 * reach them. checkVoxelSize places and limits the lattice; sampleVoxels then casts one ray along
 * +x per lattice row and turns its crossings into signs and distances. Sampling needs a Source
 * built with requireClosed, while nearest also works on an open mesh.
 */
#include "mesh/editing/polygon_voxel.h"

#include "mesh/core/mesh_diagnostics.h"
#include "mesh/core/triangle_tests.h"
#include "model/records/polygon_mesh.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ruvo::polygon_voxel {
namespace {

struct Crossing {
    // Distance from the start of the ray, not a world x.
    double at = 0.0;
    // +1 where the ray enters through a face, -1 where it leaves.
    int sign = 0;
};

// Candidates of one triangle nearest to p: the plane projection when it
// falls inside, else the closest point of each edge in turn.
template <class Offer>
void triangleCandidates(const std::array<Vec3, 3>& c, const Vec3& p, Offer&& offer)
{
    const Vec3 e1 = c[1] - c[0];
    const Vec3 e2 = c[2] - c[0];
    const Vec3 d = p - c[0];
    const double a = dot(e1, e1), b = dot(e1, e2), cc = dot(e2, e2);
    // This is the squared length of the cross product of both edges, so a collapsed triangle gives
    // nearly zero and goes straight to the edge candidates instead of dividing by it.
    const double det = a * cc - b * b;
    if (det > 1e-28) {
        const double s = (cc * dot(e1, d) - b * dot(e2, d)) / det;
        const double t = (a * dot(e2, d) - b * dot(e1, d)) / det;
        // With corners (0,0,0), (2,0,0), (0,2,0) and p = (0.5,0.5,3), det is 16 and s = t = 0.25,
        // which offers (0.5,0.5,0) with weights 0.5, 0.25, 0.25. No edge point can be nearer than
        // the projection, hence the return.
        if (s >= 0.0 && t >= 0.0 && s + t <= 1.0) {
            offer(c[0] + s * e1 + t * e2, std::array<double, 3>{1.0 - s - t, s, t});
            return;
        }
    }
    for (int e = 0; e < 3; ++e) {
        const Vec3& from = c[static_cast<std::size_t>(e)];
        const Vec3 along = c[static_cast<std::size_t>((e + 1) % 3)] - from;
        // A zero-length edge gives 0 / 0 here and clamp passes the NaN on; nearest drops that
        // candidate.
        const double u = std::clamp(dot(along, p - from) / dot(along, along), 0.0, 1.0);
        std::array<double, 3> w{};
        w[static_cast<std::size_t>(e)] = 1.0 - u;
        w[static_cast<std::size_t>((e + 1) % 3)] = u;
        offer(from + u * along, w);
    }
}

} // namespace

Source::Source(const PolygonMesh& mesh, bool requireClosed)
    : bounds(polygonMeshBounds(mesh, gp_Trsf()))
    , closed(requireClosed)
{
    if (requireClosed) {
        const QJsonObject report = meshDiagnostics(mesh, false, std::nullopt, nullptr);
        // The -1 defaults make a missing count fail just like a non-zero one.
        if (!report.value(QLatin1String("volume_mm3")).isDouble()
            || report.value(QLatin1String("nonmanifold_edges")).toInt(-1) != 0
            || report.value(QLatin1String("degenerate_triangles")).toInt(-1) != 0)
            throw std::runtime_error("Voxel solid operations need a closed, consistently wound mesh. Inspect and "
                                     "repair its boundary and winding first.");
    }
    const std::vector<Vec3> positions = mesh.rig ? mesh.rig->posedVertices(mesh) : mesh.vertices;
    triangles.reserve(mesh.triangles.size());
    std::vector<Bounds> boxes;
    boxes.reserve(mesh.triangles.size());
    for (const auto& t : mesh.triangles) {
        // Triangles and boxes are appended in step, so an item number from the tree is also the
        // triangle's number in the mesh.
        triangles.push_back({positions[t[0]], positions[t[1]], positions[t[2]]});
        boxes.push_back(triangleBounds(triangles.back()));
    }
    tree.build(boxes);
}

Source::Hit Source::nearest(const Vec3& point, double radius) const
{
    Hit hit;
    // The radius is the first distance to beat; without a hit it is also the distance returned,
    // with triangle still -1.
    hit.distance = radius;
    const Vec3 reach{radius, radius, radius};
    tree.query({point - reach, point + reach}, [&](std::int32_t t) {
        triangleCandidates(triangles[static_cast<std::size_t>(t)], point,
                           [&](const Vec3& q, const std::array<double, 3>& w) {
                               const Vec3 d = point - q;
                               const double distance = std::hypot(d.x, d.y, d.z);
                               if (std::isnan(distance))
                                   return;
                               // A candidate exactly at the radius is accepted while there is no
                               // hit yet. On later ties the lower triangle wins, which keeps the
                               // result independent of the order the tree visits them in.
                               if (hit.distance > distance
                                   || (distance == hit.distance && (hit.triangle < 0 || t < hit.triangle))) {
                                   hit = {q, w, t, distance};
                               }
                           });
    });
    return hit;
}

Lattice checkVoxelSize(const Bounds& box, double cell)
{
    if (!std::isfinite(cell) || cell <= 1e-7)
        throw std::runtime_error("Use a positive voxel size in millimetres.");
    const auto count = [&](double low, double high) {
        // An extent of 10 with cell 1 gives 15 samples on x, from 2.17 below the box to 1.83 above
        // it, so the box has samples outside it at both ends.
        const double n = std::ceil((high - low) / cell) + 5.0;
        // The negated comparison also refuses a NaN, which must not reach the integer cast.
        if (!(n <= 512.0))
            throw std::runtime_error("This voxel size exceeds the lattice dimension budget. Use a larger cell size.");
        return static_cast<std::int32_t>(n);
    };
    Lattice lattice;
    lattice.nx = count(box.min.x, box.max.x);
    lattice.ny = count(box.min.y, box.max.y);
    lattice.nz = count(box.min.z, box.max.z);
    // The fractions keep the rows off the lower faces of the box: on y, the rows next to min.y lie
    // 0.31 cells below and 0.69 above it.
    lattice.origin = {box.min.x - 2.17 * cell, box.min.y - 2.31 * cell, box.min.z - 2.43 * cell};
    lattice.cell = cell;
    if (static_cast<std::int64_t>(lattice.nx) * lattice.ny * lattice.nz > 2'500'000)
        throw std::runtime_error("This voxel size exceeds the 2.5-million-sample budget. Use a larger cell size.");
    return lattice;
}

std::vector<float> sampleVoxels(const Source& source, const Lattice& lattice, const std::function<bool()>& cancel)
{
    if (!source.closed)
        throw std::runtime_error("Interior sampling requires a closed mesh source.");
    const double h = lattice.cell;
    std::vector<float> values(static_cast<std::size_t>(lattice.nx) * lattice.ny * lattice.nz);
    // The lattice may come from another box than the source's, so the ray spans both. Starting a
    // cell before the source keeps the winding zero at the start.
    const double xs = std::min(source.bounds.min.x - h, lattice.origin.x);
    const double span = std::max(source.bounds.max.x + h, lattice.origin.x + (lattice.nx - 1) * h) - xs;
    const double mergeTolerance = std::max(h * 1e-8, 1e-9);
    std::vector<Crossing> crossings;
    std::vector<Crossing> merged;
    std::vector<std::int32_t> stack;
    const std::int64_t rows = static_cast<std::int64_t>(lattice.ny) * lattice.nz;
    for (std::int64_t r = 0; r < rows; ++r) {
        if (r % 32 == 0 && cancel && cancel())
            throw std::runtime_error("Voxel sampling cancelled.");
        const auto j = static_cast<std::int32_t>(r % lattice.ny);
        const auto k = static_cast<std::int32_t>(r / lattice.ny);
        const double y = lattice.origin.y + j * h;
        const double z = lattice.origin.z + k * h;
        const MeshRay ray{{xs, y, z}, {1.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, 0.0, span};
        crossings.clear();
        if (!source.tree.nodes.empty()) {
            // Depth-first walk from the root at node 0; the stack is shared by the rows to save
            // allocations.
            stack.assign(1, 0);
            while (!stack.empty()) {
                const BoundsTree::Node& node = source.tree.nodes[static_cast<std::size_t>(stack.back())];
                stack.pop_back();
                if (!std::isfinite(rayBoxEntry(ray, node.box)))
                    continue;
                if (node.left >= 0) {
                    stack.push_back(node.right);
                    stack.push_back(node.left);
                    continue;
                }
                for (std::int32_t i = node.first; i < node.first + node.count; ++i) {
                    const auto& c = source.triangles[static_cast<std::size_t>(source.tree.items[static_cast<std::size_t>(i)])];
                    const double y1 = c[1].y - c[0].y, z1 = c[1].z - c[0].z;
                    const double y2 = c[2].y - c[0].y, z2 = c[2].z - c[0].z;
                    // The x component of the triangle's normal, twice its area seen along the ray.
                    // Near zero the triangle is edge-on and has no single crossing.
                    const double nX = y1 * z2 - z1 * y2;
                    if (std::abs(nX) < 1e-20)
                        continue;
                    const double dy = y - c[0].y, dz = z - c[0].z;
                    const double s = (z2 * dy - y2 * dz) / nX;
                    const double t = (y1 * dz - z1 * dy) / nX;
                    // The small slack lets both neighbours of a shared edge report a ray that hits
                    // it, rather than neither; the duplicates are merged below.
                    if (s < -1e-10 || t < -1e-10 || s + t > 1.0000000001)
                        continue;
                    const double at = c[0].x + s * (c[1].x - c[0].x) + t * (c[2].x - c[0].x) - xs;
                    if (at > 0.0 && at < span)
                        crossings.push_back({at, nX > 0.0 ? -1 : 1});
                }
            }
        }
        std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.at < b.at; });
        merged.clear();
        // Crossings within the tolerance of a group's first one count as one. Two hits of +1 on a
        // shared edge sum to 2 and become a single +1, while +1 and -1 at a grazed edge cancel and
        // vanish.
        for (std::size_t g = 0; g < crossings.size();) {
            const double start = crossings[g].at;
            int sum = 0;
            std::size_t e = g;
            for (; e < crossings.size() && crossings[e].at - start <= mergeTolerance; ++e)
                sum += crossings[e].sign;
            if (sum != 0)
                merged.push_back({start, sum > 0 ? 1 : -1});
            g = e;
        }
        int winding = 0;
        std::size_t next = 0;
        float* row = values.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(lattice.nx);
        for (std::int32_t i = 0; i < lattice.nx; ++i) {
            const double u = lattice.origin.x + i * h - xs;
            // A crossing exactly at the sample counts as passed.
            while (next < merged.size() && merged[next].at <= u)
                winding += merged[next++].sign;
            double m = h;
            if (next > 0)
                m = std::min(u - merged[next - 1].at, h);
            if (next < merged.size())
                m = std::min(merged[next].at - u, m);
            // With h = 1 and crossings at 2 (+1) and 5 (-1), u = 4.5 has winding 1 and gives -0.5.
            // At u = 5 the distance is 0, and this floor makes it 0.0001, so a value is never
            // zero.
            m = std::max(m, 1e-4 * h);
            row[i] = static_cast<float>(winding != 0 ? -m : m);
        }
    }
    return values;
}

} // namespace ruvo::polygon_voxel
