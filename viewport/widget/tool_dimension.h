#pragma once

#include "model/records/model_dimension.h"

namespace ruvo {

class Viewport;
struct Vec3;

// The dimension the Dimension tool holds, placed at `placement`: what its
// preview draws and, given an id, what its last click commits.
ModelDimension toolDimension(const Viewport& view, const Vec3& placement);

} // namespace ruvo
