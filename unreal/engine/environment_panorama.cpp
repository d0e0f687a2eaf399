/*
 * Resamples a cube texture of half floats into a latitude-longitude picture of four floats a
 * pixel. PanoramaFromCube checks the data, chooses the size and turns the centre of each pixel
 * into a unit direction, for which FCubeSampler picks a face and blends four texels. The sampler
 * checks no bounds itself and relies on the size check made before it is built.
 */
#include "unreal/engine/environment_panorama.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Splits the number into 1 sign, 5 exponent and 10 mantissa bits. Exponent 0 has no implied
// leading bit, hence its own case. For example 0x3C00 has exponent 15 and mantissa 0, giving 1024
// * 2^-10 = 1.
float halfToFloat(std::uint16_t h) {
    const int sign = (h >> 15) & 1, exponent = (h >> 10) & 31, mantissa = h & 1023;
    float v;
    if (exponent == 0) v = std::ldexp(float(mantissa), -24);
    else if (exponent == 31) v = mantissa ? std::nanf("") : INFINITY;
    else v = std::ldexp(float(mantissa + 1024), exponent - 25);
    return sign ? -v : v;
}

struct FCubeSampler {
    const UTextureCube& Cube;

    // Red, green and blue of one texel, non-finite and negative values as 0.
    void Texel(int face, int row, int column, float out[3]) const {
        const int side = Cube.Side;
        // A texel is four 16-bit channels, 8 bytes, of which the fourth is not read. With side 2,
        // face 1, row 0, column 1 starts at byte ((1 * 2 + 0) * 2 + 1) * 8 = 40.
        const std::size_t at = ((std::size_t(face) * side + std::size_t(row)) * side + std::size_t(column)) * 8;
        for (int k = 0; k < 3; ++k) {
            std::uint16_t h;
            std::memcpy(&h, Cube.HalfTexels.data() + at + 2 * k, 2);
            const float v = halfToFloat(h);
            out[k] = std::isfinite(v) ? std::max(v, 0.0f) : 0.0f;
        }
    }

    // Bilinear within the face the direction points into.
    void Sample(double x, double y, double z, float out[3]) const {
        const double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
        int face;
        double s, t;
        // The largest component names the face, and dividing by it brings s and t into -1 to 1.
        // Ties go to X, then Y. The direction must not be zero.
        if (ax >= ay && ax >= az) {
            face = x > 0 ? 0 : 1;
            s = (x > 0 ? -z : z) / ax;
            t = -y / ax;
        } else if (ay >= az) {
            face = y > 0 ? 2 : 3;
            s = x / ay;
            t = (y > 0 ? z : -z) / ay;
        } else {
            face = z > 0 ? 4 : 5;
            s = (z > 0 ? x : -x) / az;
            t = -y / az;
        }
        const int side = Cube.Side;
        // Texel centres lie at half steps: with side 4, s = 0 gives 1.5, midway between texels 1
        // and 2, while s = -1 gives -0.5 and is held at 0.
        const double fj = std::clamp((s + 1.0) * 0.5 * side - 0.5, 0.0, side - 1.0);
        const double fi = std::clamp((t + 1.0) * 0.5 * side - 0.5, 0.0, side - 1.0);
        const int j0 = int(fj), i0 = int(fi);
        const int j1 = std::min(j0 + 1, side - 1), i1 = std::min(i0 + 1, side - 1);
        const double wj = fj - j0, wi = fi - i0;
        float a[3], b[3], c[3], d[3];
        Texel(face, i0, j0, a);
        Texel(face, i0, j1, b);
        Texel(face, i1, j0, c);
        Texel(face, i1, j1, d);
        for (int k = 0; k < 3; ++k)
            out[k] = float((1 - wi) * ((1 - wj) * a[k] + wj * b[k]) + wi * ((1 - wj) * c[k] + wj * d[k]));
    }
};

}  // namespace

std::shared_ptr<varno::render::DxrHdrEnvironment> PanoramaFromCube(const UTextureCube& cube) {
    const int side = cube.Side;
    // 48 bytes are six faces of 8-byte texels, so side 2 needs exactly 192.
    if (side < 1 || cube.HalfTexels.size() != std::size_t(side) * std::size_t(side) * 48) return nullptr;
    auto out = std::make_shared<varno::render::DxrHdrEnvironment>();
    // Four faces go round the horizon, so this width keeps roughly their detail until the cap
    // applies.
    out->width = std::min(4 * side, varno::render::kMaxEnvironmentWidth);
    out->height = out->width / 2;
    out->texels.resize(std::size_t(out->width) * std::size_t(out->height) * 4);
    const FCubeSampler sampler{cube};
    float* p = out->texels.data();
    // The tracer reads column u at azimuth (u - 1/2) turns and row v at
    // v half-turns from the zenith.
    for (int row = 0; row < out->height; ++row) {
        const double theta = (row + 0.5) / out->height * kPi;
        for (int column = 0; column < out->width; ++column, p += 4) {
            const double phi = ((column + 0.5) / out->width - 0.5) * 2.0 * kPi;
            sampler.Sample(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta), p);
            p[3] = 1.0f;
        }
    }
    return out;
}
