/*
 * Turns light values into colours for display: one function interpolates a temperature table, the
 * other compresses luminance, fades overshoot towards grey and encodes sRGB bytes. Both depend on
 * their arguments alone.
 */
#include "model/records/display_colour.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace varno::render {

namespace {

float luminance(const float* c)
{
    return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
}

std::uint8_t encodeSrgb(float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    const float e = v < 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    return static_cast<std::uint8_t>(std::lround(e * 255.0f));
}

} // namespace

std::array<float, 3> temperatureColour(float kelvin)
{
    struct Row {
        float kelvin;
        std::array<float, 3> colour;
    };
    static constexpr Row rows[] = {{2000.0f, {1.00f, 0.35f, 0.10f}},
                                   {3000.0f, {1.00f, 0.55f, 0.30f}},
                                   {4500.0f, {1.00f, 0.78f, 0.58f}},
                                   {6500.0f, {1.00f, 1.00f, 1.00f}},
                                   {10000.0f, {0.68f, 0.80f, 1.00f}}};
    // After the clamp some row always matches in the loop. For example, 3750 K lies halfway
    // between 3000 and 4500 and gives (1, 0.665, 0.44).
    const float k = std::isfinite(kelvin) ? std::clamp(kelvin, 2000.0f, 10000.0f) : 6000.0f;
    for (std::size_t i = 1; i < std::size(rows); ++i) {
        if (k > rows[i].kelvin)
            continue;
        const Row& lower = rows[i - 1];
        const Row& upper = rows[i];
        const float f = (k - lower.kelvin) / (upper.kelvin - lower.kelvin);
        std::array<float, 3> out;
        for (int c = 0; c < 3; ++c)
            out[c] = (1.0f - f) * lower.colour[c] + f * upper.colour[c];
        return out;
    }
    return rows[std::size(rows) - 1].colour;
}

std::array<std::uint8_t, 3> displayBytes(const float linear[3])
{
    const float l = luminance(linear);
    // The curve reaches 1 at a luminance of 4: 4 * 1.25 / 5.
    const float lm = l * (1.0f + l / 16.0f) / (1.0f + l);
    float m[3];
    // One common factor for all channels keeps their ratios; the floor avoids dividing by zero for
    // black.
    for (int k = 0; k < 3; ++k)
        m[k] = linear[k] * lm / std::max(l, 1e-6f);
    const float top = std::max({m[0], m[1], m[2]});
    // Mixing towards a grey of luminance lm leaves the luminance unchanged; a top of 1.5 gives t =
    // 0.29.
    const float t = top > 1.0f ? std::clamp((top - 1.0f) / (top + 0.25f), 0.0f, 1.0f) : 0.0f;
    return {encodeSrgb(m[0] + t * (lm - m[0])), encodeSrgb(m[1] + t * (lm - m[1])), encodeSrgb(m[2] + t * (lm - m[2]))};
}

} // namespace varno::render
