#include "unreal/engine/film_response.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

double luminance(const double c[3]) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; }

int encoded(double linear) {
    const double v = std::clamp(linear, 0.0, 1.0);
    const double e = v < 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
    return int(std::lround(e * 255.0));
}

}  // namespace

void ColourOfTemperature(double kelvin, double out[3]) {
    struct FStop {
        double Kelvin, R, G, B;
    };
    static constexpr FStop stops[] = {
        {2000, 1.0, 0.35, 0.10}, {3000, 1.0, 0.55, 0.30}, {4500, 1.0, 0.78, 0.58}, {6500, 1.0, 1.0, 1.0}, {10000, 0.68, 0.80, 1.0}};
    const double k = std::isfinite(kelvin) ? std::clamp(kelvin, 2000.0, 10000.0) : 6000.0;
    std::size_t i = 1;
    while (i + 1 < std::size(stops) && k > stops[i].Kelvin) ++i;
    const FStop& a = stops[i - 1];
    const FStop& b = stops[i];
    const double f = (k - a.Kelvin) / (b.Kelvin - a.Kelvin);
    out[0] = a.R + f * (b.R - a.R);
    out[1] = a.G + f * (b.G - a.G);
    out[2] = a.B + f * (b.B - a.B);
}

QImage DevelopFilm(const std::vector<float>& pixels, int width, int height, const FFilmResponse& film) {
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull() || pixels.size() < std::size_t(width) * std::size_t(height) * 4) return {};
    double white[3];
    ColourOfTemperature(film.WhiteTemp, white);
    const double whiteLuminance = luminance(white);
    double gain[3];
    for (int k = 0; k < 3; ++k) gain[k] = film.ExposureScale * whiteLuminance / white[k];
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const float* p = pixels.data() + std::size_t(y) * std::size_t(width) * 4;
        for (int x = 0; x < width; ++x, p += 4) {
            double c[3];
            for (int k = 0; k < 3; ++k) c[k] = std::max(double(p[k]) * gain[k], 0.0);
            // A shoulder on luminance keeps the hue; only colours past white
            // fade towards grey.
            const double l = luminance(c);
            const double mapped = l * (1.0 + l / 16.0) / (1.0 + l);
            const double scale = mapped / std::max(l, 1e-6);
            for (double& v : c) v *= scale;
            const double peak = std::max({c[0], c[1], c[2]});
            const double fade = peak > 1.0 ? std::clamp((peak - 1.0) / (peak + 0.25), 0.0, 1.0) : 0.0;
            line[x] = qRgb(encoded(c[0] + fade * (mapped - c[0])), encoded(c[1] + fade * (mapped - c[1])),
                           encoded(c[2] + fade * (mapped - c[2])));
        }
    }
    image.setColorSpace(QColorSpace::SRgb);
    return image;
}
