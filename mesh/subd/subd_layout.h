#pragma once

#include "model/records/polygon_mesh.h"

#include <QJsonObject>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ruvo {

struct Entity;

// One logical face of a cage or of a refined level. A triangle face leaves
// its fourth corner 0; every child face keeps its parent's source triangle.
struct SubdFace {
    std::array<std::uint32_t, 4> corner{};
    std::array<MeshUv, 4> uv{};
    int count = 3;
    int source = 0;

    friend bool operator==(const SubdFace&, const SubdFace&) = default;
};

// Two triangles sharing an edge, read as one four-sided face.
struct LogicalQuad {
    std::array<std::uint32_t, 4> corner{};
    int first = 0;
    int second = 0;

    friend bool operator==(const LogicalQuad&, const LogicalQuad&) = default;
};

// The quad (s, w, e, r) of triangles A and B: s -> e the first edge of A
// that B runs backwards, r and w the two third vertices. None when no edge
// of A qualifies.
std::optional<std::array<std::uint32_t, 4>> quadCorners(const std::array<std::uint32_t, 3>& a,
                                                        const std::array<std::uint32_t, 3>& b);

// The entity's saved "quad_layout" for this mesh; empty when it is missing,
// stale or invalid in any pair.
std::vector<LogicalQuad> readQuadLayout(const Entity& entity, const PolygonMesh& mesh);

// Pairs the mesh's triangles automatically (neighbours within the angle,
// same colour, material and UVs, convex, not too thin), stores the layout
// as "quad_layout" (or removes it without pairs) and reports the coverage.
QJsonObject quadLayoutReport(Entity& entity, const PolygonMesh& mesh, double angleDegrees);

// The cage's logical faces: quads in pair order, then the unpaired
// triangles. Refuses non-manifold cages. layoutOut receives the pairs that
// became quads; with layoutGiven an empty saved layout is not re-paired.
std::vector<SubdFace> subdControlFaces(const PolygonMesh& mesh, Entity entity, bool layoutGiven,
                                       QJsonObject& layoutOut);
// The same faces, leaving the layout record to the caller: pairsOut
// receives the pairs that became quads, topologyId the cage's id when the
// saved layout needed it (else it is emptied).
std::vector<SubdFace> subdControlFaces(const PolygonMesh& mesh, const Entity& entity, bool layoutGiven,
                                       std::vector<std::pair<int, int>>& pairsOut, QString& topologyId);

// Face colours and materials of the surface evaluated from these control
// faces at a level from 1 to 3: a face's children follow it in order, two
// triangles each, and take its source's appearance.
void remapSubdFaceAppearance(Entity& entity, const std::vector<SubdFace>& controlFaces, int level);

// {"topology_id", "pairs"} of a pair list.
QJsonObject quadLayoutRecord(const PolygonMesh& mesh, const std::vector<std::pair<int, int>>& pairs);
QJsonObject quadLayoutRecord(const QString& topologyId, const std::vector<std::pair<int, int>>& pairs);
// The record of the pairs (2q, 2q + 1) for q below quadCount: an evaluated
// surface's quads, two triangles each.
QJsonObject evaluatedQuadLayoutRecord(const QString& topologyId, std::size_t quadCount);

} // namespace ruvo
