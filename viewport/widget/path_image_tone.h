#pragma once

#include "model/records/render_settings.h"

#include <QImage>
#include <QString>

#include <array>
#include <vector>

namespace ruvo {

// Linear RGB multipliers of the sanitised `sunTemperature` (2000 to 10000 K).
std::array<float, 3> whiteBalanceTint(const varno::render::Settings& settings);

// The path tracer's linear pixels (four floats each, rows from the bottom)
// white-balanced, tone-mapped and encoded as sRGB bytes, rows from the top.
// Null when the image cannot be allocated.
QImage toneMapPathImage(const std::vector<float>& pixels, int width, int height, float exposure,
                        float whiteBalance);

// Writes the image with its text entries as a PNG in one atomic step; false
// with the reason, the old file left whole.
bool savePathImage(const QImage& image, const QString& path, QString& errorText);

} // namespace ruvo
