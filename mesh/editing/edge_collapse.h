#pragma once

#include "model/records/vec3.h"

#include <cstdint>
#include <vector>

namespace ruvo {

struct Entity;
struct PolygonMesh;

// Limits collapses to edges with both ends strictly inside the sphere.
struct CollapseSphere {
    Vec3 centre;
    double radius = 0.0;
    bool enabled = false;
};

// One pass that merges the ends of independent edges shorter than the
// threshold into their midpoints, shortest first, where that is safe: never
// across boundaries, creases, UV seams, paint changes or partly weighted
// vertices, and never flipping, squashing or sharply turning a neighbour.
// Face paint, mask and face sets follow; returns the triangles removed.
std::size_t collapseShortEdges(PolygonMesh& mesh, Entity& entity, const std::vector<double>& weights, double threshold,
                               const CollapseSphere& sphere, std::int32_t limit);

} // namespace ruvo
