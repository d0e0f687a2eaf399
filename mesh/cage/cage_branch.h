#pragma once

#include "model/records/vec3.h"

#include <QJsonObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

namespace ruvo {

struct Entity;
struct PolygonMesh;

// One ring of a branch: an offset from the patch centre with a uniform or
// per-axis scale and an optional facing, or authored rim points (one per
// boundary vertex); the last station may carry cap points (one per inner
// vertex of the patch, in index order).
struct BranchStation {
    Vec3 offset;
    double scale = 1.0;
    std::optional<Vec3> normal;
    std::optional<Vec3> scaleXyz;
    std::vector<Vec3> rim;
    std::vector<Vec3> cap;
};

// Grows a branch (or sinks a pocket, `inward` or a negative distance) from
// a patch of the SubD cage, picked by an evaluated face or by cage
// triangles, through 1-12 stations or one straight station at a distance
// along the patch normal; the patch becomes the cap. Layout, creases,
// appearance and selection follow; the cage is checked and evaluated at
// the level (default the saved one, at least 1). In place: callers pass copies.
QJsonObject branchCage(QJsonObject& report, PolygonMesh& mesh, Entity& entity, std::optional<std::int32_t> face,
                       const std::vector<std::int32_t>& cageTriangles, const QString& topologyId,
                       std::vector<BranchStation> stations, std::optional<double> distance, std::optional<int> level,
                       const std::atomic<bool>* cancel, bool inward);

} // namespace ruvo
