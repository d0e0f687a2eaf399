#pragma once

#include "model/records/vec3.h"

#include <QJsonArray>
#include <QJsonObject>

namespace ruvo {

// [x, y, z] as three JSON numbers.
QJsonArray toJsonArray(const Vec3& point);

// {"min_mm", "max_mm", "size_mm"} of a box, taken as it is: an inverted box
// gives negative sizes.
QJsonObject boundsJson(const Bounds& box);

} // namespace ruvo
