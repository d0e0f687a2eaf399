#pragma once

#include "mesh/core/voxel_source.h"
#include "model/records/polygon_mesh.h"

#include <functional>
#include <span>

namespace ruvo {

// The zero level of a field sampled on the lattice (below 0 inside) as a
// closed, outward-wound triangle mesh: marching tetrahedra, one shared vertex
// per crossed lattice edge. Throws when cancel returns true before a layer
// or when the mesh would pass the vertex or triangle limit. An empty field
// gives an empty mesh.
PolygonMesh extractVoxelSurface(const polygon_voxel::Lattice& lattice, std::span<const float> field,
                                const std::function<bool()>& cancel);

} // namespace ruvo
