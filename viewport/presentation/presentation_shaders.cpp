/*
 * Supplies the GLSL text for the viewport's passes: lit surfaces, depth maps, the panorama behind
 * the scene, light in the air with its upsampling, and the final tone-mapped resolve. Each source
 * function hands one raw literal to withSwitches, which expands the shared light functions, puts
 * the variant's #define lines under the #version line and lets an optional filter replace the
 * result. Nothing is compiled here, so a mistake in a literal shows up when a caller compiles or
 * links it. The filter is the one piece of mutable state, and it affects just the sources
 * requested after it is set.
 */
#include "viewport/presentation/presentation_shaders.h"

namespace ruvo {

namespace {

// One texture holds both the emitter table and the cell lists. An emitter takes nine texels in a
// row: position and range; colour and multiplier; axis and outer cone cosine (negative: no cone);
// size and inner cosine; shadow layer, kind, near and far; then four matrix columns. At width 1024
// a row holds 113 emitters, so number 113 starts row 1. The grid has 16 x 16 x 6 cells: cell (3,
// 2, 1) has its header at lightCells + 3 + 32 + 256. Lists pack four indices per texel. A start of
// 0 means all emitters, so no real list may begin there.
constexpr char lightTable[] = R"(uniform int localLightCount;
uniform sampler2D localLightData;
uniform int lightCells;
uniform vec3 lightGridOrigin;
uniform vec3 lightGridScale;
uniform bool localShadows;
uniform sampler2DArray localShadowMap;
uniform float localShadowTexel;
vec4 lightCellData(int j) {
    int width = textureSize(localLightData, 0).x;
    return texelFetch(localLightData, ivec2(j - (j / width) * width, j / width), 0);
}
vec4 lightTexel(int i, int field) {
    int perRow = max(textureSize(localLightData, 0).x / 9, 1);
    return texelFetch(localLightData, ivec2((i - (i / perRow) * perRow) * 9 + field, i / perRow), 0);
}
// (first list texel, count); a start of 0 visits every emitter.
ivec2 lightSpan(vec3 p) {
    if (lightCells == 0)
        return ivec2(0, localLightCount);
    vec3 c = floor((p - lightGridOrigin) * lightGridScale);
    if (any(lessThan(c, vec3(0.0))) || any(greaterThan(c, vec3(15.0, 15.0, 5.0))))
        return ivec2(0, localLightCount);
    vec4 header = lightCellData(lightCells + int(c.x) + 16 * int(c.y) + 256 * int(c.z));
    return ivec2(int(header.x), int(header.y));
}
int lampIndex(ivec2 span, int k) {
    if (span.x == 0)
        return k;
    vec4 t = lightCellData(span.x + k / 4);
    int lane = k - (k / 4) * 4;
    return int(lane == 0 ? t.x : lane == 1 ? t.y : lane == 2 ? t.z : t.w);
}
float localLightField(int i, int field, int lane) {
    vec4 t = lightTexel(i, field);
    return lane == 0 ? t.x : lane == 1 ? t.y : lane == 2 ? t.z : t.w;
}
mat4 localShadowMatrix(int i) {
    return mat4(lightTexel(i, 5), lightTexel(i, 6), lightTexel(i, 7), lightTexel(i, 8));
}
// Map position (xy), depth (z) and layer (w) of p in a spot's map; w < 0 when outside.
vec4 spotShadowPoint(int i, vec3 p) {
    vec4 clip = localShadowMatrix(i) * vec4(p, 1.0);
    if (clip.w <= 0.0)
        return vec4(0.0, 0.0, 0.0, -1.0);
    return vec4(clip.xyz / clip.w * 0.5 + 0.5, lightTexel(i, 4).x);
}
// `origin` and `shadow` are the emitter's texels 0 and 4, already read. The filtered form
// compares nine taps around p with the receiver's depth carried along its plane to each
// tap's texel centre (from p's neighbours one pixel away, dpdx and dpdy), so that a lit
// surface at an angle to the light does not shadow itself.
float localVisibilityOf(int i, vec4 origin, vec4 shadow, vec3 p, float bias, bool unfiltered, vec3 dpdx, vec3 dpdy) {
    if (!localShadows || shadow.y < 0.5)
        return 1.0;
    vec3 at;
    float layer;
    vec2 gradient = vec2(0.0);
    if (shadow.y > 1.5) {
        vec3 q = p - origin.xyz;
        vec3 m = abs(q);
        vec2 face;
        float a;
        int k;
        if (m.x >= m.y && m.x >= m.z) {
            a = m.x;
            k = q.x >= 0.0 ? 0 : 1;
            face = q.x >= 0.0 ? vec2(-q.z, -q.y) : vec2(q.z, -q.y);
        } else if (m.y >= m.z) {
            a = m.y;
            k = q.y >= 0.0 ? 2 : 3;
            face = q.y >= 0.0 ? vec2(q.x, q.z) : vec2(q.x, -q.z);
        } else {
            a = m.z;
            k = q.z >= 0.0 ? 4 : 5;
            face = q.z >= 0.0 ? vec2(q.x, -q.y) : vec2(-q.x, -q.y);
        }
        float near = shadow.z;
        float far = shadow.w;
        if (a <= near || a >= far)
            return 1.0;
        at = vec3(face / a * 0.5 + 0.5, far / (far - near) - far * near / ((far - near) * a));
        layer = shadow.x + float(k);
    } else {
        vec4 spot = spotShadowPoint(i, p);
        if (spot.w < 0.0)
            return 1.0;
        at = spot.xyz;
        layer = spot.w;
        if (!unfiltered) {
            vec4 sx = spotShadowPoint(i, p + dpdx);
            vec4 sy = spotShadowPoint(i, p + dpdy);
            if (sx.w >= 0.0 && sy.w >= 0.0) {
                vec3 dx = sx.xyz - at;
                vec3 dy = sy.xyz - at;
                float det = dx.x * dy.y - dx.y * dy.x;
                if (abs(det) > 1e-12)
                    gradient = vec2(dy.y * dx.z - dx.y * dy.z, dx.x * dy.z - dy.x * dx.z) / det;
            }
        }
    }
    if (at.z <= 0.0 || at.z >= 1.0 || any(lessThan(at.xy, vec2(0.0))) || any(greaterThan(at.xy, vec2(1.0))))
        return 1.0;
    if (unfiltered)
        return at.z - bias <= texture(localShadowMap, vec3(at.xy, layer)).r ? 1.0 : 0.0;
    vec2 size = vec2(textureSize(localShadowMap, 0).xy);
    vec2 texel = 1.0 / size;
    int slice = int(layer + 0.5);
    vec2 centre = clamp(floor(at.xy * size), vec2(0.0), size - 1.0);
    vec2 centreAt = (centre + 0.5) * texel;
    float stored = texelFetch(localShadowMap, ivec3(ivec2(centre), slice), 0).r;
    float gap = max(0.0, at.z + dot(gradient, centreAt - at.xy) - bias - stored);
    float near = shadow.z;
    float far = shadow.w;
    float penumbra = clamp(lightTexel(i, 3).x * gap * (far - near) / max(near * far, 0.001), 0.7 * texel.x, 8.0 * texel.x);
    float lit = 0.0;
    for (int t = 0; t < 9; ++t) {
        vec2 offset = t == 0 ? vec2(0.0)
                    : t < 5 ? vec2(t == 1 ? 1.0 : t == 2 ? -1.0 : 0.0, t == 3 ? 1.0 : t == 4 ? -1.0 : 0.0)
                            : vec2(t == 5 || t == 7 ? 0.7 : -0.7, t < 7 ? 0.7 : -0.7);
        vec2 tap = clamp(floor((at.xy + offset * penumbra) * size), vec2(0.0), size - 1.0);
        float receiver = at.z + dot(gradient, (tap + 0.5) * texel - at.xy) - bias;
        lit += receiver <= texelFetch(localShadowMap, ivec3(ivec2(tap), slice), 0).r ? 1.0 : 0.0;
    }
    return lit / 9.0;
}
float localVisibility(int i, vec3 p, float bias, bool unfiltered) {
    return localVisibilityOf(i, lightTexel(i, 0), lightTexel(i, 4), p, bias, unfiltered, vec3(0.0), vec3(0.0));
}
// `origin` is the emitter's texel 0, already read.
float localAttenuationOf(int i, vec4 origin, vec3 point) {
    vec3 delta = point - origin.xyz;
    float d2 = max(dot(delta, delta), 1.0);
    if (d2 >= origin.w * origin.w)
        return 0.0;
    float d = sqrt(d2);
    float ratio = d / origin.w;
    float fade = 1.0 - ratio * ratio * ratio * ratio;
    vec4 axis = lightTexel(i, 2);
    vec4 extra = lightTexel(i, 3);
    float cone = axis.w < 0.0 ? 1.0 : smoothstep(axis.w, extra.y, dot(axis.xyz, delta) / d);
    float r = max(50.0, extra.x);
    return fade * fade * cone * 1000000.0 / (d2 + r * r);
}
float localAttenuation(int i, vec3 point) {
    return localAttenuationOf(i, lightTexel(i, 0), point);
}
)";

// Carries each vertex to clip space and prepares what the surface shader interpolates.
// sectionPlane is applied to the untransformed position, so it must be given in mesh space, while
// lightMatrix takes the world position. With HDR_ENVIRONMENT, nine coefficients give the diffuse
// light for both the normal and its opposite, because the visible side is known only per fragment.
// The sum can dip below zero and is clamped. hdrRotation is a cosine and sine pair: (0, 1) turns
// direction +x into -y. The surface and background shaders repeat this formula, and changing one
// alone would turn diffuse light, reflections and backdrop apart.
constexpr char vertexSource[] = R"(#version 150
in vec3 position;
in vec3 normal;
in vec4 facePaint;
in vec2 meshUv;
uniform mat4 mvp;
uniform mat4 model;
uniform mat3 normalMatrix;
uniform mat4 textureMatrix;
uniform mat4 lightMatrix;
uniform vec4 sectionPlane;
out vec3 world;
out vec3 n;
out vec3 grainPoint;
out vec3 grainNormal;
out vec4 paint;
out vec2 cornerUv;
out vec4 shadowPoint;
out float cutDistance;
#ifdef HDR_ENVIRONMENT
uniform vec3 hdrDiffuse[9];
uniform vec2 hdrRotation;
uniform float hdrIntensity;
out vec3 hdrFrontIrradiance;
out vec3 hdrBackIrradiance;
vec3 irradiance(vec3 d) {
    vec3 r = vec3(hdrRotation.x * d.x + hdrRotation.y * d.y, -hdrRotation.y * d.x + hdrRotation.x * d.y, d.z);
    vec3 e = 0.282095 * hdrDiffuse[0]
        + 0.488603 * (hdrDiffuse[1] * r.y + hdrDiffuse[2] * r.z + hdrDiffuse[3] * r.x)
        + 1.092548 * (hdrDiffuse[4] * r.x * r.y + hdrDiffuse[5] * r.y * r.z + hdrDiffuse[7] * r.x * r.z)
        + 0.315392 * hdrDiffuse[6] * (3.0 * r.z * r.z - 1.0)
        + 0.546274 * hdrDiffuse[8] * (r.x * r.x - r.y * r.y);
    return max(e, vec3(0.0)) * hdrIntensity;
}
#endif
void main() {
    vec4 w = model * vec4(position, 1.0);
    world = w.xyz;
    n = normalMatrix * normal;
    grainPoint = (textureMatrix * vec4(position, 1.0)).xyz;
    grainNormal = mat3(textureMatrix) * normal;
    paint = facePaint;
    cornerUv = meshUv;
    shadowPoint = lightMatrix * w;
    cutDistance = dot(sectionPlane, vec4(position, 1.0));
#ifdef HDR_ENVIRONMENT
    vec3 d = normalize(n);
    hdrFrontIrradiance = irradiance(d);
    hdrBackIrradiance = irradiance(-d);
#endif
    gl_Position = mvp * vec4(position, 1.0);
}
)";

// Shades one surface point in linear light and writes colour with coverage, normal with roughness,
// and, in the guide pass, world position with a packed normal. In full shading main() decides
// clipping first but discards only after the derivatives of position, UV and normal are taken, so
// neighbouring fragments get valid differences. Light is summed as ambient, sun, bounce, lamps,
// reflection and coat, before mirrors and glass replace or mix the result. A mirror's roughness is
// stored negative; the sign is a usable flag because roughness is clamped to at least 0.04.
// materialPreview returns early with a display-encoded colour in frag alone.
constexpr char fragmentSource[] = R"(#version 150
in vec3 world;
in vec3 n;
in vec3 grainPoint;
in vec3 grainNormal;
in vec4 paint;
in vec2 cornerUv;
in vec4 shadowPoint;
in float cutDistance;
#ifdef HDR_ENVIRONMENT
in vec3 hdrFrontIrradiance;
in vec3 hdrBackIrradiance;
uniform samplerCube hdrEnvironmentMap;
uniform float hdrIntensity;
uniform float hdrMaxLod;
uniform vec2 hdrRotation;
uniform bool indoorEnvironment;
#endif
out vec4 frag;
out vec4 surfaceNormal;
out vec4 surfaceWorld;

uniform bool sectionEnabled;
uniform vec4 color;
uniform bool useFacePaint;
uniform bool wood;
uniform vec3 eye;
uniform vec3 parallelView;
uniform vec3 lightDirection;
uniform vec3 sunColor;
uniform float sunlight;
uniform float ambient;
uniform float roughness;
uniform float metallic;
uniform bool shadows;
uniform sampler2D shadowMap;
uniform float shadowTexel;
uniform float shadowSoftness;
uniform float shadowStrength;
uniform float shadowBias;
uniform float shadowWorldSpan;
uniform float sunAngularRadius;
uniform bool physicalLighting;
uniform float cloudCover;
uniform float skyTurbidity;
uniform sampler2D sceneColor;
uniform sampler2D sceneDepth;
uniform sampler2D sceneNormal;
uniform mat4 sceneVP;
uniform vec2 outputSize;
uniform bool opticalScene;
uniform bool sceneEffects;
uniform sampler2D brdfLut;
uniform sampler2DArray planarMirrorMap;
uniform int planarMirrorCount;
uniform mat4 planarMirrorMatrix[4];
uniform vec4 planarMirrorPlane[4];
uniform bool reflectionPass;
uniform vec4 reflectionClipPlane;
uniform bool mirrorCapturePass;
uniform bool dxrGuidePass;
uniform bool materialPreview;
uniform bool hasMaterial;
uniform bool hasAlbedo;
uniform sampler2D albedoMap;
uniform bool hasNormal;
uniform sampler2D normalMap;
uniform bool hasRough;
uniform sampler2D roughMap;
uniform bool hasHeight;
uniform sampler2D heightMap;
uniform bool roughnessIsGloss;
uniform int roughnessChannel;
uniform vec3 materialTint;
uniform vec2 tileSize;
uniform vec2 tileOffset;
uniform float tileAngle;
uniform float coat;
uniform int surfaceClass;
uniform bool useMeshUv;
uniform float normalStrength;
uniform bool normalFlipY;
uniform bool materialMirrored;
uniform float bump;
uniform float materialAnisotropy;
uniform float transmission;
uniform float ior;
uniform float glassThickness;
uniform bool mirrorSurface;
uniform float bounceStrength;
uniform mat4 sceneInverseVP;
uniform float sceneStep;
uniform bool contactShadows;
uniform float contactStrength;
uniform bool screenReflections;
uniform int photographicSamples;
uniform int reflectionSteps;
uniform float contactRadius;
uniform float bounceRadius;

const float PI = 3.14159265;

vec3 linearColor(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
}
vec3 displayColor(vec3 c) {
    c = max(c, vec3(0.0));
    return mix(12.92 * c, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
vec2 materialUV() {
    vec3 a = abs(normalize(grainNormal));
    vec2 p = (a.z >= a.x && a.z >= a.y) ? grainPoint.xy : (a.y >= a.x ? grainPoint.xz : grainPoint.yz);
    vec2 uv = useMeshUv ? cornerUv : p / max(tileSize, vec2(0.001));
    float c = cos(tileAngle);
    float s = sin(tileAngle);
    uv = mat2(c, s, -s, c) * uv + tileOffset;
    if (useMeshUv)
        uv.y = 1.0 - uv.y;
    return uv;
}
mat3 tangentFrame(vec3 N, vec3 dpdx, vec3 dpdy, vec2 duvdx, vec2 duvdy) {
    vec3 a = cross(dpdy, N);
    vec3 b = cross(N, dpdx);
    vec3 T = a * duvdx.x + b * duvdy.x;
    vec3 B = a * duvdx.y + b * duvdy.y;
    float scale = inversesqrt(max(max(dot(T, T), dot(B, B)), 1e-15));
    return mat3(T * scale, B * scale, N);
}
vec3 textureNormal(vec2 uv) {
    vec3 t = texture(normalMap, uv).xyz * 2.0 - 1.0;
    t.xy *= normalStrength;
    if (normalFlipY != useMeshUv)
        t.y = -t.y;
    // A mirrored-repeat map is read backwards on odd tiles, so its slopes turn round there.
    if (materialMirrored) {
        if (mod(floor(uv.x), 2.0) != 0.0)
            t.x = -t.x;
        if (mod(floor(uv.y), 2.0) != 0.0)
            t.y = -t.y;
    }
    return t;
}
bool brushedSurface = false;
vec3 brushT;
vec3 brushB;
float anisotropicDistribution(vec3 H, vec3 N, vec3 T, vec3 B, float r) {
    float hn = dot(H, N);
    if (hn <= 0.0)
        return 0.0;
    float aspect = sqrt(1.0 - 0.9 * materialAnisotropy);
    float ax = max(0.002, r * r / aspect);
    float ay = max(0.002, r * r * aspect);
    vec3 h = vec3(dot(H, T) / ax, dot(H, B) / ay, hn);
    float hh = max(dot(h, h), 1e-6);
    return 1.0 / (PI * ax * ay * hh * hh);
}
float ggxVisibility(float nv, float nl, float a2) {
    return 0.5 / max(nl * sqrt(nv * nv * (1.0 - a2) + a2) + nv * sqrt(nl * nl * (1.0 - a2) + a2), 1e-6);
}
vec3 solarTransmission() {
    float air = 1.0 / max(0.08, lightDirection.z);
    vec3 extinction = vec3(0.012, 0.025, 0.055) * (skyTurbidity - 1.0);
    return exp(-extinction * (air - 1.0)) * (1.0 - 0.92 * cloudCover);
}
vec3 daylightSky(vec3 d) {
    float height = max(0.0, d.z);
    float horizon = pow(1.0 - height, 3.0);
    float alignment = clamp(dot(d, lightDirection), -1.0, 1.0);
    vec3 zenith = vec3(0.30, 0.48, 0.85) * (0.45 + 0.55 * max(lightDirection.z, 0.0));
    vec3 haze = mix(vec3(0.75, 0.79, 0.85), sunColor, clamp((1.0 - lightDirection.z) * 0.5, 0.0, 0.5));
    vec3 sky = mix(zenith, haze, horizon * clamp(skyTurbidity / 5.0, 0.2, 0.85));
    sky *= 0.85 + 0.15 * alignment * alignment;
    sky = mix(sky, vec3(0.72, 0.75, 0.78), cloudCover);
    if (d.z < 0.0)
        sky = mix(vec3(0.12, 0.11, 0.09), sky, exp(8.0 * d.z));
    return sky;
}
// Sun visibility: the shadow map's, blended towards a traced value (negative: none) by the
// receiver's confidence; a fully trusted traced value stands alone.
float visibility(vec3 N, float traced, float confidence) {
    if (!shadows)
        return 1.0;
    bool hasTraced = traced >= 0.0;
    float rayShadow = mix(1.0, max(traced, 0.0), shadowStrength);
    // Derivatives before any early return, so that neighbouring fragments keep valid ones.
    vec3 p = shadowPoint.xyz / shadowPoint.w * 0.5 + 0.5;
    vec3 dx = dFdx(p);
    vec3 dy = dFdy(p);
    if (hasTraced && confidence >= 0.999)
        return rayShadow;
    // Receivers beyond the map's volume still see casters, so only a traced value darkens them.
    if (p.z <= 0.0 || p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0)
        return hasTraced ? mix(1.0, rayShadow, confidence) : 1.0;
    vec2 gradient = vec2(0.0);
    float det = dx.x * dy.y - dx.y * dy.x;
    if (abs(det) > 1e-12)
        gradient = vec2(dy.y * dx.z - dx.y * dy.z, dx.x * dy.z - dy.x * dx.z) / det;
    float bias = max(0.12 * shadowBias, 0.35 * shadowBias * (1.0 - max(dot(N, lightDirection), 0.0)));
    float blockers = 0.0;
    float blockerDepth = 0.0;
    for (int i = 0; i < 8; ++i) {
        float angle = float(i) * 2.399963;
        vec2 offset = vec2(cos(angle), sin(angle)) * 3.0 * shadowTexel;
        float depth = texture(shadowMap, p.xy + offset).r;
        if (depth < 1.0 && depth < p.z - bias) {
            blockers += 1.0;
            blockerDepth += depth;
        }
    }
    float separation = blockers > 0.0 ? max(0.0, p.z - blockerDepth / blockers) * shadowWorldSpan : 0.0;
    float penumbra = clamp(tan(radians(sunAngularRadius)) * separation / (0.2 * shadowWorldSpan),
                           0.6 * shadowTexel, 12.0 * shadowTexel) * shadowSoftness;
    float lit = 0.0;
    for (int i = 0; i < 16; ++i) {
        float angle = float(i) * 2.399963;
        vec2 offset = vec2(cos(angle), sin(angle)) * sqrt((float(i) + 0.5) / 16.0) * penumbra;
        float depth = texture(shadowMap, p.xy + offset).r;
        if (depth >= 1.0 || p.z + dot(gradient, offset) - bias <= depth)
            lit += 1.0;
    }
    float rasterShadow = mix(1.0, lit / 16.0, shadowStrength);
    return hasTraced ? mix(rasterShadow, rayShadow, confidence) : rasterShadow;
}
// Octahedral code of a unit normal, 2 + qx + 2048 qy with 11 bits a side, exact in a float;
// a guide texel below 2 holds no receiver.
float encodeGeometricNormal(vec3 n) {
    vec2 o = n.xy / max(abs(n.x) + abs(n.y) + abs(n.z), 1e-8);
    if (n.z < 0.0)
        o = (1.0 - abs(o.yx)) * vec2(o.x >= 0.0 ? 1.0 : -1.0, o.y >= 0.0 ? 1.0 : -1.0);
    vec2 q = clamp(floor((o * 0.5 + 0.5) * 2047.0 + 0.5), 0.0, 2047.0);
    return 2.0 + q.x + q.y * 2048.0;
}
bool planarReflection(vec3 N, float r, out vec3 image) {
    image = vec3(0.0);
    if (reflectionPass)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (i >= planarMirrorCount)
            break;
        vec4 plane = planarMirrorPlane[i];
        if (abs(dot(plane, vec4(world, 1.0))) > 1.0 || abs(dot(N, plane.xyz)) < 0.995)
            continue;
        vec4 clip = planarMirrorMatrix[i] * vec4(world, 1.0);
        if (abs(clip.w) < 0.00001)
            continue;
        vec2 at = clip.xy / clip.w * 0.5 + 0.5;
        if (any(lessThan(at, vec2(0.0))) || any(greaterThan(at, vec2(1.0))))
            continue;
        image = textureLod(planarMirrorMap, vec3(at, float(i)), r * r * 6.0).rgb;
        return true;
    }
    return false;
}
//LIGHT_TABLE
vec3 worldAt(vec2 uv, float depth) {
    vec4 p = sceneInverseVP * vec4(uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    return p.xyz / p.w;
}
ivec2 opticalTexel(vec2 uv) {
    vec2 size = vec2(textureSize(sceneDepth, 0));
    return ivec2(clamp(floor(uv * size), vec2(0.0), size - 1.0));
}
float opticalDepthAt(vec2 uv) {
    return texelFetch(sceneDepth, opticalTexel(uv), 0).r;
}
vec3 opticalNormalAt(vec2 uv) {
    vec3 stored = texelFetch(sceneNormal, opticalTexel(uv), 0).xyz * 2.0 - 1.0;
    return dot(stored, stored) > 1e-6 ? normalize(stored) : vec3(0.0, 0.0, 1.0);
}
// Screen-space ray against the optical buffer; the confidence of a hit, 0 for none.
float sceneRay(vec3 origin, vec3 direction, vec3 receiverN, float blur, out vec3 colour) {
    colour = vec3(0.0);
    if (!opticalScene || dot(receiverN, direction) <= 0.0)
        return 0.0;
    vec2 size = vec2(textureSize(sceneDepth, 0));
    int steps = min(reflectionSteps, 96);
    float previous = 1.0;
    for (int i = 0; i < 96; ++i) {
        if (i >= steps)
            break;
        float t = 1.0 + sceneStep * pow(float(i + 1), 1.35);
        vec3 point = origin + direction * t;
        vec4 clip = sceneVP * vec4(point, 1.0);
        if (clip.w <= 0.0)
            return 0.0;
        vec3 s = clip.xyz / clip.w * 0.5 + 0.5;
        if (s.z >= 1.0 || any(lessThan(s.xy, vec2(0.0))) || any(greaterThan(s.xy, vec2(1.0))))
            return 0.0;
        float stored = opticalDepthAt(s.xy);
        if (stored < 0.999999 && s.z > stored
            && distance(worldAt(s.xy, stored), point) <= max(2.0 * sceneStep, 2.0 * (t - previous))) {
            float lo = previous;
            float hi = t;
            vec2 at = s.xy;
            float atDepth = stored;
            for (int k = 0; k < 7; ++k) {
                float mid = 0.5 * (lo + hi);
                vec4 c = sceneVP * vec4(origin + direction * mid, 1.0);
                vec3 m = c.xyz / c.w * 0.5 + 0.5;
                float d = opticalDepthAt(m.xy);
                if (d < 0.999999 && m.z > d) {
                    hi = mid;
                    at = m.xy;
                    atDepth = d;
                } else {
                    lo = mid;
                }
            }
            vec3 hit = worldAt(at, atDepth);
            vec3 hitN = opticalNormalAt(at);
            vec2 nx = at + vec2(1.0 / size.x, 0.0);
            vec2 ny = at + vec2(0.0, 1.0 / size.y);
            float dx = opticalDepthAt(nx);
            float dy = opticalDepthAt(ny);
            float pixel = max(distance(worldAt(nx, dx < 0.999999 ? dx : atDepth), hit),
                              distance(worldAt(ny, dy < 0.999999 ? dy : atDepth), hit));
            float E = max(0.8, 2.0 * pixel + (hi - lo));
            float error = distance(hit, origin + direction * hi);
            float facing = smoothstep(0.04, 0.24, dot(hitN, -direction));
            float receiver = abs(dot(hitN, receiverN)) > 0.985
                ? smoothstep(0.9, 2.5, abs(dot(hit - origin, receiverN))) : 1.0;
            vec2 edge = min(at, 1.0 - at) * size;
            float confidence = facing * receiver * (1.0 - smoothstep(0.3 * E, E, error))
                * smoothstep(0.5, 12.0, min(edge.x, edge.y));
            if (confidence > 0.001) {
                colour = textureLod(sceneColor, at, blur).rgb;
                return confidence;
            }
        }
        previous = t;
    }
    return 0.0;
}
#ifndef RASTER_ONLY
uniform bool dxrComposite;
uniform bool dxrSourceGuide;
uniform mat4 dxrSourceVP;
uniform vec3 dxrSourceEye;
uniform vec3 dxrSourceParallel;
uniform bool dxrIndoorReady;
uniform sampler2D dxrMap;
uniform sampler2D dxrWorld;
uniform sampler2D dxrIndoor;

vec3 decodeGeometricNormal(float code) {
    float value = code - 2.0;
    vec2 o = vec2(mod(value, 2048.0), floor(value / 2048.0)) * 2.0 / 2047.0 - 1.0;
    float z = 1.0 - abs(o.x) - abs(o.y);
    if (z < 0.0)
        o = (1.0 - abs(o.yx)) * vec2(o.x >= 0.0 ? 1.0 : -1.0, o.y >= 0.0 ? 1.0 : -1.0);
    return normalize(vec3(o, z));
}
// Whether the surface a ray texel was traced from is this one: the same plane, face side,
// kind of surface and shading direction, so light traced for one side of a wall stays there.
bool dxrReceiver(ivec2 texel, ivec2 grid, vec3 geometricN, vec3 shadingN, float tolerance,
                 out float receiverRoughness) {
    receiverRoughness = 0.0;
    vec4 receiver;
    vec4 surface;
    if (dxrSourceGuide) {
        receiver = texelFetch(dxrWorld, texel, 0);
        surface = texelFetch(dxrWorld, texel + ivec2(grid.x, 0), 0);
    } else {
        ivec2 size = textureSize(dxrWorld, 0);
        ivec2 at = clamp(ivec2(floor((vec2(texel) + 0.5) / vec2(grid) * vec2(size))), ivec2(0), size - 1);
        if (texelFetch(sceneDepth, at, 0).r >= 0.9999999)
            return false;
        receiver = texelFetch(dxrWorld, at, 0);
        surface = texelFetch(sceneNormal, at, 0);
    }
    if (receiver.w < 2.0 || abs(dot(receiver.xyz - world, geometricN)) > tolerance)
        return false;
    if (dot(decodeGeometricNormal(receiver.w), geometricN) < 0.97 || (surface.w < 0.0) != mirrorSurface)
        return false;
    vec3 stored = surface.xyz * 2.0 - 1.0;
    if (dot(stored, stored) < 1e-6 || dot(normalize(stored), shadingN) <= 0.8)
        return false;
    receiverRoughness = abs(surface.w);
    return true;
}
// This point on the ray grid (0..1); false when the traced frame did not see it.
bool dxrSampleUV(out vec2 uv) {
    if (!dxrSourceGuide) {
        uv = gl_FragCoord.xy / outputSize;
        return true;
    }
    vec4 clip = dxrSourceVP * vec4(world, 1.0);
    uv = vec2(-1.0);
    if (clip.w <= 0.0 || abs(clip.z) > clip.w)
        return false;
    uv = clip.xy / clip.w * 0.5 + 0.5;
    return all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0)));
}
#endif
#ifndef RASTER_ONLY
uniform bool dxrBounceReady;
uniform sampler2D dxrBounce;
#endif
// Traced indirect light at this point: (light, 1), or all 0 where no valid
// sample of the ray grid was traced from this surface.
vec4 reconstructBounce(vec3 geometricN, vec3 N) {
#ifndef RASTER_ONLY
    vec2 uv;
    if (!dxrComposite || !dxrBounceReady || bounceStrength <= 0.0 || transmission > 0.0 || mirrorSurface
        || !dxrSampleUV(uv))
        return vec4(0.0);
    float tolerance = max(1.0, min(0.0005 * distance(eye, world), 12.0));
    ivec2 grid = textureSize(dxrMap, 0);
    vec2 position = uv * vec2(grid);
    ivec2 nearest = clamp(ivec2(floor(position)), ivec2(0), grid - 1);
    vec3 sum = vec3(0.0);
    float weight = 0.0;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            ivec2 texel = clamp(nearest + ivec2(i, j), ivec2(0), grid - 1);
            float receiverRoughness;
            if (!dxrReceiver(texel, grid, geometricN, N, tolerance, receiverRoughness))
                continue;
            vec4 traced = texelFetch(dxrBounce, texel, 0);
            if (traced.a < 0.5)
                continue;
            vec2 d = vec2(texel) + 0.5 - position;
            float w = exp(-0.65 * dot(d, d));
            sum += traced.rgb * w;
            weight += w;
        }
    }
    if (weight > 0.0)
        return vec4(sum / weight, 1.0);
#endif
    return vec4(0.0);
}
#ifdef DXR_PROBE_PREVIEW
uniform bool dxrProbeReady;
uniform sampler2D dxrProbeMap;
uniform vec3 dxrProbeGrid;
uniform vec4 dxrProbeOrigin;

// One direction's texel of a probe: +x, -x, +y, -y, +z, -z.
vec4 probeTexel(ivec3 probe, int direction) {
    return texelFetch(dxrProbeMap, ivec2(6 * probe.x + direction, probe.y + int(dxrProbeGrid.y) * probe.z), 0);
}
// What the three texels facing `d` say, weighted by d's squared components.
vec4 probeToward(ivec3 probe, vec3 d) {
    vec3 w = d * d;
    return probeTexel(probe, d.x >= 0.0 ? 0 : 1) * w.x + probeTexel(probe, d.y >= 0.0 ? 2 : 3) * w.y
        + probeTexel(probe, d.z >= 0.0 ? 4 : 5) * w.z;
}
// Indirect light from the probe grid around this point: (light, 1), or all 0.
// Probes behind the surface, beyond their free distance or hidden from this
// point in the optical buffer would carry light from another room.
vec4 previewProbeBounce(vec3 N) {
    if (!dxrProbeReady)
        return vec4(0.0);
    vec3 size = dxrProbeGrid;
    float spacing = dxrProbeOrigin.w;
    vec3 p = (world - dxrProbeOrigin.xyz) / spacing;
    if (any(lessThan(p, vec3(0.0))) || any(greaterThan(p, size - 1.0)))
        return vec4(0.0);
    vec3 start = max(min(floor(p), size - 2.0), vec3(0.0));
    vec3 f = p - start;
    vec3 sum = vec3(0.0);
    float total = 0.0;
    for (int k = 0; k < 8; ++k) {
        vec3 corner = vec3(float(k & 1), float((k >> 1) & 1), float((k >> 2) & 1));
        vec3 index = start + corner;
        if (any(greaterThan(index, size - 1.0)))
            continue;
        vec3 probe = dxrProbeOrigin.xyz + index * spacing;
        vec3 toProbe = probe - world;
        if (dot(N, toProbe) < 0.001)
            continue;
        float d = length(toProbe);
        ivec3 cell = ivec3(index);
        if (d > probeToward(cell, -toProbe / d).a + 0.08 * spacing)
            continue;
        vec4 clip = sceneVP * vec4((world + probe) * 0.5 + N * 0.05, 1.0);
        if (clip.w > 0.0) {
            vec3 at = clip.xyz / clip.w * 0.5 + 0.5;
            if (all(greaterThanEqual(at.xy, vec2(0.0))) && all(lessThanEqual(at.xy, vec2(1.0)))
                && at.z > opticalDepthAt(at.xy) + 0.00002)
                continue;
        }
        vec3 w3 = mix(1.0 - f, f, corner);
        float w = w3.x * w3.y * w3.z;
        sum += probeToward(cell, N).rgb * w;
        total += w;
    }
    return total > 0.05 ? vec4(sum / total, 1.0) : vec4(0.0);
}
#endif
// Ray-traced light at this point: (reflection rgb, sun visibility), the first three lamps'
// visibility and the occlusion, and the receiver and reflection confidences; every value
// negative and both confidences 0 where no traced texel belongs to this surface.
void dxrLighting(vec3 geometricN, vec3 N, float r, out vec4 traced, out vec4 indoor, out float receiverConfidence,
                 out float reflectionConfidence) {
    traced = vec4(-1.0);
    indoor = vec4(-1.0);
    receiverConfidence = 0.0;
    reflectionConfidence = 0.0;
#ifndef RASTER_ONLY
    vec2 uv;
    if (!dxrComposite || transmission > 0.0 || !dxrSampleUV(uv))
        return;
    bool parallel = dot(parallelView, parallelView) > 0.5;
    vec3 toEye = parallel ? parallelView : normalize(eye - world);
    // A reflection traced from another view direction holds only while the lobe still covers it.
    float history = 1.0;
    if (dxrSourceGuide) {
        bool sourceParallel = dot(dxrSourceParallel, dxrSourceParallel) > 0.5;
        vec3 from = sourceParallel ? normalize(dxrSourceParallel) : normalize(dxrSourceEye - world);
        float limit = mix(0.99970, 0.972, smoothstep(0.035, 0.55, r));
        history = sourceParallel == parallel ? smoothstep(limit, mix(limit, 1.0, 0.75), dot(from, toEye)) : 0.0;
    }
    float tolerance = max(1.0, min(0.0003 * distance(eye, world), 8.0));
    float radius = dxrSourceGuide ? 0.85 : 0.62;
    ivec2 grid = textureSize(dxrMap, 0);
    vec2 position = uv * vec2(grid);
    ivec2 nearest = clamp(ivec2(floor(position)), ivec2(0), grid - 1);
    bool accepted = false;
    float visibilitySum = 0.0;
    float weightSum = 0.0;
    float coverage = 0.0;
    vec4 indoorSum = vec4(0.0);
    vec4 indoorWeight = vec4(0.0);
    vec3 nearestReflection = vec3(-1.0);
    float nearestBilinear = 0.0;
    vec3 reflectionSum = vec3(0.0);
    float reflectionWeight = 0.0;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            ivec2 texel = nearest + ivec2(i, j);
            if (any(lessThan(texel, ivec2(0))) || any(greaterThanEqual(texel, grid)))
                continue;
            float receiverRoughness;
            if (!dxrReceiver(texel, grid, geometricN, N, tolerance, receiverRoughness))
                continue;
            vec2 d = vec2(texel) + 0.5 - position;
            float bilinear = max(0.0, 1.0 - abs(d.x)) * max(0.0, 1.0 - abs(d.y));
            float w = exp(-dot(d, d) / (2.0 * radius * radius));
            vec4 ray = texelFetch(dxrMap, texel, 0);
            accepted = true;
            visibilitySum += w * ray.a;
            weightSum += w;
            coverage += bilinear;
            if (dxrIndoorReady) {
                vec4 lamps = texelFetch(dxrIndoor, texel, 0);
                vec4 valid = step(vec4(0.0), lamps);
                indoorSum += lamps * valid * w;
                indoorWeight += valid * w;
            }
            if (history > 0.01 && abs(receiverRoughness - r) <= 0.16 && all(greaterThanEqual(ray.rgb, vec3(0.0)))) {
                if (bilinear > nearestBilinear) {
                    nearestBilinear = bilinear;
                    nearestReflection = ray.rgb;
                }
                float weight = mix(bilinear, w, smoothstep(0.12, 0.45, r));
                reflectionSum += ray.rgb * weight;
                reflectionWeight += weight;
            }
        }
    }
    if (!accepted)
        return;
    for (int k = 0; k < 4; ++k)
        indoor[k] = indoorWeight[k] > 0.0 ? indoorSum[k] / indoorWeight[k] : -1.0;
    vec3 reflection = nearestReflection;
    if (!mirrorSurface && r >= 0.12 && reflectionWeight > 0.0001)
        reflection = reflectionSum / reflectionWeight;
    receiverConfidence = smoothstep(0.02, 0.55, coverage);
    reflectionConfidence = history * receiverConfidence;
    traced = vec4(reflection, visibilitySum / weightSum);
#endif
}
// Contact occlusion and one-bounce light gathered from the optical buffer around this point.
void neighborhood(vec3 N, out float ao, out vec3 incoming) {
    ao = 1.0;
    incoming = vec3(0.0);
    if (!sceneEffects)
        return;
    vec4 clip = sceneVP * vec4(world, 1.0);
    if (clip.w <= 0.0)
        return;
    vec2 centre = clip.xy / clip.w * 0.5 + 0.5;
    vec3 toEye = dot(parallelView, parallelView) > 0.5 ? parallelView : normalize(eye - world);
    vec3 tangent = cross(N, toEye);
    if (dot(tangent, tangent) < 1e-6)
        tangent = cross(N, abs(N.z) < 0.9 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0));
    vec4 moved = sceneVP * vec4(world + normalize(tangent) * contactRadius, 1.0);
    float radius = 0.15;
    if (moved.w > 0.0)
        radius = clamp(length((moved.xy / moved.w * 0.5 + 0.5 - centre) * outputSize) / outputSize.x, 0.001, 0.15);
    int samples = min(photographicSamples, 24);
    int contactHalf = samples / 2;
    float blocked = 0.0;
    float count = 0.0;
    float facingTotal = 0.0;
    vec3 bounce = vec3(0.0);
    for (int i = 0; i < 24; ++i) {
        if (i >= samples)
            break;
        float searchRadius = i < contactHalf ? contactRadius : bounceRadius;
        float angle = float(i) * 2.399963;
        vec2 offset = vec2(cos(angle), sin(angle)) * sqrt((float(i) + 0.5) / float(samples))
            * radius * searchRadius / contactRadius;
        offset.y *= outputSize.x / outputSize.y;
        vec2 at = centre + offset;
        if (any(lessThan(at, vec2(0.0))) || any(greaterThan(at, vec2(1.0))))
            continue;
        float depth = opticalDepthAt(at);
        if (depth >= 0.999999)
            continue;
        vec3 delta = worldAt(at, depth) - world;
        float d = length(delta);
        if (d < 0.75 || d > searchRadius)
            continue;
        vec3 D = delta / d;
        float cosine = max(dot(N, D) - 0.08, 0.0);
        if (d <= contactRadius) {
            blocked += cosine * (1.0 - d / contactRadius);
            count += 1.0;
        }
        float facing = max(dot(opticalNormalAt(at), -D), 0.0) * cosine * (1.0 - d / searchRadius);
        bounce += min(textureLod(sceneColor, at, 1.5).rgb, vec3(4.0)) * facing;
        facingTotal += facing;
    }
    if (contactShadows)
        ao = 1.0 - clamp(blocked / max(count, 1.0) * 3.5, 0.0, 0.7) * contactStrength;
    incoming = bounce / max(facingTotal, 1.0);
}
vec3 lobe(vec3 N, vec3 V, vec3 L, vec3 base, float r, float dielectric, out vec3 fresnel) {
    vec3 H = normalize(V + L);
    float nv = max(dot(N, V), 0.001);
    float nl = max(dot(N, L), 0.0);
    float nh = max(dot(N, H), 0.0);
    float vh = max(dot(V, H), 0.0);
    float a = r * r;
    float a2 = a * a;
    float q = nh * nh * (a2 - 1.0) + 1.0;
    float D = brushedSurface ? anisotropicDistribution(H, N, brushT, brushB, r) : a2 / (PI * q * q);
    vec3 F0 = mix(vec3(dielectric), base, metallic);
    vec3 F = F0 + (1.0 - F0) * pow(1.0 - vh, 5.0);
    fresnel = F;
    vec3 spec;
    if (physicalLighting) {
        spec = D * F * ggxVisibility(nv, nl, a2);
    } else {
        float k = (r + 1.0) * (r + 1.0) / 8.0;
        float G = (nv / (nv * (1.0 - k) + k)) * (nl / (nl * (1.0 - k) + k));
        spec = D * G * F / max(4.0 * nv * nl, 0.001);
    }
    return (1.0 - F) * (1.0 - metallic) * base / PI + spec;
}

void main() {
    bool clipped = (sectionEnabled && cutDistance < 0.0)
        || (reflectionPass && dot(reflectionClipPlane, vec4(world, 1.0)) < 0.05);
    vec3 N = normalize(n);
    if (!gl_FrontFacing)
        N = -N;
    vec3 geometricN = N;
    vec3 dpdx = dFdx(world);
    vec3 dpdy = dFdy(world);
    vec2 uv = materialUV();
    vec2 duvdx = dFdx(uv);
    vec2 duvdy = dFdy(uv);
    vec4 albedo = texture(albedoMap, uv);
    float r = roughness;

    if (materialPreview) {
        if (clipped)
            discard;
        vec3 base = linearColor(clamp(useFacePaint ? paint.rgb : color.rgb, 0.0, 1.0));
        if (hasMaterial)
            base = clamp(linearColor(materialTint) * (hasAlbedo ? albedo.rgb : vec3(1.0)), 0.0, 1.0);
        if (hasMaterial && useMeshUv && hasNormal)
            N = normalize(tangentFrame(N, dpdx, dpdy, duvdx, duvdy) * textureNormal(uv));
        float light = 0.55 + 0.45 * abs(dot(N, normalize(vec3(0.35, -0.5, 0.8))));
        frag = vec4(displayColor(base * light), 1.0);
        return;
    }

    if (hasMaterial && hasRough) {
        vec4 t = texture(roughMap, uv);
        float m = roughnessChannel == 0 ? t.r : (roughnessChannel == 1 ? t.g : (roughnessChannel == 2 ? t.b : t.a));
        if (roughnessIsGloss)
            m = 1.0 - m;
        r = clamp(roughness * m, 0.04, 1.0);
    }
    mat3 basis = mat3(1.0);
    if (hasMaterial) {
        basis = tangentFrame(N, dpdx, dpdy, duvdx, duvdy);
        vec3 local = hasNormal ? textureNormal(uv) : vec3(0.0, 0.0, 1.0);
        if (bump > 0.0 && hasHeight) {
            vec2 texel = 1.0 / vec2(textureSize(heightMap, 0));
            vec2 slope = vec2(texture(heightMap, uv + vec2(texel.x, 0.0)).r - texture(heightMap, uv - vec2(texel.x, 0.0)).r,
                              texture(heightMap, uv + vec2(0.0, texel.y)).r - texture(heightMap, uv - vec2(0.0, texel.y)).r);
            local.xy -= slope * bump / (2.0 * texel * max(tileSize, vec2(0.001)));
        }
        if (!hasNormal && !hasHeight && surfaceClass > 0) {
            // Fine relief where the material has no map of its own, faded out before it would alias.
            float spacing = surfaceClass == 3 ? 0.9 : (surfaceClass == 4 ? 0.25 : (surfaceClass == 1 ? 0.55 : 0.3));
            vec2 p = uv * tileSize;
            vec2 footprint = clamp(1.0 - (abs(duvdx) + abs(duvdy)) * abs(tileSize) / spacing, 0.0, 1.0);
            vec2 wave = sin(2.0 * PI * p / spacing) * footprint;
            float amplitude = surfaceClass == 3 ? 0.045 : (surfaceClass == 1 ? 0.014 : (surfaceClass == 4 ? 0.006 : 0.003));
            local.xy += wave * amplitude * min(1.0, 6.0 * bump + 0.15);
            if (!hasRough)
                r = clamp(r + wave.x * (surfaceClass == 3 ? 0.025 : 0.008), 0.04, 1.0);
        }
        N = normalize(basis * normalize(local));
    }
    vec3 V = dot(parallelView, parallelView) > 0.5 ? parallelView : normalize(eye - world);
    vec3 L = normalize(lightDirection);
    vec3 base = linearColor(clamp(useFacePaint ? paint.rgb : color.rgb, 0.0, 1.0));
    if (hasMaterial) {
        base = clamp(linearColor(materialTint) * (hasAlbedo ? albedo.rgb : vec3(1.0)), 0.0, 1.0);
    } else if (wood) {
        vec3 g = grainPoint;
        float grain = sin(0.055 * g.x + 1.8 * sin(0.005 * g.y) + 0.009 * g.z);
        base *= 0.92 + 0.08 * grain;
    }
    float nv = max(dot(N, V), 0.001);
    float nl = dot(geometricN, L) > 0.0 ? max(dot(N, L), 0.0) : 0.0;
    vec3 dndx = dFdx(N);
    vec3 dndy = dFdy(N);
    r = clamp(sqrt(r * r + min(0.08, dot(dndx, dndx) + dot(dndy, dndy))), 0.04, 1.0);
    surfaceNormal = vec4(N * 0.5 + 0.5, mirrorSurface ? -r : r);
    if (materialAnisotropy > 0.0) {
        vec3 tangent = basis[0] - N * dot(basis[0], N);
        if (dot(tangent, tangent) > 1e-8 && dot(basis[1], basis[1]) > 1e-8) {
            brushedSurface = true;
            brushT = normalize(tangent);
            brushB = cross(N, brushT);
            if (dot(brushB, basis[1]) < 0.0)
                brushB = -brushB;
        }
    }
    if (clipped)
        discard;
    if (dxrGuidePass)
        surfaceWorld = vec4(world, encodeGeometricNormal(geometricN));

    float dielectric = physicalLighting ? pow((ior - 1.0) / (ior + 1.0), 2.0) : 0.04;
    vec3 F;
    vec3 sunBrdf = lobe(N, V, L, base, r, dielectric, F);
    float ao = 1.0;
    vec3 incoming;
    neighborhood(geometricN, ao, incoming);
    vec4 bounce = reconstructBounce(geometricN, N);
#ifdef DXR_PROBE_PREVIEW
    if (bounce.a <= 0.0 && !mirrorSurface && transmission <= 0.0)
        bounce = previewProbeBounce(geometricN);
#endif
    if (bounce.a > 0.0)
        incoming = bounce.rgb;
    vec3 sky = physicalLighting ? daylightSky(N) * 1.3
                                : mix(vec3(0.26, 0.23, 0.19), vec3(0.88, 0.92, 1.0), N.z * 0.5 + 0.5);
    vec3 solar = sunlight * sunColor * (physicalLighting ? solarTransmission() : vec3(1.0));
#ifdef HDR_ENVIRONMENT
    vec3 diffuseEnvironment = gl_FrontFacing ? hdrFrontIrradiance : hdrBackIrradiance;
#else
    vec3 diffuseEnvironment = ambient * sky;
#endif
    vec3 ambientLight = diffuseEnvironment * base * (1.0 - metallic) * (physicalLighting ? 1.0 - dielectric : 1.0);
    vec4 traced;
    vec4 tracedIndoor;
    float receiverConfidence;
    float tracedReflection;
    dxrLighting(geometricN, N, r, traced, tracedIndoor, receiverConfidence, tracedReflection);
    if (contactShadows && tracedIndoor.a >= 0.0)
        ao = mix(ao, 1.0 - clamp((1.0 - tracedIndoor.a) * 1.4, 0.0, 0.7) * contactStrength, receiverConfidence);
    vec3 radiance = ambientLight * ao + sunBrdf * nl * solar * visibility(geometricN, traced.a, receiverConfidence)
        + incoming * base * (1.0 - metallic) * bounceStrength;

    // The lamps of this point's cell in chunks: first the ones that reach it (in range, in front of
    // the surface) are picked with one read each, then only those are shaded, in list order.
    // Neighbouring fragments run in lockstep, so every lamp skipped here is work saved for all.
    ivec2 span = lightSpan(world);
    int listed = 0;
    while (listed < span.y) {
        int picked[16];
        int found = 0;
        for (; listed < span.y && found <= 12; listed += 4) {
            vec4 ids = span.x == 0 ? vec4(float(listed), float(listed + 1), float(listed + 2), float(listed + 3))
                                   : lightCellData(span.x + listed / 4);
            for (int lane = 0; lane < 4; ++lane) {
                if (listed + lane >= span.y)
                    break;
                int i = int(lane == 0 ? ids.x : lane == 1 ? ids.y : lane == 2 ? ids.z : ids.w);
                vec4 origin = lightTexel(i, 0);
                vec3 toLight = origin.xyz - world;
                if (dot(toLight, toLight) < origin.w * origin.w && dot(geometricN, toLight) > 0.0)
                    picked[found++] = i;
            }
        }
        for (int slot = 0; slot < found; ++slot) {
            int i = picked[slot];
            vec4 origin = lightTexel(i, 0);
            vec3 toLight = origin.xyz - world;
            float attenuation = localAttenuationOf(i, origin, world);
            if (attenuation <= 0.0)
                continue;
            float lampDistance = max(length(toLight), 1.0);
            vec3 Ll = toLight / lampDistance;
            vec4 shadowData = lightTexel(i, 4);
            // Off the surface by half a millimetre for a spot, by a texel and a half at the receiver for a cube.
            float lift = shadowData.y > 1.5 ? max(0.5, lampDistance * localShadowTexel * 1.5) : 0.5;
            // The tracer holds the first three lamps; the shadow map fills in where it is unsure.
            float tracedLamp = i < 3 ? tracedIndoor[i] : -1.0;
            float shadow = tracedLamp;
            if (tracedLamp < 0.0 || receiverConfidence < 0.999) {
                vec3 lifted = world + geometricN * lift;
                shadow = localVisibilityOf(i, origin, shadowData, lifted, 0.000005, false, dpdx, dpdy);
                if (tracedLamp >= 0.0)
                    shadow = mix(shadow, tracedLamp, receiverConfidence);
            }
            if (shadow <= 0.0)
                continue;
            float lnl = max(dot(N, Ll), 0.0);
            vec3 lF;
            vec3 brdf = lobe(N, V, Ll, base, r, dielectric, lF);
            vec4 colour = lightTexel(i, 1);
            radiance += brdf * lnl * colour.rgb * colour.w * attenuation * shadow;
        }
    }

    vec3 R = reflect(-V, N);
#ifdef HDR_ENVIRONMENT
    vec3 rr = vec3(hdrRotation.x * R.x + hdrRotation.y * R.y, -hdrRotation.y * R.x + hdrRotation.x * R.y, R.z);
    vec3 environment = textureLod(hdrEnvironmentMap, rr, indoorEnvironment ? hdrMaxLod : r * hdrMaxLod * 0.85).rgb
        * hdrIntensity;
#else
    vec3 environment = physicalLighting ? daylightSky(R) * ambient
                                        : mix(vec3(0.12, 0.10, 0.08), vec3(0.45, 0.50, 0.60), R.z * 0.5 + 0.5) * ambient;
#endif
    // Screen rays only where the traced reflection is missing or not fully trusted; the traced
    // one then has the last word, fading out on rough surfaces.
    bool reflectionTraced = all(greaterThanEqual(traced.rgb, vec3(0.0)));
    vec3 hitColour = vec3(0.0);
    float hit = 0.0;
    if ((!reflectionTraced || tracedReflection < 0.995) && sceneEffects && screenReflections && r < 0.7)
        hit = sceneRay(world + geometricN * 0.8, R, geometricN, r * r * 5.0, hitColour);
    if (hit > 0.0 || reflectionTraced) {
        float tracedWeight = 1.0 - smoothstep(0.62, 0.8, r);
        if (hit > 0.0)
            environment = mix(environment, hitColour, hit * clamp((0.75 - r) * 1.4, 0.0, 1.0));
        if (reflectionTraced)
            environment = mix(environment, traced.rgb, tracedWeight * tracedReflection);
    }
    vec3 F0 = mix(vec3(dielectric), base, metallic);
    vec2 split = texture(brdfLut, vec2(nv, r)).rg;
    vec3 specularEnvironment = physicalLighting ? F0 * split.x + split.y
                                                : (F0 + (1.0 - F0) * pow(1.0 - nv, 5.0)) * (1.0 - 0.65 * r);
    radiance += environment * specularEnvironment * mix(ao, 1.0, 0.5);
    if (hasMaterial) {
        float cf = 0.04 + 0.96 * pow(1.0 - nv, 5.0);
        radiance = radiance * (1.0 - coat * cf) + coat * cf * environment;
        if (surfaceClass == 3)
            radiance += base * ambient * 0.12 * pow(1.0 - nv, 4.0);
    }
    vec3 display = max(radiance, vec3(0.0));
    float coverage = 1.0;
    if (hasMaterial && (mirrorSurface || transmission > 0.0) && (opticalScene || mirrorCapturePass)) {
        vec4 clip = sceneVP * vec4(world, 1.0);
        vec2 screen = clip.xy / clip.w * 0.5 + 0.5;
        // The room seen in the surface: a mirror's planar image, else its traced reflection where
        // that is trusted, else a screen ray, which the mirror capture pass does without (its
        // buffer is the one being drawn).
        vec3 reflection = vec3(0.0);
        float hitWeight = 0.0;
        bool planar = mirrorSurface && planarReflection(geometricN, r, reflection);
        if (planar) {
            hitWeight = 1.0;
        } else if (mirrorSurface && tracedReflection > 0.8 && all(greaterThanEqual(traced.rgb, vec3(0.0)))) {
            reflection = traced.rgb;
            hitWeight = tracedReflection;
        } else if (!mirrorCapturePass)
            hitWeight = sceneRay(world + geometricN * 0.5, R, geometricN, r * r * 5.0, reflection);
        if (mirrorSurface) {
            display = (hitWeight > 0.0 ? mix(environment, reflection, hitWeight) : environment) * linearColor(materialTint);
            if (planar)
                coverage = smoothstep(0.12, 0.27, r);
        } else {
            vec3 through = textureLod(sceneColor, screen, r * r * 5.0).rgb;
            vec3 d = refract(-V, N, 1.0 / ior);
            if (dot(d, d) > 0.0) {
                vec3 exitPoint = world + d * glassThickness / max(-dot(d, N), 0.1);
                vec3 straight = world - V * glassThickness / max(dot(V, N), 0.1);
                vec4 shifted = sceneVP * vec4(world + (exitPoint - straight), 1.0);
                vec2 at = shifted.xy / shifted.w * 0.5 + 0.5;
                if (shifted.w > 0.0 && all(greaterThanEqual(at, vec2(0.0))) && all(lessThanEqual(at, vec2(1.0))))
                    through = textureLod(sceneColor, at, r * r * 5.0).rgb;
            }
            through *= pow(max(linearColor(materialTint), vec3(0.0001)), vec3(glassThickness / 12.0));
            float f0 = pow((ior - 1.0) / (ior + 1.0), 2.0);
            float f = f0 + (1.0 - f0) * pow(1.0 - nv, 5.0);
            display = mix(display, through, transmission * (1.0 - f));
            if (hitWeight > 0.0)
                display = mix(display, reflection, hitWeight * f);
            coverage = 1.0 - smoothstep(0.68, 0.92, transmission) * (1.0 - smoothstep(0.06, 0.23, r));
        }
    }
    frag = vec4(display, coverage);
}
)";

// Gives a depth-only pass the vertex position and the signed distance to the section plane. The
// distance comes from the untransformed position, just as in the surface vertex shader, so both
// programs need the same mesh-space plane. If the two formulas drifted apart, the depth map would
// be cut in a different place from the visible body. There is no model matrix here: mvp alone has
// to take a vertex from mesh space to the clip space of the map being drawn.
constexpr char depthVertex[] = R"(#version 150
in vec3 position;
uniform mat4 mvp;
uniform vec4 sectionPlane;
out float cutDistance;
void main() {
    cutDistance = dot(sectionPlane, vec4(position, 1.0));
    gl_Position = mvp * vec4(position, 1.0);
}
)";

// Depth itself comes from rasterisation; this stage exists to drop the cut-away side. A negative
// distance is discarded and zero is kept, the same section test as in the surface shader. With the
// plane (0, 0, 1, -50), a point at z 40 gives -10 and is dropped, while one at z 60 gives 10 and
// stays. When sectionEnabled is false the distance is ignored, so the plane's value does not
// matter.
constexpr char depthFragment[] = R"(#version 150
in float cutDistance;
uniform bool sectionEnabled;
void main() {
    if (sectionEnabled && cutDistance < 0.0)
        discard;
}
)";

// Passes the xy of `position` straight through as clip coordinates and derives uv from it: corner
// (-1, -1) becomes uv (0, 0) and corner (1, 1) becomes (1, 1), so the geometry must span -1 to 1
// to cover the viewport. Clip z is fixed at 0, which is window depth 0.5 with the default depth
// range. A pass that leaves depth testing or depth writing on would therefore work with that
// constant, unless its fragment shader writes gl_FragDepth as the photographic resolve does.
constexpr char fullscreenVertex[] = R"(#version 150
in vec3 position;
out vec2 uv;
void main() {
    gl_Position = vec4(position.xy, 0.0, 1.0);
    uv = position.xy * 0.5 + 0.5;
}
)";

// Turns the linear HDR frame into the displayed picture. With refinePath, linearScene is the
// path-traced image and rasterScene the raster frame: up to four path texels are blended by
// bilinear position, depth, coverage and colour ratio, then the raster's fine detail is added
// back, scaled by how much brighter or darker the traced light is. Where too little weight is
// found the raster pixel stands. Without refinePath, linearScene is shown as it is. White balance
// and exposure come before the tone curve, and the sRGB encoding comes last, because the curve
// expects linear values. The scene depth is copied to gl_FragDepth.
constexpr char photographicFragment[] = R"(#version 150
in vec2 uv;
out vec4 colour;
uniform sampler2D linearScene;
uniform sampler2D linearDepth;
uniform sampler2D rasterScene;
uniform bool refinePath;
uniform bool perspectiveDepth;
uniform vec2 depthRange;
uniform float exposure;
uniform vec3 whiteBalance;
float luminance(vec3 c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }
vec3 display(vec3 c) {
    return mix(12.92 * c, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
float viewDistance(float z) {
    if (!perspectiveDepth)
        return mix(depthRange.x, depthRange.y, z);
    return depthRange.x * depthRange.y / max(0.0001, depthRange.y - z * (depthRange.y - depthRange.x));
}
vec3 chroma(vec3 c) { return (c + 0.05) / (luminance(c) + 0.05); }
// The path-traced image (linearScene, usually smaller) carried onto the raster
// image: path texels count where they lie on the same surface (depth, path
// coverage and colour alike), and the raster's own fine detail is put back.
vec3 reconstructPath(float depth) {
    vec2 pathSize = vec2(textureSize(linearScene, 0));
    vec2 rasterSize = vec2(textureSize(rasterScene, 0));
    ivec2 pixel = ivec2(clamp(floor(uv * rasterSize), vec2(0.0), rasterSize - 1.0));
    vec4 surface = texelFetch(rasterScene, pixel, 0);
    vec3 raster = surface.rgb;
    if (depth >= 1.0 || surface.a <= 0.45)
        return raster;
    vec2 grid = uv * pathSize - 0.5;
    vec2 first = floor(grid);
    vec2 f = fract(grid);
    float centre = viewDistance(depth);
    float tolerance = max(2.0, min(40.0, centre * 0.008 + 1.5 * fwidth(centre)));
    vec3 rasterChroma = chroma(raster);
    vec3 light = vec3(0.0);
    float confidence = 0.0;
    float weight = 0.0;
    for (int y = 0; y <= 1; ++y) {
        for (int x = 0; x <= 1; ++x) {
            vec2 texel = clamp(first + vec2(float(x), float(y)), vec2(0.0), pathSize - 1.0);
            vec2 sampleUV = (texel + 0.5) / pathSize;
            float z = texture(linearDepth, sampleUV).r;
            if (z >= 1.0)
                continue;
            float w = (x == 0 ? 1.0 - f.x : f.x) * (y == 0 ? 1.0 - f.y : f.y);
            w *= 1.0 - smoothstep(0.45 * tolerance, tolerance, abs(viewDistance(z) - centre));
            vec4 guide = texture(rasterScene, sampleUV);
            w *= 1.0 - smoothstep(0.10, 0.65, abs(guide.a - surface.a));
            vec3 apart = rasterChroma - chroma(guide.rgb);
            w /= 1.0 + 4.0 * dot(apart, apart);
            vec4 path = texelFetch(linearScene, ivec2(texel), 0);
            light += path.rgb * w;
            confidence += clamp(path.a, 0.0, 1.0) * w;
            weight += w;
        }
    }
    if (weight <= 0.01)
        return raster;
    light /= weight;
    ivec2 radius = ivec2(clamp(floor(rasterSize / pathSize * 0.64 + 0.5), vec2(1.0), vec2(4.0)));
    ivec2 inner = (radius + 1) / 2;
    ivec2 last = ivec2(rasterSize) - 1;
    vec3 base = raster;
    float taps = 1.0;
    float discontinuity = 0.0;
    for (int k = 0; k < 8; ++k) {
        ivec2 offset = k == 0 ? ivec2(-radius.x, 0) : k == 1 ? ivec2(radius.x, 0)
                     : k == 2 ? ivec2(0, -radius.y) : k == 3 ? ivec2(0, radius.y)
                     : ivec2(k == 4 || k == 6 ? -inner.x : inner.x, k < 6 ? -inner.y : inner.y);
        ivec2 at = clamp(pixel + offset, ivec2(0), last);
        vec4 neighbour = texelFetch(rasterScene, at, 0);
        float z = texelFetch(linearDepth, at, 0).r;
        float w = z >= 1.0 || abs(neighbour.a - surface.a) > 0.20
            ? 0.0 : 1.0 - smoothstep(0.45 * tolerance, tolerance, abs(viewDistance(z) - centre));
        base += neighbour.rgb * w;
        taps += w;
        discontinuity += 1.0 - w;
    }
    base /= taps;
    vec3 nativeDetail = raster - base;
    vec3 gain = clamp((light + 0.025) / (base + 0.025), 0.48, 3.0);
    light = max(vec3(0.0), light + nativeDetail * gain);
    vec3 strength = vec3(smoothstep(0.45, 0.98, surface.a) * smoothstep(0.03, 0.68, weight) * confidence / weight);
    strength *= 1.0 - 0.8 * smoothstep(0.5, 5.0, discontinuity);
    vec3 contrast = abs(nativeDetail) / max(vec3(0.08), abs(base));
    strength *= 1.0 - 0.45 * smoothstep(0.07, 0.30, contrast);
    return mix(raster, light, strength);
}
void main() {
    float d = texture(linearDepth, uv).r;
    vec3 c = refinePath ? reconstructPath(d) : texture(linearScene, uv).rgb;
    c = max(vec3(0.0), c * whiteBalance * exposure);
    float l = luminance(c);
    float mapped = l * (1.0 + l / 16.0) / (1.0 + l);
    c = c * mapped / max(l, 0.000001);
    float peak = max(c.r, max(c.g, c.b));
    if (peak > 1.0)
        c = mix(c, vec3(mapped), clamp((peak - 1.0) / (peak + 0.25), 0.0, 1.0));
    colour = vec4(display(clamp(c, 0.0, 1.0)), 1.0);
    gl_FragDepth = d;
}
)";

// Finds the view direction from two unprojected points on the pixel's line, at clip z -1 and 0,
// instead of from an eye position, so the same code serves perspective and parallel views. Clip z
// 1 is avoided, since with a very distant far plane that point is badly conditioned. The direction
// is turned by the same hdrRotation formula as the surface reflections, which keeps the backdrop
// in line with them. Colour is limited to 60000, below the largest half-float of 65504. Alpha is
// 0, which the photographic resolve reads as no coverage, so it keeps the raster colour there.
constexpr char hdrBackgroundFragment[] = R"(#version 150
in vec2 uv;
out vec4 colour;
uniform samplerCube hdrEnvironmentMap;
uniform mat4 inverseVP;
uniform float hdrIntensity;
uniform vec2 hdrRotation;
void main() {
    vec2 ndc = uv * 2.0 - 1.0;
    vec4 first = inverseVP * vec4(ndc, -1.0, 1.0);
    vec4 second = inverseVP * vec4(ndc, 0.0, 1.0);
    vec3 d = normalize(second.xyz / second.w - first.xyz / first.w);
    vec3 lookup = vec3(hdrRotation.x * d.x + hdrRotation.y * d.y, -hdrRotation.y * d.x + hdrRotation.x * d.y, d.z);
    colour = vec4(min(textureLod(hdrEnvironmentMap, lookup, 0.0).rgb * hdrIntensity, vec3(60000.0)), 0.0);
}
)";

// Marches from the eye, or in a parallel view from the near plane moved up to the eye's plane,
// towards the depth buffer's surface. The ray is cut to the fog box and to mediumRange. At each
// step the light scattered from sun and lamps is added, weighted by T, the share still getting
// through, and T then shrinks. Two steps with extinction 0.1 take T from 1 to 0.9 to 0.81, so
// alpha ends at 0.19. Marching stops once T falls below 0.005, as later steps would hardly show. A
// per-pixel jitter shifts the samples within a step, trading visible bands for fine noise.
constexpr char marchFragment[] = R"(#version 150
in vec2 uv;
out vec4 frag;
uniform sampler2D sceneDepth;
uniform mat4 sceneInverseVP;
uniform vec3 eye;
uniform bool orthographic;
uniform vec3 fogMinimum;
uniform vec3 fogMaximum;
uniform float heightFalloff;
uniform float floorHeight;
uniform float sunTexel;
uniform float density;
uniform float strength;
uniform float dust;
uniform float anisotropy;
uniform float mediumRange;
uniform int steps;
uniform vec3 sunDirection;
uniform vec3 sunColor;
uniform float sunlight;
uniform mat4 sunMatrix;
uniform bool sunShadows;
uniform sampler2D sunDepth;
uniform float sunShadowStrength;
uniform vec2 sunShadowDimensions;
uniform float sunShadowBias;
uniform float sunAngularSpread;
//LIGHT_TABLE
float hash(vec3 p) {
    return fract(sin(dot(p, vec3(127.1, 311.7, 74.7))) * 43758.5453);
}
float noise(vec3 p) {
    vec3 i = floor(p);
    vec3 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float x00 = mix(hash(i), hash(i + vec3(1, 0, 0)), f.x);
    float x10 = mix(hash(i + vec3(0, 1, 0)), hash(i + vec3(1, 1, 0)), f.x);
    float x01 = mix(hash(i + vec3(0, 0, 1)), hash(i + vec3(1, 0, 1)), f.x);
    float x11 = mix(hash(i + vec3(0, 1, 1)), hash(i + vec3(1, 1, 1)), f.x);
    return mix(mix(x00, x10, f.y), mix(x01, x11, f.y), f.z);
}
vec2 sunTap(int i) {
    return vec2((i - (i / 2) * 2) == 0 ? -0.5 : 0.5, i < 2 ? -0.5 : 0.5);
}
float sunVisibility(vec3 p) {
    if (!sunShadows)
        return 1.0;
    vec4 clip = sunMatrix * vec4(p, 1.0);
    vec3 c = clip.xyz / clip.w * 0.5 + 0.5;
    if (c.z <= 0.0 || any(lessThan(c.xy, vec2(0.0))) || any(greaterThan(c.xy, vec2(1.0))))
        return 1.0;
    float receiver = c.z - sunShadowBias;
    float separation = 0.0;
    float blockers = 0.0;
    for (int i = 0; i < 4; ++i) {
        float z = texture(sunDepth, c.xy + sunTap(i) * sunTexel * 3.0).r;
        if (z < 1.0 && z < receiver) {
            separation += receiver - z;
            blockers += 1.0;
        }
    }
    float penumbra = clamp(separation / max(blockers, 1.0) * sunShadowDimensions.y * sunAngularSpread
                               / sunShadowDimensions.x, sunTexel, 12.0 * sunTexel);
    float lit = 0.0;
    for (int i = 0; i < 4; ++i) {
        float z = texture(sunDepth, c.xy + sunTap(i) * penumbra).r;
        if (z >= 1.0 || receiver <= z)
            lit += 1.0;
    }
    return mix(1.0, lit * 0.25, sunShadowStrength);
}
float phase(float cosine) {
    float g = anisotropy;
    return 0.079577472 * (1.0 - g * g) / pow(max(0.001, 1.0 + g * g - 2.0 * g * clamp(cosine, -1.0, 1.0)), 1.5);
}
vec2 mediumInterval(vec3 origin, vec3 direction) {
    vec3 inverse = vec3(direction.x >= 0.0 ? 1.0 : -1.0, direction.y >= 0.0 ? 1.0 : -1.0,
                        direction.z >= 0.0 ? 1.0 : -1.0) / max(abs(direction), vec3(0.000001));
    vec3 t0 = (fogMinimum - origin) * inverse;
    vec3 t1 = (fogMaximum - origin) * inverse;
    vec3 lo = min(t0, t1);
    vec3 hi = max(t0, t1);
    return vec2(max(max(lo.x, lo.y), lo.z), min(min(hi.x, hi.y), hi.z));
}
float heightDensity(float z) {
    return exp(-max(0.0, z - floorHeight) * heightFalloff / 1000.0);
}
float lightTransmission(vec3 p, vec3 direction, float distance) {
    float s = clamp(mediumInterval(p, direction).y, 0.0, distance);
    return exp(-density * s * heightDensity(p.z + direction.z * s * 0.5));
}
void main() {
    float depth = texture(sceneDepth, uv).r;
    vec4 a = sceneInverseVP * vec4(uv * 2.0 - 1.0, -1.0, 1.0);
    vec4 b = sceneInverseVP * vec4(uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    vec3 nearPoint = a.xyz / a.w;
    vec3 end = b.xyz / b.w;
    vec3 start = orthographic ? nearPoint : eye;
    vec3 ray = normalize(end - start);
    float distance = dot(end - start, ray);
    if (orthographic) {
        float forward = max(0.0, dot(eye - start, ray));
        start += ray * forward;
        distance -= forward;
    }
    frag = vec4(0.0);
    if (distance <= 0.0)
        return;
    vec2 span = mediumInterval(start, ray);
    float enter = clamp(span.x, 0.0, distance);
    float leave = clamp(span.y, 0.0, distance);
    float marched = min(leave - enter, mediumRange);
    if (marched <= 0.0)
        return;
    start += ray * enter;
    float stepLength = marched / float(steps);
    float T = 1.0;
    vec3 sum = vec3(0.0);
    float jitter = fract(52.9829189 * fract(dot(floor(gl_FragCoord.xy), vec2(0.06711056, 0.00583715))));
    vec3 sunScatter = sunColor * sunlight * mix(phase(dot(ray, sunDirection)), 0.079577472, 0.32);
    for (int s = 0; s < 128; ++s) {
        if (s >= steps)
            break;
        vec3 p = start + ray * (float(s) + jitter) * stepLength;
        float edge = min(min(p.x - fogMinimum.x, fogMaximum.x - p.x), min(p.y - fogMinimum.y, fogMaximum.y - p.y));
        float boundary = smoothstep(0.0, 300.0, edge) * smoothstep(0.0, 350.0, fogMaximum.z - p.z);
        float detail = dust > 0.0 ? 0.7 * noise(p * 0.004) + 0.3 * noise(p * 0.015) : 0.0;
        float extinction = 1.0 - exp(-boundary * density * heightDensity(p.z) * (1.0 + dust * (detail - 0.5)) * stepLength);
        vec3 light = vec3(0.0);
        if (sunlight > 0.0)
            light += sunScatter * sunVisibility(p) * lightTransmission(p, sunDirection, mediumRange);
        ivec2 lamps = lightSpan(p);
        for (int k = 0; k < lamps.y; ++k) {
            int i = lampIndex(lamps, k);
            float attenuation = localAttenuation(i, p);
            if (attenuation <= 0.0)
                continue;
            vec3 toward = lightTexel(i, 0).xyz - p;
            float D = max(length(toward), 1.0);
            toward /= D;
            float nearField = smoothstep(0.0, max(120.0, 2.0 * lightTexel(i, 3).x), D);
            vec4 colour = lightTexel(i, 1);
            light += colour.rgb * colour.w * attenuation * nearField * localVisibility(i, p, 0.00001, true)
                * lightTransmission(p, toward, D) * phase(dot(ray, toward));
        }
        float dustScatter = 1.0 + dust * (0.15 + 0.9 * detail);
        sum += T * extinction * light * dustScatter;
        T *= 1.0 - extinction;
        if (T < 0.005)
            break;
    }
    frag = vec4(max(vec3(0.0), sum * 2.0 * strength), 1.0 - T);
}
)";

// Brings the small volume image up to the target's size without letting haze bleed across edges.
// Of the nine nearest volume texels, those on the other side of the background test are skipped
// and the rest are weighted by distance in the grid and by difference in view distance. The depth
// scale is 1.2 percent of the distance, but at least 25: at 5000 it is 60, so a texel 60 nearer or
// farther keeps e^-1, about 0.37, of its weight. If no texel matches, the result is 0 in colour
// and alpha rather than a neighbour's haze.
constexpr char upsampleFragment[] = R"(#version 150
in vec2 uv;
out vec4 frag;
uniform sampler2D volumeMap;
uniform sampler2D sceneDepth;
uniform mat4 inverseVP;
uniform vec3 eye;
float viewDistance(vec2 at, float depth) {
    vec4 p = inverseVP * vec4(at * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    return length(p.xyz / p.w - eye);
}
void main() {
    vec2 size = vec2(textureSize(volumeMap, 0));
    vec2 grid = uv * size - 0.5;
    vec2 centre = floor(grid + 0.5);
    float target = texture(sceneDepth, uv).r;
    bool background = target >= 0.9999999;
    float distance = background ? 0.0 : viewDistance(uv, target);
    vec4 sum = vec4(0.0);
    float weight = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) {
            vec2 texel = clamp(centre + vec2(x, y), vec2(0.0), size - 1.0);
            vec2 at = (texel + 0.5) / size;
            float d = texture(sceneDepth, at).r;
            if ((d >= 0.9999999) != background)
                continue;
            float delta = background ? 0.0 : (viewDistance(at, d) - distance) / max(25.0, 0.012 * distance);
            vec2 offset = grid - texel;
            float w = exp(-delta * delta - 0.8 * dot(offset, offset));
            sum += texelFetch(volumeMap, ivec2(texel), 0) * w;
            weight += w;
        }
    frag = weight > 0.000001 ? sum / weight : vec4(0.0);
}
)";

// The light-table functions are one text shared by the surface and the air shaders.
QByteArray withSwitches(const char* name, QByteArray source, const QByteArray& switches)
{
    // The marker must match to the character, newline included, and must stand above the first use
    // of the light functions, since GLSL needs them declared first. A text without it passes
    // through unchanged, so every source can take this route. Both users also gain the table's
    // uniforms and have to be given them. They call the visibility code differently: surfaces pass
    // position derivatives for nine compared taps, while the air asks for the unfiltered form, a
    // single comparison with zero derivatives. For a cube map the stored depth runs from 0 at the
    // near distance to 1 at the far one, along the dominant axis.
    source.replace("//LIGHT_TABLE\n", lightTable);
    // The first newline ends the #version line, because every literal starts with that directive
    // right after its opening delimiter. A new literal has to do the same: a blank first line
    // would make the switches land above #version, which GLSL does not accept, and a text with no
    // newline gives -1 here, so that the insertion goes to position 0.
    const qsizetype line = source.indexOf('\n');
    source.insert(line + 1, switches);
    // The filter is looked up on every call instead of once, so replacing it takes effect with the
    // next source requested. It is held by reference, which avoids copying the callable and
    // whatever it has captured.
    const auto& filter = presentationSourceFilter();
    // An unset std::function tests as false, and calling it would throw std::bad_function_call,
    // hence the test. The filter gets the finished text, with light functions and switches already
    // in place, and what it returns is used whole: it has to return the source unchanged for names
    // it does not handle, since an empty result would become the shader.
    return filter ? filter(name, source) : source;
}

} // namespace

// Inputs that the march relies on: `steps` has to be from 1 to 128, because the step length is the
// marched distance divided by it while the loop ends at 128, so a larger value would leave the far
// part of the ray unlit. sunShadowDimensions holds the sun map's width in x and its depth in y.
// They turn a depth gap into a blur radius: gap 0.01, depth 20000, spread 0.01 and width 10000
// give 0.0002 of the map, which is raised to one texel (0.00049) on a map of 2048. `anisotropy`
// must stay between -1 and 1, exclusive.
QByteArray volumetricMarchFragmentSource()
{
    // No switches are needed, but the call still matters, because the march contains the
    // light-table marker; the raw literal would lack lightSpan, lampIndex and localVisibility and
    // would not compile. The lamps lit at each step are thus looked up in the same cells and faded
    // by the same falloff as those on the surfaces, so a beam in the air and its pool of light on
    // the floor agree in range and cone.
    return withSwitches("volumetric_march.frag", marchFragment, {});
}

// The upsampler must be given the same depth texture as the march. It judges a volume texel by the
// depth read at that texel's centre, which is the uv the march used when it filled the texel; with
// another depth image the two would disagree about which surface ended the ray. It averages colour
// and alpha with equal weights, so scattered light and the share of the frame it hides stay
// matched. Distances are measured from `eye` for the pixel and its neighbours alike, so the
// comparison also holds for a parallel view.
QByteArray volumetricUpsampleFragmentSource()
{
    // This shader has no light-table marker and no variants, so without a filter its literal comes
    // back unchanged. It reads the volume with texelFetch instead of filtered sampling, because
    // hardware filtering would mix texels from both sides of an edge before the depth weights
    // could tell them apart.
    return withSwitches("volumetric_upsample.frag", upsampleFragment, {});
}

// Links with the full-screen vertex shader, whose uv it turns back into clip coordinates.
// inverseVP must be the inverse of the matrix the scene is drawn with; for a mirror image that is
// the mirrored camera's, otherwise the backdrop would not line up with the reflected room. The
// lookup reads level 0, the sharpest, while surface reflections climb to blurrier levels as
// roughness grows.
QByteArray hdrBackgroundFragmentSource()
{
    // The HDR switch is not passed here, since this program is made for a panorama and has no
    // conditional parts. Its uniforms hdrIntensity and hdrRotation should carry the same values as
    // the surface program's, or the visible sky and the light it casts would differ in brightness
    // or heading.
    return withSwitches("hdr_background.frag", hdrBackgroundFragment, {});
}

// Gives callers a hook to inspect or replace any shader text by assigning to the returned
// reference. The filter is called with a fixed name such as "depth.frag" and the assembled source.
// It does not reach programs that are already compiled; they keep their old text until their
// source is requested and built again. The assignment is not synchronised, so the filter has to be
// set while no other thread is asking for sources. Assigning an empty function, or nullptr,
// restores the built-in texts.
std::function<QByteArray(const char*, const QByteArray&)>& presentationSourceFilter()
{
    // A local static is built on the first call, so the hook can be used from other static
    // initialisers without depending on the order in which source files are initialised. C++ makes
    // that construction thread-safe, though not later assignments. It starts empty, which
    // withSwitches takes as no filter.
    static std::function<QByteArray(const char*, const QByteArray&)> filter;
    // The reference stays valid until static objects are destroyed at exit, so callers may hold on
    // to it; anything the assigned callable captures by reference must live as long as sources may
    // still be requested.
    return filter;
}

// `hdrEnvironment` must have the same value here as in presentationFragmentSource for one program.
// The fragment shader reads hdrFrontIrradiance and hdrBackIrradiance under that switch, and if the
// vertex shader does not write them the program fails to link. Ray tracing needs no flag here
// because its code sits wholly in the fragment stage. Diffuse panorama light is worked out per
// vertex and interpolated, so it follows the mesh normals and does not change with a normal map,
// whereas the sky of the other variant is evaluated with the mapped normal.
QByteArray presentationVertexSource(bool hdrEnvironment)
{
    // Both arms of the conditional decay to const char* and convert to a QByteArray, so the plain
    // variant inserts an empty text. The newline inside the literal is required: without it the
    // define would run into the `in vec3 position;` line that follows it, and the position
    // attribute would vanish into the macro's value.
    return withSwitches("presentation.vert", vertexSource, hdrEnvironment ? "#define HDR_ENVIRONMENT\n" : "");
}

// Builds the surface shader for one combination of features, decided by the preprocessor so that a
// variant carries no code or uniforms it cannot use. Eight flag combinations give six different
// texts, because probePreview has no effect without rayTracing. In all of them main() is the same
// apart from the environment terms and the probe call. Sun shadows likewise stay common: the map
// is searched with 8 taps for blockers, the blur grows with their distance, and 16 taps decide the
// lit share. A traced value is mixed in by confidence and stands alone from 0.999.
QByteArray presentationFragmentSource(bool hdrEnvironment, bool rayTracing, bool probePreview)
{
    // Each switch is a whole line ending in a newline, so that they can be appended in any number
    // and still be separate directives. Left empty, the text keeps its ray-tracing code, because
    // that part is removed by a negative switch, RASTER_ONLY, and not added by a positive one.
    // Forgetting RASTER_ONLY would therefore give a raster program the traced samplers and their
    // uniforms.
    QByteArray switches;
    // Under this switch the ambient sky is replaced by the interpolated panorama light, the front
    // or back value chosen by gl_FrontFacing, and reflections read the cube map. The blur level is
    // roughness x hdrMaxLod x 0.85: roughness 0.5 with 8 levels reads level 3.4. With
    // indoorEnvironment the read is fixed at hdrMaxLod, the blurriest level, so a room's surfaces
    // pick up the panorama's general tone and not a sharp view of it. `ambient` no longer scales
    // these two terms, but it still scales the sheen of surfaceClass 3.
    if (hdrEnvironment)
        switches += "#define HDR_ENVIRONMENT\n";
    // Without ray tracing the helper functions remain, so main() needs no second version:
    // dxrLighting gives -1 in every value with zero confidences, and reconstructBounce gives alpha
    // 0. main() reads those as no data and falls back to shadow maps, screen rays and light
    // gathered from nearby pixels. With tracing, a texel counts only if it lies on the same plane,
    // faces the same way and has the same mirror flag, which stops light leaking through a wall.
    // Screen rays are still tried where the traced reflection's confidence is below 0.995, and the
    // traced colour is mixed in after them.
    if (!rayTracing)
        switches += "#define RASTER_ONLY\n";
    // The probe grid is the second choice for indirect light, used where no traced bounce was
    // found on a surface that is neither mirror nor glass. The eight probes around the point are
    // blended by trilinear weight: at a fraction of (0.25, 0.5, 0.5), the lowest corner gets 0.75
    // x 0.5 x 0.5 = 0.1875. Probes behind the surface, past their free distance or hidden in the
    // depth buffer are dropped, and the rest are rescaled by the weight left, unless that is 0.05
    // or less. With a grid 8 high, probe (2, 3, 1) has its six directions in columns 12 to 17 of
    // row 11.
    if (rayTracing && probePreview)
        switches += "#define DXR_PROBE_PREVIEW\n";
    // All variants share one name, so a filter can tell them apart just by the #define lines in
    // the text. The light table is expanded for each of them, and the lamp loop in main() rests on
    // one bound: it reads another four indices only while at most 12 lamps are picked, so
    // picked[16] can fill to exactly 16 and no further. Raising the 12, or reading more than four
    // at once, needs a larger array. The loop then shades the picked lamps and goes on from the
    // next list texel, so a cell with more lamps loses none.
    return withSwitches("presentation.frag", fragmentSource, switches);
}

// Has to be linked with the fragment source below, whose cutDistance input it writes. It takes
// `position` alone, so normals, paint and UVs need not be bound for a depth pass. The caller sets
// mvp and sectionPlane for each mesh whose transform differs, since both refer to that mesh's own
// coordinates.
QByteArray presentationDepthVertexSource()
{
    // It goes through withSwitches without any switches so that the filter sees this text as well;
    // returning the literal directly would leave it out of the hook.
    return withSwitches("depth.vert", depthVertex, {});
}

// The shader declares no colour output, so the framebuffer it draws into should have colour writes
// off or no colour attachment. It reads no material textures or transparency either: whatever is
// drawn with it fills the depth map as a solid surface, and keeping glass or other bodies from
// blocking light is up to the code that picks the meshes.
QByteArray presentationDepthFragmentSource()
{
    // There is no marker and no switch in this text, so apart from the filter it is returned as
    // written. It needs sectionEnabled set explicitly after a section has been used, because
    // uniforms keep their last value in the program.
    return withSwitches("depth.frag", depthFragment, {});
}

// One vertex stage serves the photographic resolve, the panorama, the air march and its
// upsampling; all four read its `uv`. Renaming that output or changing its 0 to 1 range would
// break every one of them: they use it both to sample textures and, as uv x 2 - 1, to rebuild clip
// positions. Depth texture and viewport must cover the same area for those positions to be right.
QByteArray fullscreenVertexSource()
{
    // A filter that replaces "fullscreen.vert" changes every program linked with it, unlike the
    // fragment names, which each belong to one kind of pass.
    return withSwitches("fullscreen.vert", fullscreenVertex, {});
}

// With refinePath on, rasterScene's alpha must be the coverage written by the surface shader. At
// 0.45 or less the raster pixel is kept, which leaves smooth planar mirrors and clear glass, drawn
// with coverage near 0, free of path-traced light that does not match them. depthRange holds the
// near and far distances, and viewDistance gives near for depth 0 and far for depth 1 in both
// projections. Surfaces count as the same within 0.8 percent of the distance plus the local slope,
// limited to 2 to 40: at distance 1000 that is 8 plus the slope.
QByteArray photographicFragmentSource()
{
    // The curve l(1 + l/16)/(1 + l) maps luminance 1 to about 0.53 and luminance 4 to exactly 1,
    // so brighter light ends in the final clamp. It is applied to luminance and the colour is
    // scaled along, which keeps the hue; the division is guarded for black. A saturated colour can
    // still have a channel above 1, and it is then drawn towards grey of the same luminance: a
    // peak of 1.5 moves it by 0.5 / 1.75, about 29 percent. Clamping the channel alone would shift
    // the hue.
    return withSwitches("photographic.frag", photographicFragment, {});
}

} // namespace ruvo
