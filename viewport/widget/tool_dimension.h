#pragma once

#include "model/records/model_dimension.h"

#include <QString>

#include <vector>

namespace ruvo {

class Viewport;
struct Entity;
struct Vec3;

// The dimension the Dimension tool holds, placed at `placement`: what its
// preview draws and, given an id, what its last click commits.
ModelDimension toolDimension(const Viewport& view, const Vec3& placement);

// The anchor of a clicked end: on the object `id` when the point lies on it,
// a free world point otherwise.
DimensionAnchor toolDimensionAnchor(const std::vector<Entity>& objects, const QString& id, const Vec3& point);

} // namespace ruvo
