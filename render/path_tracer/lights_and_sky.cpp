/*
 * Gives the CPU tracer its light: sampled directions to the sun and to a local light, the share of
 * light that survives a shadow ray, and the radiance of rays that leave the scene.
 * sampleLocalLight picks one light and passes its shadow ray to transmittance, which walks through
 * transmitting surfaces and uses surfaceOffset to step past each one. The samplers draw from the
 * caller's random state, and how many numbers they take depends on the branch. The frame, scene
 * and constants pointers must be set before these methods run.
 */
#include "render/path_tracer/cpu_trace_scene.h"
#include "render/path_tracer/random_stream.h"

#include <algorithm>
#include <cmath>

namespace varno::render {

namespace {

constexpr float kPi = 3.14159265358979323846f;

Vec3 mul(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
Vec3 lerp3(Vec3 a, Vec3 b, float t) { return (1.0f - t) * a + t * b; }

}  // namespace

float surfaceOffset(Vec3 p, const CpuSurface& s) {
    // Up to a coordinate of 1000 the floor of 0.001 decides; at 5000 the offset grows to 0.005.
    const float scale = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z), s.offsetScale});
    return std::max(scale * kSurfaceOffsetPerUnit, 0.001f);
}

Vec3 coneDirection(Vec3 a, float cosTheta, float phi) {
    // The helper axis changes when the unit vector a is nearly along z, because the cross product
    // would otherwise shrink towards zero and could not be normalised.
    const Vec3 h = std::fabs(a.z) < 0.95f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    const Vec3 t = normalize(cross(h, a));
    const Vec3 b = cross(a, t);
    const float sinTheta = std::sqrt(std::max(1.0f - cosTheta * cosTheta, 0.0f));
    return cosTheta * a + sinTheta * (std::cos(phi) * t + std::sin(phi) * b);
}

float henyeyGreenstein(float g, float mu) {
    // With g = 0 the result is 1 / (4 pi), about 0.08, at any angle. The floor of 0.01 keeps the
    // division finite when g and mu both approach 1.
    return (1.0f - g * g) / (4.0f * kPi * std::pow(std::max(1.0f + g * g - 2.0f * g * mu, 0.01f), 1.5f));
}

Vec3 CpuTraceScene::sampleSunDirection(std::uint32_t& state) const {
    const Vec3 sun = vec3(constants->sunDirection);
    const float k = constants->sunCone;
    if (!(k > 0.0f)) return sun;
    const float phi = 2.0f * kPi * nextRandom(state);
    // The cone value is the tangent of the half angle: 1 gives a cosine of 0.707, or 45 degrees.
    // Choosing the cosine evenly spreads directions evenly over the cone's solid angle.
    const float cosMax = 1.0f / std::sqrt(k * k + 1.0f);
    const float cosTheta = std::lerp(cosMax, 1.0f, nextRandom(state));
    return coneDirection(sun, cosTheta, phi);
}

// Range and falloff are measured from p, while the returned direction and the shadow ray start at
// q.
LocalLightSample CpuTraceScene::sampleLocalLight(Vec3 p, Vec3 q, std::uint32_t& state, bool diskSampling,
                                                 bool castShadow) const {
    LocalLightSample out;
    const DxrLocalLight* chosen = nullptr;
    int n = 0;
    for (const DxrLocalLight& light : frame->localLights) {
        const Vec3 delta = vec3(light.position) - p;
        const float d2 = dot(delta, delta);
        if (!(light.strength > 0.0f) || !(d2 > 1e-6f) || !(d2 < light.range * light.range)) continue;
        // The k-th usable light replaces the choice with chance 1/k. Of three lights the second
        // survives with 1/2 * 2/3 = 1/3, like the others, and the factor n in the energy makes up
        // for sampling only one.
        if (n == 0 || float(n + 1) * nextRandom(state) < 1.0f) chosen = &light;
        ++n;
    }
    if (!chosen) return out;
    const DxrLocalLight& light = *chosen;
    const Vec3 position = vec3(light.position);
    const float d = length(position - p);
    if (d <= 0.001f || d >= light.range) return out;
    Vec3 target = position;
    if (diskSampling) {
        const float r = nextRandom(state);
        const float a = nextRandom(state);
        // The square root spreads points evenly over the disk's area. A cosine of 0 turns
        // coneDirection into a vector across the line to the light, and the radius never exceeds
        // half the distance.
        target = target + (std::min(0.5f * d, light.sourceRadius) * std::sqrt(r)) *
                              coneDirection((position - p) * (1.0f / d), 0.0f, 2.0f * kPi * a);
    }
    out.direction = normalize(target - q);
    float s = 1.0f;
    if (light.outerCone >= 0.0f) {
        // A negative outer cone skips this block and the light shines all round. The span stays
        // above zero even if the inner cone is not the larger cosine. With 0.5 outer and 0.8
        // inner, a cosine of 0.65 gives x = 0.5 and s = 0.5.
        const float span = std::max(light.innerCone, light.outerCone + 1e-5f) - light.outerCone;
        const float x = std::clamp((-dot(vec3(light.direction), out.direction) - light.outerCone) / span, 0.0f, 1.0f);
        s = x * x * (3.0f - 2.0f * x);
        if (s <= 0.0f) return out;
    }
    // Fades to exactly zero at the range, so there is no visible edge; at half the range fall is
    // 0.9375. The floor of 50 limits the brightness close to the light.
    const float fall = 1.0f - std::pow(d / light.range, 4.0f);
    const float floor = std::max(light.sourceRadius, 50.0f);
    const float energy = float(n) * light.strength * fall * fall * s * 1'000'000.0f / (d * d + floor * floor);
    out.radiance = vec3(light.colour) * energy;
    if (castShadow) out.radiance = mul(out.radiance, transmittance(q, out.direction, length(target - q)));
    return out;
}

// Follows the ray from surface to surface: an opaque hit returns zero and a transmitting one
// scales the result. Light that still has distance left after eight surfaces counts as blocked.
Vec3 CpuTraceScene::transmittance(Vec3 o, Vec3 d, float limit) const {
    Vec3 t{1, 1, 1};
    float remaining = limit;
    if (remaining <= 0.0f) return t;
    const float direction[3] = {d.x, d.y, d.z};
    for (int surface = 0; surface < 8; ++surface) {
        const float origin[3] = {o.x, o.y, o.z};
        const CpuHit hit = intersectClosest(origin, direction, remaining);
        if (!hit.hit) return t;
        const DxrTriangle& triangle = scene->triangles[hit.triangle];
        if (!(triangle.transmission > 0.0f)) return {};
        const CpuSurface s = evaluateSurface(hit, d, false, true);
        const float r0 = ((s.ior - 1.0f) / (s.ior + 1.0f)) * ((s.ior - 1.0f) / (s.ior + 1.0f));
        const float fresnel = r0 + (1.0f - r0) * std::pow(1.0f - std::fabs(dot(d, s.geometricNormal)), 5.0f);
        const float pass = 1.0f - fresnel;
        // The square root assigns half of the tint to each surface, so entering and leaving a pane
        // with albedo 0.81 and full transmission gives 0.9 * 0.9 = 0.81 before the Fresnel loss.
        t = {t.x * std::sqrt(s.transmission * s.albedo.x) * pass, t.y * std::sqrt(s.transmission * s.albedo.y) * pass,
             t.z * std::sqrt(s.transmission * s.albedo.z) * pass};
        const Vec3 p = o + d * hit.distance;
        o = p - surfaceOffset(p, s) * s.geometricNormal;
        // The step past the surface is also deducted, so the limit is still measured from the
        // first origin and nothing behind the light is tested.
        remaining -= hit.distance + std::max(dot(o - p, d), 0.0f);
    }
    return remaining <= 0.0f ? t : Vec3{};
}

Vec3 CpuTraceScene::environmentRadiance(Vec3 d) const {
    const DxrFrameConstants& c = *constants;
    const DxrHdrEnvironment* env = frame->environment.get();
    if (env && c.environmentWidth > 0.0f) {
        // A direction without a value names no texel.
        if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z)) return {};
        const int w = env->width, h = env->height;
        float u = (std::atan2(d.y, d.x) - c.environmentRotation) / (2.0f * kPi) + 0.5f;
        u -= std::floor(u);
        const float x = float(w) * u - 0.5f;
        const float x0 = std::floor(x);
        const float fx = x - x0;
        // At u = 0 the position is -0.5, so x0 is -1 and wraps to the last column, which blends
        // with column 0 across the seam. Rows are clamped instead, since the poles do not wrap.
        const int xa = ((int(x0) % w) + w) % w;
        const int xb = (xa + 1) % w;
        const float y = std::clamp(std::acos(std::clamp(d.z, -1.0f, 1.0f)) * float(h) / kPi - 0.5f, 0.0f, float(h - 1));
        const int y0 = int(y);
        const int y1 = std::min(y0 + 1, h - 1);
        const float fy = y - float(y0);
        auto texel = [&](int tx, int ty) {
            const float* p = env->texels.data() + (std::size_t(ty) * w + tx) * 4;
            return Vec3{p[0], p[1], p[2]};
        };
        const Vec3 top = lerp3(texel(xa, y0), texel(xb, y0), fx);
        const Vec3 bottom = lerp3(texel(xa, y1), texel(xb, y1), fx);
        return lerp3(top, bottom, fy) * c.environmentIntensity;
    }
    if (c.physicalLighting < 0.5f) {
        const float t = 0.5f * d.z + 0.5f;
        return ((1.0f - t) * Vec3{0.12f, 0.10f, 0.08f} + t * Vec3{0.45f, 0.50f, 0.60f}) * c.ambient;
    }
    const Vec3 sun = vec3(c.sunDirection);
    const float mu = dot(d, sun);
    const Vec3 zenith = (0.45f + 0.55f * std::max(sun.z, 0.0f)) * Vec3{0.30f, 0.48f, 0.85f};
    // An overhead sun adds none of its colour to the horizon; a sun at or below the horizon adds
    // half.
    const float w = std::clamp((1.0f - sun.z) * 0.5f, 0.0f, 0.5f);
    const Vec3 horizon = (1.0f - w) * Vec3{0.75f, 0.79f, 0.85f} + w * vec3(c.sunColour);
    const float haze = std::clamp(c.skyTurbidity / 5.0f, 0.2f, 0.85f);
    const float k = std::pow(1.0f - std::max(d.z, 0.0f), 3.0f) * haze;
    Vec3 colour = ((1.0f - k) * zenith + k * horizon) * (0.85f + 0.15f * mu * mu);
    colour = (1.0f - c.cloudCover) * colour + c.cloudCover * Vec3{0.72f, 0.75f, 0.78f};
    if (d.z < 0.0f) {
        // Starts at 1 on the horizon, so sky and ground meet without a step; at d.z = -0.1 about
        // 45 percent of the sky colour is left.
        const float e = std::exp(8.0f * d.z);
        colour = e * colour + (1.0f - e) * Vec3{0.12f, 0.11f, 0.09f};
    }
    return colour * c.ambient;
}

// Decides only what the camera sees directly; a plain background leaves environmentRadiance, and
// so the lighting, unchanged.
Vec3 CpuTraceScene::cameraMissRadiance(Vec3 d) const {
    if (constants->hdrBackground != 0 && constants->environmentWidth > 0.0f) return environmentRadiance(d);
    return vec3(constants->backgroundColour);
}

}  // namespace varno::render
