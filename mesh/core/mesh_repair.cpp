/*
 * Repairs a triangle mesh in place and reports what changed. repairPolygonMesh runs its steps in a
 * fixed order: duplicates go first, welding may then join vertices, orientation relies on the
 * edges this makes common, and fan separation and hole filling work on the oriented result.
 * Companion data has to follow: uvs swap with their corners, added fan vertices copy normals and
 * weights, and the entity's face attributes are remapped when duplicates go. An exception can
 * leave mesh and entity partly changed.
 */
#include "mesh/core/mesh_repair.h"

#include "geometry/exact/mesh_normals.h"
#include "mesh/core/hole_filling.h"
#include "mesh/core/mesh_diagnostics.h"
#include "mesh/core/mesh_face_carry.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/core/mesh_weld.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>
#include <stdexcept>
#include <unordered_map>

namespace ruvo {
namespace {

// Looks at bone rotations only; a mesh without a rig is never posed.
bool posed(const PolygonMesh& mesh)
{
    if (!mesh.rig)
        return false;
    for (const MeshBone& bone : mesh.rig->bones)
        for (const double angle : {bone.rotation.x, bone.rotation.y, bone.rotation.z})
            if (angle != 0.0) // NaN counts as posed
                return true;
    return false;
}

// Exchanging two corners reverses the winding and keeps corner 0. The uvs are stored three per
// triangle, so they must move too: for t = 2, entries 7 and 8 trade places.
void flipTriangle(PolygonMesh& mesh, std::size_t t)
{
    std::swap(mesh.triangles[t][1], mesh.triangles[t][2]);
    if (!mesh.uvs.empty())
        std::swap(mesh.uvs[3 * t + 1], mesh.uvs[3 * t + 2]);
}

// Triangles count as duplicates when they use the same three vertices in any order, so opposite
// windings match too: (0,1,2) and (2,1,0) share the key (0,1,2). The first one met stays, with its
// own corner order.
std::size_t removeDuplicateTriangles(PolygonMesh& mesh, Entity& entity)
{
    const std::size_t before = mesh.triangles.size();
    std::set<std::array<std::uint32_t, 3>> seen;
    std::vector<std::array<std::uint32_t, 3>> kept;
    std::vector<MeshUv> uvs;
    std::vector<std::uint64_t> sources;
    kept.reserve(before);
    for (std::size_t t = 0; t < before; ++t) {
        std::array<std::uint32_t, 3> sorted = mesh.triangles[t];
        std::sort(sorted.begin(), sorted.end());
        if (!seen.insert(sorted).second)
            continue;
        kept.push_back(mesh.triangles[t]);
        // Keeps the old index of each survivor: if triangle 1 of four is dropped, sources is 0, 2,
        // 3, which is what the attribute remap below needs.
        sources.push_back(t);
        if (!mesh.uvs.empty())
            uvs.insert(uvs.end(), mesh.uvs.begin() + static_cast<std::ptrdiff_t>(3 * t),
                       mesh.uvs.begin() + static_cast<std::ptrdiff_t>(3 * t + 3));
    }
    mesh.triangles = std::move(kept);
    if (!mesh.uvs.empty())
        mesh.uvs = std::move(uvs);
    remapMeshFaceAttributes(entity, mesh.triangles.size(), sources);
    return before - mesh.triangles.size();
}

// The first two triangles at an undirected edge and the direction each runs along it. The count
// goes on past 2, so edges with more triangles can be recognised and left out of the links.
struct WindingEdge {
    std::array<std::int64_t, 2> triangle{-1, -1};
    std::array<bool, 2> ascending{};
    int count = 0;
};

// Flips the minority of every orientable piece; counts the pieces that
// cannot be oriented.
std::size_t orientPieces(PolygonMesh& mesh, int& nonOrientable)
{
    const std::size_t count = mesh.triangles.size();
    std::unordered_map<std::uint64_t, WindingEdge> edges;
    edges.reserve(3 * count / 2 + 1);
    for (std::size_t t = 0; t < count; ++t) {
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint32_t a = mesh.triangles[t][k];
            const std::uint32_t b = mesh.triangles[t][(k + 1) % 3];
            WindingEdge& edge = edges[edgeKey(a, b)];
            if (edge.count < 2) {
                edge.triangle[static_cast<std::size_t>(edge.count)] = static_cast<std::int64_t>(t);
                edge.ascending[static_cast<std::size_t>(edge.count)] = a < b;
            }
            ++edge.count;
        }
    }
    struct Link {
        std::uint32_t other;
        bool opposed;
    };
    std::vector<std::vector<Link>> links(count);
    for (const auto& [key, edge] : edges) {
        (void)key;
        // A border edge has no partner to agree with, and three or more triangles cannot all
        // alternate in direction, so pieces are not connected across either.
        if (edge.count != 2)
            continue;
        const auto t0 = static_cast<std::size_t>(edge.triangle[0]);
        const auto t1 = static_cast<std::size_t>(edge.triangle[1]);
        // Triangles wound alike run along their common edge in opposite directions, so equal
        // directions mean one must turn: (0,1,2) and (0,1,3) both run 0 to 1, while (0,1,2) and
        // (1,0,3) agree.
        const bool opposed = edge.ascending[0] == edge.ascending[1];
        links[t0].push_back({static_cast<std::uint32_t>(t1), opposed});
        links[t1].push_back({static_cast<std::uint32_t>(t0), opposed});
    }

    // -1 is not reached yet, 0 keeps the same winding choice as the seed, 1 is turned relative to
    // it.
    std::vector<int> state(count, -1);
    std::size_t flips = 0;
    std::vector<std::uint32_t> piece;
    std::deque<std::uint32_t> queue;
    for (std::size_t seed = 0; seed < count; ++seed) {
        if (state[seed] >= 0)
            continue;
        piece.clear();
        bool conflict = false;
        state[seed] = 0;
        queue.push_back(static_cast<std::uint32_t>(seed));
        while (!queue.empty()) {
            const std::uint32_t t = queue.front();
            queue.pop_front();
            piece.push_back(t);
            for (const Link& link : links[t]) {
                const int expected = link.opposed ? 1 - state[t] : state[t];
                if (state[link.other] < 0) {
                    state[link.other] = expected;
                    queue.push_back(link.other);
                } else if (state[link.other] != expected) {
                    // Two paths demand different windings, as around a Möbius strip. The search
                    // still goes on, so the whole piece is marked and cannot be seeded and counted
                    // again.
                    conflict = true;
                }
            }
        }
        if (conflict) {
            ++nonOrientable;
            continue;
        }
        const auto flipped = static_cast<std::size_t>(
            std::count_if(piece.begin(), piece.end(), [&](std::uint32_t t) { return state[t] == 1; }));
        // States 0, 1, 1 give flipped = 2 > 1, so the target is 1 and only the seed is turned. On
        // a tie, such as 2 of 4, the target is 0 and the seed's winding wins.
        const int target = flipped > piece.size() / 2 ? 1 : 0;
        for (const std::uint32_t t : piece) {
            if (state[t] != target) {
                flipTriangle(mesh, t);
                ++flips;
            }
        }
    }
    return flips;
}

} // namespace

// The first fan met at a vertex keeps it; each further fan gets one new vertex, shared by its
// corners through `made`. If fans 5 and 8 meet at vertex 4 of a 10-vertex mesh, fan 5 keeps 4, the
// corners of fan 8 become 10, and the result is 1.
int repairTopology(PolygonMesh& mesh)
{
    const std::size_t before = mesh.vertices.size();
    const MeshEdgeMap edges = buildEdgeMap(mesh);
    const std::vector<int> fans = cornerFans(edges, 3 * mesh.triangles.size());
    std::vector<int> kept(before, -1);
    std::unordered_map<int, std::uint32_t> made;
    for (std::size_t corner = 0; corner < fans.size(); ++corner) {
        // Holds an original index at this point, since a corner is visited once and rewritten only
        // at the end of its turn. That is why `kept` needs no entries for added vertices.
        std::uint32_t& vertex = mesh.triangles[corner / 3][corner % 3];
        const int fan = fans[corner];
        if (kept[vertex] < 0 || kept[vertex] == fan) {
            kept[vertex] = fan;
            continue;
        }
        const auto [it, added] = made.try_emplace(fan, static_cast<std::uint32_t>(mesh.vertices.size()));
        if (added) {
            if (mesh.vertices.size() > maxMeshVertices - 1)
                throw std::runtime_error("Repair would exceed the vertex budget.");
            // The copy has the same position, so the shape stays as it was. Normals and weights
            // get an entry as well, to remain one per vertex.
            mesh.vertices.push_back(mesh.vertices[vertex]);
            if (!mesh.normals.empty())
                mesh.normals.push_back(mesh.normals[vertex]);
            if (mesh.rig)
                mesh.rig->weights.push_back(mesh.rig->weights[vertex]);
        }
        vertex = it->second;
    }
    return static_cast<int>(mesh.vertices.size() - before);
}

QJsonObject repairPolygonMesh(PolygonMesh& mesh, Entity& entity, bool weld, double maxHoleMm, bool splitNonManifold,
                              bool fillCurvedHoles)
{
    if (posed(mesh))
        throw std::runtime_error("Reset the rig pose before repairing rest geometry.");
    const std::size_t vertices = mesh.vertices.size();
    const std::size_t triangles = mesh.triangles.size();

    const std::size_t duplicates = removeDuplicateTriangles(mesh, entity);
    std::size_t welded = 0;
    if (weld) {
        const std::size_t before = mesh.vertices.size();
        if (weldMeshVertices(mesh))
            welded = before - mesh.vertices.size();
    }
    int nonOrientable = 0;
    // Has to follow welding: coincident but separate vertices give different edge keys, and
    // triangles on either side would not be linked.
    std::size_t flips = orientPieces(mesh, nonOrientable);
    const int separated = splitNonManifold ? repairTopology(mesh) : 0;
    const int holes = maxHoleMm > 0.0 ? fillMeshHoles(mesh, maxHoleMm, fillCurvedHoles) : 0;

    const QJsonObject diagnostics = meshDiagnostics(mesh, false, std::nullopt, nullptr);
    // The majority rule makes a piece consistent but cannot tell inside from outside. The whole
    // mesh is turned only when it is a single component reported as closed and inward; with
    // several components nothing is turned here.
    if (diagnostics.value(QLatin1String("connected_components")).toInteger() == 1
        && diagnostics.value(QLatin1String("inward_wound_closed_components")).toInteger() == 1) {
        for (std::size_t t = 0; t < mesh.triangles.size(); ++t)
            flipTriangle(mesh, t);
        // Added to the earlier flips, so a triangle turned twice counts twice: 2 flips among 12
        // triangles and then a full turn report 14.
        flips += mesh.triangles.size();
    }
    // Stored normals no longer match once triangles have been turned, so they are dropped rather
    // than adjusted.
    if (flips != 0)
        mesh.normals.clear();
    validatePolygonMesh(mesh);

    QJsonObject report;
    report.insert(QLatin1String("duplicate_faces_removed"), static_cast<qint64>(duplicates));
    report.insert(QLatin1String("coincident_vertices_welded"), static_cast<qint64>(welded));
    report.insert(QLatin1String("winding_flips"), static_cast<qint64>(flips));
    report.insert(QLatin1String("non_orientable_regions"), nonOrientable);
    report.insert(QLatin1String("separated_fan_vertices"), separated);
    // Only one count comes back from the filling, so with curved fills allowed none are reported
    // as planar.
    report.insert(QLatin1String("planar_holes_filled"), fillCurvedHoles ? 0 : holes);
    report.insert(QLatin1String("holes_filled"), holes);
    report.insert(QLatin1String("allows_shallow_curved_fill"), fillCurvedHoles);
    report.insert(QLatin1String("topology_changed"),
                  mesh.triangles.size() != triangles || flips != 0 || mesh.vertices.size() != vertices);
    return report;
}

} // namespace ruvo
