#pragma once

#include <cstdint>

namespace varno::render {

// The lowbias32 integer hash.
inline std::uint32_t lowbias32(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// One number in [0, 1) with 24 bits, advancing the path's own state; every
// path owns its state, so no two threads ever share a stream.
inline float nextRandom(std::uint32_t& state) {
    state = lowbias32(state + 0x9e3779b9u);
    return float(state >> 8) * (1.0f / 16777216.0f);
}

}  // namespace varno::render
