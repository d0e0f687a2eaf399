/*
 * Decides whether scenes, lights, options and results are fit to use, and builds the triangle
 * lists that a scene holds. cpuPathInputError joins the separate checks into one verdict for the
 * processor tracer, ordered so that later checks can rely on earlier ones. The triangle writers
 * clip against an optional plane, drop slivers and append matching positions, records and normals.
 * Validators return false, while a non-finite corner in the writers throws.
 */
#include "render/path_tracer/path_records.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>

namespace varno::render {

namespace {

bool finite(float v) { return std::isfinite(v); }

bool allFinite(const float* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!finite(v[i])) return false;
    return true;
}

// Both bounds are included; NaN and infinity fail.
bool inRange(float v, float lo, float hi) { return finite(v) && v >= lo && v <= hi; }

}  // namespace

// The sRGB decoding curve. Negative input takes the linear branch, so pow does not see a negative
// base; values above 1 are not clamped.
float srgbToLinear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

bool validPositionCount(std::size_t floats) {
    // A triangle takes nine floats, three corners of three, so 18 floats are two triangles and 20
    // are refused. An empty scene fails too.
    return floats >= 9 && floats % 9 == 0 && floats / 9 <= kMaxSceneTriangles;
}

bool validScene(const DxrScene& scene) {
    const std::size_t floats = scene.positions.size();
    if (!validPositionCount(floats)) return false;
    const std::size_t n = floats / 9;
    // texels may not be empty even for a scene without textures. Texture references are checked
    // apart, in validTextureReferences.
    if (scene.triangles.size() != n || scene.texels.empty()) return false;
    // Normals and detail indices are optional, but when present they must cover every triangle,
    // since they are matched by position in the list.
    if (!scene.normals.empty() && scene.normals.size() != floats) return false;
    if (!scene.triangleDetails.empty() && scene.triangleDetails.size() != n) return false;
    for (const std::uint32_t layer : scene.triangleDetails)
        if (layer >= scene.detailLayers.size()) return false;
    for (const DxrDetailLayer& d : scene.detailLayers)
        if (!inRange(d.tiling[0], 1e-6f, 1e6f) || !inRange(d.tiling[1], 1e-6f, 1e6f) || !inRange(d.depth, 0.0f, 1000.0f) ||
            !inRange(d.roughness, -1.0f, 1.0f) || !inRange(d.occlusion, 0.0f, 1.0f) || !inRange(d.parallax[0], -1.0f, 1.0f) ||
            !inRange(d.parallax[1], -1.0f, 1.0f))
            return false;
    // A non-finite vertex has no box and no order in the hierarchy.
    for (float v : scene.positions)
        if (!finite(v)) return false;
    return true;
}

bool validEnvironment(const DxrHdrEnvironment& environment) {
    if (environment.width < 2 || environment.width > kMaxEnvironmentWidth) return false;
    // Fixes the 2:1 shape. As the width is at least 2, it also makes the height positive before
    // the casts below.
    if (environment.width != 2 * environment.height) return false;
    return environment.texels.size() ==
           std::size_t(environment.width) * std::size_t(environment.height) * 4;
}

bool validPathOptions(const PathOptions& options) {
    return options.width >= 16 && options.width <= 4096 && options.height >= 16 &&
           options.height <= 4096 && options.samples >= 1 && options.samples <= 256 &&
           options.maxDepth >= 1 && options.maxDepth <= 12;
}

bool validLocalLight(const DxrLocalLight& light) {
    if (!allFinite(light.position, 3) || !allFinite(light.direction, 3) || !allFinite(light.colour, 3))
        return false;
    return finite(light.range) && finite(light.strength) && finite(light.sourceRadius) &&
           inRange(light.outerCone, -1.0f, 1.0f) && inRange(light.innerCone, -1.0f, 1.0f);
}

bool validPixelResult(const DxrPixelResult& pixel) {
    if (!allFinite(pixel.radiance, 3)) return false;
    if (!inRange(pixel.coverage, 0.0f, 1.0f)) return false;
    // Exactly -1 is accepted as a special value beside the normal range; the small excess over 1
    // leaves room for rounding.
    for (float v : pixel.visibility)
        if (v != -1.0f && !inRange(v, 0.0f, 1.00001f)) return false;
    for (float w : pixel.weights)
        if (!inRange(w, 0.0f, 8.001f)) return false;
    return pixel.pixelClass == 0.0f || pixel.pixelClass == 1.0f || pixel.pixelClass == 2.0f;
}

bool validPixelResults(const std::vector<DxrPixelResult>& pixels) {
    for (const DxrPixelResult& p : pixels)
        if (!validPixelResult(p)) return false;
    return true;
}

// A reference is an offset into texels, where a width, a height and then width * height texels
// follow. Zero means no texture and passes even with an empty list.
bool validTextureReference(const std::vector<std::uint32_t>& texels, std::int32_t reference) {
    if (reference == 0) return true;
    if (reference < 0) return false;
    const std::uint64_t n = texels.size();
    const std::uint64_t r = std::uint64_t(reference);
    // Both header words must lie inside the list. Testing n < 2 first keeps the unsigned n - 1
    // from wrapping.
    if (n < 2 || r >= n - 1) return false;
    const std::uint64_t w = texels[r];
    const std::uint64_t h = texels[r + 1];
    if (w == 0 || h == 0) return false;
    // The product of two 32-bit sizes fits in 64 bits, and r is at most n - 2 here, so neither
    // side can wrap. A 4 x 4 texture at offset 1 needs 16 <= n - 3, so at least 19 entries.
    return w * h <= n - 2 - r;
}

bool validTextureReferences(const DxrScene& scene) {
    for (const DxrTriangle& t : scene.triangles) {
        if (!validTextureReference(scene.texels, t.albedoTexture) ||
            !validTextureReference(scene.texels, t.roughnessTexture) ||
            !validTextureReference(scene.texels, t.normalTexture) ||
            !validTextureReference(scene.texels, t.heightTexture))
            return false;
    }
    for (const DxrDetailLayer& d : scene.detailLayers)
        if (!validTextureReference(scene.texels, d.texture)) return false;
    return true;
}

namespace {

// The camera and the lighting, sky and fog values the processor tracer reads:
// a non-finite one would turn every ray or its light into NaN.
bool finiteCpuFrameValues(const DxrFrameConstants& c) {
    const float values[] = {c.sunCone,          c.ambient,           c.skyTurbidity,
                            c.cloudCover,       c.physicalLighting,  c.localShadows,
                            c.environmentRotation, c.environmentIntensity, c.volumeDensity,
                            c.volumeAnisotropy, c.volumeDistance,    c.volumetricSun};
    return allFinite(c.inverseViewProjection, 16) && allFinite(c.sunDirection, 3) && allFinite(c.sunRadiance, 3) &&
           allFinite(c.sunColour, 3) && allFinite(c.backgroundColour, 3) && allFinite(values, int(std::size(values)));
}

}  // namespace

// Returns an empty string when the input is accepted, which is what trace tests for. Bad texture
// references have a message of their own; the other failures share one.
QString cpuPathInputError(const DxrFrame& frame, const PathOptions& options) {
    const QString invalid = QString::fromUtf8(kInvalidCpuPathInput);
    if (!frame.scene || !validScene(*frame.scene)) return invalid;
    if (frame.constants.localLightCount != frame.localLights.size()) return invalid;
    // A lamp of infinite strength or a NaN colour would light every pixel NaN.
    for (const DxrLocalLight& light : frame.localLights)
        if (!validLocalLight(light)) return invalid;
    // Written as a negated comparison so that NaN is refused as well; !(x > 0) holds for it where
    // x <= 0 would not.
    if (!(frame.constants.traceDistance > 0.0f)) return invalid;
    if (!finiteCpuFrameValues(frame.constants)) return invalid;
    if (frame.environment) {
        // Looser than validEnvironment: other shapes and greater widths pass. The sizes are tested
        // before the casts, so a negative one cannot turn into a huge count.
        const DxrHdrEnvironment& e = *frame.environment;
        if (e.width < 2 || e.height < 1 ||
            e.texels.size() != std::size_t(e.width) * std::size_t(e.height) * 4)
            return invalid;
    } else if (!(frame.constants.environmentWidth == 0.0f)) {
        // Without a map, the constants must not claim that there is one.
        return invalid;
    }
    if (!validPathOptions(options)) return invalid;
    if (!validTextureReferences(*frame.scene)) return QString::fromUtf8(kInvalidPathTexture);
    return {};
}

namespace {

// One corner triangle, left out when its area is (nearly) zero.
std::size_t writeTriangle(const DxrVertex& a, const DxrVertex& b, const DxrVertex& c, const DxrTriangle& record,
                          float* positions, DxrTriangle* triangles, float* normals) {
    float e1[3], e2[3];
    for (int i = 0; i < 3; ++i) {
        e1[i] = b.position[i] - a.position[i];
        e2[i] = c.position[i] - a.position[i];
    }
    const float cx = e1[1] * e2[2] - e1[2] * e2[1];
    const float cy = e1[2] * e2[0] - e1[0] * e2[2];
    const float cz = e1[0] * e2[1] - e1[1] * e2[0];
    // The squared cross product is four times the squared area. Legs of 0.001 at a right angle
    // give 1e-12 and are dropped. Nothing has been written yet, so the caller can reuse the slot.
    if (cx * cx + cy * cy + cz * cz < 1e-10f) return 0;
    const DxrVertex* fan[3] = {&a, &b, &c};
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < 3; ++k) positions[3 * v + k] = fan[v]->position[k];
    if (normals)
        for (int v = 0; v < 3; ++v)
            for (int k = 0; k < 3; ++k) normals[3 * v + k] = fan[v]->normal[k];
    DxrTriangle& t = *triangles;
    // The record is copied first and its texture coordinates replaced after; in the other order
    // the corners' values would be lost.
    t = record;
    for (int k = 0; k < 2; ++k) {
        t.uv0[k] = a.uv[k];
        t.uv1[k] = b.uv[k];
        t.uv2[k] = c.uv[k];
    }
    return 1;
}

}  // namespace

// Keeps the part of the triangle on the plane's non-negative side and returns how many triangles
// were written, 0 to 2. The buffers therefore need room for two: 18 floats of positions, two
// records and, if normals is not null, 18 floats of normals. A null plane skips the clipping.
std::size_t writeClippedTriangle(const DxrVertex& a, const DxrVertex& b, const DxrVertex& c, const DxrTriangle& record,
                                 const float* plane, float* positions, DxrTriangle* triangles, float* normals) {
    const DxrVertex* corners[3] = {&a, &b, &c};
    for (const DxrVertex* v : corners)
        for (float x : v->position)
            if (!std::isfinite(x)) throw std::runtime_error(kNonFiniteDxrTriangle);
    if (!plane) return writeTriangle(a, b, c, record, positions, triangles, normals);
    // Clipping a triangle by one plane leaves at most four corners.
    DxrVertex polygon[4];
    int count = 0;
    float d[3];
    for (int i = 0; i < 3; ++i) {
        const float* p = corners[i]->position;
        d[i] = plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3];
    }
    for (int i = 0; i < 3 && count < 4; ++i) {
        const int j = (i + 1) % 3;
        // Walks the edges in order, keeping inside corners and adding a point wherever an edge
        // crosses, so the winding is preserved. One corner inside gives a triangle, two give a
        // quadrilateral.
        if (d[i] >= 0.0f) polygon[count++] = *corners[i];
        if ((d[i] >= 0.0f) != (d[j] >= 0.0f) && count < 4) {
            // The signs differ, so the divisor is not zero. Distances of 3 and -1 give t = 0.75. A
            // corner exactly on the plane can be added twice; the resulting sliver is dropped by
            // writeTriangle.
            const float t = d[i] / (d[i] - d[j]);
            DxrVertex& v = polygon[count++];
            const DxrVertex& p = *corners[i];
            const DxrVertex& q = *corners[j];
            for (int k = 0; k < 3; ++k) {
                v.position[k] = p.position[k] + t * (q.position[k] - p.position[k]);
                // Interpolated normals are not brought back to unit length.
                v.normal[k] = p.normal[k] + t * (q.normal[k] - p.normal[k]);
            }
            for (int k = 0; k < 2; ++k) v.uv[k] = p.uv[k] + t * (q.uv[k] - p.uv[k]);
        }
    }
    std::size_t written = 0;
    // Fans out from corner 0; fewer than three corners write nothing. Offsets advance only by what
    // was written, so a dropped sliver leaves no gap.
    for (int k = 1; k + 1 < count; ++k)
        written += writeTriangle(polygon[0], polygon[k], polygon[k + 1], record, positions + 9 * written,
                                 triangles + written, normals ? normals + 9 * written : nullptr);
    return written;
}

// Appends up to two triangles. Clipping goes to local buffers first, so a throw for a non-finite
// corner leaves the scene unchanged. Use the same withNormals for the whole scene: a mix leaves
// normals shorter than positions, which validScene refuses.
void DxrScene::addTriangle(const DxrVertex& a, const DxrVertex& b, const DxrVertex& c, const DxrTriangle& record,
                           const float* plane, bool withNormals) {
    float p[18], n[18];
    DxrTriangle t[2];
    const std::size_t written = writeClippedTriangle(a, b, c, record, plane, p, t, withNormals ? n : nullptr);
    positions.insert(positions.end(), p, p + 9 * written);
    triangles.insert(triangles.end(), t, t + written);
    if (withNormals) normals.insert(normals.end(), n, n + 9 * written);
}

}  // namespace varno::render
