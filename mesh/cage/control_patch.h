#pragma once

#include "model/records/vec3.h"

#include <cstdint>
#include <vector>

namespace ruvo {

struct PolygonMesh;
struct SubdCageEdit;

// A disk of control faces picked on a cage: whole logical quads, their one
// boundary loop (winding order, starting at its lowest vertex) with the
// patch triangle owning each loop edge, the loop's centre, the outward
// normal and the vertices strictly inside.
struct ControlPatch {
    std::vector<bool> triangles;
    std::vector<bool> interiorVertices;
    std::vector<std::uint32_t> boundary;
    std::vector<std::uint32_t> edgeOwners;
    Vec3 centre;
    Vec3 normal;
};

// Completes the seeds (valid cage triangle indices) to whole logical quads
// and checks the patch: connected, surrounded by faces, one boundary loop
// of 3-128 edges, a stable outward direction. Changes nothing.
ControlPatch controlPatchBoundary(const PolygonMesh& cage, const SubdCageEdit& edit,
                                  const std::vector<std::int32_t>& seeds);

// The cage triangle under a triangle of the evaluated surface at the saved
// level: every control face covers count x 2 x 4^(level - 1) of them.
std::int32_t cageTriangleOfEvaluated(const SubdCageEdit& edit, std::int64_t evaluated);

} // namespace ruvo
