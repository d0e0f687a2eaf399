/*
 * Turns a ray's hit on a triangle into the values shading needs, reading the scene without
 * changing it. Barycentric weights give the texture coordinates, which drive bilinear lookups for
 * albedo, roughness, normal and height. Normals are settled in stages: the geometric normal is
 * turned towards the ray, a smooth vertex normal may replace it, and slopes from the maps, detail
 * layer and built-in relief then tilt the result. A stage whose normal would face away from the
 * ray is dropped and the previous one stays. Detail height also feeds albedo and roughness, so
 * those are finished last.
 */
#include "render/path_tracer/cpu_trace_scene.h"

#include <algorithm>
#include <cmath>

namespace varno::render {

namespace {

float fold(float u, bool mirroredRepeat) {
    if (mirroredRepeat) return 1.0f - std::fabs(2.0f * (u / 2.0f - std::floor(u / 2.0f)) - 1.0f);
    return u - std::floor(u);
}

// The two neighbouring texel indices along one axis of size n.
void neighbours(float f, int n, bool mirroredRepeat, int& a, int& b, float& t) {
    // Texel centres sit at half steps, hence the 0.5. With n = 4 and f = 0, x is -0.5, so a is
    // texel -1 before wrapping and t is 0.5.
    const float x = float(n) * f - 0.5f;
    const float x0 = std::floor(x);
    t = x - x0;
    const long long i = (long long)x0;
    // At a mirrored edge the neighbour is the same texel again, so indices clamp; plain repeat
    // joins the last texel to the first. The extra + n is needed because % keeps the sign: -1 with
    // n = 4 must give 3.
    if (mirroredRepeat) {
        a = int(std::clamp<long long>(i, 0, n - 1));
        b = int(std::clamp<long long>(i + 1, 0, n - 1));
    } else {
        a = int(((i % n) + n) % n);
        b = int((((i + 1) % n) + n) % n);
    }
}

// Red is the lowest byte and alpha the highest.
float channel(std::uint32_t texel, int k, bool decodeSrgb) {
    const float c = float((texel >> (8 * k)) & 0xffu) / 255.0f;
    return decodeSrgb && k < 3 ? srgbToLinear(c) : c;
}

// Amplitude is a slope added to the normal's tilt, not a height; period is a length along the
// surface in scene units.
struct Relief {
    float amplitude;
    float period;
};

Relief reliefOf(int surfaceClass) {
    switch (surfaceClass) {
    case 1: return {0.014f, 0.55f};  // wood
    case 3: return {0.045f, 0.9f};   // fabric
    case 4: return {0.006f, 0.25f};  // metal
    default: return {0.003f, 0.3f};  // stone, tile, paint, plaster
    }
}

}  // namespace

// Checks nothing: the reference must be non-zero and already validated, since it indexes the width
// word, followed by the height word and then the rows of texels.
std::array<float, 4> DxrScene::sampleTexture(std::int32_t reference, float u, float v, bool mirroredRepeat,
                                             bool decodeSrgb) const {
    const std::size_t r = std::size_t(reference);
    const int w = int(texels[r]);
    const int h = int(texels[r + 1]);
    int xa, xb, ya, yb;
    float fx, fy;
    neighbours(fold(u, mirroredRepeat), w, mirroredRepeat, xa, xb, fx);
    neighbours(fold(v, mirroredRepeat), h, mirroredRepeat, ya, yb, fy);
    const std::uint32_t* base = texels.data() + r + 2;
    const std::uint32_t t00 = base[std::size_t(ya) * w + xa], t10 = base[std::size_t(ya) * w + xb];
    const std::uint32_t t01 = base[std::size_t(yb) * w + xa], t11 = base[std::size_t(yb) * w + xb];
    std::array<float, 4> out{};
    // Each texel is decoded before blending, so the filter averages linear light rather than
    // encoded values.
    for (int k = 0; k < 4; ++k) {
        const float top = std::lerp(channel(t00, k, decodeSrgb), channel(t10, k, decodeSrgb), fx);
        const float bottom = std::lerp(channel(t01, k, decodeSrgb), channel(t11, k, decodeSrgb), fx);
        out[k] = std::lerp(top, bottom, fy);
    }
    return out;
}

// The direction d should have unit length, because its dot products are compared with fixed cosine
// limits. Albedo is textured even when useMaps is off, and useRelief has no effect without
// useMaps.
CpuSurface CpuTraceScene::evaluateSurface(const CpuHit& hit, Vec3 d, bool useMaps, bool useRelief) const {
    const DxrTriangle& t = scene->triangles[hit.triangle];
    const float* vertices = scene->positions.data() + std::size_t(hit.triangle) * 9;
    const Vec3 a = vec3(vertices), b = vec3(vertices + 3), c = vec3(vertices + 6);
    const float b1 = hit.b1, b2 = hit.b2;
    const int flags = int(t.flags);
    const bool mirrored = (flags & kTriangleTextureMirrored) != 0;

    // Equals uv0 + b1 * (uv1 - uv0) + b2 * (uv2 - uv0), so the first corner weighs 1 - b1 - b2.
    const float u = std::lerp(t.uv0[0], t.uv1[0], b1) + (t.uv2[0] - t.uv0[0]) * b2;
    const float v = std::lerp(t.uv0[1], t.uv1[1], b1) + (t.uv2[1] - t.uv0[1]) * b2;

    CpuSurface s;
    for (int k = 0; k < 9; ++k) s.offsetScale = std::max(s.offsetScale, std::fabs(vertices[k]));
    s.albedo = {t.tint[0], t.tint[1], t.tint[2]};
    if (t.albedoTexture != 0) {
        const auto texel = scene->sampleTexture(t.albedoTexture, u, v, mirrored, true);
        s.albedo = {s.albedo.x * texel[0], s.albedo.y * texel[1], s.albedo.z * texel[2]};
    }

    float roughness = t.roughness;
    float dielectric = t.dielectric;
    if (useMaps && t.roughnessTexture != 0) {
        const auto texel = scene->sampleTexture(t.roughnessTexture, u, v, mirrored, false);
        // Two bits of the flags pick the channel: flags of 6 select channel 1, green, and also
        // mark it as gloss to be inverted.
        float value = texel[(flags >> kTriangleRoughnessChannelShift) & 3];
        if (flags & kTriangleRoughnessIsGloss) value = 1.0f - value;
        roughness *= value;
        // Blue scales the metal share, 1 - dielectric. A dielectric of 0 with blue 0.25 gives
        // 0.75, while a material with dielectric 1 stays unchanged.
        if (flags & kTriangleMetalInBlue) dielectric = 1.0f - (1.0f - dielectric) * texel[2];
    }

    const Vec3 e1 = b - a, e2 = c - a;
    const Vec3 n = normalize(cross(e1, e2));
    s.frontFace = dot(d, n) < 0.0f;
    s.geometricNormal = s.frontFace ? n : -n;
    s.shadingNormal = s.geometricNormal;
    bool smooth = false;
    if (scene->normals.size() == scene->positions.size()) {
        const float* vn = scene->normals.data() + std::size_t(hit.triangle) * 9;
        Vec3 m = normalize((1.0f - b1 - b2) * vec3(vn) + b1 * vec3(vn + 3) + b2 * vec3(vn + 6));
        if (!s.frontFace) m = -m;
        // All-zero vertex normals normalise to zero and fail the first test, so such triangles
        // keep the flat normal. The second test refuses a normal that the ray meets from behind or
        // almost edge-on.
        if (dot(m, s.geometricNormal) > 0.0f && -dot(d, m) > 0.001f) {
            s.shadingNormal = m;
            smooth = true;
        }
    }

    const DxrDetailLayer* detail = nullptr;
    if (useMaps && !scene->triangleDetails.empty())
        if (const std::uint32_t layer = scene->triangleDetails[hit.triangle]; layer != 0 && scene->detailLayers[layer].texture != 0)
            detail = &scene->detailLayers[layer];
    // Mid height leaves roughness unchanged if the perturbation below is skipped.
    float detailHeight = 0.5f;
    const bool perturb = useMaps && (t.normalTexture != 0 || t.heightTexture != 0 || t.surfaceClass > 0.0f || detail);
    const float du1 = t.uv1[0] - t.uv0[0], dv1 = t.uv1[1] - t.uv0[1];
    const float du2 = t.uv2[0] - t.uv0[0], dv2 = t.uv2[1] - t.uv0[1];
    // Twice the signed area in texture space. Near zero the coordinates define no tangent
    // directions, and the division below would blow up.
    const float det = du1 * dv2 - dv1 * du2;
    if (perturb && std::fabs(det) > 1e-10f) {
        // Scene-space change of position per unit of u and of v. For corners at (0,0), (1,0),
        // (0,1) they are simply e1 and e2.
        const Vec3 tu = (dv2 * e1 - dv1 * e2) * (1.0f / det);
        const Vec3 tv = (du1 * e2 - du2 * e1) * (1.0f / det);
        float sx = 0.0f, sy = 0.0f, z = 1.0f;
        if (t.normalTexture != 0) {
            const auto p = scene->sampleTexture(t.normalTexture, u, v, mirrored, false);
            const float k = t.normalStrength;
            const float k2 = (flags & kTriangleFlipNormalGreen) ? -k : k;
            sx = k * (2.0f * p[0] - 1.0f);
            sy = k2 * (2.0f * p[1] - 1.0f);
            z = 2.0f * p[2] - 1.0f;
            // In odd tiles the image runs backwards, so the stored slope changes sign. Height maps
            // need no such step, as their differences are taken through the mirrored lookup.
            if (mirrored) {
                if (std::fmod(std::fabs(std::floor(u)), 2.0f) >= 1.0f) sx = -sx;
                if (std::fmod(std::fabs(std::floor(v)), 2.0f) >= 1.0f) sy = -sy;
            }
        }
        const float beta = t.bump;
        if (t.heightTexture != 0 && beta > 0.0f) {
            const float su = 1.0f / float(scene->texels[std::size_t(t.heightTexture)]);
            const float sv = 1.0f / float(scene->texels[std::size_t(t.heightTexture) + 1]);
            auto height = [&](float hu, float hv) { return scene->sampleTexture(t.heightTexture, hu, hv, mirrored, false)[0]; };
            const float dhu = height(u + su, v) - height(u - su, v);
            const float dhv = height(u, v + sv) - height(u, v - sv);
            // Rise over distance across two texels, subtracted because a normal leans away from
            // the uphill side. With 256 texels, a tangent length of 2, a difference of 0.1 and
            // beta 0.01, the slope is 0.01 * 0.1 / 0.015625 = 0.064. The lower bound limits slopes
            // on tiny texels.
            sx -= beta * dhu / std::max(2.0f * su * length(tu), 0.001f);
            sy -= beta * dhv / std::max(2.0f * sv * length(tv), 0.001f);
        }
        if (detail) {
            const std::int32_t texture = detail->texture;
            const float su = 1.0f / float(scene->texels[std::size_t(texture)]);
            const float sv = 1.0f / float(scene->texels[std::size_t(texture) + 1]);
            auto height = [&](float hu, float hv) { return scene->sampleTexture(texture, hu, hv, false, false)[0]; };
            float du = u * detail->tiling[0], dv = v * detail->tiling[1];
            // A crest seen at a slant stands out towards the eye.
            const float lu = std::max(length(tu), 1e-6f), lv = std::max(length(tv), 1e-6f);
            // The floor of 0.2 keeps the shift bounded at grazing angles.
            const float facing = std::max(-dot(d, s.shadingNormal), 0.2f);
            const float lift = height(du, dv) - 0.5f;
            du -= detail->parallax[0] * lift * dot(d, tu) / (lu * facing);
            dv -= detail->parallax[1] * lift * dot(d, tv) / (lv * facing);
            // Height is read again after the shift, so that slopes, occlusion and roughness all
            // describe the same displaced point.
            detailHeight = height(du, dv);
            // Multiplying by the tiling turns change per pattern repeat into change per unit of u;
            // dividing by the tangent length then gives change per scene length.
            const float dhu = (height(du + su, dv) - height(du - su, dv)) / (2.0f * su) * detail->tiling[0];
            const float dhv = (height(du, dv + sv) - height(du, dv - sv)) / (2.0f * sv) * detail->tiling[1];
            sx -= detail->depth * dhu / lu;
            sy -= detail->depth * dhv / lv;
        }
        if (useRelief && t.normalTexture == 0 && t.heightTexture == 0 && t.surfaceClass > 0.0f) {
            Relief relief = reliefOf(int(t.surfaceClass));
            // Relief keeps 0.15 of its strength at zero bump, reaches 0.75 at 0.1 and is capped at
            // full strength.
            relief.amplitude *= std::min(6.0f * beta + 0.15f, 1.0f);
            const float twoPi = 6.2831853071795864f;
            // Tangent length times u is a distance along the surface, so the wave keeps its size
            // however the texture is scaled.
            sx += relief.amplitude * std::sin(twoPi * length(tu) * u / relief.period);
            sy += relief.amplitude * std::sin(twoPi * length(tv) * v / relief.period);
        }
        Vec3 tangent = tu;
        // An interpolated normal is not perpendicular to the triangle's edges, so the tangent is
        // projected into its plane first. The bitangent's sign then follows tv, which preserves
        // mirrored texture layouts.
        if (smooth) tangent = tangent - dot(tangent, s.shadingNormal) * s.shadingNormal;
        tangent = normalize(tangent);
        Vec3 bitangent;
        if (smooth) {
            bitangent = cross(s.shadingNormal, tangent);
            if (dot(bitangent, tv) < 0.0f) bitangent = -bitangent;
        } else {
            bitangent = normalize(tv);
        }
        const Vec3 m = normalize(std::max(z, 0.15f) * s.shadingNormal + sx * tangent + sy * bitangent);
        // A flat normal needs no test against the geometric one: both tangents lie in the
        // triangle's plane and the normal's weight is at least 0.15.
        if ((!smooth || dot(m, s.geometricNormal) > 0.0f) && -dot(d, m) > 0.001f) s.shadingNormal = m;
    }

    if (detail) {
        // With occlusion 0.4 and height 0.25, albedo is scaled by 1 - 0.4 * 0.75 = 0.7.
        s.albedo = s.albedo * (1.0f - detail->occlusion * (1.0f - detailHeight));
        roughness += detail->roughness * (detailHeight - 0.5f);
    }
    s.dielectric = dielectric;
    // Clamped only here, after map and detail have both acted, so their combined result stays in
    // range.
    s.roughness = std::min(1.0f, std::max(0.08f, roughness));
    s.specularF0 = std::max(t.f0, 0.04f * t.coat);
    s.transmission = t.transmission;
    s.ior = t.ior;
    s.mirror = t.mirror;
    return s;
}

}  // namespace varno::render
