/*
 * Draws repeating surface pictures from formulas and hands them out as PNG bytes. A request is
 * checked against the known names, looked up in a process-wide table and, on a miss, computed
 * pixel by pixel, encoded and stored. Lattice noise summed over octaves gives a base shade, which
 * sinusoids or joint lines then vary by name, while names starting with "water-" take a separate
 * path that writes normals. The table of finished files is shared between threads and guarded by a
 * mutex; the drawing itself runs without it.
 */
#include "model/records/builtin_textures.h"

#include "model/records/render_material_json.h"

#include <QBuffer>
#include <QHash>
#include <QImage>

#include <cmath>
#include <cstdint>
#include <mutex>

namespace ruvo {

namespace {

constexpr float kTwoPi = 6.28318531f;

// Smooth value noise that repeats every `period` cells.
float latticeValue(int x, int y, int period, std::uint32_t seed)
{
    // The second modulo brings negative coordinates into 0..period-1, so opposite edges of the
    // tile read the same values: with period 8, -1 becomes 7 and 8 becomes 0. The period must not
    // be zero.
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    // Products bind tighter than ^, so three scrambled numbers are XORed; the unsigned arithmetic
    // wraps on overflow by definition.
    std::uint32_t h = std::uint32_t(x) * 0x8da6b343u ^ std::uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return float(h & 0xFFFFu) / 65535.0f;
}

// Blends the four lattice corners around a point; u and v run over the whole tile in 0..1.
float noise(float u, float v, int period, std::uint32_t seed)
{
    const float x = u * float(period), y = v * float(period);
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    // These weights have zero slope at 0 and 1, so no crease shows where cells meet; fx = 0.25
    // gives 0.15625.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = latticeValue(x0, y0, period, seed), b = latticeValue(x0 + 1, y0, period, seed);
    const float c = latticeValue(x0, y0 + 1, period, seed), d = latticeValue(x0 + 1, y0 + 1, period, seed);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

// Each octave doubles the cell count and halves the weight. The doubled period stays whole, so
// every octave still tiles, and dividing by the weight sum (0.9375) keeps the result in 0..1.
float fractal(float u, float v, int period, std::uint32_t seed)
{
    float sum = 0, weight = 0.5f, total = 0;
    for (int octave = 0; octave < 4; ++octave) {
        sum += weight * noise(u, v, period << octave, seed + std::uint32_t(octave));
        total += weight;
        weight *= 0.5f;
    }
    return sum / total;
}

// Side length in pixels, base colour in 0..1, and how strongly the shade varies that colour; for
// water names the contrast is the wave strength.
struct Look {
    int side;
    float base[3];
    float contrast;
};

// Mortar or grout lines of a grid of cells `across` x `down` with every
// other row shifted by `shift` of a cell; 0 on the lines, 1 inside.
float cells(float u, float v, float across, float down, float shift, float line)
{
    // The row may be negative, as v - u is for herringbone; -1 % 2 is -1, still non-zero, so odd
    // rows shift on both sides of zero.
    const float row = std::floor(v * down);
    const float x = u * across + (int(row) % 2 ? shift : 0.0f);
    const float fx = x - std::floor(x), fy = v * down - row;
    return (fx < line || fx > 1 - line || fy < line * across / down || fy > 1 - line * across / down) ? 0.0f : 1.0f;
}

// The name must be in the table below: value() would give an unlisted one a zeroed Look with no
// pixels.
QImage draw(const QString& name)
{
    static const QHash<QString, Look> looks{
        {"oak", {1024, {0.66f, 0.50f, 0.33f}, 0.25f}},      {"walnut", {1024, {0.36f, 0.24f, 0.16f}, 0.30f}},
        {"marble", {1024, {0.90f, 0.89f, 0.87f}, 0.20f}},   {"travertine", {1024, {0.84f, 0.77f, 0.65f}, 0.15f}},
        {"granite", {1024, {0.45f, 0.44f, 0.43f}, 0.45f}},  {"linen", {1024, {0.82f, 0.78f, 0.70f}, 0.10f}},
        {"boucle", {1024, {0.88f, 0.86f, 0.82f}, 0.18f}},   {"leather", {1024, {0.45f, 0.28f, 0.17f}, 0.12f}},
        {"plaster", {1024, {0.90f, 0.89f, 0.86f}, 0.06f}},  {"concrete", {1024, {0.62f, 0.62f, 0.60f}, 0.18f}},
        {"metal", {1024, {0.72f, 0.73f, 0.75f}, 0.08f}},    {"tile", {1024, {0.92f, 0.92f, 0.90f}, 0.05f}},
        {"ash", {384, {0.80f, 0.70f, 0.55f}, 0.20f}},       {"herringbone", {384, {0.62f, 0.46f, 0.30f}, 0.25f}},
        {"terrazzo", {384, {0.86f, 0.84f, 0.80f}, 0.40f}},  {"slate-grid", {384, {0.30f, 0.32f, 0.34f}, 0.15f}},
        {"subway", {384, {0.94f, 0.94f, 0.92f}, 0.05f}},    {"mosaic", {384, {0.55f, 0.70f, 0.75f}, 0.25f}},
        {"weave", {384, {0.70f, 0.62f, 0.50f}, 0.20f}},     {"brick", {384, {0.62f, 0.32f, 0.24f}, 0.20f}},
        {"water-calm-normal", {384, {0.5f, 0.5f, 1.0f}, 0.08f}},
        {"water-ripple-normal", {384, {0.5f, 0.5f, 1.0f}, 0.18f}},
        {"water-choppy-normal", {384, {0.5f, 0.5f, 1.0f}, 0.35f}},
    };
    const Look look = looks.value(name);
    QImage image(look.side, look.side, QImage::Format_RGB888);
    // Taken from the name, so surfaces that share a formula, such as oak and walnut, still get
    // different noise.
    const std::uint32_t seed = std::uint32_t(qHash(name));
    const bool water = name.startsWith("water-");
    for (int y = 0; y < look.side; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < look.side; ++x) {
            // Sampling at pixel centres keeps the step from the last pixel to the first, across
            // the seam, equal to all others.
            const float u = (float(x) + 0.5f) / float(look.side), v = (float(y) + 0.5f) / float(look.side);
            float rgb[3];
            if (water) {
                // Height h = sum of waves that repeat across the tile; the normal is (-dh/du, -dh/dv, 1).
                const float a = look.contrast;
                // The slopes belong to three sine waves of weight 1, 0.5 and 0.5. Their factors 3,
                // 2, 5, 1 and 4 are whole cycles per tile; a fraction would leave a visible seam.
                const float du = a * (std::cos(kTwoPi * (3 * u + 2 * v)) * 3 + std::cos(kTwoPi * (5 * u - v)) * 2.5f);
                const float dv = a * (std::cos(kTwoPi * (3 * u + 2 * v)) * 2 - std::cos(kTwoPi * (5 * u - v)) * 0.5f
                                      + std::cos(kTwoPi * 4 * v) * 2);
                const float n[3] = {-du * 0.25f, -dv * 0.25f, 1.0f};
                const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                // Moves components from -1..1 to 0..1, so a flat spot becomes (0.5, 0.5, 1).
                for (int k = 0; k < 3; ++k)
                    rgb[k] = n[k] / length * 0.5f + 0.5f;
            } else {
                float shade = fractal(u, v, 8, seed) - 0.5f;
                // A shade of -3 marks a joint: with slate-grid's contrast of 0.15 the base colour
                // drops to 0.55 of itself. Mosaic adds one lattice value per cell, so each piece
                // has its own tint. Terrazzo draws its chips from noise seeded 7 further on, clear
                // of the four octave seeds already used; a chip's 1.2 gives a factor of 1.48,
                // which clamps to white.
                if (name == "oak" || name == "walnut" || name == "ash")
                    shade = 0.5f * std::sin(kTwoPi * (24 * u + 3 * fractal(u, v, 4, seed))) + shade;
                else if (name == "herringbone")
                    shade = (cells(u + v, v - u, 4, 16, 0.5f, 0.02f) - 0.5f) + shade;
                else if (name == "tile" || name == "slate-grid")
                    shade = cells(u, v, 4, 4, 0.0f, 0.01f) > 0 ? shade : -3.0f;
                else if (name == "subway" || name == "brick")
                    shade = cells(u, v, 4, 12, 0.5f, 0.015f) > 0 ? shade : -3.0f;
                else if (name == "mosaic")
                    shade = cells(u, v, 16, 16, 0.0f, 0.05f) > 0 ? shade + latticeValue(int(u * 16), int(v * 16), 16, seed) - 0.5f
                                                                 : -3.0f;
                else if (name == "linen" || name == "weave" || name == "boucle")
                    shade = 0.5f * std::sin(kTwoPi * 96 * u) * std::sin(kTwoPi * 96 * v) + shade;
                else if (name == "terrazzo")
                    shade = fractal(u, v, 32, seed + 7) > 0.72f ? 1.2f : shade * 0.5f;
                for (int k = 0; k < 3; ++k)
                    rgb[k] = std::clamp(look.base[k] * (1.0f + look.contrast * shade), 0.0f, 1.0f);
            }
            for (int k = 0; k < 3; ++k)
                line[x * 3 + k] = uchar(std::lround(std::clamp(rgb[k], 0.0f, 1.0f) * 255.0f));
        }
    }
    return image;
}

} // namespace

QByteArray builtinTexturePng(const QString& name)
{
    // Must come before draw(), which needs a listed name.
    if (!builtinTextureNames().contains(name))
        return {};
    static std::mutex mutex;
    static QHash<QString, QByteArray> drawn;
    {
        std::lock_guard lock(mutex);
        auto found = drawn.constFind(name);
        if (found != drawn.cend())
            return *found;
    }
    // Drawn outside the lock so that several textures can be drawn at once;
    // a picture drawn twice is the same picture.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix to tell it.
    draw(name).save(&buffer, "PNG");
    std::lock_guard lock(mutex);
    // When two threads drew the same name, the later insert replaces the earlier entry. The result
    // is copied while the lock is held, since another insert could move the entry.
    return *drawn.insert(name, png);
}

} // namespace ruvo
