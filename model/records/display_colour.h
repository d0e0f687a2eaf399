#pragma once

#include <array>
#include <cstdint>

namespace varno::render {

// Linear colour of a light of `kelvin`, between the points of one table from
// 2000 to 10000 K (6000 K when not finite): the sun's tint, and the
// illuminant the white balance turns to grey.
std::array<float, 3> temperatureColour(float kelvin);

// A traced linear colour, already exposed and white-balanced, as it is shown:
// a shoulder on its luminance that keeps the hue, colours past white faded
// towards grey, and sRGB bytes.
std::array<std::uint8_t, 3> displayBytes(const float linear[3]);

} // namespace varno::render
