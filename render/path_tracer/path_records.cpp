#include "render/path_tracer/path_records.h"

#include <cmath>

namespace varno::render {

namespace {

bool finite(float v) { return std::isfinite(v); }

bool allFinite(const float* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!finite(v[i])) return false;
    return true;
}

bool inRange(float v, float lo, float hi) { return finite(v) && v >= lo && v <= hi; }

}  // namespace

float srgbToLinear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

bool validPositionCount(std::size_t floats) {
    return floats >= 9 && floats % 9 == 0 && floats / 9 <= kMaxSceneTriangles;
}

bool validScene(const DxrScene& scene) {
    const std::size_t floats = scene.positions.size();
    if (!validPositionCount(floats)) return false;
    const std::size_t n = floats / 9;
    if (scene.triangles.size() != n || scene.texels.empty()) return false;
    if (!scene.normals.empty() && scene.normals.size() != floats) return false;
    // A non-finite vertex has no box and no order in the hierarchy.
    for (float v : scene.positions)
        if (!finite(v)) return false;
    return true;
}

bool validEnvironment(const DxrHdrEnvironment& environment) {
    if (environment.width < 2 || environment.width > kMaxEnvironmentWidth) return false;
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

bool validTextureReference(const std::vector<std::uint32_t>& texels, std::int32_t reference) {
    if (reference == 0) return true;
    if (reference < 0) return false;
    const std::uint64_t n = texels.size();
    const std::uint64_t r = std::uint64_t(reference);
    if (n < 2 || r >= n - 1) return false;
    const std::uint64_t w = texels[r];
    const std::uint64_t h = texels[r + 1];
    if (w == 0 || h == 0) return false;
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
    return true;
}

QString cpuPathInputError(const DxrFrame& frame, const PathOptions& options) {
    const QString invalid = QString::fromUtf8(kInvalidCpuPathInput);
    if (!frame.scene || !validScene(*frame.scene)) return invalid;
    if (frame.constants.localLightCount != frame.localLights.size()) return invalid;
    if (!(frame.constants.traceDistance > 0.0f)) return invalid;
    if (frame.environment) {
        const DxrHdrEnvironment& e = *frame.environment;
        if (e.width < 2 || e.height < 1 ||
            e.texels.size() != std::size_t(e.width) * std::size_t(e.height) * 4)
            return invalid;
    } else if (!(frame.constants.environmentWidth == 0.0f)) {
        return invalid;
    }
    if (!validPathOptions(options)) return invalid;
    if (!validTextureReferences(*frame.scene)) return QString::fromUtf8(kInvalidPathTexture);
    return {};
}

}  // namespace varno::render
