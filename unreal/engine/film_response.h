#pragma once

#include <QColorSpace>
#include <QImage>

#include <vector>

// How the engine's camera turns traced radiance into the picture: the same
// white balance and display curve as the desktop's path-traced export and
// presentation, so that a still and the desktop's own image of one scene agree.
struct FFilmResponse {
    double ExposureScale = 1.0;  // 2^(exposure compensation)
    double WhiteTemp = 6500.0;   // kelvin; 6500 leaves the colours as traced
};

// `pixels` holds four floats per pixel, rows from the top; an empty image when
// it cannot be allocated.
QImage DevelopFilm(const std::vector<float>& pixels, int width, int height, const FFilmResponse& film);
