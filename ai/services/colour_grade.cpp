/*
 * Turns a JSON answer into six bounded numbers and applies them to an image pixel by pixel. Both
 * parsers end in parseColourSettingsText, which takes all six values or nothing, so no grade comes
 * from a partly valid answer. applyColourGrade folds exposure into a 256-entry table first, then
 * works out tone, saturation and warmth from each pixel's luma.
 */
#include "ai/services/colour_grade.h"

#include <QColorSpace>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace ruvo::render_photo {

std::optional<ColourSettings> parseColourSettingsText(const QByteArray& text)
{
    const QJsonObject object = QJsonDocument::fromJson(text).object();
    // The count plus a lookup of each name leaves no room for extra, missing or misspelt keys.
    // Text that is not a JSON object reads as an empty one and fails here.
    if (object.size() != int(colourControls.size()))
        return std::nullopt;
    ColourSettings settings;
    for (const ColourControl& control : colourControls) {
        const QJsonValue value = object.value(QLatin1String(control.name));
        if (!value.isDouble())
            return std::nullopt;
        const double number = value.toDouble();
        if (!std::isfinite(number) || std::abs(number) > control.limit)
            return std::nullopt;
        settings.*control.value = number;
    }
    return settings;
}

std::optional<ColourSettings> parseColourSettings(const QJsonObject& answer)
{
    if (answer.value(QStringLiteral("stop_reason")).toString() != QStringLiteral("end_turn"))
        return std::nullopt;
    // Only the first text block counts: if it fails to parse, later ones are not tried.
    for (const QJsonValue& block : answer.value(QStringLiteral("content")).toArray()) {
        const QJsonObject content = block.toObject();
        if (content.value(QStringLiteral("type")).toString() == QStringLiteral("text"))
            return parseColourSettingsText(content.value(QStringLiteral("text")).toString().toUtf8());
    }
    return std::nullopt;
}

namespace {

int toChannel(double v)
{
    if (v > 1)
        return 255;
    return int(std::lround(std::max(v, 0.0) * 255));
}

} // namespace

QImage applyColourGrade(QImage image, const ColourSettings& settings)
{
    if (settings == ColourSettings{} || image.isNull())
        return image;
    if (image.colorSpace().isValid())
        image.convertToColorSpace(QColorSpace::SRgb);
    image.setColorSpace(QColorSpace::SRgb);
    // Straight alpha keeps the channels unmultiplied, so they can index the table directly.
    image.convertTo(QImage::Format_ARGB32);

    const double f = std::pow(2.0, settings.exposureStops);
    // Holds white in place when brightening: at 0.45 stops f is 1.366 and k is 0.366, so linear 1
    // gives 1.366 / 1.366 = 1. Darkening has k = 0 and simply scales.
    const double k = std::max(f - 1, 0.0);
    double table[256];
    for (int i = 0; i < 256; ++i) {
        const double c = i / 255.0;
        const double lin = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        const double e = f * lin / (k * lin * lin + 1);
        table[i] = e <= 0.0031308 ? 12.92 * e : 1.055 * std::pow(e, 0.4166666666666667) - 0.055;
    }
    const double C = 3 * settings.contrast;
    const double S = 2.8 * settings.shadows;
    const double H = 2.8 * settings.highlights;
    const double A = 1 + settings.saturation;
    const double W = settings.warmth;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            if (alpha == 0)
                continue;
            const double r = table[qRed(pixel)];
            const double g = table[qGreen(pixel)];
            const double b = table[qBlue(pixel)];
            const double L = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            // Zero at black and white, so the curve and warmth leave both ends alone. With shadows
            // 0.25, S is 0.7 and L = 0.25 rises by 0.1875 * 0.7 * 0.5625, to about 0.324.
            const double m = L * (1 - L);
            const double tone = L + m * (H * L * L + S * (1 - L) * (1 - L) + C * (L - 0.5));
            const double t = m * W;
            line[x] = qRgba(toChannel((r - L) * A + tone + t), toChannel((g - L) * A + tone),
                            toChannel((b - L) * A + tone - t), alpha);
        }
    }
    return image;
}

} // namespace ruvo::render_photo
