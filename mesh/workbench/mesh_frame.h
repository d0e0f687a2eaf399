#pragma once

#include "model/records/vec3.h"

#include <gp_Trsf.hxx>

namespace ruvo {

// A point or a direction mapped by a placement, for moving picks between the
// world and a mesh's own frame.
Vec3 transformPoint(const gp_Trsf& transform, const Vec3& point);
Vec3 transformDirection(const gp_Trsf& transform, const Vec3& direction);

} // namespace ruvo
