#pragma once

#include "model/records/polygon_mesh.h"
#include "model/records/vec3.h"

#include <gp_Trsf.hxx>

namespace ruvo {

// The box of the mesh (posed when its rig holds a pose) in its own frame,
// worked out in parts.
Bounds ownMeshBounds(const PolygonMesh& mesh);

// The box of the mesh under `placement`, given its own box `own`. A
// placement that only moves the mesh moves the box with it, each corner
// rounded as the vertex it came from, so the vertices are not looked
// through again; any other placement places every vertex.
Bounds placedMeshBounds(const Bounds& own, const PolygonMesh& mesh, const gp_Trsf& placement);

} // namespace ruvo
