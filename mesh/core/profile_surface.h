#pragma once

#include <atomic>

namespace ruvo {

struct PolygonMesh;

// Proves a surface made from profiles or an edited cage a clean shell: a
// valid mesh of the expected components and boundary loops without
// non-manifold, mis-wound, degenerate or inward parts, that touches itself
// nowhere. Throws std::runtime_error with the reason.
void validateProfileSurface(const PolygonMesh& mesh, int expectedBoundaryLoops, const std::atomic<bool>* cancel,
                            int expectedComponents);

} // namespace ruvo
