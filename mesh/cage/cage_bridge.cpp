/*
 * Prepares two cages to be joined along a patch on each, and works out how the two rims pair up.
 * checkBridgeInputs has to run first, because resolveBridgePatch reads the cage edit it returns;
 * the resolved patch then tells appendBridgeInput which triangles and vertices to leave out. The
 * builder's mesh, pairs, creases and face entries grow together, so whatever is appended later
 * gets indices that follow what is already there. buildCageBridge knows nothing of meshes: it
 * takes two lists of loop points and finds the cheapest pairing by dynamic programming.
 */
#include "mesh/cage/cage_bridge.h"

#include "geometry/exact/mesh_normals.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/subd/mesh_editing_state.h"

#include <gp_Pnt.hxx>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace ruvo {

// Works in place: on return, mesh and entity are the cage that the returned edit describes, so the
// three must be kept together. The selection and the normals are tested after the step back to the
// cage, not on the surface that came in.
SubdCageEdit checkBridgeInputs(PolygonMesh& mesh, Entity& entity)
{
    SubdCageEdit edit = controlCageForEditing(mesh, entity, true);
    if (!currentMeshSelection(entity, mesh).isEmpty())
        throw std::runtime_error("Clear cage masks and face sets on both inputs before bridging.");
    if (!mesh.normals.empty())
        throw std::runtime_error("Use cage-derived normals on both bridge inputs.");
    return edit;
}

ControlPatch resolveBridgePatch(const PolygonMesh& cage, const SubdCageEdit& edit, const CagePatchPick& pick)
{
    // Triangle indices mean something only on the topology they were picked from, so a stale id is
    // refused before any index is used.
    if (!pick.topologyId.isEmpty() && pick.topologyId != meshTopologyId(cage))
        throw std::runtime_error("A bridge cage changed. Inspect both patches again.");
    std::vector<std::int32_t> seeds = pick.triangles;
    // Face and triangles add up to one pick. A seed named twice does no harm, because the patch
    // only marks triangles.
    if (pick.face)
        seeds.push_back(cageTriangleOfEvaluated(edit, *pick.face));
    // controlPatchBoundary indexes with the seeds as they are. This test also covers the mapped
    // face, since cageTriangleOfEvaluated returns its input without a range test at level 0. An
    // empty list passes here and is refused by controlPatchBoundary.
    for (const std::int32_t seed : seeds)
        if (seed < 0 || static_cast<std::size_t>(seed) >= cage.triangles.size())
            throw std::runtime_error("A bridge patch triangle is outside the control cage.");
    return controlPatchBoundary(cage, edit, seeds);
}

void BridgeMeshBuilder::appendTriangle(const BridgeInput& source, std::int32_t sourceTriangle,
                                       const std::array<std::uint32_t, 3>& corners, const std::array<MeshUv, 3>& uvs)
{
    mesh.triangles.push_back(corners);
    // A source without UVs hands in zeros, which keeps three UVs per triangle when only the other
    // input has them.
    if (hasUvs)
        mesh.uvs.insert(mesh.uvs.end(), uvs.begin(), uvs.end());
    // Face entries are keyed from 1, so the size after the push is the new triangle's key: the
    // first triangle gets key 1, and source triangle 4 is looked up under 5.
    const int key = static_cast<int>(mesh.triangles.size());
    const int sourceKey = sourceTriangle + 1;
    const Entity& from = source.entity;
    // An explicit entry is carried even when it equals the receiver's colour. An inherited colour
    // needs an entry only where it differs from that default. Materials follow the same rule.
    const bool explicitColour = from.faceColors.contains(sourceKey);
    const QColor colour = explicitColour ? from.faceColors.value(sourceKey) : from.color;
    if (explicitColour || colour != receiver.color)
        result.faceColors.insert(key, colour);
    const bool explicitMaterial = from.renderFaceMaterials.contains(sourceKey);
    const QString material = explicitMaterial ? from.renderFaceMaterials.value(sourceKey) : from.renderMaterial;
    if (explicitMaterial || material != receiver.renderMaterial)
        result.renderFaceMaterials.insert(key, material);
}

std::vector<std::uint32_t> appendBridgeInput(BridgeMeshBuilder& builder, const BridgeInput& input)
{
    const PolygonMesh& cage = input.mesh;
    const ControlPatch& patch = input.patch;
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> vertexMap(cage.vertices.size(), none);
    std::vector<std::int64_t> triangleMap(cage.triangles.size(), -1);
    for (std::size_t v = 0; v < cage.vertices.size(); ++v) {
        // Interior vertices are used by patch triangles alone, so they go with the patch and keep
        // the none mark. Rim vertices stay, because the remaining triangles still need them.
        if (patch.interiorVertices[v])
            continue;
        vertexMap[v] = static_cast<std::uint32_t>(builder.mesh.vertices.size());
        const Vec3& p = cage.vertices[v];
        const gp_Pnt placed = gp_Pnt(p.x, p.y, p.z).Transformed(input.placement);
        builder.mesh.vertices.push_back({placed.X(), placed.Y(), placed.Z()});
    }
    for (std::size_t t = 0; t < cage.triangles.size(); ++t) {
        if (patch.triangles[t])
            continue;
        triangleMap[t] = static_cast<std::int64_t>(builder.mesh.triangles.size());
        const auto& tri = cage.triangles[t];
        std::array<MeshUv, 3> uvs{};
        if (!cage.uvs.empty())
            uvs = {cage.uvs[3 * t], cage.uvs[3 * t + 1], cage.uvs[3 * t + 2]};
        builder.appendTriangle(input, static_cast<std::int32_t>(t), {vertexMap[tri[0]], vertexMap[tri[1]], vertexMap[tri[2]]}, uvs);
    }
    for (const LogicalQuad& quad : input.edit.quads) {
        // A patch holds whole quads, so the first triangle's fate settles the second's too.
        if (triangleMap[static_cast<std::size_t>(quad.first)] < 0)
            continue;
        appendBigEndian(builder.pairs, static_cast<std::int32_t>(triangleMap[static_cast<std::size_t>(quad.first)]));
        appendBigEndian(builder.pairs, static_cast<std::int32_t>(triangleMap[static_cast<std::size_t>(quad.second)]));
    }

    const SubdCreases creases = readSubdCreases(cage, input.entity);
    if (!creases.empty()) {
        const MeshEdgeMap edges = buildEdgeMap(cage);
        for (const auto& [key, s] : creases.edges) {
            const MeshEdge& edge = edges.at(key);
            // A half-edge index divided by 3 gives its triangle. An edge with the patch on both
            // sides disappears, even when both its ends lie on the rim and still have mapped
            // indices, so testing vertexMap would not be enough. A rim edge has the patch on one
            // side only and keeps its crease.
            if (edge.forward >= 0 && edge.backward >= 0 && patch.triangles[static_cast<std::size_t>(edge.forward / 3)]
                && patch.triangles[static_cast<std::size_t>(edge.backward / 3)])
                continue;
            builder.creases.edges[edgeKey(vertexMap[edge.lower], vertexMap[edge.upper])] = s;
        }
        for (const auto& [v, s] : creases.vertices)
            if (vertexMap[v] != none)
                builder.creases.vertices[vertexMap[v]] = s;
    }

    std::vector<std::uint32_t> loop;
    loop.reserve(patch.boundary.size());
    for (const std::uint32_t v : patch.boundary)
        loop.push_back(vertexMap[v]);
    return loop;
}

BridgeLoopMatch buildCageBridge(const std::vector<Vec3>& receiver, const std::vector<Vec3>& donor,
                                const std::atomic<bool>* cancel)
{
    const int n = static_cast<int>(receiver.size());
    const int m = static_cast<int>(donor.size());
    struct Cell {
        double cost = 0.0;
        int fromI = 0;
        int fromK = 0;
    };
    const auto columns = static_cast<std::size_t>(m + 1);
    std::vector<Cell> cells(static_cast<std::size_t>(n + 1) * columns);
    const auto at = [&](int i, int k) -> Cell& { return cells[static_cast<std::size_t>(i) * columns + static_cast<std::size_t>(k)]; };
    // Positions wrap, so receiver position n is point 0 again, and k may run past m once the donor
    // offset is added.
    const auto distance = [&](int i, int k) {
        const Vec3 d = receiver[static_cast<std::size_t>(i % n)] - donor[static_cast<std::size_t>(k % m)];
        return dot(d, d);
    };
    const double infinity = std::numeric_limits<double>::infinity();
    double best = infinity;
    BridgeLoopMatch match;
    for (int e = 0; e < m; ++e) {
        if (cancel && cancel->load())
            throw std::runtime_error("The cage bridge was cancelled.");
        for (Cell& cell : cells)
            cell = {infinity, 0, 0};
        // The starting pair is free here because it is paid for at the end: cell (n, m) wraps
        // round to the same two points.
        at(0, 0).cost = 0.0;
        for (int i = 0; i <= n; ++i) {
            for (int k = 0; k <= m; ++k) {
                const double c = at(i, k).cost;
                // Costs never fall along a path, so a cell that is unreachable or already as dear
                // as the best earlier offset cannot lead to an improvement.
                if (!(c < best))
                    continue;
                const auto relax = [&](int ti, int tk, double cost) {
                    Cell& target = at(ti, tk);
                    if (cost < target.cost)
                        target = {cost, i, k};
                };
                if (i < n && k < m)
                    relax(i + 1, k + 1, c + distance(i + 1, e + k + 1));
                // Only the longer loop may advance alone, and at most n - m times, so each path
                // has exactly max(n, m) steps. With n = 5 and m = 3 that is three joint steps and
                // two receiver-only ones.
                if (n > m && i < n && i - k < n - m)
                    relax(i + 1, k, c + distance(i + 1, e + k));
                if (m > n && k < m && k - i < m - n)
                    relax(i, k + 1, c + distance(i, e + k + 1));
            }
        }
        if (at(n, m).cost < best) {
            best = at(n, m).cost;
            match.offset = static_cast<std::uint32_t>(e);
            match.steps.clear();
            // Walks the stored predecessors back from (n, m). The pair (0, 0) ends the walk and is
            // not itself recorded, so steps begins with the first move.
            for (int i = n, k = m; i != 0 || k != 0;) {
                match.steps.emplace_back(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(k));
                const Cell& cell = at(i, k);
                i = cell.fromI;
                k = cell.fromK;
            }
            std::reverse(match.steps.begin(), match.steps.end());
        }
    }
    return match;
}

} // namespace ruvo
