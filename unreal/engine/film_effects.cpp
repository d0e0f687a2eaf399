#include "unreal/engine/film_effects.h"

#include "mesh/core/mesh_parts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace {

float luminance(const float* c) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; }

// Calls `row` for every row of a picture `height` rows high, bands of rows on
// several threads.
void eachRow(int height, const std::function<void(int)>& row) {
    ruvo::forEachMeshPart(std::size_t(std::max(height, 0)), 16, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t y = begin; y < end; ++y) row(int(y));
    });
}

// A plane of `channels` floats a texel.
struct FPlane {
    int Width = 0;
    int Height = 0;
    int Channels = 1;
    std::vector<float> Values;
    float* At(int x, int y) { return Values.data() + (std::size_t(y) * std::size_t(Width) + std::size_t(x)) * std::size_t(Channels); }
    const float* At(int x, int y) const {
        return Values.data() + (std::size_t(y) * std::size_t(Width) + std::size_t(x)) * std::size_t(Channels);
    }
};

FPlane planeOf(int width, int height, int channels) {
    return {width, height, channels, std::vector<float>(std::size_t(width) * std::size_t(height) * std::size_t(channels), 0.0f)};
}

// Half the size each way (at least one texel), each texel the mean of those it covers.
FPlane halve(const FPlane& p) {
    FPlane out = planeOf(std::max(1, (p.Width + 1) / 2), std::max(1, (p.Height + 1) / 2), p.Channels);
    eachRow(out.Height, [&](int y) {
        for (int x = 0; x < out.Width; ++x) {
            float* o = out.At(x, y);
            int n = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int sx = 2 * x + dx, sy = 2 * y + dy;
                    if (sx >= p.Width || sy >= p.Height) continue;
                    const float* s = p.At(sx, sy);
                    for (int c = 0; c < p.Channels; ++c) o[c] += s[c];
                    ++n;
                }
            for (int c = 0; c < p.Channels; ++c) o[c] /= float(n);
        }
    });
    return out;
}

// A 1-4-6-4-1 blur along both axes, the edges held.
void soften(FPlane& p) {
    constexpr float kWeights[5] = {1 / 16.0f, 4 / 16.0f, 6 / 16.0f, 4 / 16.0f, 1 / 16.0f};
    // Each pass writes a fresh buffer, so the first needs none of its own yet.
    FPlane tmp{p.Width, p.Height, p.Channels, {}};
    for (int pass = 0; pass < 2; ++pass) {
        const FPlane& from = pass == 0 ? p : tmp;
        FPlane& to = pass == 0 ? tmp : p;
        std::vector<float> line(std::size_t(from.Width) * std::size_t(from.Height) * std::size_t(from.Channels));
        eachRow(from.Height, [&](int y) {
            for (int x = 0; x < from.Width; ++x) {
                float sum[3] = {0, 0, 0};
                for (int k = -2; k <= 2; ++k) {
                    const int sx = pass == 0 ? std::clamp(x + k, 0, from.Width - 1) : x;
                    const int sy = pass == 1 ? std::clamp(y + k, 0, from.Height - 1) : y;
                    const float* s = from.At(sx, sy);
                    for (int c = 0; c < from.Channels; ++c) sum[c] += kWeights[k + 2] * s[c];
                }
                float* o = line.data() + (std::size_t(y) * std::size_t(from.Width) + std::size_t(x)) * std::size_t(from.Channels);
                for (int c = 0; c < from.Channels; ++c) o[c] = sum[c];
            }
        });
        to.Values = std::move(line);
    }
}

// The plane's value at a point of a picture `width` x `height` that it covers
// whole, filtered bilinearly between texel centres.
void sample(const FPlane& p, float px, float py, int width, int height, float* out) {
    const float x = std::clamp((px + 0.5f) * float(p.Width) / float(width) - 0.5f, 0.0f, float(p.Width - 1));
    const float y = std::clamp((py + 0.5f) * float(p.Height) / float(height) - 0.5f, 0.0f, float(p.Height - 1));
    const int x0 = int(x), y0 = int(y), x1 = std::min(x0 + 1, p.Width - 1), y1 = std::min(y0 + 1, p.Height - 1);
    const float fx = x - float(x0), fy = y - float(y0);
    for (int c = 0; c < p.Channels; ++c) {
        const float top = std::lerp(p.At(x0, y0)[c], p.At(x1, y0)[c], fx);
        const float bottom = std::lerp(p.At(x0, y1)[c], p.At(x1, y1)[c], fx);
        out[c] = std::lerp(top, bottom, fy);
    }
}

// The plane grown to `width` x `height` by bilinear filtering.
FPlane enlarge(const FPlane& p, int width, int height) {
    FPlane out = planeOf(width, height, p.Channels);
    eachRow(height, [&](int y) {
        for (int x = 0; x < width; ++x) sample(p, float(x), float(y), width, height, out.At(x, y));
    });
    return out;
}

}  // namespace

void ApplyLocalExposure(FFilmImage& image, double highlightContrastScale, double shadowContrastScale) {
    if (image.Width <= 0 || image.Height <= 0 || (highlightContrastScale == 1.0 && shadowContrastScale == 1.0)) return;
    const float highlight = float(std::clamp(highlightContrastScale, 0.0, 1.0));
    const float shadow = float(std::clamp(shadowContrastScale, 0.0, 1.0));
    // The brightness around each pixel: its log luminance averaged over
    // blocks of 1/64 of the picture's width, then smoothed over a few blocks.
    FPlane logLuminance = planeOf(image.Width, image.Height, 1);
    eachRow(image.Height, [&](int y) {
        for (int x = 0; x < image.Width; ++x) *logLuminance.At(x, y) = std::log2(std::max(luminance(image.Rgb.data() + 3 * (std::size_t(y) * std::size_t(image.Width) + std::size_t(x))), 1e-5f));
    });
    FPlane base = std::move(logLuminance);
    while (base.Width > std::max(1, image.Width / 64)) base = halve(base);
    for (int pass = 0; pass < 3; ++pass) soften(base);
    const float middleGrey = std::log2(0.18f);
    eachRow(image.Height, [&](int y) {
        for (int x = 0; x < image.Width; ++x) {
            float around = 0.0f;
            sample(base, float(x), float(y), image.Width, image.Height, &around);
            const float fromGrey = around - middleGrey;
            const float gain = std::exp2(fromGrey * ((fromGrey > 0.0f ? highlight : shadow) - 1.0f));
            float* c = image.Rgb.data() + 3 * (std::size_t(y) * std::size_t(image.Width) + std::size_t(x));
            for (int k = 0; k < 3; ++k) c[k] *= gain;
        }
    });
}

void ApplyBloom(FFilmImage& image, double intensity, double threshold) {
    if (image.Width <= 0 || image.Height <= 0 || !(intensity > 0.0)) return;
    // The engine's six bloom sizes (shares of the picture's width) and tints.
    constexpr std::array<float, 6> kSizes = {0.003f, 0.01f, 0.02f, 0.1f, 0.3f, 0.64f};
    constexpr std::array<float, 6> kTints = {0.3465f, 0.138f, 0.1176f, 0.066f, 0.066f, 0.061f};
    float tintSum = 0.0f;
    for (float t : kTints) tintSum += t;
    const float share = std::min(float(intensity) * tintSum, 1.0f);
    // The light that blooms: above the threshold, eased in over one unit.
    FPlane source = planeOf(image.Width, image.Height, 3);
    eachRow(image.Height, [&](int y) {
        for (int x = 0; x < image.Width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(image.Width) + std::size_t(x);
            const float* c = image.Rgb.data() + 3 * i;
            const float amount = threshold < 0.0 ? 1.0f : std::clamp((luminance(c) - float(threshold)) * 0.5f, 0.0f, 1.0f);
            for (int k = 0; k < 3; ++k) source.Values[3 * i + std::size_t(k)] = c[k] * amount;
        }
    });
    // Level k of the pyramid is the source spread over about 2^k pixels; each
    // size takes the level nearest its radius.
    std::vector<FPlane> levels;
    levels.push_back(halve(source));
    soften(levels.back());
    while (levels.back().Width > 1 || levels.back().Height > 1) {
        levels.push_back(halve(levels.back()));
        soften(levels.back());
    }
    std::vector<float> weights(levels.size(), 0.0f);
    for (std::size_t i = 0; i < kSizes.size(); ++i) {
        const float radius = std::max(kSizes[i] * float(image.Width) * 0.5f, 1.0f);
        const int level = std::clamp(int(std::lround(std::log2(radius))) - 1, 0, int(levels.size()) - 1);
        weights[std::size_t(level)] += kTints[i] / tintSum;
    }
    // From the coarsest level up, each grown to the next and added to it.
    FPlane glow = planeOf(levels.back().Width, levels.back().Height, 3);
    for (int level = int(levels.size()) - 1; level >= 0; --level) {
        const FPlane& l = levels[std::size_t(level)];
        if (glow.Width != l.Width || glow.Height != l.Height) glow = enlarge(glow, l.Width, l.Height);
        for (std::size_t i = 0; i < glow.Values.size(); ++i) glow.Values[i] += weights[std::size_t(level)] * l.Values[i];
    }
    eachRow(image.Height, [&](int y) {
        float spread[3];
        for (int x = 0; x < image.Width; ++x) {
            sample(glow, float(x), float(y), image.Width, image.Height, spread);
            const std::size_t i = 3 * (std::size_t(y) * std::size_t(image.Width) + std::size_t(x));
            for (int k = 0; k < 3; ++k) image.Rgb[i + std::size_t(k)] += share * (spread[k] - source.Values[i + std::size_t(k)]);
        }
    });
}
