/*
 * Turns the path tracer's linear pixels into a display image and saves such an image as PNG; the
 * caller passes exposure and white balance in, and no state is kept between calls.
 */
#include "viewport/widget/path_image_tone.h"

#include "model/records/display_colour.h"
#include "platform/atomic_write.h"

#include <QBuffer>
#include <QColorSpace>

#include <algorithm>
#include <cmath>

namespace ruvo {

std::array<float, 3> whiteBalanceTint(const varno::render::Settings& settings)
{
    return varno::render::temperatureColour(sanitizedRenderSettings(settings).sunTemperature);
}

QImage toneMapPathImage(const std::vector<float>& pixels, int width, int height, float exposure, float whiteBalance)
{
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const std::array<float, 3> tint = varno::render::temperatureColour(whiteBalance);
    const float tintLuminance = 0.2126f * tint[0] + 0.7152f * tint[1] + 0.0722f * tint[2];
    for (int i = 0; i < height; ++i) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(i));
        const float* row = pixels.data() + std::size_t(height - 1 - i) * std::size_t(width) * 4;
        for (int x = 0; x < width; ++x) {
            const float* p = row + std::size_t(x) * 4;
            float c[3];
            // Dividing by the tint turns light of that colour grey, and its luminance keeps the
            // brightness: tint (1, 0.8, 0.6) gives 0.828 in each channel at exposure 1.
            for (int k = 0; k < 3; ++k)
                c[k] = std::max(p[k] * exposure * tintLuminance / tint[k], 0.0f);
            const std::array<std::uint8_t, 3> bytes = varno::render::displayBytes(c);
            line[x] = qRgb(bytes[0], bytes[1], bytes[2]);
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
