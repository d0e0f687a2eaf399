/*
 * Computes the pixels of a path-traced image by Monte Carlo sampling. A row worker claims rows
 * from the shared job and hands each pixel to tracePixel, which averages many calls of
 * PixelTracer::path and, when denoising is on, also stores one guide per pixel. Each path carries
 * a throughput, beta, and adds light to its radiance at the surfaces it meets. The random state is
 * passed along by reference, so adding, dropping or reordering a draw changes the image.
 */
#include "render/path_tracer/path_integrator.h"

#include "render/path_tracer/random_stream.h"

#include <algorithm>
#include <cmath>

namespace varno::render {

namespace {

constexpr float kPi = 3.14159265358979323846f;

Vec3 mul(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
float maxOf(Vec3 a) { return std::max({a.x, a.y, a.z}); }
bool anyPositive(Vec3 a) { return a.x > 0.0f || a.y > 0.0f || a.z > 0.0f; }
Vec3 reflect(Vec3 d, Vec3 n) { return d - 2.0f * dot(d, n) * n; }
float frac(float t) { return t - std::floor(t); }

struct Ray {
    Vec3 origin;
    Vec3 direction;
};

// Unprojects the same screen point at depths -1 and 0; the ray starts at the first and heads for
// the second. The matrix is column-major, so row r reads m[r], m[4 + r], m[8 + r] and m[12 + r].
Ray cameraRay(const float m[16], float nx, float ny) {
    auto transform = [&](float z) {
        const float p[4] = {nx, ny, z, 1.0f};
        float out[4];
        for (int r = 0; r < 4; ++r) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r] * p[3];
        if (out[3] == 0.0f) return Vec3{};
        return Vec3{out[0] / out[3], out[1] / out[3], out[2] / out[3]};
    };
    const Vec3 a = transform(-1.0f), b = transform(0.0f);
    return {a, normalize(b - a)};
}

// Moves the origin off the surface to the side the new ray goes to.
Vec3 leaveSurface(Vec3 p, const CpuSurface& s, Vec3 direction) {
    const float eps = surfaceOffset(p, s);
    const Vec3 ng = s.geometricNormal;
    return dot(direction, ng) > 0.0f ? p + eps * ng : p - eps * ng;
}

// Refraction through glass by the facing geometric normal; false on total
// internal reflection.
bool refract(Vec3 d, Vec3 ng, float eta, float cosi, float k, Vec3& out) {
    // k is the squared sine of the refracted angle, so at 1 or more there is no refracted ray and
    // `out` is left untouched for the caller to fill.
    if (k >= 1.0f) return false;
    out = normalize(eta * d + (eta * cosi - std::sqrt(std::max(1.0f - k, 0.0f))) * ng);
    return true;
}

// Metallic-rough microfacet model: GGX distribution, height-correlated Smith
// visibility, Schlick Fresnel and a Lambert lobe for the dielectric part.
Vec3 surfaceModel(const CpuSurface& s, Vec3 l, Vec3 v, Vec3 f0, float* distribution = nullptr) {
    const Vec3 n = s.shadingNormal;
    const float a2 = std::pow(s.roughness, 4.0f);
    const Vec3 h = normalize(l + v);
    // The floors on nl and nv keep the visibility denominator above zero at grazing angles.
    const float nl = std::max(dot(n, l), 0.001f), nv = std::max(dot(n, v), 0.001f), nh = std::max(dot(n, h), 0.0f);
    const float vh = dot(v, h);
    const float c = vh > 1.0f ? 0.0f : 1.0f - std::max(vh, 0.0f);
    const float q = (a2 - 1.0f) * nh * nh + 1.0f;
    const float d = a2 / (kPi * q * q);
    // This term already holds the 1 / (4 nl nv) of the microfacet formula, so it must not be
    // divided in again. The cosine towards the light is left to the caller.
    const float vis = 0.5f / (nv * std::sqrt(nl * nl * (1.0f - a2) + a2) + nl * std::sqrt(nv * nv * (1.0f - a2) + a2));
    if (distribution) *distribution = d;
    const float c5 = std::pow(c, 5.0f);
    auto channel = [&](float f0c, float albedo) {
        const float f = f0c + (1.0f - f0c) * c5;
        return f * d * vis + (1.0f - f) * s.dielectric * albedo / kPi;
    };
    return {channel(f0.x, s.albedo.x), channel(f0.y, s.albedo.y), channel(f0.z, s.albedo.z)};
}

// Keeps references into the job's scene, so it must not outlive it. Its methods are const and hold
// all changing state in arguments and locals.
class PixelTracer {
public:
    explicit PixelTracer(const CpuPathJob& job)
        : trace_(job.scene), c_(*job.scene.constants), maxDepth_(job.options.maxDepth) {}

    // Follows one path and returns its light. At each hit the surface is treated as glass, mirror
    // or opaque, in that order of precedence; only opaque surfaces sample the sun and local
    // lights, while glass and mirror just redirect the ray.
    Vec3 path(Ray ray, std::uint32_t& state) const {
        Vec3 beta{1, 1, 1}, radiance;
        const Vec3 sunRadiance = vec3(c_.sunRadiance);
        for (std::uint32_t b = 0;; ) {
            const float o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
            const float dir[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
            const CpuHit hit = trace_.intersectClosest(o, dir, c_.traceDistance);
            const Vec3 d = ray.direction;
            // Fog is applied to the camera segment only, and before the hit is shaded, because it
            // dims beta for everything behind it.
            if (b == 0 && c_.volumeDensity > 0.0f) fog(ray, hit.distance, state, beta, radiance);
            if (!hit.hit) {
                radiance = radiance + mul(beta, b == 0 ? trace_.cameraMissRadiance(d) : trace_.environmentRadiance(d));
                return radiance;
            }
            const CpuSurface s = trace_.evaluateSurface(hit, d, true, true);
            const Vec3 p = ray.origin + d * hit.distance;
            const Vec3 v = -d, ng = s.geometricNormal, ns = s.shadingNormal;
            Vec3 next;
            if (s.transmission > 0.0f) {
                const float eta = s.frontFace ? 1.0f / s.ior : s.ior;
                const float cosi = std::clamp(-dot(d, ng), 0.0f, 1.0f);
                // Snell's law, squared. Leaving glass of ior 1.5 at 45 degrees gives 0.5 * 2.25 =
                // 1.125, which is past 1, so the ray is totally reflected.
                const float k = (1.0f - cosi * cosi) * eta * eta;
                if (k >= 1.0f) {
                    next = reflect(d, ng);
                } else {
                    const float cost = std::sqrt(std::max(1.0f - k, 0.0f));
                    const float rs = (eta * cosi - cost) / std::max(eta * cosi + cost, 1e-4f);
                    const float rp = (cosi - eta * cost) / std::max(cosi + eta * cost, 1e-4f);
                    // The mean of both polarisations. Head-on into glass of ior 1.5, rs is -0.2
                    // and rp is 0.2, so 4% is reflected.
                    const float fresnel = 0.5f * (rs * rs + rp * rp);
                    // Reflection is picked with probability `fresnel`, which already accounts for
                    // its share of the light, so neither branch scales beta by it.
                    if (fresnel > nextRandom(state)) {
                        next = reflect(d, ng);
                    } else {
                        refract(d, ng, eta, cosi, k, next);
                        // A ray through a solid crosses two interfaces, so each takes the square
                        // root of the tint: 0.81 becomes 0.9 on entry and 0.9 on exit.
                        beta = {beta.x * std::sqrt(s.transmission * s.albedo.x),
                                beta.y * std::sqrt(s.transmission * s.albedo.y),
                                beta.z * std::sqrt(s.transmission * s.albedo.z)};
                    }
                }
            } else if (s.mirror > 0.5f) {
                next = reflect(d, ns);
                // The shading normal can tilt the reflection below the real surface; such a path
                // ends with what it has gathered.
                if (dot(next, ng) <= 0.0f) return radiance;
                beta = mul(beta, s.albedo);
            } else {
                // Shadow rays start just off the surface on its facing side, so that they do not
                // hit the surface they leave.
                const Vec3 q = leaveSurface(p, s, ng);
                const float k = s.dielectric;
                const Vec3 f0 = (1.0f - k) * s.albedo + k * Vec3{s.specularF0, s.specularF0, s.specularF0};
                if (anyPositive(sunRadiance)) {
                    const Vec3 l = trace_.sampleSunDirection(state);
                    if (dot(ns, l) > 0.0f && dot(ng, l) > 0.0f) {
                        const Vec3 vis = c_.sunShadows != 0 ? trace_.transmittance(q, l, c_.traceDistance) : Vec3{1, 1, 1};
                        radiance = radiance + mul(mul(beta, sunRadiance), mul(vis, surfaceModel(s, l, v, f0))) * dot(ns, l);
                    }
                }
                const LocalLightSample light = trace_.sampleLocalLight(p, q, state, true, c_.localShadows > 0.5f);
                if (anyPositive(light.radiance) && dot(ng, light.direction) > 0.0f && dot(ns, light.direction) > 0.0f)
                    radiance = radiance + mul(mul(beta, light.radiance), surfaceModel(s, light.direction, v, f0)) *
                                              dot(ns, light.direction);
                // The last allowed hit still receives direct light but sends no further ray.
                if (b == maxDepth_) return radiance;
                // Chance of sampling the specular lobe. A white metal reaches 1.25 and is held at
                // 0.96; a dielectric with f0 0.04 is raised to 0.08, so both lobes stay possible.
                const float pSpec = std::clamp(maxOf(f0) + 0.25f * (1.0f - k), 0.08f, 0.96f);
                const float a2 = std::pow(s.roughness, 4.0f);
                const float x1 = nextRandom(state);
                const float phi = 2.0f * kPi * nextRandom(state);
                const float x3 = nextRandom(state);
                if (pSpec > x3) {
                    // Draws a half vector from the GGX distribution: x1 = 0 gives the normal
                    // itself, and a larger roughness spreads it wider.
                    const float cosTheta = std::sqrt((1.0f - x1) / std::max((a2 - 1.0f) * x1 + 1.0f, 1e-6f));
                    const Vec3 h = coneDirection(ns, cosTheta, phi);
                    next = reflect(d, h);
                } else {
                    // Cosine-weighted direction around the shading normal, whose density is nl /
                    // pi.
                    next = coneDirection(ns, std::sqrt(1.0f - x1), phi);
                }
                if (dot(next, ng) <= 0.0f || dot(next, ns) <= 0.0f) return radiance;
                const Vec3 h = normalize(next + v);
                float distribution = 0.0f;
                const Vec3 f = surfaceModel(s, next, v, f0, &distribution);
                const float nl = dot(ns, next);
                // The density of both lobes together, whichever one was drawn, since either could
                // have produced this direction. It has to match the sampling above; a change to
                // one without the other biases the brightness.
                const float pdf = std::max(pSpec * distribution * std::max(dot(ns, h), 0.0f) / (4.0f * std::max(dot(v, h), 1e-5f)) +
                                               (1.0f - pSpec) * nl / kPi,
                                           1e-6f);
                beta = mul(beta, f * (nl / pdf));
            }
            if (b >= 2) {
                // Russian roulette from the third hit on. With a largest beta channel of 0.25 a
                // quarter of the paths survive and count four times, which keeps the average. The
                // lower bound limits the gain to 20.
                const float q = std::clamp(maxOf(beta), 0.05f, 0.95f);
                if (nextRandom(state) >= q) return radiance;
                beta = beta * (1.0f / q);
            }
            ray = {leaveSurface(p, s, next), next};
            ++b;
            // Ends paths whose last allowed hit was glass or mirror; opaque ones have returned
            // above.
            if (b > maxDepth_) return radiance;
        }
    }

    // Describes the pixel for the denoiser without any random draw. It looks through glass and
    // mirrors for up to six surfaces, and mixes two places: material and normal come from the
    // first surface, the position from the last one reached.
    DenoiseGuide guide(Ray ray) const {
        DenoiseGuide g;
        auto set = [](float* out, Vec3 v) {
            out[0] = v.x;
            out[1] = v.y;
            out[2] = v.z;
        };
        auto sky = [&](Vec3 direction, Vec3 normal, float cls) {
            set(g.albedo, {1, 1, 1});
            // A ray that leaves the scene stores its direction in place of a position, with
            // coverage 0 to tell the two apart.
            g.roughness = 0.0f;
            set(g.normal, normal);
            g.pathClass = cls;
            set(g.position, direction);
            g.coverage = 0.0f;
        };
        float cls = 0.0f;
        CpuSurface first;
        Vec3 lastNormal;
        for (int surface = 0; surface < 6; ++surface) {
            const float o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
            const float dir[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
            const CpuHit hit = trace_.intersectClosest(o, dir, c_.traceDistance);
            if (!hit.hit) {
                if (surface == 0) sky(ray.direction, {}, 0.0f);
                else sky(ray.direction, lastNormal, cls);
                return g;
            }
            const CpuSurface s = trace_.evaluateSurface(hit, ray.direction, true, false);
            const Vec3 d = ray.direction, p = ray.origin + d * hit.distance, ng = s.geometricNormal;
            if (surface == 0) {
                // The first surface alone sets the class: 4 glass, 3 mirror, 2 metallic or smooth,
                // 1 the rest. Class 0 is left for sky seen directly.
                cls = s.transmission > 0.0f ? 4.0f
                      : s.mirror > 0.5f     ? 3.0f
                      : (s.dielectric < 0.55f || s.roughness < 0.24f) ? 2.0f
                                                                     : 1.0f;
                first = s;
            }
            lastNormal = s.shadingNormal;
            auto record = [&] {
                set(g.albedo, first.albedo);
                g.roughness = first.roughness;
                set(g.normal, first.shadingNormal);
                g.pathClass = cls;
                set(g.position, p);
                g.coverage = 1.0f;
            };
            Vec3 next;
            if (s.transmission > 0.0f) {
                const float eta = s.frontFace ? 1.0f / s.ior : s.ior;
                const float cosi = std::clamp(-dot(d, ng), 0.0f, 1.0f);
                const float k = (1.0f - cosi * cosi) * eta * eta;
                // Glass is always refracted where possible, with no Fresnel choice as in path, so
                // the guide is free of noise.
                if (!refract(d, ng, eta, cosi, k, next)) next = reflect(d, ng);
            } else if (s.mirror > 0.5f) {
                next = reflect(d, s.shadingNormal);
                if (dot(next, ng) <= 0.0f) {
                    record();
                    return g;
                }
            } else {
                record();
                return g;
            }
            if (surface == 5) {
                record();
                return g;
            }
            ray = {leaveSurface(p, s, next), next};
        }
        return g;
    }

private:
    // Adds single scattering from one random point on the segment, then dims beta by the
    // transmittance t. It divides by the density, so the caller must ensure that it is above zero.
    void fog(const Ray& ray, float hitDistance, std::uint32_t& state, Vec3& beta, Vec3& radiance) const {
        const float sigma = c_.volumeDensity;
        const float segment = std::min(c_.volumeDistance, hitDistance);
        const float t = std::exp(-0.001f * sigma * segment);
        const float x = nextRandom(state);
        // Picks a distance in proportion to the light scattered there, from 0 at x = 0 to the
        // segment's end as x nears 1. With density 1, t = 0.5 and x = 0.5 it is 288 on a segment
        // of 693.
        const float at = -1000.0f * std::log(std::max(1.0f - x * (1.0f - t), 1e-5f)) / sigma;
        const Vec3 point = ray.origin + ray.direction * at;
        const float g = c_.volumeAnisotropy;
        Vec3 sun, light;
        const Vec3 sunRadiance = vec3(c_.sunRadiance), sunDirection = vec3(c_.sunDirection);
        // volumetricSun acts as a switch here; its size does not scale the light.
        if (c_.volumetricSun > 0.0f && anyPositive(sunRadiance))
            sun = mul(sunRadiance * henyeyGreenstein(g, dot(ray.direction, sunDirection)),
                      trace_.transmittance(point, sunDirection, c_.traceDistance));
        const LocalLightSample local = trace_.sampleLocalLight(point, point, state, false, true);
        if (anyPositive(local.radiance)) light = local.radiance * henyeyGreenstein(g, dot(ray.direction, local.direction));
        // With distances drawn that way, the density cancels and leaves the weight 1 - t.
        radiance = radiance + mul(beta, (sun + light) * (1.0f - t));
        beta = beta * t;
    }

    const CpuTraceScene& trace_;
    const DxrFrameConstants& c_;
    std::uint32_t maxDepth_;
};

// One NaN or infinite sum becomes black instead of spreading through the filter's neighbourhood.
float finiteClamped(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 60000.0f) : 0.0f; }

void tracePixel(const CpuPathJob& job, const PixelTracer& tracer, int x, int y) {
    const std::uint32_t index = std::uint32_t(y) * std::uint32_t(job.width) + std::uint32_t(x);
    const bool denoise = job.options.denoise;
    if (denoise) {
        // The guide ray goes through the pixel's centre, while the samples below are jittered.
        const float nx = (float(x) + 0.5f) * 2.0f / float(job.width) - 1.0f;
        const float ny = (float(y) + 0.5f) * 2.0f / float(job.height) - 1.0f;
        job.guides[index] = tracer.guide(cameraRay(job.camera, nx, ny));
    }
    std::uint32_t offsets = lowbias32(index + 0x68bc21ebu);
    const float r1 = nextRandom(offsets);
    const float r2 = nextRandom(offsets);
    const std::uint32_t n = job.options.samples;
    Vec3 sum;
    double sumY = 0.0, sumY2 = 0.0;
    for (std::uint32_t s = 0; s < n; ++s) {
        // Samples advance by fixed steps from a random offset per pixel and wrap into [0, 1),
        // which covers the pixel more evenly than independent draws.
        const float jx = frac((float(s) + 0.5f) * 0.75487769f + r1);
        const float jy = frac((float(s) + 0.5f) * 0.56984031f + r2);
        const float nx = (float(x) + jx) * 2.0f / float(job.width) - 1.0f;
        const float ny = (float(y) + jy) * 2.0f / float(job.height) - 1.0f;
        std::uint32_t state = lowbias32(lowbias32(s + 1) ^ index);
        const Vec3 l = tracer.path(cameraRay(job.camera, nx, ny), state);
        sum = sum + l;
        if (denoise) {
            const double y = 0.2126 * l.x + 0.7152 * l.y + 0.0722 * l.z;
            sumY += y;
            sumY2 += y * y;
        }
    }
    float* out = job.result.pixels.data() + std::size_t(index) * 4;
    out[0] = finiteClamped(sum.x / float(n));
    out[1] = finiteClamped(sum.y / float(n));
    out[2] = finiteClamped(sum.z / float(n));
    // Alpha holds the variance of the mean luminance. Four samples of 0, 0, 0 and 4 give (16 - 16
    // / 4) / (4 * 3) = 1. A single sample gives 0, and the inner max avoids dividing by zero.
    out[3] = denoise ? float(std::max(sumY2 - sumY * sumY / n, 0.0) / (double(n) * std::max(double(n) - 1.0, 1.0))) : 0.0f;
}

}  // namespace

void cpuPathWorker(CpuPathJob& job) {
    const PixelTracer tracer(job);
    // The denoiser reports from 91 on, so tracing stops at 90 when it will follow.
    const int scale = job.options.denoise ? 90 : 100;
    while (!job.cancel.load(std::memory_order_relaxed)) {
        // Each row goes to exactly one worker, so pixel and guide writes do not overlap and
        // relaxed order is enough; joining the threads makes the results visible. The counter runs
        // past the height as workers find nothing left.
        const int row = job.nextRow.fetch_add(1, std::memory_order_relaxed);
        if (row >= job.height) return;
        for (int x = 0; x < job.width; ++x) {
            if (job.cancel.load(std::memory_order_relaxed)) break;
            tracePixel(job, tracer, x, row);
        }
        const int done = job.finishedRows.fetch_add(1, std::memory_order_relaxed) + 1;
        // Called from the worker threads, possibly at the same time and out of order, so the
        // callback must cope with both. Row 360 of 720 reports 45 with denoising and 50 without.
        if (job.progress) job.progress(done * scale / job.height);
    }
}

}  // namespace varno::render
