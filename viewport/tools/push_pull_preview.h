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
// without touching the exact solid.
Mesh pushPullPreviewMesh(const Mesh& mesh, const std::vector<std::int32_t>& faceEdges, int faceIndex,
                         const Vec3& normal, double distance);

} // namespace ruvo
