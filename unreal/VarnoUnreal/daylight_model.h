#pragma once

struct FDaylightTerms {
    double SunIlluminanceLux = 0.0;
    double SkyMieScatteringScale = 0.0;
    double SunSourceAngle = 0.0;
    double SunSoftSourceAngle = 0.0;
};

struct FFixedExposure {
    double EV100 = 0.0;
    double BiasEV = 0.0;
};

// Sun and sky terms of a daylight setting; the elevation arrives folded.
FDaylightTerms ComputeDaylightTerms(double SunlightLux, double AngularRadius, double CloudCover, double Turbidity,
                                    double ElevationDegrees, double ShadowSoftness);
FFixedExposure ComputeFixedExposure(bool bExterior, double IlluminanceLux, double ExposureFactor);
// Clamped to 0..180, then min(E, 180 - E).
double FoldSunElevation(double Degrees);
// 6500 K while the balance is automatic, whatever kelvin the settings keep
// from when it was not; otherwise that kelvin clamped to 2500..10000 K.
double WhiteBalanceKelvin(bool bAutomatic, double Kelvin);
