/*
 * Strict readers for JSON values that check the type and range before a value is used, since Qt's
 * conversions quietly fall back to defaults.
 */
#include "model/records/json_point.h"

#include <QJsonArray>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace ruvo {

Vec3 readReferencePoint(const QJsonValue& value)
{
    const QJsonArray array = value.toArray();
    if (array.size() != 3)
        throw std::runtime_error("Invalid reference point");
    double c[3];
    for (int i = 0; i < 3; ++i) {
        const QJsonValue element = array.at(i);
        const double v = element.toDouble();
        if (!element.isDouble() || !std::isfinite(v) || std::abs(v) > 10'000'000.0)
            throw std::runtime_error("Invalid reference coordinate");
        c[i] = v;
    }
    return Vec3{c[0], c[1], c[2]};
}

std::optional<std::int32_t> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // Written as negated comparisons so that NaN fails too, and done before the cast, which is
    // undefined out of range.
    if (!(d >= double(std::numeric_limits<std::int32_t>::min()))
        || !(d <= double(std::numeric_limits<std::int32_t>::max())) || d != std::floor(d))
        return std::nullopt;
    return std::int32_t(d);
}

bool absentOrOfType(const QJsonValue& value, QJsonValue::Type type)
{
    return value.isUndefined() || value.type() == type;
}

} // namespace ruvo
