#pragma once

#include "model/records/entity.h"

#include <QJsonObject>

#include <atomic>

namespace ruvo {

// One non-wall part of a construction plan as one entity: a box for "box"
// and "floor", an upright cylinder, or a polygon mesh for "ellipsoid",
// "loft" and "mesh". Every value is checked; throws std::runtime_error.
Entity buildPlanPart(const QJsonObject& part, const std::atomic<bool>* cancel);

} // namespace ruvo
