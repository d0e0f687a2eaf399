/*
 * Resamples an equirectangular panorama into square cube map faces. glbCubeSide picks the face
 * size, and panoramaCubeFace fills one face per call: it turns a texel centre into a direction,
 * the direction into panorama coordinates, and blends the four nearest texels with lerp. Calls
 * share no state.
 */
#include "unreal_bridge/scene/hdr_cube_map.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ruvo {

int glbCubeSide(int width)
{
    const int quarter = width / 4;
    int side = 16;
    // A width of 1000 has a quarter of 250 and gives 128; widths below 128 stay at 16.
    while (side * 2 <= quarter && side < 512)
        side *= 2;
    return side;
}

namespace {

float lerp(float a, float b, float t)
{
    // Returning both ends exactly and holding the result at b keep rounding from carrying a blend
    // past its end value.
    if (t == 0.0f)
        return a;
    if (t == 1.0f)
        return b;
    if ((a <= 0.0f && b >= 0.0f) || (a >= 0.0f && b <= 0.0f))
        return t * b + (1.0f - t) * a;
    const float x = std::fma(t, b - a, a);
    return (t > 1.0f) == (b > a) ? std::max(b, x) : std::min(b, x);
}

} // namespace

std::vector<float> panoramaCubeFace(const HdrPanorama& panorama, int face, int side, float rotation, bool mirror)
{
    if (side < 1)
        return {};
    std::vector<float> out(std::size_t(side) * std::size_t(side) * 4, 0.0f);
    const int W = panorama.width;
    const int H = panorama.height;
    // An empty panorama gives zeros, alpha included, so the caller still gets side * side * 4
    // floats.
    if (W < 1 || H < 1)
        return out;
    const float cosT = std::cos(rotation);
    const float sinT = std::sin(rotation);
    constexpr float pi = std::numbers::pi_v<float>;
    for (int i = 0; i < side; ++i) {
        const float t = (float(i) + 0.5f) * 2.0f / float(side) - 1.0f;
        for (int j = 0; j < side; ++j) {
            const float s = (float(j) + 0.5f) * 2.0f / float(side) - 1.0f;
            float x = 0, y = 0, z = 0;
            switch (face) {
            case 0: x = 1; y = -t; z = -s; break;
            case 1: x = -1; y = -t; z = s; break;
            case 2: x = s; y = 1; z = t; break;
            case 3: x = s; y = -1; z = -t; break;
            case 4: x = s; y = -t; z = 1; break;
            default: x = -s; y = -t; z = -1; break;
            }
            if (mirror)
                y = -y;
            // The direction is turned back by the rotation, which turns the picture forward about
            // z.
            const float phi = std::atan2(y * cosT - x * sinT, x * cosT + y * sinT);
            // The -0.5 puts texel centres on whole numbers: with W = 8, phi = 0 gives 3.5, halfway
            // between columns 3 and 4.
            const float cx = float(W) * (phi / (2.0f * pi) + 0.5f) - 0.5f;
            const float length = std::sqrt(x * x + y * y + z * z);
            const float psi = std::acos(z / length);
            const float ry = std::clamp(float(H) * psi / pi - 0.5f, 0.0f, float(H - 1));
            const float x0 = std::floor(cx);
            const float fx = cx - x0;
            // Columns wrap across the seam: -1 becomes W - 1 and its right neighbour 0. Rows are
            // clamped instead, since nothing lies beyond the poles.
            const int c0 = ((int(x0) % W) + W) % W;
            const int c1 = (c0 + 1) % W;
            const int r0 = int(std::floor(ry));
            const float fy = ry - float(r0);
            const int r1 = std::min(r0 + 1, H - 1);
            const auto texel = [&](int row, int column, int channel) {
                return panorama.texels[(std::size_t(row) * std::size_t(W) + std::size_t(column)) * 4 + std::size_t(channel)];
            };
            float* o = out.data() + (std::size_t(i) * std::size_t(side) + std::size_t(j)) * 4;
            for (int c = 0; c < 3; ++c) {
                const float top = lerp(texel(r0, c0, c), texel(r0, c1, c), fx);
                const float bottom = lerp(texel(r1, c0, c), texel(r1, c1, c), fx);
                o[c] = lerp(top, bottom, fy);
            }
            o[3] = 1.0f;
        }
    }
    return out;
}

} // namespace ruvo
