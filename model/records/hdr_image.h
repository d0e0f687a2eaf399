#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <vector>

namespace ruvo {

// An equirectangular panorama averaged down to at most 2048 by 1024 texels, with the
// nine spherical-harmonic terms (red, green, blue each) of its diffuse lighting.
struct HdrPanorama {
    std::int32_t width = 0;  // always twice height
    std::int32_t height = 0;
    std::vector<float> texels; // width * height texels from the top row: red, green, blue, weight
    std::array<float, 27> diffuseLighting{};
};

// Decodes Radiance RGBE bytes ("-Y H +X W", W even from 8 to 8192, H = W / 2, flat or
// run-length scanlines); throws std::runtime_error on anything else.
HdrPanorama decodeRgbePanorama(const QByteArray& bytes);

} // namespace ruvo
