/*
 * Reads bounded numbers and points from JSON, throwing rather than clamping when a present value
 * breaks its limits.
 */
#include "model/records/reply_numbers.h"

#include "model/records/entity_json.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace ruvo {

double boundedNumber(const QJsonObject& object, const QString& key, double defaultValue, double minimum,
                     double maximum)
{
    // A key holding null is present, so it is refused below and does not take the default.
    if (!object.contains(key))
        return defaultValue;
    const QJsonValue member = object.value(key);
    // A wrong type becomes NaN, so the finiteness test below refuses it along with real non-finite
    // numbers.
    const double value = member.isDouble() ? member.toDouble() : std::numeric_limits<double>::quiet_NaN();
    if (!std::isfinite(value) || value < minimum || value > maximum)
        throw std::runtime_error("AI 回覆的設定超出範圍。 / An AI setting is out of range.");
    return value;
}

Vec3 jsonVec3(const QJsonValue& value, double minimum, double maximum)
{
    // A value that is not an array gives an empty one here, so the size test refuses it too.
    const QJsonArray array = value.toArray();
    if (array.size() != 3)
        throw std::runtime_error("AI 回覆的座標或尺寸不完整。 / AI returned an incomplete coordinate or size.");
    double coordinates[3] = {};
    for (qsizetype i = 0; i < 3; ++i) {
        const QJsonValue element = array.at(i);
        const double v = element.isDouble() ? element.toDouble() : std::numeric_limits<double>::quiet_NaN();
        if (!std::isfinite(v) || v < minimum || v > maximum)
            throw std::runtime_error("AI 回覆的尺寸或位置超出範圍。 / AI returned a size or position out of range.");
        coordinates[i] = v;
    }
    return {coordinates[0], coordinates[1], coordinates[2]};
}

QJsonArray toJsonArray(const Vec3& point)
{
    return vec3ToJson(point);
}

} // namespace ruvo
