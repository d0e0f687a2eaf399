/*
 * Turns a JSON array of three numbers into a Vec3 and throws on anything else.
 */
#include "model/json_point.h"

#include <QJsonArray>

#include <cmath>
#include <stdexcept>

namespace ruvo {

Vec3 readReferencePoint(const QJsonValue& value)
{
    // toArray gives an empty array for any other kind of value, so the size test refuses those
    // too.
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

} // namespace ruvo
