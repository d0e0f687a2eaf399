/*
 * Splits chosen mesh edges and replaces each triangle by one to four pieces. The rebuild asks for
 * a fraction on every triangle side, splitEdgeVertex makes or reuses the vertex there, and
 * rebuildSplitTriangle appends the pieces to a separate list that replaces the old triangles at
 * the end. Two optional records link old and new: sources has an entry per new triangle, parents
 * one per new vertex. carrySculptMask uses both afterwards to move a selection onto the rebuilt
 * mesh.
 */
#include "mesh/core/edge_split_rebuild.h"

#include "mesh/core/mesh_face_carry.h"
#include "mesh/core/mesh_identity.h"
#include "model/records/entity.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ruvo {
namespace {

[[noreturn]] void overLimit()
{
    throw std::runtime_error("Choose a smaller region to stay within the mesh size limit.");
}

template <typename FractionOf>
std::size_t rebuild(PolygonMesh& mesh, const FractionOf& fractionOf, std::vector<std::uint64_t>* sources,
                    ParentEdges* parents)
{
    const std::size_t oldCount = mesh.triangles.size();
    EdgeSplitContext split{mesh, {}, parents};
    TriangleRebuildContext rebuilt;
    rebuilt.sources = sources;
    rebuilt.hasUvs = !mesh.uvs.empty();
    rebuilt.triangles.reserve(oldCount);
    rebuilt.uvs.reserve(mesh.uvs.size());
    // New vertices go into the mesh during the loop, while its old triangles and UVs stay in place
    // because later turns still read them.
    for (std::size_t t = 0; t < oldCount; ++t) {
        const auto tri = mesh.triangles[t];
        std::array<double, 3> fractions{};
        std::array<std::int32_t, 3> splits{};
        for (std::size_t k = 0; k < 3; ++k) {
            fractions[k] = fractionOf(tri[k], tri[(k + 1) % 3]);
            splits[k] = splitEdgeVertex(split, tri[k], tri[(k + 1) % 3], fractions[k]);
        }
        rebuilt.source = t;
        rebuildSplitTriangle(rebuilt, mesh, t, splits, fractions);
    }
    // An empty cache means that no side had a non-zero fraction. If sources was given, it has
    // still received one entry per triangle, each naming itself.
    if (split.cache.empty())
        return 0;
    mesh.triangles = std::move(rebuilt.triangles);
    mesh.uvs = std::move(rebuilt.uvs);
    validatePolygonMesh(mesh);
    return mesh.triangles.size() - oldCount;
}

} // namespace

double edgeFraction(const EdgeFractions& fractions, std::uint32_t a, std::uint32_t b)
{
    const auto it = fractions.find(edgeKey(a, b));
    if (it == fractions.end())
        return 0.0;
    // A fraction of 0.25 stored for edge 3-8 reads as 0.25 from 3 to 8 and as 0.75 from 8 to 3,
    // which is the same point. As 0 means unsplit, a cut lies strictly between 0 and 1.
    return a < b ? it->second : 1.0 - it->second;
}

double cutFraction(const CutEdges& cut, std::uint32_t a, std::uint32_t b)
{
    // A fraction held for an edge outside the set is ignored, so the set alone decides what may be
    // split.
    if (!cut.edges.contains(edgeKey(a, b)))
        return 0.0;
    return edgeFraction(cut.fractions, a, b);
}

double lerpExact(double a, double b, double t)
{
    // With ends of opposite sign or a zero, b - a could overflow, while this weighted sum cannot
    // for t from 0 to 1 and gives a and b exactly at the ends.
    if ((a <= 0.0 && b >= 0.0) || (a >= 0.0 && b <= 0.0))
        return t * b + (1.0 - t) * a;
    if (t == 1.0)
        return b;
    // Rounding can carry r slightly past b, so it is held at b from whichever side a lies on.
    const double r = a + t * (b - a);
    return b > a ? std::min(r, b) : std::max(r, b);
}

MeshUv lerpUv(const MeshUv& a, const MeshUv& b, double t)
{
    return {lerpExact(a[0], b[0], t), lerpExact(a[1], b[1], t)};
}

std::int32_t splitEdgeVertex(EdgeSplitContext& context, std::uint32_t a, std::uint32_t b, double t)
{
    if (t == 0.0)
        return -1;
    PolygonMesh& mesh = context.mesh;
    // The new index is the vertex count before the push. A neighbouring triangle that shares the
    // edge finds this entry and reuses the vertex, so no crack opens between them.
    const auto [it, added] = context.cache.try_emplace(edgeKey(a, b), static_cast<std::uint32_t>(mesh.vertices.size()));
    if (!added)
        return static_cast<std::int32_t>(it->second);
    if (mesh.vertices.size() >= maxMeshVertices)
        overLimit();
    const Vec3 pa = mesh.vertices[a];
    const Vec3 pb = mesh.vertices[b];
    mesh.vertices.push_back(pa + t * (pb - pa));
    // Parents, skin weights and normals are appended together with the position. This keeps
    // weights and normals parallel to the vertices, and parents in the order the vertices were
    // made.
    if (context.parents)
        context.parents->push_back({a, b});
    if (mesh.rig)
        mesh.rig->weights.push_back(blendSkinWeights(mesh.rig->weights[a], mesh.rig->weights[b], t));
    if (!mesh.normals.empty()) {
        const Vec3 na = mesh.normals[a];
        const Vec3 n = (1.0 - t) * na + t * mesh.normals[b];
        const double l = length(n);
        // Opposite normals cancel out near the middle; dividing by that tiny length would give a
        // meaningless direction, so the normal of a is used.
        mesh.normals.push_back(l > 1e-7 ? n / l : na);
    }
    return static_cast<std::int32_t>(it->second);
}

void appendRebuiltTriangle(TriangleRebuildContext& context, int i, int j, int k)
{
    if (context.triangles.size() >= maxMeshTriangles)
        overLimit();
    if (context.sources)
        context.sources->push_back(context.source);
    const auto& s = context.slot;
    context.triangles.push_back({static_cast<std::uint32_t>(s[static_cast<std::size_t>(i)]),
                                 static_cast<std::uint32_t>(s[static_cast<std::size_t>(j)]),
                                 static_cast<std::uint32_t>(s[static_cast<std::size_t>(k)])});
    if (context.hasUvs) {
        for (const int slot : {i, j, k})
            context.uvs.push_back(context.slotUv[static_cast<std::size_t>(slot)]);
    }
}

void rebuildSplitTriangle(TriangleRebuildContext& context, const PolygonMesh& mesh, std::size_t t,
                          const std::array<std::int32_t, 3>& splits, const std::array<double, 3>& fractions)
{
    const auto& tri = mesh.triangles[t];
    for (std::size_t k = 0; k < 3; ++k) {
        context.slot[k] = static_cast<std::int32_t>(tri[k]);
        context.slot[3 + k] = splits[k];
    }
    // UVs belong to triangle corners, not vertices, so two triangles sharing a split vertex each
    // interpolate their own and a seam stays intact. An unsplit edge gets a value here that no
    // piece uses.
    if (context.hasUvs) {
        for (std::size_t k = 0; k < 3; ++k)
            context.slotUv[k] = mesh.uvs[3 * t + k];
        for (std::size_t k = 0; k < 3; ++k)
            context.slotUv[3 + k] = lerpUv(context.slotUv[k], context.slotUv[(k + 1) % 3], fractions[k]);
    }
    const int split = (splits[0] >= 0 ? 1 : 0) + (splits[1] >= 0 ? 1 : 0) + (splits[2] >= 0 ? 1 : 0);
    if (split == 0) {
        appendRebuiltTriangle(context, 0, 1, 2);
    } else if (split == 3) {
        // Three pieces keep one old corner each, and the last joins the three split vertices.
        appendRebuiltTriangle(context, 0, 3, 5);
        appendRebuiltTriangle(context, 3, 1, 4);
        appendRebuiltTriangle(context, 5, 4, 2);
        appendRebuiltTriangle(context, 3, 4, 5);
    } else if (split == 1) {
        // The split edge runs from w to v, and a is the corner opposite. If only edge 1-2 is
        // split, w = 1, v = 2 and a = 0, giving slots 1, 4, 0 and 4, 2, 0.
        const int w = splits[0] >= 0 ? 0 : splits[1] >= 0 ? 1 : 2;
        const int v = (w + 1) % 3;
        const int a = (w + 2) % 3;
        appendRebuiltTriangle(context, w, 3 + w, a);
        appendRebuiltTriangle(context, 3 + w, v, a);
    } else {
        // w is the split edge whose successor is split too.
        const int w = splits[0] >= 0 && splits[1] >= 0 ? 0 : splits[1] >= 0 && splits[2] >= 0 ? 1 : 2;
        const int v = (w + 1) % 3;
        const int a = (w + 2) % 3;
        // The second piece cuts off corner v; the four-sided rest is divided from the split vertex
        // 3 + w to a. With edges 2-0 and 0-1 split, w = 2, v = 0 and a = 1, giving slots 2, 5, 1,
        // then 5, 0, 3, then 5, 3, 1.
        appendRebuiltTriangle(context, w, 3 + w, a);
        appendRebuiltTriangle(context, 3 + w, v, 3 + v);
        appendRebuiltTriangle(context, 3 + w, 3 + v, a);
    }
}

MeshWeights blendSkinWeights(const MeshWeights& first, const MeshWeights& second, double t)
{
    std::vector<MeshInfluence> list;
    list.reserve(8);
    for (const MeshInfluence& in : first)
        list.push_back({in.bone, in.weight * (1.0 - t)});
    for (const MeshInfluence& in : second) {
        if (!(in.weight > 0.0))
            continue;
        // A bone in both records must end as one influence. Bone 2 at 1.0 blended at t = 0.5 with
        // bones 2 and 5 at 0.5 each gives 0.75 and 0.25.
        const auto same = std::find_if(list.begin(), list.end(), [&](const MeshInfluence& e) { return e.bone == in.bone; });
        if (same != list.end())
            same->weight += in.weight * t;
        else
            list.push_back({in.bone, in.weight * t});
    }
    return normalizeSkinInfluences(std::move(list));
}

MeshWeights normalizeSkinInfluences(std::vector<MeshInfluence> list)
{
    // The negated test drops NaN weights too. If nothing is left, the loops below do not run, so
    // there is no division by zero and the default record is returned.
    std::erase_if(list, [](const MeshInfluence& e) { return !(e.weight > 0.0); });
    std::stable_sort(list.begin(), list.end(), [](const MeshInfluence& l, const MeshInfluence& r) { return l.weight > r.weight; });
    // The sum is taken after the cut, so the kept weights add up to 1: weights 4, 2, 1, 1, 1
    // become 0.5, 0.25, 0.125, 0.125.
    if (list.size() > 4)
        list.resize(4);
    double sum = 0.0;
    for (const MeshInfluence& e : list)
        sum += e.weight;
    MeshWeights result{};
    for (std::size_t i = 0; i < list.size(); ++i)
        result[i] = {list[i].bone, list[i].weight / sum};
    return result;
}

std::size_t rebuildWithEdgeSplits(PolygonMesh& mesh, const EdgeFractions& fractions,
                                  std::vector<std::uint64_t>* sources, ParentEdges* parents)
{
    return rebuild(mesh, [&](std::uint32_t a, std::uint32_t b) { return edgeFraction(fractions, a, b); }, sources,
                   parents);
}

std::size_t rebuildWithCutEdges(PolygonMesh& mesh, const CutEdges& cut, std::vector<std::uint64_t>* sources,
                                ParentEdges* parents)
{
    return rebuild(mesh, [&](std::uint32_t a, std::uint32_t b) { return cutFraction(cut, a, b); }, sources, parents);
}

void carrySculptMask(Entity& entity, const PolygonMesh& mesh, QJsonObject selection,
                     const std::vector<std::uint64_t>& sources, const ParentEdges& parents,
                     const std::vector<double>& fractions)
{
    if (selection.isEmpty())
        return;
    QByteArray mask = base64FromJson(selection.value(QLatin1String("mask")));
    const auto oldLength = static_cast<std::size_t>(mask.size());
    // The mask holds one byte per old vertex, so parents must account for exactly the vertices
    // added since. Otherwise the mask stays as it was, and the face sets are still carried.
    if (!mask.isEmpty() && mesh.vertices.size() >= oldLength && parents.size() == mesh.vertices.size() - oldLength) {
        for (std::size_t i = 0; i < parents.size(); ++i) {
            const auto [a, b] = parents[i];
            // A parent that is itself a new vertex has no byte in the old mask. A zero is still
            // appended, because skipping it would shift the bytes of all later vertices.
            if (a >= oldLength || b >= oldLength) {
                mask.append('\0');
                continue;
            }
            const double t = fractions.empty() ? 0.5 : fractions[i];
            // The bytes are read as unsigned, since a signed char would turn 200 into -56. Parents
            // 0 and 255 at 0.5 give 127.5, which is stored as 128.
            const double value = lerpExact(static_cast<unsigned char>(mask[static_cast<qsizetype>(a)]),
                                           static_cast<unsigned char>(mask[static_cast<qsizetype>(b)]), t);
            mask.append(static_cast<char>(static_cast<unsigned char>(std::clamp(std::round(value), 0.0, 255.0))));
        }
        selection.insert(QLatin1String("mask"), base64Json(mask));
    }
    carryFaceSets(selection, sources);
    storeMeshSelection(entity, mesh, selection);
}

} // namespace ruvo
