/*
 * Turns the loosely typed JSON of a GLB scene into checked C++ values and throws
 * std::runtime_error at a value that does not fit, so a wrong type is not quietly read as zero.
 * Array references pass through glbInteger before glbObject indexes the array, and both vector
 * sizes share one template.
 */
#include "import/glb/glb_values.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace ruvo {

namespace {

template <std::size_t N>
std::array<float, N> glbVector(const QJsonValue& value, std::array<float, N> fallback)
{
    // Only a missing key takes the fallback; an explicit JSON null goes on and is refused as not
    // being an array.
    if (value.isUndefined())
        return fallback;
    const QJsonArray array = value.toArray();
    if (!value.isArray() || array.size() != qsizetype(N))
        throw std::runtime_error("Invalid GLB vector or matrix length.");
    std::array<float, N> result{};
    for (std::size_t i = 0; i < N; ++i) {
        if (!array[qsizetype(i)].isDouble())
            throw std::runtime_error("Invalid GLB vector or matrix length.");
        result[i] = float(array[qsizetype(i)].toDouble());
        // Tested after narrowing, since 1e39 is finite as a double but not as a float.
        if (!std::isfinite(result[i]))
            throw std::runtime_error("The GLB file contains a non-finite number.");
    }
    return result;
}

} // namespace

int glbInteger(const QJsonValue& value, int minimum, int maximum)
{
    const double number = value.toDouble(std::numeric_limits<double>::quiet_NaN());
    // 2.0 passes and 2.5 fails the floor test; the negated range test also refuses NaN.
    if (!value.isDouble() || !(number >= minimum && number <= maximum) || std::floor(number) != number)
        throw std::runtime_error("Invalid integer in the GLB file.");
    return int(number);
}

QJsonObject glbObject(const QJsonArray& array, const QJsonValue& index)
{
    // An empty array makes the maximum -1, below the minimum 0, so every index is refused; three
    // entries allow 0 to 2.
    const QJsonValue entry = array.at(glbInteger(index, 0, int(std::min<qsizetype>(array.size(), INT_MAX)) - 1));
    if (!entry.isObject())
        throw std::runtime_error("Invalid GLB object reference.");
    return entry.toObject();
}

std::array<float, 3> glbVec3(const QJsonValue& value, std::array<float, 3> fallback)
{
    return glbVector(value, fallback);
}

std::array<float, 4> glbVec4(const QJsonValue& value, std::array<float, 4> fallback)
{
    return glbVector(value, fallback);
}

int glbByteOffset(const QJsonObject& object)
{
    const QJsonValue offset = object.value(QStringLiteral("byteOffset"));
    return offset.isUndefined() ? 0 : glbInteger(offset, 0, 2'147'483'647);
}

} // namespace ruvo
