#pragma once

#include "mesh/core/edge_split_rebuild.h"

#include <QJsonObject>

#include <cstdint>
#include <vector>

namespace ruvo {

struct Entity;
struct PolygonMesh;

// What an extrusion returns beside the changed mesh: its report, one source
// triangle per triangle of the new mesh, and (v, v) for every duplicated
// vertex, so that a carried mask copies the vertex it came from.
struct ExtrusionResult {
    QJsonObject report;
    std::vector<std::uint64_t> sources;
    ParentEdges parents;
};

// Moves a connected, planar, consistently oriented region (one bit per
// triangle; empty means the whole mesh) by a signed distance along its
// normal with side walls; a loose sheet becomes a closed slab. Every check
// that can refuse runs before the mesh changes; face appearance follows.
ExtrusionResult extrudeMeshRegion(PolygonMesh& mesh, Entity& entity, const std::vector<bool>& region, double distance);

} // namespace ruvo
