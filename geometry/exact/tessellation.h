#pragma once

#include "geometry/exact/display_mesh.h"
#include "model/records/vec3.h"

#include <TopLoc_Location.hxx>
#include <TopoDS_Shape.hxx>

#include <memory>

class Poly_Triangulation;

namespace ruvo {

// Display mesh with a choice of edge polylines and smooth node normals.
Mesh tessellateShapeWithFlags(const TopoDS_Shape& shape, bool edges, bool smoothNormals);

// Display mesh that reuses the meshes of faces whose exact proof is in the
// previous snapshot; next receives the new snapshot, and keeps its old value
// when the tessellation throws.
Mesh tessellateWithSnapshot(const TopoDS_Shape& shape, const std::shared_ptr<const TessellationSnapshot>& previous,
                            std::shared_ptr<const TessellationSnapshot>& next);

// Display normal of a triangle corner from the node normal stored in a face
// triangulation (1-based node), turned to the side of the triangle's own unit
// normal `reference`; the reference itself when the stored normal is unusable.
Vec3 triangulationNodeNormal(const Poly_Triangulation& triangulation, const TopLoc_Location& location,
                             const Vec3& reference, int node);

}  // namespace ruvo
