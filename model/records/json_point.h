#pragma once

#include <QJsonValue>

#include "model/records/vec3.h"

#include <cstdint>
#include <optional>

namespace ruvo {

// Reads [x, y, z] with each coordinate finite and within ±10,000,000 mm; throws
// std::runtime_error "Invalid reference point" or "Invalid reference coordinate".
Vec3 readReferencePoint(const QJsonValue& value);

// A JSON number whose value is exactly a 32-bit integer; nothing for anything else
// (fractions, out-of-range numbers, other types).
std::optional<std::int32_t> wholeNumber(const QJsonValue& value);

// The test of an optional key: absent, or holding a value of the given type.
bool absentOrOfType(const QJsonValue& value, QJsonValue::Type type);

} // namespace ruvo
