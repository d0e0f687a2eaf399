#pragma once

#include <vector>

namespace ruvo {

struct PolygonMesh;

// Proves, by exact comparison, that an edit left the protected triangles
// (one bit per triangle of `before`, or empty) and protected vertices (one
// bit per vertex, or empty) as they were, with the same topology, skeleton
// and attribute lists; throws with the first difference otherwise.
void checkProtectedRegion(const PolygonMesh& before, const PolygonMesh& after,
                          const std::vector<bool>& protectedTriangles, const std::vector<bool>& protectedVertices);

} // namespace ruvo
