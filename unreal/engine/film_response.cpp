/*
 * Develops traced radiance into an 8-bit picture. Exposure and white balance come first, as one
 * gain per channel, then local exposure and bloom work on the linear result, and the display
 * conversion comes last. The two effects need the whole picture, so the per-pixel work is split
 * into one threaded pass before them and one after.
 */
#include "unreal/engine/film_response.h"

#include "unreal/engine/film_effects.h"
#include "mesh/core/mesh_parts.h"

#include "model/records/display_colour.h"

#include <algorithm>

QImage DevelopFilm(const std::vector<float>& pixels, int width, int height, const FFilmResponse& film) {
    QImage image(width, height, QImage::Format_RGB32);
    // A null image is ruled out first, so the sizes are positive when they are multiplied as
    // unsigned numbers.
    if (image.isNull() || pixels.size() < std::size_t(width) * std::size_t(height) * 4) return {};
    const std::array<float, 3> white = varno::render::temperatureColour(float(film.WhiteTemp));
    const float whiteLuminance = 0.2126f * white[0] + 0.7152f * white[1] + 0.0722f * white[2];
    float gain[3];
    // Light of the white's own colour comes out grey, with its luminance changed by the exposure
    // alone.
    for (int k = 0; k < 3; ++k) gain[k] = float(film.ExposureScale) * whiteLuminance / white[k];
    FFilmImage exposed{width, height, std::vector<float>(std::size_t(width) * std::size_t(height) * 3)};
    const std::size_t count = std::size_t(width) * std::size_t(height);
    ruvo::forEachMeshPart(count, 65536, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            for (int k = 0; k < 3; ++k) exposed.Rgb[3 * i + std::size_t(k)] = std::max(pixels[4 * i + std::size_t(k)] * gain[k], 0.0f);
    });
    ApplyLocalExposure(exposed, film.LocalExposureHighlightContrastScale, film.LocalExposureShadowContrastScale);
    ApplyBloom(exposed, film.BloomIntensity, film.BloomThreshold);
    // Fetched once before the threads start, because bits() may detach the image; each thread then
    // writes only its own rows.
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    ruvo::forEachMeshPart(std::size_t(height), 16, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t y = begin; y < end; ++y) {
            auto* line = reinterpret_cast<QRgb*>(bits + qsizetype(y) * stride);
            const float* p = exposed.Rgb.data() + y * std::size_t(width) * 3;
            for (int x = 0; x < width; ++x, p += 3) {
                const std::array<std::uint8_t, 3> bytes = varno::render::displayBytes(p);
                line[x] = qRgb(bytes[0], bytes[1], bytes[2]);
            }
        }
    });
    // Only labels the image; the pixel values are not converted.
    image.setColorSpace(QColorSpace::SRgb);
    return image;
}
