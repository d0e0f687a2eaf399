#pragma once

#include "geometry/topology/edge_rebuild.h"

#include <TopoDS_Face.hxx>

#include <map>

namespace ruvo {

// Rebuilds every face that has a changed edge, trying in order: the caller's
// replacement, a plane with holes, planar regions, a fold into triangles,
// ruled faces, and a filled surface. Untouched faces keep their objects.
void rebuildFaces(VertexRebuildTables& tables, const std::map<int, TopoDS_Face>& faceReplacements);

} // namespace ruvo
