/*
 * Reads a required number from a JSON object and throws when the key is missing, the value is not
 * a number, or it lies outside the inclusive range.
 */
#include "mesh/core/tool_arguments.h"

#include <cmath>
#include <stdexcept>

namespace ruvo {

double requiredNumber(const QJsonObject& object, const QString& key, double minimum, double maximum)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        throw std::runtime_error(("Missing or invalid number: " + key).toStdString());
    const double number = value.toDouble();
    if (!std::isfinite(number) || number < minimum || number > maximum)
        throw std::runtime_error("AI 回覆的設定超出範圍。 / An AI setting is out of range.");
    return number;
}

} // namespace ruvo
