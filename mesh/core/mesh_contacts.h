#pragma once

#include "mesh/core/triangle_tests.h"

#include <QJsonObject>

#include <atomic>
#include <cstdint>
#include <vector>

namespace ruvo {

namespace polygon_diagnostics {

// Pairs of triangles sharing no vertex index that touch or cross, within
// fixed budgets (32,000,000 box candidates, 1,500,000 exact tests). The
// region mask has one bit per triangle; empty means all. boxes and index
// come from paddedTriangleBounds. Throws "Mesh contact check cancelled."
QJsonObject intersections(const std::vector<Vec3>& vertices, const std::vector<MeshTriangle>& triangles,
                          const std::vector<bool>& region, const std::vector<Bounds>& boxes,
                          const BoundsTree& index, bool stopAtFirst, const std::atomic<bool>* cancel);

} // namespace polygon_diagnostics

// Sampled wall thickness of one closed, outward-wound shell: at most 1024
// rays cast inward from eligible triangle centroids to the first wall that
// faces the same way. normals are the triangles' unit normals.
QJsonObject meshNormalThickness(const std::vector<Vec3>& vertices, const std::vector<MeshTriangle>& triangles,
                                const std::vector<Vec3>& normals, const std::vector<bool>& region,
                                std::int32_t eligible, const BoundsTree& index, double maxDistance);

// Positions shared exactly by two or more vertices; skipped above 500,000 vertices.
QJsonObject coincidentVertexReport(const std::vector<Vec3>& vertices);

} // namespace ruvo
