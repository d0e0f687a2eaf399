#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <array>

namespace ruvo {

// Readers of the values of a GLB file's scene data; each throws
// std::runtime_error with the user-facing message.

// A JSON number holding a whole number within minimum..maximum.
int glbInteger(const QJsonValue& value, int minimum, int maximum);
// The object at an index read from `index`.
QJsonObject glbObject(const QJsonArray& array, const QJsonValue& index);
// Absent: the default; else exactly 3 (4) numbers that are finite as floats.
std::array<float, 3> glbVec3(const QJsonValue& value, std::array<float, 3> fallback);
std::array<float, 4> glbVec4(const QJsonValue& value, std::array<float, 4> fallback);
// "byteOffset" of a buffer view or accessor, 0 when absent.
int glbByteOffset(const QJsonObject& object);

} // namespace ruvo
