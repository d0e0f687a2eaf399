#pragma once

#include "mesh/cage/cage_bridge.h"

#include <QJsonObject>

#include <gp_Trsf.hxx>

#include <atomic>
#include <optional>

namespace ruvo {

// Joins the donor's SubD cage to the receiver's through a ring of quads (and
// transition triangles) between two facing patches, in the receiver's space,
// and evaluates the joined cage at `level` (automatic when absent). The
// receiver mesh and entity change only when the whole bridge succeeds; the
// donor is never changed for the caller. `cancel` stops the ring search and
// the surface checks.
QJsonObject bridgeSubdCages(PolygonMesh& receiverMesh, Entity& receiverEntity, CagePatchPick receiverPatch,
                            PolygonMesh donorMesh, Entity donorEntity, CagePatchPick donorPatch,
                            const gp_Trsf& donorToReceiver, std::optional<int> level,
                            const std::atomic<bool>* cancel);

} // namespace ruvo
