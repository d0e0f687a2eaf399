/*
 * Supplies the numbers behind photographic rendering: light colours and white balance, sRGB
 * decoding, the affordable sample count and a reflection lookup table. The functions keep no state
 * apart from the table, which brdfIntegrationTable builds on its first call through
 * computeBrdfIntegrationTable. That build averages 128 directions, spread with the help of
 * radicalInverse, for every table entry.
 */
#include "viewport/presentation/photographic_colour.h"

#include "model/records/display_colour.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ruvo {

QVector3D temperatureColour(float kelvin)
{
    const std::array<float, 3> c = varno::render::temperatureColour(kelvin);
    return {c[0], c[1], c[2]};
}

QVector3D whiteBalanceGains(float kelvin)
{
    const QVector3D l = temperatureColour(kelvin);
    const float y = 0.2126f * l.x() + 0.7152f * l.y() + 0.0722f * l.z();
    return {y / l.x(), y / l.y(), y / l.z()};
}

float srgbToLinear(float c)
{
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

int photographicSampleCount(int maximum, int antiAliasing, int budgetMiB, int width, int height)
{
    int s = std::min(maximum, antiAliasing);
    const std::uint64_t pixels = static_cast<std::uint64_t>(std::max(width, 0)) * static_cast<std::uint64_t>(std::max(height, 0));
    const std::uint64_t half = static_cast<std::uint64_t>(std::max(budgetMiB, 0)) * 524288ull;
    // At 1920 x 1080 with 256 MiB, 8 samples need 199,065,600 bytes against 134,217,728, so 4 are
    // returned. An odd count halves downwards: 6 goes to 3, and 3 gives up.
    while (s >= 2) {
        if (static_cast<std::uint64_t>(s) * pixels * 12ull <= half)
            return s;
        if (s <= 3)
            return 0;
        s /= 2;
    }
    return 0;
}

namespace {

// Reverses the 32 bits and scales by 2^-32, so 1, 2, 3 give 0.5, 0.25, 0.75: even coverage of 0 to
// 1.
double radicalInverse(std::uint32_t k)
{
    k = (k << 16u) | (k >> 16u);
    k = ((k & 0x55555555u) << 1u) | ((k & 0xAAAAAAAAu) >> 1u);
    k = ((k & 0x33333333u) << 2u) | ((k & 0xCCCCCCCCu) >> 2u);
    k = ((k & 0x0F0F0F0Fu) << 4u) | ((k & 0xF0F0F0F0u) >> 4u);
    k = ((k & 0x00FF00FFu) << 8u) | ((k & 0xFF00FF00u) >> 8u);
    return static_cast<double>(k) * 2.3283064365386963e-10;
}

std::array<float, 64 * 64 * 2> computeBrdfIntegrationTable()
{
    std::array<float, 64 * 64 * 2> table{};
    for (int i = 0; i < 64; ++i) {
        const double r = (i + 0.5) / 64.0;
        // The fourth power of roughness is the squared GGX alpha.
        const double a = r * r * r * r;
        for (int j = 0; j < 64; ++j) {
            const double nv = (j + 0.5) / 64.0;
            const double sv = std::sqrt(1.0 - nv * nv);
            double sumA = 0.0;
            double sumB = 0.0;
            for (std::uint32_t k = 0; k < 128; ++k) {
                const double x = radicalInverse(k);
                const double cosH = std::sqrt((1.0 - x) / (1.0 + (a - 1.0) * x));
                const double sinH = std::sqrt(std::max(0.0, 1.0 - cosH * cosH));
                const double phi = 2.0 * std::numbers::pi * (k + 0.5) / 128.0;
                const double vh = std::max(0.0, nv * cosH + sinH * std::cos(phi) * sv);
                const double nl = 2.0 * vh * cosH - nv;
                // Directions below the surface add nothing but still count in the division by 128.
                if (nl <= 0.0)
                    continue;
                // The Smith visibility term already includes the division by 4 nl nv, hence the 4
                // nl in the weight.
                const double vis = 0.5
                    / std::max(std::sqrt(nv * nv * (1.0 - a) + a) * nl + std::sqrt(nl * nl * (1.0 - a) + a) * nv, 1e-12);
                const double w = vh * 4.0 * nl * vis / std::max(cosH, 1e-9);
                // Schlick's Fresnel term splits here into a part that scales the base reflectance
                // and a part added to it.
                const double fc = std::pow(1.0 - vh, 5.0);
                sumA += w * (1.0 - fc);
                sumB += w * fc;
            }
            sumA /= 128.0;
            sumB /= 128.0;
            // Scales the pair down when it would reflect more than arrives.
            const double s = std::max(sumA + sumB, 1.0);
            const std::size_t at = (static_cast<std::size_t>(i) * 64 + static_cast<std::size_t>(j)) * 2;
            table[at] = static_cast<float>(sumA / s);
            table[at + 1] = static_cast<float>(sumB / s);
        }
    }
    return table;
}

} // namespace

const std::array<float, 64 * 64 * 2>& brdfIntegrationTable()
{
    static const std::array<float, 64 * 64 * 2> table = computeBrdfIntegrationTable();
    return table;
}

} // namespace ruvo
