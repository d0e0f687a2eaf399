#pragma once

#include "mesh/cage/control_patch.h"
#include "mesh/subd/subd_cage_edit.h"
#include "mesh/subd/subd_creases.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <QByteArray>
#include <QString>

#include <gp_Trsf.hxx>

#include <atomic>
#include <optional>
#include <utility>

namespace ruvo {

// A patch as picked: cage triangles and/or one triangle of the evaluated
// surface, with the cage topology id it was inspected on (empty: unchecked).
struct CagePatchPick {
    std::vector<std::int32_t> triangles;
    std::optional<std::int32_t> face;
    QString topologyId;
};

// One side of a bridge: its cage, entity, cage edit, patch and placement
// into the receiver's frame (identity for the receiver).
struct BridgeInput {
    PolygonMesh mesh;
    Entity entity;
    SubdCageEdit edit;
    ControlPatch patch;
    gp_Trsf placement;
};

// The joined cage being built: triangles with UVs when either input has
// them, the receiver's appearance as default, the logical pairs stream and
// the carried creases.
struct BridgeMeshBuilder {
    PolygonMesh mesh;
    bool hasUvs = false;
    Entity receiver;
    Entity result;
    QByteArray pairs;
    SubdCreases creases;

    // Appends one triangle; its colour and material become entries of the
    // result where they differ from the receiver's or were explicit.
    void appendTriangle(const BridgeInput& source, std::int32_t sourceTriangle, const std::array<std::uint32_t, 3>& corners,
                        const std::array<MeshUv, 3>& uvs);
};

// Which donor position pairs with receiver position 0, and the steps (i, k)
// from (0, 0) to (n, m) that join the loops at least squared distance.
struct BridgeLoopMatch {
    std::uint32_t offset = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> steps;
};

// Takes an input back to its level-0 cage for bridging; refuses saved cage
// masks or face sets and authored normals.
SubdCageEdit checkBridgeInputs(PolygonMesh& mesh, Entity& entity);

// The control patch of a pick on a cage prepared by checkBridgeInputs.
ControlPatch resolveBridgePatch(const PolygonMesh& cage, const SubdCageEdit& edit, const CagePatchPick& pick);

// Copies the input less its patch into the bridge mesh with its logical
// quads, creases and appearance; returns its boundary loop as bridge-mesh
// vertex indices.
std::vector<std::uint32_t> appendBridgeInput(BridgeMeshBuilder& builder, const BridgeInput& input);

// Best cyclic alignment and pairing of two loops of 3-128 points; polls the
// cancel flag once per donor offset.
BridgeLoopMatch buildCageBridge(const std::vector<Vec3>& receiver, const std::vector<Vec3>& donor,
                                const std::atomic<bool>* cancel);

} // namespace ruvo
