/*
 * Checks frames for hardware ray tracing and routes render requests. A path request without the
 * `dxr` option goes straight to the processor tracer; the other requests are validated first and
 * then ask for a device context, so a bad frame is reported as such and not as a device problem.
 * On that route failures travel as exceptions to the end of the render method, which turns them
 * into the result's error text. The context is made on demand and shared by both render methods.
 */
#include "render/path_tracer/dxr_renderer.h"

#include "render/path_tracer/dxr_adapters.h"
#include "render/path_tracer/path_driver.h"

#include <cmath>
#include <stdexcept>

namespace varno::render {

struct DxrContext {
    DxrAdapter adapter;
    std::uint64_t completedDispatches = 0;
    std::uint64_t accelerationStructureBuilds = 0;
    std::uint64_t sceneBufferBytes = 0;

    void initialize() {
        const std::vector<DxrAdapter> adapters = enumerateDxrAdapters();
        const int chosen = chooseDxrAdapter(adapters);
        // Without a supported adapter there is nothing to create; this build
        // has no command objects of its own to make on one either.
        if (chosen < 0 || !direct3DEntryPoints().d3d12CreateDevice) throw std::runtime_error(kDxrUnavailable);
        adapter = adapters[std::size_t(chosen)];
        throw std::runtime_error(kDxrUnavailable);
    }
};

namespace {

// Shared by both input checks. Positions hold nine floats per triangle, so 27 floats need exactly
// 3 triangle records, and 28 floats are refused. An empty texel array is refused as well.
bool validSceneArrays(const DxrFrame& frame) {
    const DxrScene* scene = frame.scene.get();
    if (!scene) return false;
    const std::size_t floats = scene->positions.size();
    const std::size_t triangles = floats / 9;
    return floats % 9 == 0 && triangles >= 1 && triangles <= kMaxSceneTriangles &&
           scene->triangles.size() == triangles && !scene->texels.empty();
}

}  // namespace

// Returns an empty string for a usable frame. The panorama is checked first and has its own
// messages, so a frame with several faults reports the panorama.
QString dxrFrameInputError(const DxrFrame& frame) {
    const DxrFrameConstants& c = frame.constants;
    if (const DxrHdrEnvironment* environment = frame.environment.get()) {
        // The panorama must be twice as wide as high with four values per texel, so 2048 by 1024
        // needs 8388608 values. The constants must repeat its size. A NaN intensity fails the
        // range comparisons.
        const bool valid = environment->width >= 2 && environment->width <= kMaxEnvironmentWidth &&
                           environment->width == 2 * environment->height &&
                           environment->texels.size() ==
                               std::size_t(environment->width) * std::size_t(environment->height) * 4 &&
                           c.environmentWidth == float(environment->width) &&
                           c.environmentHeight == float(environment->height) &&
                           std::isfinite(c.environmentRotation) && c.environmentIntensity >= 0.0f &&
                           c.environmentIntensity <= 5.0f;
        if (!valid) return kInvalidDxrPanorama;
    } else if (c.environmentWidth != 0.0f) {
        return kMissingDxrPanorama;
    }
    // With no cache samples the probe grid is not looked at, so its fields may hold anything.
    const bool cacheValid = c.cacheSamples == 0 ||
                            (c.probeGrid[0] >= 2 && c.probeGrid[0] <= 18 && c.probeGrid[1] >= 2 &&
                             c.probeGrid[1] <= 18 && c.probeGrid[2] >= 2 && c.probeGrid[2] <= 18 &&
                             c.cacheSamples <= 80 && c.probeSpacing > 0.0f && c.indirectDepth >= 1 &&
                             c.indirectDepth <= 5);
    // Parameters of an effect matter only when it is switched on: 4 contact samples with distance
    // 0 are refused, 0 samples with distance 0 pass. Second bounces may not exceed first bounces,
    // and at least one effect must be requested.
    const bool valid =
        validSceneArrays(frame) && c.width >= 1 && c.width <= 2048 && c.height >= 1 && c.height <= 2048 &&
        frame.surface.size() == std::size_t(c.width) * std::size_t(c.height) && c.shadowSamples <= 16 &&
        c.reflectionSamples <= 8 && c.rayTracedLocalLights <= 3 && c.localShadowSamples <= 8 &&
        (c.rayTracedLocalLights == 0 || c.localShadowSamples != 0) && c.contactSamples <= 12 &&
        (c.contactSamples == 0 || c.contactDistance > 0.0f) && c.reflectionLocalLights <= 3 &&
        c.diffuseBounceSamples >= 0.0f && c.diffuseBounceSamples <= 16.0f && c.secondBounceSamples >= 0.0f &&
        c.secondBounceSamples <= c.diffuseBounceSamples &&
        (c.diffuseBounceSamples <= 0.0f || c.diffuseBounceDistance > 0.0f) &&
        frame.localLights.size() == c.localLightCount && cacheValid &&
        (c.shadowSamples || c.reflectionSamples || c.rayTracedLocalLights || c.contactSamples ||
         c.diffuseBounceSamples != 0.0f) &&
        frame.gpuBufferBudget >= 1'048'576;
    return valid ? QString() : QString(kInvalidDxrFrame);
}

// The path tracer's counterpart to dxrFrameInputError, with one message for all failures. The
// frame's size must equal the one in the options and lie between 16 and 4096 a side, so an 8 by 8
// frame that fits the other check's size range fails here. A panorama needs the right texel count
// but not the two-to-one shape.
QString dxrPathInputError(const DxrFrame& frame, const PathOptions& options) {
    const DxrFrameConstants& c = frame.constants;
    bool environmentValid = true;
    if (const DxrHdrEnvironment* environment = frame.environment.get())
        environmentValid = environment->width >= 2 && environment->height >= 1 &&
                           environment->texels.size() ==
                               std::size_t(environment->width) * std::size_t(environment->height) * 4;
    else
        environmentValid = c.environmentWidth == 0.0f;
    const bool valid = validSceneArrays(frame) && frame.localLights.size() == c.localLightCount &&
                       c.traceDistance > 0.0f && environmentValid && std::int64_t(c.width) == options.width &&
                       std::int64_t(c.height) == options.height && options.width >= 16 && options.width <= 4096 &&
                       options.height >= 16 && options.height <= 4096 && options.samples >= 1 &&
                       options.samples <= 256 && options.maxDepth >= 1 && options.maxDepth <= 12;
    return valid ? QString() : QString(kInvalidPathInput);
}

DxrRenderer::DxrRenderer() = default;
// Defined after DxrContext so that destroying context_ sees the complete type.
DxrRenderer::~DxrRenderer() = default;

// Does no harm when there is no context; the next hardware request tries to create one again.
void DxrRenderer::reset() { context_.reset(); }

// The context is initialised in a local first. If that throws, context_ stays empty and no
// half-made context is left for a later call to mistake for a working one.
void DxrRenderer::ensureContext() {
    if (context_) return;
    auto context = std::make_unique<DxrContext>();
    context->initialize();
    context_ = std::move(context);
}

// Standard exceptions do not leave this method: the caller must look at `error`. A failure also
// empties the pixels and drops the context, even if the cause was only an invalid frame.
DxrFrameResult DxrRenderer::renderFrame(const DxrFrame& frame) {
    DxrFrameResult result;
    try {
        const QString invalid = dxrFrameInputError(frame);
        if (!invalid.isEmpty()) throw std::runtime_error(invalid.toStdString());
        ensureContext();
        // A context exists only with a device, which this build never makes.
        throw std::runtime_error(kDxrUnavailable);
    } catch (const std::exception& e) {
        result.error = QString::fromUtf8(e.what());
        result.pixels.clear();
        result.statistics.insert("hardware_dispatch_completed", false);
        reset();
    }
    return result;
}

PathResult DxrRenderer::renderPath(const DxrFrame& frame, const PathOptions& options, std::atomic<bool>& cancel,
                                   std::function<void(int)> progress, std::function<void(const PathResult&)>) {
    // This route returns before the checks and the context below, and whatever the processor
    // tracer reports is passed on unchanged.
    if (!options.dxr) return traceCpuPathImage(frame, options, cancel, std::move(progress));
    PathResult result;
    try {
        // Tested before validation, so a request cancelled in advance reports the cancellation
        // even if its input is invalid too.
        if (cancel.load()) throw std::runtime_error(kPathTracingCancelled);
        const QString invalid = dxrPathInputError(frame, options);
        if (!invalid.isEmpty()) throw std::runtime_error(invalid.toStdString());
        ensureContext();
        throw std::runtime_error(kDxrUnavailable);
    } catch (const std::exception& e) {
        result.pixels.clear();
        result.error = QString::fromUtf8(e.what());
        // A cancelled request says nothing about the device, so an existing context is kept for
        // the next call; other failures drop it. The flag is read again here, so a cancel that
        // arrives after the first test counts too.
        if (!cancel.load()) reset();
    }
    return result;
}

}  // namespace varno::render
