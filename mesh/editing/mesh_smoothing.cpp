/*
 * Smooths a mesh by moving vertices toward and then away from the mean of their neighbours. The
 * edge map gives both the neighbour lists and the edges whose ends must stay put, and the starting
 * positions give the box and the pinned coordinates. These tables are built once and stay constant
 * while two position buffers alternate through the half-steps. The mesh receives the positions at
 * the end, and authored normals are carried over after that.
 */
#include "mesh/editing/mesh_smoothing.h"

#include "geometry/exact/mesh_normals.h"
#include "mesh/subd/authored_normals.h"
#include "model/records/polygon_mesh.h"

#include <algorithm>

namespace ruvo {
namespace {

// cos 48 degrees: a sharper fold is a crease.
constexpr double creaseCosine = 0.669130606;

double axis(const Vec3& p, int a) { return a == 0 ? p.x : a == 1 ? p.y : p.z; }
double& axis(Vec3& p, int a) { return a == 0 ? p.x : a == 1 ? p.y : p.z; }

} // namespace

void smoothMeshVertices(PolygonMesh& mesh, const RefineSurfaceOptions& options)
{
    const std::size_t n = mesh.vertices.size();
    if (n == 0)
        return;
    const std::vector<Vec3> initial = mesh.vertices;
    Bounds box{initial.front(), initial.front()};
    for (const Vec3& p : initial)
        box.include(p);

    const MeshEdgeMap edges = buildEdgeMap(mesh);
    const std::vector<Vec3> normals = triangleNormals(mesh, mesh.vertices);
    std::vector<std::vector<std::uint32_t>> neighbours(n);
    std::vector<bool> fixed(n, false);
    // An edge with no forward or no backward side is a border. The side values count triangle
    // corners, so dividing by 3 gives the triangle: 7 / 3 is triangle 2.
    for (const auto& [key, edge] : edges) {
        neighbours[edge.lower].push_back(edge.upper);
        neighbours[edge.upper].push_back(edge.lower);
        bool pin = edge.nonManifold || edge.forward < 0 || edge.backward < 0;
        if (!pin && options.protectCreases)
            pin = dot(normals[static_cast<std::size_t>(edge.forward / 3)],
                      normals[static_cast<std::size_t>(edge.backward / 3)]) < creaseCosine;
        if (pin)
            fixed[edge.lower] = fixed[edge.upper] = true;
    }
    // Sorted lists fix the order of the sums, whatever the table's order.
    for (auto& list : neighbours)
        std::sort(list.begin(), list.end());

    // A box face a vertex lay on holds that coordinate through every step.
    std::vector<std::uint8_t> pinned(n, 0);
    for (std::size_t v = 0; v < n; ++v)
        for (int a = 0; a < 3; ++a)
            if (axis(initial[v], a) == axis(box.min, a) || axis(initial[v], a) == axis(box.max, a))
                pinned[v] = static_cast<std::uint8_t>(pinned[v] | (1u << a));

    std::vector<Vec3> read = initial;
    std::vector<Vec3> write(n);
    const int passes = std::clamp(options.passes, 1, 8);
    for (int pass = 0; pass < passes; ++pass) {
        // The first half-step smooths and shrinks, the second pushes back slightly harder to
        // restore volume. With the mean held at 1, a coordinate at 0 goes to 0.44, then to 0.44 -
        // 0.46 * 0.56 = 0.1824.
        for (const double factor : {0.44, -0.46}) {
            for (std::size_t v = 0; v < n; ++v) {
                const auto& list = neighbours[v];
                if (fixed[v] || list.empty()) {
                    write[v] = read[v];
                    continue;
                }
                Vec3 mean;
                for (std::uint32_t w : list)
                    mean += read[w];
                mean = mean / static_cast<double>(list.size());
                const Vec3& p = read[v];
                Vec3 q;
                for (int a = 0; a < 3; ++a) {
                    if (pinned[v] & (1u << a))
                        axis(q, a) = axis(initial[v], a);
                    else
                        axis(q, a) = std::clamp(axis(p, a) + factor * (axis(mean, a) - axis(p, a)), axis(box.min, a),
                                                axis(box.max, a));
                }
                write[v] = q;
            }
            // Each half-step reads only finished positions, so vertex order does not matter. After
            // the swap the newest ones are in read.
            std::swap(read, write);
        }
    }
    mesh.vertices = std::move(read);
    carryAuthoredNormals(mesh, initial);
}

} // namespace ruvo
