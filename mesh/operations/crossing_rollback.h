#pragma once

#include "model/records/vec3.h"

#include <vector>

namespace ruvo {

struct PolygonMesh;

// Takes back, toward `previous`, the moves that made triangles of `mesh`
// cross or fold onto each other, until none do. `previous` holds a placement
// of the same vertices in which no two triangles cross. A vertex caught in a
// crossing has its move halved, and after eight rounds is put back. Returns
// the number of vertices taken back at all.
std::size_t rollBackCrossings(PolygonMesh& mesh, const std::vector<Vec3>& previous);

} // namespace ruvo
