#pragma once

#include <vector>

// A picture in the camera before its display curve: linear, exposed and
// white-balanced RGB, three floats a pixel, rows from the top.
struct FFilmImage {
    int Width = 0;
    int Height = 0;
    std::vector<float> Rgb;
};

// The camera's local exposure: each pixel is scaled by how far the smoothed
// brightness around it lies from middle grey, so that a contrast scale below
// 1 brings bright regions (highlight scale) and dark ones (shadow scale)
// towards middle grey while the detail within them stays. Scales of 1 leave
// the picture as it is.
void ApplyLocalExposure(FFilmImage& image, double highlightContrastScale, double shadowContrastScale);

// The camera's bloom: the light of each pixel above the threshold (all of it
// for a negative threshold), an `intensity` share of it spread over six soft
// rings of the engine's bloom sizes and tints, from a few pixels to more than
// half the picture's width. The light spread is taken from where it came,
// so that bright points glow into their surroundings and the picture keeps
// its brightness as a whole.
void ApplyBloom(FFilmImage& image, double intensity, double threshold);
