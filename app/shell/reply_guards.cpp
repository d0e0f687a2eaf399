#include "app/shell/reply_guards.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace ruvo {

double boundedNumber(const QJsonObject& object, const QString& key, double defaultValue, double minimum,
                     double maximum)
{
    if (!object.contains(key))
        return defaultValue;
    const QJsonValue member = object.value(key);
    const double value = member.isDouble() ? member.toDouble() : std::numeric_limits<double>::quiet_NaN();
    if (!std::isfinite(value) || value < minimum || value > maximum)
        throw std::runtime_error("AI 回覆的設定超出範圍。 / An AI setting is out of range.");
    return value;
}

std::function<void()> cadPublishGuard(std::function<bool()> snapshotMatches)
{
    return [snapshotMatches = std::move(snapshotMatches)] {
        if (!snapshotMatches || !snapshotMatches())
            throw std::runtime_error("The project changed before the CAD file was published.");
    };
}

} // namespace ruvo
