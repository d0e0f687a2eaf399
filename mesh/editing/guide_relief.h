#pragma once

#include "mesh/core/edge_split_rebuild.h"
#include "mesh/editing/guide_path.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace ruvo {

struct Entity;
struct PolygonMesh;

// What a relief did to the triangles: for each final triangle the triangle
// of the mesh before it that holds it, and for each added vertex its edge.
struct ReliefResult {
    std::vector<std::uint64_t> sourceTriangles;
    ParentEdges splitEdges;
};

// Raises (or sinks, for a negative height) a raised-cosine ridge along the
// guide over the smoothly joined patch the guide reaches from its start
// face, refining the triangles under it first; face paint, the sculpt mask
// and face sets follow. The region (one bit per triangle, or empty) limits it.
void sculptAlongPath(Entity& entity, PolygonMesh& mesh, const GuidePath& guide, const std::vector<bool>& region);

// The relief itself; `weights` (one per vertex, or empty for all 1) grows
// with every added vertex.
ReliefResult reliefAlongGuide(PolygonMesh& mesh, const GuidePath& guide, std::vector<double>& weights,
                              const std::vector<bool>& region);

// Whether the triangle can come within the guide's radius; `guideBox` holds
// the guide points.
bool triangleNearGuide(const std::array<Vec3, 3>& corners, const GuidePath& guide, const Bounds& guideBox);

// Squared distance to the polyline; the largest double for under two points.
double squaredDistanceToGuide(const Vec3& point, const std::vector<Vec3>& points);

// Splits each edge of the set (by edge key) at its midpoint; returns the
// triangles added.
std::size_t splitMarkedEdges(PolygonMesh& mesh, const std::unordered_set<std::uint64_t>& edges,
                             std::vector<std::uint64_t>& sources, ParentEdges& parents);

} // namespace ruvo
