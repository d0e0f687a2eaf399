#pragma once

#include "model/records/polygon_mesh.h"

#include <QByteArray>
#include <QJsonObject>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace ruvo {

struct Entity;
struct SubdCageEdit;

// The lists one ring cut builds: triangles with their UVs and sources, and
// the new cage's quad pairs as a big-endian stream.
struct CageCutLists {
    std::vector<std::array<std::uint32_t, 3>> triangles;
    std::vector<MeshUv> uvs;
    std::vector<std::uint64_t> sources;
    QByteArray pairs;
    bool hasUvs = false;
};

// Appends the quad q0-q3 as the paired triangles (q0, q1, q2), (q0, q2, q3).
void appendCageQuad(CageCutLists& lists, const std::array<std::uint32_t, 4>& corners,
                    const std::array<MeshUv, 4>& uvs, std::uint64_t source);

// Cuts the ring of control quads through edge a-b of a cage prepared by
// controlCageForEditing at fraction t, carrying layout, creases, mask, face
// sets and appearance, checks the cut cage and applies SubD again at the
// saved level. In place: callers pass copies. Returns the result object.
QJsonObject loopCutCage(QJsonObject& result, PolygonMesh& cage, Entity& entity, const SubdCageEdit& edit,
                        std::uint32_t a, std::uint32_t b, double t, const std::atomic<bool>* cancel);

} // namespace ruvo
