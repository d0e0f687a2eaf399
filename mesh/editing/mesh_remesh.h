#pragma once

#include <QJsonObject>

#include <functional>

namespace ruvo {

struct Entity;
struct PolygonMesh;

// Collapses short edges in passes toward "target_triangles", keeping a pass
// only while the result stays within "max_sample_error_mm" of the mesh on
// entry, sampled both ways. Returns the report; accepted passes stay applied
// when a later step throws, so callers work on copies.
QJsonObject remeshToTarget(PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments,
                           const std::function<bool()>& cancel);

} // namespace ruvo
