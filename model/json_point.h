#pragma once

#include <QJsonValue>

#include "model/vec3.h"

namespace ruvo {

// Reads [x, y, z] with each coordinate finite and within ±10,000,000 mm; throws
// std::runtime_error "Invalid reference point" or "Invalid reference coordinate".
Vec3 readReferencePoint(const QJsonValue& value);

} // namespace ruvo
