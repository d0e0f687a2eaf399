#pragma once

#include "model/records/vec3.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace ruvo {

// Numbers read from AI replies and agents' tool arguments, which are untrusted:
// every reader refuses what is missing, not finite or out of range.

// An optional number: the default when `key` is absent (unchecked), otherwise
// the value, which must be a finite JSON number within [minimum, maximum];
// anything else throws "AI 回覆的設定超出範圍。 / An AI setting is out of range.".
double boundedNumber(const QJsonObject& object, const QString& key, double defaultValue, double minimum,
                     double maximum);

// [x, y, z] with every coordinate a finite JSON number within [minimum, maximum].
// Throws "AI 回覆的座標或尺寸不完整。 / AI returned an incomplete coordinate or size."
// unless there are exactly three elements, then "AI 回覆的尺寸或位置超出範圍。 / AI
// returned a size or position out of range." at the first bad one.
Vec3 jsonVec3(const QJsonValue& value, double minimum, double maximum);

// [x, y, z] as JSON numbers.
QJsonArray toJsonArray(const Vec3& point);

} // namespace ruvo
