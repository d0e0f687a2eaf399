#pragma once

#include <QColorSpace>
#include <QImage>

#include <vector>

// How the engine's camera turns traced radiance into the picture: the same
// white balance and display curve as the desktop's path-traced export and
// presentation, so that a still and the desktop's own image of one scene agree.
// Before the display curve the camera applies its local exposure and its
// bloom (film_effects.h); their engine defaults are those of a camera whose
// post-process settings override neither.
struct FFilmResponse {
    double ExposureScale = 1.0;  // 2^(exposure compensation)
    double WhiteTemp = 6500.0;   // kelvin; 6500 leaves the colours as traced
    double LocalExposureHighlightContrastScale = 1.0;
    double LocalExposureShadowContrastScale = 1.0;
    double BloomIntensity = 0.675;
    double BloomThreshold = -1.0;  // negative: all light blooms
};

// `pixels` holds four floats per pixel, rows from the top; an empty image when
// it cannot be allocated.
QImage DevelopFilm(const std::vector<float>& pixels, int width, int height, const FFilmResponse& film);
