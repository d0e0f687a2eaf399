#pragma once

#include "model/records/vec3.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace ruvo {

struct PolygonMesh;

// One undirected edge of a triangle mesh; forward runs lower -> upper.
// Half-edge numbers are corner numbers (3 * triangle + corner).
struct MeshEdge {
    std::uint32_t lower = 0;
    std::uint32_t upper = 0;
    std::int32_t forward = -1;
    std::int32_t backward = -1;
    bool nonManifold = false;
};

// Keyed by lower * 2^32 + upper.
using MeshEdgeMap = std::unordered_map<std::uint64_t, MeshEdge>;

// Triangles meeting at under 48 degrees shade smoothly: the cosine of that.
inline constexpr double smoothShadingCosine = 0.669130606;

// Unit normal of the triangle p0 p1 p2, (0, 0, 0) for a degenerate one.
Vec3 unitTriangleNormal(const Vec3& p0, const Vec3& p1, const Vec3& p2);

// Unit normal per triangle, (0, 0, 0) for a degenerate one.
std::vector<Vec3> triangleNormals(const PolygonMesh& mesh, const std::vector<Vec3>& positions);

MeshEdgeMap buildEdgeMap(const PolygonMesh& mesh);

// The same edges in order of first appearance, found in per-vertex buckets:
// for callers that only walk the edges, without a hash map's cost.
std::vector<MeshEdge> buildEdgeList(const PolygonMesh& mesh);

// Group representative per corner: corners around a vertex share a group
// when manifold edges between triangles meeting at under 48 degrees link them.
std::vector<int> groupSmoothCorners(const MeshEdgeMap& edges, std::size_t cornerCount,
                                    const std::vector<Vec3>& triangleNormals);

// Group representative per corner: the face fans around each vertex, corners
// joined across every manifold edge.
std::vector<int> cornerFans(const MeshEdgeMap& edges, std::size_t cornerCount);
std::vector<int> cornerFans(const std::vector<MeshEdge>& edges, std::size_t cornerCount);

}  // namespace ruvo
