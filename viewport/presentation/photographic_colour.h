#pragma once

#include <QColor>
#include <QVector3D>

#include <array>
#include <cstdint>

namespace ruvo {

// Colour of a black-body-like source of `kelvin` (2000 to 10000 K), linear
// between the table's points; the sun colour and the white-balance illuminant.
QVector3D temperatureColour(float kelvin);

// Per-channel gains that turn the illuminant of `kelvin` into neutral grey of
// the same luminance; 6500 K gives (1, 1, 1).
QVector3D whiteBalanceGains(float kelvin);

// sRGB decoding of one channel.
float srgbToLinear(float c);

// Samples of the multisampled HDR target: at most `maximum` and `antiAliasing`,
// halved until the colour and depth samples fit in half the GPU budget; 0 = none.
int photographicSampleCount(int maximum, int antiAliasing, int budgetMiB, int width, int height);

// The split-sum BRDF table: 64 x 64 (scale, bias) pairs, row = roughness,
// column = view angle; computed once per process.
const std::array<float, 64 * 64 * 2>& brdfIntegrationTable();

} // namespace ruvo
