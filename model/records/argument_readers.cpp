/*
 * Reads typed values out of a JSON argument object and throws a message for the caller when one
 * does not fit. The number readers build on each other, from optional to whole to required, so
 * presence, type and range are settled before the whole-number test.
 */
#include "model/records/argument_readers.h"

#include "model/records/reply_numbers.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace ruvo {

namespace {

[[noreturn]] void failWithKey(const char* message, const QString& key)
{
    throw std::runtime_error(std::string(message) + key.toStdString());
}

} // namespace

void requireTrue(bool condition, const char* message)
{
    if (!condition)
        throw std::runtime_error(message);
}

double requiredNumber(const QJsonObject& arguments, const QString& key, double minimum, double maximum)
{
    // A missing key reads as an undefined value, so this one test refuses absent and non-numeric
    // arguments alike.
    if (!arguments.value(key).isDouble())
        failWithKey("Missing or invalid number: ", key);
    return boundedNumber(arguments, key, 0.0, minimum, maximum);
}

std::int32_t mcpWholeNumber(const QJsonObject& arguments, const QString& key, std::int32_t minimum,
                            std::int32_t maximum)
{
    const double value = requiredNumber(arguments, key, minimum, maximum);
    // 3.0 passes and 2.5 throws. The range is checked first, with int32 bounds, so the cast below
    // cannot overflow.
    requireTrue(value == std::floor(value), "Use a whole number for topology indices, degrees of curves and regions.");
    return static_cast<std::int32_t>(value);
}

std::int32_t optionalWholeNumber(const QJsonObject& arguments, const QString& key, std::int32_t maximum,
                                 std::int32_t fallback, std::int32_t minimum)
{
    if (!arguments.contains(key))
        return fallback;
    return mcpWholeNumber(arguments, key, minimum, maximum);
}

bool optionalBool(const QJsonObject& arguments, const QString& key, bool fallback)
{
    // Only an absent key takes the fallback; a key present with null throws below.
    if (!arguments.contains(key))
        return fallback;
    const QJsonValue value = arguments.value(key);
    requireTrue(value.isBool(), "Use true or false for boolean parameters.");
    return value.toBool();
}

int mcpChoice(const QJsonObject& arguments, const QString& key, const QStringList& choices, int fallback)
{
    if (!arguments.contains(key))
        return fallback;
    // A value that is not a string reads as an empty string, and indexOf gives -1 for a word
    // outside the list.
    const int index = static_cast<int>(choices.indexOf(arguments.value(key).toString()));
    if (index < 0)
        failWithKey("Unknown choice for ", key);
    return index;
}

void rejectUnknownParameters(const QJsonObject& arguments, const QStringList& allowed)
{
    for (auto it = arguments.begin(); it != arguments.end(); ++it) {
        if (!allowed.contains(it.key()))
            failWithKey("Unexpected surface parameter: ", it.key());
    }
}

} // namespace ruvo
