#pragma once

#include "mesh/core/edge_split_rebuild.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdint>
#include <vector>

namespace ruvo {

struct Entity;
struct PolygonMesh;

// One quad a ring crosses: entered through one side, left through the
// opposite one. The flags tell whether each edge runs up in vertex index
// along the ring's common direction.
struct RingSpan {
    std::int32_t quad = 0;
    std::uint64_t entry = 0;
    std::uint64_t diagonal = 0;
    std::uint64_t exit = 0;
    bool entryForward = false;
    bool diagonalForward = false;
    bool exitForward = false;

    friend bool operator==(const RingSpan&, const RingSpan&) = default;
};

// The ring's edges (the start, then each exit as first reached) and spans;
// closed when every ring edge is a side of two quads.
struct EdgeRing {
    std::vector<std::uint64_t> edges;
    std::vector<RingSpan> spans;
    bool closed = true;
};

// Element i of the array as a whole vertex index of the mesh.
std::int32_t readTopologyIndex(const QJsonArray& array, const PolygonMesh& mesh, int i);

// The ring of logical quads (the entity's "quad_layout") crossed by a loop
// cut through edge a-b, walked outward both ways from it.
EdgeRing traceEdgeRing(const Entity& entity, const PolygonMesh& mesh, std::uint32_t a, std::uint32_t b);

// {"spans", "closed", "quad_count", "edge_count"[, "next_quad_offset"]}.
QJsonObject edgeRingJson(const EdgeRing& ring, int offset);

// {"quad_loops", "quad_count"[, "next_quad_offset"]} of the saved layout.
QJsonObject quadLoopsReport(const Entity& entity, const PolygonMesh& mesh, int offset);

// Cut fractions of the start edge, every diagonal and every exit, carried
// from t (measured from a toward b) so neighbouring quads agree.
EdgeFractions orderLoopCutRing(const EdgeRing& ring, std::uint32_t a, std::uint32_t b, double t);

} // namespace ruvo
