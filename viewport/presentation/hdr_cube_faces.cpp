/*
 * Resamples a latitude-longitude panorama into square cube-map faces. For each face texel it forms
 * the direction through the texel's centre, turns that into polar and azimuth angles, and copies
 * the nearest panorama texel without blending.
 */
#include "viewport/presentation/hdr_cube_faces.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ruvo {

int hdrCubeFaceEdge(int width)
{
    if (width < 32)
        return 8;
    // From 2048 on, a quarter of the width is held at 512; below 32 the edge is 8. Widths between
    // give a plain quarter, not rounded to a power of two: 1000 gives 250.
    if (width >= 2052)
        return 512;
    return width / 4;
}

std::vector<float> panoramaCubeFace(const HdrPanorama& panorama, int face, int edge)
{
    std::vector<float> result(static_cast<std::size_t>(edge) * static_cast<std::size_t>(edge) * 4, 0.0f);
    // An empty panorama leaves the face all zero, alpha included.
    if (panorama.width <= 0 || panorama.height <= 0)
        return result;
    constexpr double pi = std::numbers::pi;
    for (int row = 0; row < edge; ++row) {
        // Texel centres in -1..1: an edge of 4 gives -0.75, -0.25, 0.25 and 0.75.
        const double t = 2.0 * (row + 0.5) / edge - 1.0;
        for (int column = 0; column < edge; ++column) {
            const double s = 2.0 * (column + 0.5) / edge - 1.0;
            double x = 0.0, y = 0.0, z = 0.0;
            switch (face) {
            case 0: x = 1; y = -t; z = -s; break;
            case 1: x = -1; y = -t; z = s; break;
            case 2: x = s; y = 1; z = t; break;
            case 3: x = s; y = -1; z = -t; break;
            case 4: x = s; y = -t; z = 1; break;
            default: x = -s; y = -t; z = -1; break;
            }
            // The shaders look the map up with world directions, z up.
            const double wx = x;
            const double wy = y;
            const double wz = z;
            const double length = std::sqrt(wx * wx + wy * wy + wz * wz);
            // Rounding could push the ratio just past 1, where acos returns NaN.
            const double theta = std::acos(std::clamp(wz / length, -1.0, 1.0));
            const double phi = std::atan2(wy, wx);
            // Row 0 is straight up. Straight down gives theta = pi and so `height` itself, one
            // past the last row, hence the clamp.
            const int r = std::clamp(static_cast<int>(theta / pi * panorama.height), 0, panorama.height - 1);
            // Azimuth 0 (+X) falls on the middle column: 512 of 1024.
            const int c = std::clamp(static_cast<int>((phi / (2.0 * pi) + 0.5) * panorama.width), 0, panorama.width - 1);
            const float* texel = panorama.texels.data() + (static_cast<std::size_t>(r) * panorama.width + c) * 4;
            float* out = result.data() + (static_cast<std::size_t>(row) * edge + column) * 4;
            out[0] = texel[0];
            out[1] = texel[1];
            out[2] = texel[2];
            out[3] = 1.0f;
        }
    }
    return result;
}

} // namespace ruvo
