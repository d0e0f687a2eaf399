#pragma once

#include "model/records/entity.h"

namespace ruvo {

// Model-wide limits.
inline constexpr double modelCoordinateLimit = 10'000'000.0;
inline constexpr double geometricTolerance = 1e-7;
inline constexpr std::uint64_t maxEntityRevision = 9'007'199'254'740'990ULL; // 2^53 - 2

// True for a finite value of magnitude at most 10,000,000.
bool isModelValue(double value);
bool isModelValue(const Vec3& v);

// Checks one entity on its own; throws std::runtime_error with the first
// failing rule's message. No geometry work.
void validateEntity(const Entity& entity);

} // namespace ruvo
