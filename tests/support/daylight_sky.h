#pragma once

#include "model/records/hdr_environment_bytes.h"
#include "model/records/hdr_image.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace varno_test {

// The daylight panorama the program ships, decoded.
inline const ruvo::HdrPanorama& daylightPanorama()
{
    static const ruvo::HdrPanorama sky = ruvo::decodeRgbePanorama(ruvo::hdrEnvironmentBytes(1, {}));
    return sky;
}

// Its linear radiance `elevation` degrees above the horizon, between the two
// nearest rows; each row is one colour, so the first column tells.
inline std::array<double, 3> daylightRadiance(double elevation)
{
    const ruvo::HdrPanorama& sky = daylightPanorama();
    const double row = std::clamp((90.0 - elevation) / 180.0 * sky.height - 0.5, 0.0, sky.height - 1.0);
    const int upper = static_cast<int>(row);
    const int lower = std::min(upper + 1, sky.height - 1);
    const double f = row - upper;
    std::array<double, 3> c{};
    for (std::size_t k = 0; k < 3; ++k)
        c[k] = (1.0 - f) * sky.texels[std::size_t(upper) * sky.width * 4 + k]
            + f * sky.texels[std::size_t(lower) * sky.width * 4 + k];
    return c;
}

} // namespace varno_test
