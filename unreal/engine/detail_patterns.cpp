#include "unreal/engine/detail_patterns.h"

#include "render/path_tracer/random_stream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace {

constexpr float kTwoPi = 6.28318530717958648f;

std::uint32_t hash(std::uint32_t x) { return varno::render::lowbias32(x); }

float unit(std::uint32_t h) { return float(h >> 8) / 16777216.0f; }

int wrap(int i, int n) { return ((i % n) + n) % n; }

// Value noise over a lattice of `cx` x `cy` cells that repeats once per
// pattern, so the pattern tiles without a seam.
float noise(float x, float y, int cx, int cy, std::uint32_t seed) {
    const float fx = x * float(cx), fy = y * float(cy);
    const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    const float tx = fx - float(ix), ty = fy - float(iy);
    auto at = [&](int i, int j) { return unit(hash(std::uint32_t(wrap(i, cx)) * 73856093u ^ std::uint32_t(wrap(j, cy)) * 19349663u ^ seed)); };
    const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const float top = std::lerp(at(ix, iy), at(ix + 1, iy), sx), bottom = std::lerp(at(ix, iy + 1), at(ix + 1, iy + 1), sx);
    return std::lerp(top, bottom, sy);
}

// Octaves of noise, each twice as fine and half as strong as the last.
float fractal(float x, float y, int cx, int cy, int octaves, std::uint32_t seed) {
    float sum = 0, weight = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += weight * noise(x, y, cx << o, cy << o, seed + std::uint32_t(o) * 101u);
        total += weight;
        weight *= 0.5f;
    }
    return sum / total;
}

// Distances to the nearest and second nearest of one scattered point per
// cell of an n x n grid, in repeats, across the pattern's edges.
void cells(float x, float y, int n, std::uint32_t seed, float& nearest, float& second) {
    const int ix = int(std::floor(x * float(n))), iy = int(std::floor(y * float(n)));
    nearest = second = 4.0f;
    for (int j = iy - 1; j <= iy + 1; ++j)
        for (int i = ix - 1; i <= ix + 1; ++i) {
            const std::uint32_t h = hash(std::uint32_t(wrap(i, n)) * 2654435761u ^ std::uint32_t(wrap(j, n)) * 40503u ^ seed);
            const float px = (float(i) + unit(h)) / float(n), py = (float(j) + unit(hash(h))) / float(n);
            const float d = std::hypot(px - x, py - y);
            if (d < nearest) second = nearest, nearest = d;
            else if (d < second) second = d;
        }
}

float smooth(float a, float b, float v) {
    const float t = std::clamp((v - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Each pattern over one repeat, x across and y along the tile.
std::function<float(float, float)> patternOf(const QString& name) {
    if (name == "DetailWood")  // grain lines along the board, wavering, with fine pores
        return [](float x, float y) {
            const float line = std::sin(kTwoPi * (11.0f * x + 1.6f * fractal(x, y, 3, 2, 3, 11)));
            return 0.62f + 0.28f * line * std::fabs(line) - 0.1f * fractal(x, y, 32, 8, 2, 12);
        };
    if (name == "DetailWeave")  // threads crossing over and under, eight a repeat
        return [](float x, float y) {
            const float fx = 8.0f * x - std::floor(8.0f * x), fy = 8.0f * y - std::floor(8.0f * y);
            const bool warpOver = (int(std::floor(8.0f * x)) + int(std::floor(8.0f * y))) % 2 == 0;
            const float warp = std::sin(3.14159265f * fx), weft = std::sin(3.14159265f * fy);
            const float top = warpOver ? warp * (0.55f + 0.45f * weft) : weft * (0.55f + 0.45f * warp);
            return 0.15f + 0.85f * top;
        };
    if (name == "DetailBoucle")  // small loops of yarn packed together
        return [](float x, float y) {
            float nearest, second;
            cells(x, y, 6, 21, nearest, second);
            const float ring = 1.0f - smooth(0.0f, 0.035f, std::fabs(nearest - 0.055f));
            return 0.3f + 0.5f * ring + 0.2f * fractal(x, y, 12, 12, 2, 22);
        };
    if (name == "DetailLeather")  // pebbled grain parted by creases
        return [](float x, float y) {
            float nearest, second;
            cells(x, y, 9, 31, nearest, second);
            return 0.75f * smooth(0.0f, 0.05f, second - nearest) + 0.25f * fractal(x, y, 16, 16, 2, 32);
        };
    if (name == "DetailStone")  // a rough face with pits
        return [](float x, float y) {
            float nearest, second;
            cells(x, y, 5, 41, nearest, second);
            return 0.8f * fractal(x, y, 4, 4, 5, 42) + 0.2f * smooth(0.0f, 0.06f, nearest);
        };
    if (name == "DetailMineral")  // a fine grain
        return [](float x, float y) { return fractal(x, y, 8, 8, 4, 51); };
    if (name == "DetailPlaster")  // soft trowelled undulation
        return [](float x, float y) { return fractal(x, y, 3, 3, 3, 61) + 0.15f * fractal(x, y, 24, 6, 2, 62); };
    if (name == "DetailBrushed")  // fine streaks along the tile
        return [](float x, float y) { return fractal(x, y, 48, 1, 3, 71); };
    return {};
}

}  // namespace

std::vector<unsigned char> DetailPatternBgra(const QString& name, int size) {
    const std::size_t count = std::size_t(size) * std::size_t(size);
    std::vector<float> height(count, 0.5f);
    if (const auto pattern = patternOf(name)) {
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                height[std::size_t(y) * std::size_t(size) + std::size_t(x)] = pattern((float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size));
        // Every pattern spans the whole range from hollow to crest.
        const auto [low, high] = std::minmax_element(height.begin(), height.end());
        const float lo = *low, span = std::max(*high - *low, 1e-6f);
        for (float& h : height) h = (h - lo) / span;
    }
    std::vector<unsigned char> bgra;
    bgra.reserve(count * 4);
    for (const float h : height) {
        const auto v = static_cast<unsigned char>(std::lround(std::clamp(h, 0.0f, 1.0f) * 255.0f));
        bgra.insert(bgra.end(), {v, v, v, 255});
    }
    return bgra;
}
