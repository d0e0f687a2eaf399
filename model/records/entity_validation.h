#pragma once

#include "model/records/entity.h"

#include <cmath>

namespace ruvo {

// Model-wide limits.
inline constexpr double modelCoordinateLimit = 10'000'000.0;
inline constexpr double geometricTolerance = 1e-7;
inline constexpr std::uint64_t maxEntityRevision = 9'007'199'254'740'990ULL; // 2^53 - 2

// True for a finite value of magnitude at most 10,000,000. Inline: meshes
// check every coordinate with it.
inline bool isModelValue(double value)
{
    return std::isfinite(value) && std::fabs(value) <= modelCoordinateLimit;
}

inline bool isModelValue(const Vec3& v)
{
    return isModelValue(v.x) && isModelValue(v.y) && isModelValue(v.z);
}

// Checks one entity on its own; throws std::runtime_error with the first
// failing rule's message. No geometry work.
void validateEntity(const Entity& entity);

} // namespace ruvo
