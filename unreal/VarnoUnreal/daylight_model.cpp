/*
 * Turns daylight settings into numbers for sun, sky and exposure, with plain arithmetic and no
 * shared state. Most inputs are clamped, but cloud cover is used as given.
 */
#include "unreal/VarnoUnreal/daylight_model.h"

#include <algorithm>
#include <cmath>

FDaylightTerms ComputeDaylightTerms(double sunlight, double angularRadius, double c, double turbidity, double e,
                                    double softness) {
    const double t = std::clamp((turbidity - 1.0) / 9.0, 0.0, 1.0);
    double v = 0.0;
    if (e >= 4.0) v = 1.0;
    else if (e >= -0.5) {
        // Eases the sun in between -0.5 and 4 degrees without a jump at either end: at 1.75, g and
        // v are both 0.5.
        const double g = (e + 0.5) / 4.5;
        v = (3.0 - 2.0 * g) * g * g;
    }
    FDaylightTerms terms;
    terms.SkyMieScatteringScale = 0.65 + 1.6 * t + 0.55 * c;
    terms.SunIlluminanceLux = (1.0 - 0.86 * c) * std::clamp(sunlight, 0.0, 120000.0) * v;
    terms.SunSoftSourceAngle = 0.05 + 1.65 * c * c;
    terms.SunSourceAngle = std::clamp(std::clamp(softness * 2.0 / 3.0, 0.0, 3.0) * (2.0 * angularRadius) * (1.0 + 1.6 * c), 0.0, 6.0);
    return terms;
}

FFixedExposure ComputeFixedExposure(bool exterior, double illuminance, double factor) {
    const double q = std::clamp(std::log2(1.0 + illuminance / 3200.0) / 4.0, 0.0, 1.2);
    // An illuminance of 48000 gives q = 1, so 12.9 outside and 9.4 inside. Clamping the factor
    // first keeps zero out of log2.
    return {exterior ? 8.0 + 4.9 * q : 6.8 + 2.6 * q, std::log2(std::clamp(factor, 0.25, 4.0))};
}

double FoldSunElevation(double degrees) {
    const double e = std::clamp(degrees, 0.0, 180.0);
    return std::min(e, 180.0 - e);
}

double WhiteBalanceKelvin(bool automatic, double kelvin) { return automatic ? 6500.0 : std::clamp(kelvin, 2500.0, 10000.0); }
