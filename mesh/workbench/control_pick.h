#pragma once

#include "model/records/vec3.h"

#include <cstdint>

namespace ruvo {

struct PolygonMesh;
struct SubdCageEdit;

// The control edge of the picked evaluated triangle's control face nearest to
// `point` (mesh frame), as (second corner << 32) | first corner. `mesh` is the
// cage controlCageForEditing left in place.
std::uint64_t nearestControlEdge(const PolygonMesh& mesh, const SubdCageEdit& cage, std::int64_t triangle,
                                 const Vec3& point, bool requireQuad);

// The corner of that control face nearest to `point`.
std::uint32_t nearestControlVertex(const PolygonMesh& mesh, const SubdCageEdit& cage, std::int64_t triangle,
                                   const Vec3& point);

} // namespace ruvo
