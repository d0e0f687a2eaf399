#pragma once

#include "geometry/exact/mesh_normals.h"

namespace ruvo {

struct PolygonMesh;

// True when some vertex's corners fall into two or more face fans (a pinch
// point where separate sheets meet); edges is the mesh's edge table.
bool hasPinchedFans(const PolygonMesh& mesh, const MeshEdgeMap& edges);
bool hasPinchedFans(const PolygonMesh& mesh, const std::vector<MeshEdge>& edges);

} // namespace ruvo
