#include "unreal/engine/film_response.h"

#include "model/records/display_colour.h"

#include <algorithm>

QImage DevelopFilm(const std::vector<float>& pixels, int width, int height, const FFilmResponse& film) {
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull() || pixels.size() < std::size_t(width) * std::size_t(height) * 4) return {};
    const std::array<float, 3> white = varno::render::temperatureColour(float(film.WhiteTemp));
    const float whiteLuminance = 0.2126f * white[0] + 0.7152f * white[1] + 0.0722f * white[2];
    float gain[3];
    for (int k = 0; k < 3; ++k) gain[k] = float(film.ExposureScale) * whiteLuminance / white[k];
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const float* p = pixels.data() + std::size_t(y) * std::size_t(width) * 4;
        for (int x = 0; x < width; ++x, p += 4) {
            float c[3];
            for (int k = 0; k < 3; ++k) c[k] = std::max(p[k] * gain[k], 0.0f);
            const std::array<std::uint8_t, 3> bytes = varno::render::displayBytes(c);
            line[x] = qRgb(bytes[0], bytes[1], bytes[2]);
        }
    }
    image.setColorSpace(QColorSpace::SRgb);
    return image;
}
