#pragma once

#include "geometry/exact/mesh_normals.h"
#include "mesh/core/edge_split_rebuild.h"
#include "model/records/vec3.h"

#include <QJsonObject>

#include <cstdint>
#include <vector>

namespace ruvo {

struct Entity;
struct PolygonMesh;

// What one detail pass decides from: the mesh as it was before the pass.
struct DetailSplitContext {
    const std::vector<double>* weights = nullptr; // one per vertex
    const MeshEdgeMap* edges = nullptr;
    const std::vector<bool>* region = nullptr;    // one bit per triangle, or empty
    const std::vector<Vec3>* positions = nullptr;
    double detailLength = 0.0;
    double radius = 0.0;
    int pickedTriangle = -1;
    std::array<std::uint32_t, 3> pickedCorners{};
    Vec3 centre;
    bool mirror = false;
};

// Before a stamp, splits the edges under the brush (and its mirror image)
// that are longer than "detail_edge_mm", in up to "detail_passes" passes,
// carrying face paint, mask and face sets; the brush's "face" and the
// region's seed and triangles are rewritten to the same places on the new
// mesh. Returns the triangles added; 0 without "detail_edge_mm".
int refineSculptDetail(PolygonMesh& mesh, Entity& entity, QJsonObject& region, QJsonObject& brush);

// One pass: every edge that needsDetailSplit selects split at its midpoint.
std::size_t splitDetailEdges(PolygonMesh& mesh, const DetailSplitContext& context, std::vector<std::uint64_t>& sources,
                             ParentEdges& parents);

bool needsDetailSplit(const DetailSplitContext& context, std::uint32_t a, std::uint32_t b);

// Of the pieces of old triangle `old`, the first that holds the centre (within
// 0.00001 mm), else the one whose centroid is nearest.
int childTriangleAt(const std::vector<std::uint64_t>& sources, const PolygonMesh& mesh, const Vec3& centre, int old);

} // namespace ruvo
