#pragma once

#include "model/records/render_settings.h"

#include <QString>

namespace ruvo {

// The sunlight presets of the render workspace: 1 natural daylight, 2 soft
// morning, 3 warm sunset, 4 overcast soft light. Every preset writes the
// natural-daylight values first, so presets never accumulate; index 0
// (custom) and unknown indexes change nothing.
void applySunPreset(varno::render::Settings& settings, int preset);

// Daylight and volumetric values for light through windows; the sun's
// direction, exposure, ambient and bias stay.
void applyNaturalWindowLight(varno::render::Settings& settings);

// The complete record of "Reset all lighting settings": the built-in values
// with both automatic marks off.
varno::render::Settings resetLightingSettings();

// The profile line; it has no English form.
QString renderProfileStatusText(bool automatic, bool interior, float exposure, float whiteBalance);

} // namespace ruvo
