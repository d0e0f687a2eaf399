#pragma once

#include "model/records/mesh_rig.h"
#include "model/records/polygon_mesh.h"

#include <QJsonObject>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ruvo {

struct Entity;

// Cut fraction per undirected edge key, measured from the lower vertex.
using EdgeFractions = std::unordered_map<std::uint64_t, double>;
using ParentEdges = std::vector<std::array<std::uint32_t, 2>>;

// The stored fraction read for the directed edge a -> b; 0 without entry.
double edgeFraction(const EdgeFractions& fractions, std::uint32_t a, std::uint32_t b);

// A ring's cut edges with their fractions.
struct CutEdges {
    std::unordered_set<std::uint64_t> edges;
    EdgeFractions fractions;
};

// 0 for an edge outside the set, else its fraction read from a to b.
double cutFraction(const CutEdges& cut, std::uint32_t a, std::uint32_t b);

// Exact at 0 and 1 and monotonic in t; never passes b.
double lerpExact(double a, double b, double t);
MeshUv lerpUv(const MeshUv& a, const MeshUv& b, double t);

// Where new edge vertices go: appended to the mesh, one per undirected edge.
struct EdgeSplitContext {
    PolygonMesh& mesh;
    std::unordered_map<std::uint64_t, std::uint32_t> cache;
    ParentEdges* parents = nullptr;
};

// The new triangles of one rebuild. Slots 0-2 are the source triangle's
// corners, 3-5 the split vertices of its edges 0-1, 1-2 and 2-0 (-1 unsplit).
struct TriangleRebuildContext {
    std::vector<std::array<std::uint32_t, 3>> triangles;
    std::vector<std::uint64_t>* sources = nullptr;
    std::uint64_t source = 0;
    std::array<std::int32_t, 6> slot{};
    bool hasUvs = false;
    std::vector<MeshUv> uvs;
    std::array<MeshUv, 6> slotUv{};
};

// The vertex at fraction t from a to b, made on first use of the edge with
// blended skin and normal; -1 for t = 0. Throws at the vertex limit.
std::int32_t splitEdgeVertex(EdgeSplitContext& context, std::uint32_t a, std::uint32_t b, double t);

// Appends the triangle of slots i, j, k with its source and UVs; throws at
// the triangle limit.
void appendRebuiltTriangle(TriangleRebuildContext& context, int i, int j, int k);

// Fills the slots of source triangle t from its split vertices and edge
// fractions (each measured from the edge's first corner), then appends its
// one to four pieces in the winding of the source.
void rebuildSplitTriangle(TriangleRebuildContext& context, const PolygonMesh& mesh, std::size_t t,
                          const std::array<std::int32_t, 3>& splits, const std::array<double, 3>& fractions);

// Influences of the first record at 1 - t plus the second's at t, merged by
// bone, the four largest kept and normalised.
MeshWeights blendSkinWeights(const MeshWeights& first, const MeshWeights& second, double t);

// A skin record from any list of influences: weights of 0 or less dropped,
// largest first (earlier first among equals), four kept, summing to 1.
MeshWeights normalizeSkinInfluences(std::vector<MeshInfluence> list);

// Rebuilds the mesh with every edge of non-zero fraction split; returns the
// triangles added (0 and the mesh untouched when nothing was split).
std::size_t rebuildWithEdgeSplits(PolygonMesh& mesh, const EdgeFractions& fractions,
                                  std::vector<std::uint64_t>* sources = nullptr, ParentEdges* parents = nullptr);
std::size_t rebuildWithCutEdges(PolygonMesh& mesh, const CutEdges& cut, std::vector<std::uint64_t>* sources = nullptr,
                                ParentEdges* parents = nullptr);

// Carries the selection that was current before a rebuild (mask bytes
// interpolated onto new edge vertices, face sets through the sources) and
// stores it for the new mesh. Empty fractions mean 0.5 for every vertex.
void carrySculptMask(Entity& entity, const PolygonMesh& mesh, QJsonObject selection,
                     const std::vector<std::uint64_t>& sources, const ParentEdges& parents,
                     const std::vector<double>& fractions);

} // namespace ruvo
