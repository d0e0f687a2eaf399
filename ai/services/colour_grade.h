#pragma once

#include <QImage>
#include <QJsonObject>

#include <array>
#include <optional>

namespace ruvo::render_photo {

// Six global photographic adjustments proposed by an AI answer; 0 is no change.
struct ColourSettings {
    double exposureStops = 0;
    double contrast = 0;
    double saturation = 0;
    double warmth = 0;
    double shadows = 0;
    double highlights = 0;
    bool operator==(const ColourSettings&) const = default;
};

struct ColourControl {
    const char* name;
    double limit; // largest absolute value accepted
    double ColourSettings::*value;
};

inline constexpr std::array<ColourControl, 6> colourControls = {{
    {"exposureStops", 0.45, &ColourSettings::exposureStops},
    {"contrast", 0.18, &ColourSettings::contrast},
    {"saturation", 0.20, &ColourSettings::saturation},
    {"warmth", 0.12, &ColourSettings::warmth},
    {"shadows", 0.25, &ColourSettings::shadows},
    {"highlights", 0.25, &ColourSettings::highlights},
}};

// The settings of a messages answer: "end_turn", the first text block holding
// exactly one JSON object of the six controls within their limits; anything
// else gives nothing.
std::optional<ColourSettings> parseColourSettings(const QJsonObject& answer);

// The settings of a bare JSON text, by the same rules.
std::optional<ColourSettings> parseColourSettingsText(const QByteArray& text);

// The graded image (ARGB, sRGB); all-zero settings return `image` untouched.
QImage applyColourGrade(QImage image, const ColourSettings& settings);

} // namespace ruvo::render_photo
