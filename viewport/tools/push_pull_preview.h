#pragma once

#include "geometry/exact/display_mesh.h"
#include "model/records/vec3.h"

#include <cstdint>
#include <map>
#include <vector>

namespace ruvo {

struct DisplayTopology;

// The fast drag preview of push/pull: the display mesh with the picked face's
// triangles moved by normal × distance and side walls from its edges, made
// without touching the exact solid. `faceEdges` are the face's 0-based edge
// indices (as the display topology lists them); the old outline of the edges
// in `mergedEdges` collapses, as the exact result merges those seams away.
Mesh pushPullPreviewMesh(const Mesh& mesh, const std::vector<std::int32_t>& faceEdges, int faceIndex,
                         const Vec3& normal, double distance, const std::vector<std::int32_t>& mergedEdges = {});

// The 0-based edges of face `faceIndex` whose neighbouring face runs along
// the push direction: a plane parallel to it, or a cylinder with its axis along
// it. Pushing the face only lengthens such a side face, so no seam is left there.
std::vector<std::int32_t> pushPullSeamEdges(const DisplayTopology& topology, int faceIndex, const Vec3& direction);

} // namespace ruvo
