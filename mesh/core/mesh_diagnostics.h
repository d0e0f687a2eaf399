#pragma once

#include "mesh/core/triangle_tests.h"

#include <QJsonObject>

#include <atomic>
#include <optional>

namespace ruvo {

struct PolygonMesh;

// Topology and quality report of a mesh in posed local millimetres:
// components, edges, boundary loops, Euler characteristic and genus,
// non-manifold and winding faults, triangle quality, bend angles, area and
// volume. deep adds the self-intersection, wall-thickness and
// coincident-vertex passes; a region limits the local counts to the
// triangles touching it. Throws "Mesh diagnostics cancelled." on cancel.
// `box`, when given, is the mesh's posed box in its own frame, which the
// caller already has (ownMeshBounds).
QJsonObject meshDiagnostics(const PolygonMesh& mesh, bool deep, const std::optional<MeshSphereRegion>& region,
                            const std::atomic<bool>* cancel, const Bounds* box = nullptr);

} // namespace ruvo
