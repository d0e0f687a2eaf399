#include "viewport/widget/path_image_tone.h"

#include "platform/atomic_write.h"

#include <QBuffer>
#include <QColorSpace>

#include <algorithm>
#include <cmath>

namespace ruvo {

std::array<float, 3> whiteBalanceTint(const varno::render::Settings& settings)
{
    struct Row {
        float kelvin;
        std::array<float, 3> tint;
    };
    static constexpr Row rows[] = {{2000.0f, {1.00f, 0.35f, 0.10f}},
                                   {3000.0f, {1.00f, 0.55f, 0.30f}},
                                   {4500.0f, {1.00f, 0.78f, 0.58f}},
                                   {6500.0f, {1.00f, 1.00f, 1.00f}},
                                   {10000.0f, {0.68f, 0.80f, 1.00f}}};
    const float t = sanitizedRenderSettings(settings).sunTemperature;
    if (t > 10000.0f)
        return rows[4].tint;
    for (int i = 1; i < 5; ++i) {
        if (rows[i].kelvin < t)
            continue;
        const Row& lower = rows[i - 1];
        const Row& upper = rows[i];
        const float f = (t - lower.kelvin) / (upper.kelvin - lower.kelvin);
        std::array<float, 3> out;
        for (int k = 0; k < 3; ++k)
            out[k] = (1.0f - f) * lower.tint[k] + f * upper.tint[k];
        return out;
    }
    return rows[0].tint;
}

namespace {

float luminance(const float* c)
{
    return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
}

int encodeSrgb(float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    const float e = v < 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    return int(std::lround(e * 255.0f));
}

} // namespace

QImage toneMapPathImage(const std::vector<float>& pixels, int width, int height, float exposure, float whiteBalance)
{
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    varno::render::Settings temperature;
    temperature.sunTemperature = whiteBalance;
    const std::array<float, 3> tint = whiteBalanceTint(temperature);
    const float tintLuminance = luminance(tint.data());
    for (int i = 0; i < height; ++i) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(i));
        const float* row = pixels.data() + std::size_t(height - 1 - i) * std::size_t(width) * 4;
        for (int x = 0; x < width; ++x) {
            const float* p = row + std::size_t(x) * 4;
            float c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = std::max(p[k] * exposure * tintLuminance / tint[k], 0.0f);
            const float l = luminance(c);
            const float lm = l * (1.0f + l / 16.0f) / (1.0f + l);
            float m[3];
            for (int k = 0; k < 3; ++k)
                m[k] = c[k] * lm / std::max(l, 1e-6f);
            const float top = std::max({m[0], m[1], m[2]});
            const float t = top > 1.0f ? std::clamp((top - 1.0f) / (top + 0.25f), 0.0f, 1.0f) : 0.0f;
            int bytes[3];
            for (int k = 0; k < 3; ++k)
                bytes[k] = encodeSrgb(m[k] + t * (lm - m[k]));
            line[x] = 0xFF000000u | QRgb(bytes[0]) << 16 | QRgb(bytes[1]) << 8 | QRgb(bytes[2]);
        }
    }
    image.setColorSpace(QColorSpace::SRgb);
    return image;
}

bool savePathImage(const QImage& image, const QString& path, QString& errorText)
{
    QByteArray png;
    QBuffer buffer(&png);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        errorText = QStringLiteral("Could not encode the path-traced image");
        return false;
    }
    return writeFileAtomically(path, png, errorText);
}

} // namespace ruvo
