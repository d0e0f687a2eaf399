#pragma once

#include "model/records/model_dimension.h"

#include <QString>

#include <vector>

namespace ruvo {

class Viewport;
struct Entity;
struct Vec3;
struct ViewportSnapState;

// The dimension the Dimension tool holds, placed at `placement`: what its
// preview draws and, given an id, what its last click commits.
ModelDimension toolDimension(const Viewport& view, const Vec3& placement);

// The anchor of a clicked end, decided by the snap that placed it: on the
// object whose own point the snap names, a free world point where the snap
// only took a direction from that object (a parallel or an alignment). With no
// snap naming an object, on the object `id` under the cursor when the point
// lies on it.
DimensionAnchor toolDimensionAnchor(const std::vector<Entity>& objects, const ViewportSnapState& snap,
                                    const QString& id, const Vec3& point);

} // namespace ruvo
