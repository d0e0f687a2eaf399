#pragma once

#include "model/records/polygon_mesh.h"

#include <cstdint>

namespace ruvo {

// UV projections of projectMeshUvs, in the order agents name them.
enum class UvProjection : int { Box = 0, PlanarX = 1, PlanarY = 2, PlanarZ = 3, Cylinder = 4, Sphere = 5 };

// Sets one corner's UV; with weld, every corner of the same vertex that
// shared its old UV (within 1e-9) follows, but not across a UV seam.
void setUvCorner(PolygonMesh& mesh, std::uint32_t triangle, int corner, const MeshUv& uv, bool weld);

// Replaces all UVs by a projection in the mesh's local box: a box atlas of
// six tiles, a plane, or a cylinder or sphere about the box centre whose
// seam is kept from wrapping through a triangle.
void projectMeshUvs(PolygonMesh& mesh, int projection);

} // namespace ruvo
