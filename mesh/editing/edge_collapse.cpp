/*
 * Merges the ends of short edges into their midpoints and rebuilds the mesh without the vanished
 * triangles. Vertex and edge tables are built once from the untouched mesh, vertices on borders
 * are locked, and the remaining short edges are tried from shortest to longest. An accepted
 * collapse blocks its whole neighbourhood, which is what lets the tables go without updates.
 * Colours, materials, face sets and the vertex mask are then carried over through maps from new to
 * old indices.
 */
#include "mesh/editing/edge_collapse.h"

#include "geometry/exact/mesh_normals.h"
#include "mesh/core/edge_split_rebuild.h"
#include "mesh/core/mesh_face_carry.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/subd/mesh_editing_state.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <algorithm>
#include <stdexcept>

namespace ruvo {
namespace {

// cos 48 degrees: a sharper bend is a feature line.
constexpr double creaseCosine = 0.669130606;

// An edge that may collapse; the lower vertex survives and the higher one is folded into it.
struct Candidate {
    std::uint32_t lower = 0;
    std::uint32_t higher = 0;
    double length = 0.0;
};

// Walks both lists in step, so they must be sorted and free of duplicates: {1, 4, 7} and {4, 5, 7}
// give 2.
std::size_t commonNeighbours(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    std::size_t count = 0;
    for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        if (a[i] < b[j])
            ++i;
        else if (b[j] < a[i])
            ++j;
        else {
            ++count;
            ++i;
            ++j;
        }
    }
    return count;
}

} // namespace

std::size_t collapseShortEdges(PolygonMesh& mesh, Entity& entity, const std::vector<double>& weights, double threshold,
                               const CollapseSphere& sphere, std::int32_t limit)
{
    if (mesh.rig && mesh.rig->isPosed())
        throw std::runtime_error("Reset the pose before adaptive topology changes.");
    // Read before anything changes, because its mask is indexed by the old vertices.
    const QJsonObject selection = currentMeshSelection(entity, mesh);
    // These normals come from the original positions and serve as the reference for the flip test
    // below.
    const std::vector<Vec3> normals = triangleNormals(mesh, mesh.vertices);
    const MeshEdgeMap edges = buildEdgeMap(mesh);
    const std::size_t n = mesh.vertices.size();
    const bool hasUvs = !mesh.uvs.empty();

    std::vector<std::vector<std::uint32_t>> incident(n), neighbours(n);
    std::vector<bool> locked(n, false), touched(n, false), merged(n, false), hasUv(n, false);
    std::vector<MeshUv> uvTable(n);
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t)
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint32_t v = mesh.triangles[t][k];
            incident[v].push_back(static_cast<std::uint32_t>(t));
            if (!hasUvs)
                continue;
            // UVs are stored per triangle corner, so a vertex can own several. One whose corners
            // all agree can be averaged through uvTable.
            const MeshUv& uv = mesh.uvs[3 * t + k];
            if (hasUv[v] && uv != uvTable[v])
                locked[v] = true; // a UV seam
            uvTable[v] = uv;
            hasUv[v] = true;
        }
    // Faces are keyed from 1, triangles from 0.
    const auto colourOf = [&](std::int32_t t) { return entity.faceColors.value(t + 1); };
    const auto materialOf = [&](std::int32_t t) { return entity.renderFaceMaterials.value(t + 1); };
    for (const auto& [key, edge] : edges) {
        neighbours[edge.lower].push_back(edge.upper);
        neighbours[edge.upper].push_back(edge.lower);
        // An edge counts as interior only with one triangle on each side. forward and backward are
        // corner numbers, so 14 / 3 gives triangle 4.
        bool keep = !edge.nonManifold && edge.forward >= 0 && edge.backward >= 0;
        if (keep) {
            const std::int32_t f = edge.forward / 3, b = edge.backward / 3;
            keep = dot(normals[static_cast<std::size_t>(f)], normals[static_cast<std::size_t>(b)]) >= creaseCosine
                && colourOf(f) == colourOf(b) && materialOf(f) == materialOf(b);
        }
        // Locking both ends keeps outlines, creases and colour or material borders in place, since
        // no locked vertex is ever merged or moved.
        if (!keep)
            locked[edge.lower] = locked[edge.upper] = true;
    }
    // commonNeighbours relies on this order.
    for (auto& list : neighbours)
        std::sort(list.begin(), list.end());

    std::vector<Candidate> candidates;
    const auto insideSphere = [&](std::uint32_t v) {
        return length(mesh.vertices[v] - sphere.centre) < sphere.radius;
    };
    for (const auto& [key, edge] : edges) {
        const std::uint32_t a = edge.lower, b = edge.upper;
        // Vertices with partial weight are left out; weights needs an entry for each vertex of the
        // mesh.
        if (weights[a] < 0.999 || weights[b] < 0.999 || locked[a] || locked[b])
            continue;
        const double l = length(mesh.vertices[b] - mesh.vertices[a]);
        if (!(l < threshold))
            continue;
        if (sphere.enabled && (!insideSphere(a) || !insideSphere(b)))
            continue;
        candidates.push_back({a, b, l});
    }
    // Ties fall back to the vertex indices, so the result does not depend on the edge map's
    // iteration order.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& l, const Candidate& r) {
        if (l.length != r.length)
            return l.length < r.length;
        return l.lower != r.lower ? l.lower < r.lower : l.higher < r.higher;
    });

    std::vector<std::uint32_t> representative(n);
    for (std::size_t v = 0; v < n; ++v)
        representative[v] = static_cast<std::uint32_t>(v);
    std::int32_t collapses = 0;
    for (const Candidate& c : candidates) {
        const std::uint32_t a = c.lower, b = c.higher;
        // A vertex that was merged, or that neighbours a merge, is out for the rest of this call.
        // Its entries in neighbours, incident and normals may be stale.
        if (touched[a] || touched[b])
            continue;
        // The merged vertex keeps na + nb - 4 neighbours, so a sum of 7 leaves the minimum of 3.
        // Exactly two shared neighbours, the corners opposite the edge, keep the collapse from
        // pinching the surface.
        if (neighbours[a].size() + neighbours[b].size() < 7 || commonNeighbours(neighbours[a], neighbours[b]) != 2)
            continue;
        const Vec3 m = 0.5 * (mesh.vertices[a] + mesh.vertices[b]);
        bool safe = true;
        for (const std::uint32_t end : {a, b}) {
            for (std::uint32_t t : incident[end]) {
                const auto& tri = mesh.triangles[t];
                const bool hasA = std::find(tri.begin(), tri.end(), a) != tri.end();
                const bool hasB = std::find(tri.begin(), tri.end(), b) != tri.end();
                // Triangles holding both ends disappear, so only those that stay are tested.
                if (hasA && hasB)
                    continue;
                std::array<Vec3, 3> p{};
                for (std::size_t k = 0; k < 3; ++k)
                    p[k] = tri[k] == a || tri[k] == b ? m : mesh.vertices[tri[k]];
                // Recomputes the triangle with the midpoint in place. It must keep some area and
                // turn by no more than about 63 degrees, the angle whose cosine is 0.45.
                const Vec3 K = cross(p[1] - p[0], p[2] - p[0]);
                const double lk = length(K);
                if (lk <= 1e-12 || dot(K, normals[t]) < 0.45 * lk) {
                    safe = false;
                    break;
                }
            }
            if (!safe)
                break;
        }
        if (!safe)
            continue;
        touched[a] = touched[b] = true;
        for (const std::uint32_t end : {a, b})
            for (std::uint32_t w : neighbours[end])
                touched[w] = true;
        // The survivor is now touched and cannot be folded into another vertex, so a single lookup
        // in representative is enough later.
        representative[b] = a;
        merged[a] = true;
        mesh.vertices[a] = m;
        if (hasUvs)
            uvTable[a] = {0.5 * (uvTable[a][0] + uvTable[b][0]), 0.5 * (uvTable[a][1] + uvTable[b][1])};
        if (mesh.rig)
            mesh.rig->weights[a] = blendSkinWeights(mesh.rig->weights[a], mesh.rig->weights[b], 0.5);
        if (!mesh.normals.empty()) {
            // Opposite normals cancel out and cannot be normalised; the survivor then keeps its
            // own.
            const Vec3 sum = mesh.normals[a] + mesh.normals[b];
            if (length(sum) > 1e-12)
                mesh.normals[a] = sum / length(sum);
        }
        if (++collapses >= limit)
            break;
    }
    if (collapses == 0)
        return 0;

    PolygonMesh rebuilt;
    if (mesh.rig)
        rebuilt.rig = MeshRig{mesh.rig->bones, {}};
    // newIndex maps old vertices to new ones, -1 until first used; oldOf and sources map new
    // vertices and triangles back. Numbering by first use drops folded vertices and those no
    // triangle refers to.
    std::vector<std::int64_t> newIndex(n, -1);
    std::vector<std::uint32_t> oldOf;
    std::vector<std::uint64_t> sources;
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        std::array<std::uint32_t, 3> r{};
        for (std::size_t k = 0; k < 3; ++k)
            r[k] = representative[mesh.triangles[t][k]];
        // Drops the triangles that lay on a collapsed edge, two for each collapse.
        if (r[0] == r[1] || r[1] == r[2] || r[0] == r[2])
            continue;
        std::array<std::uint32_t, 3> tri{};
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint32_t v = r[k];
            if (newIndex[v] < 0) {
                newIndex[v] = static_cast<std::int64_t>(rebuilt.vertices.size());
                rebuilt.vertices.push_back(mesh.vertices[v]);
                if (mesh.rig)
                    rebuilt.rig->weights.push_back(mesh.rig->weights[v]);
                if (!mesh.normals.empty())
                    rebuilt.normals.push_back(mesh.normals[v]);
                oldOf.push_back(v);
            }
            tri[k] = static_cast<std::uint32_t>(newIndex[v]);
            // Only a merged vertex takes the averaged UV; others keep their corner's own, which
            // preserves seams.
            if (hasUvs)
                rebuilt.uvs.push_back(merged[v] ? uvTable[v] : mesh.uvs[3 * t + k]);
        }
        rebuilt.triangles.push_back(tri);
        sources.push_back(t);
    }
    validatePolygonMesh(rebuilt);
    // Must be counted before the move replaces the old triangle list.
    const std::size_t removed = mesh.triangles.size() - rebuilt.triangles.size();
    const std::size_t oldVertexCount = n;
    mesh = std::move(rebuilt);

    remapMeshFaceAttributes(entity, mesh.triangles.size(), sources);
    QJsonObject carried = selection;
    const QByteArray mask = base64FromJson(selection.value(QLatin1String("mask")));
    // The mask holds one byte per vertex and is remapped only when its size matches the old vertex
    // count. A merged vertex takes the byte of its lower end.
    if (selection.contains(QLatin1String("mask")) && static_cast<std::size_t>(mask.size()) == oldVertexCount) {
        QByteArray kept(static_cast<qsizetype>(oldOf.size()), '\0');
        for (std::size_t i = 0; i < oldOf.size(); ++i)
            kept[static_cast<qsizetype>(i)] = mask[static_cast<qsizetype>(oldOf[i])];
        carried.insert(QLatin1String("mask"), base64Json(kept));
    }
    carryFaceSets(carried, sources);
    // Comes last because the selection is stored against the rebuilt mesh.
    storeMeshSelection(entity, mesh, carried);
    return removed;
}

} // namespace ruvo
