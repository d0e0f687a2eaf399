#pragma once

#include "model/records/reply_numbers.h"
#include "model/records/vec3.h"

#include <QJsonArray>
#include <QJsonObject>

namespace ruvo {

// {"min_mm", "max_mm", "size_mm"} of a box, taken as it is: an inverted box
// gives negative sizes.
QJsonObject boundsJson(const Bounds& box);

} // namespace ruvo
