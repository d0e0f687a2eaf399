#pragma once

#include <cstddef>
#include <functional>

namespace ruvo {

// Calls run(part, begin, end) once for each part of [0, size) of at most
// partSize items, in any order and from any threads; it rethrows the first
// exception by part order after every part ends. Checks and encodings
// split this way give the same verdicts and bytes as run in one piece.
using PolygonMeshParts = std::function<void(std::size_t size, std::size_t partSize,
                                            const std::function<void(std::size_t, std::size_t, std::size_t)>& run)>;

} // namespace ruvo
