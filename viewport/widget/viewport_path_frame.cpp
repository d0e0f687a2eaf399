// Frames for the ray tracers and path-traced images of the current view.
#include "model/document/document.h"
#include "model/records/render_light.h"
#include "render/path_tracer/path_records.h"
#include "viewport/widget/dxr_device.h"
#include "viewport/widget/path_image_tone.h"
#include "viewport/widget/path_jobs.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_ray_tracing.h"
#include "viewport/widget/view_geometry.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_drawing_job_state.h"
#include "viewport/widget/viewport_path_state.h"
#include "viewport/widget/viewport_presentation_state.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_surface_state.h"
#include "viewport/widget/viewport_transform_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <thread>

namespace ruvo {

namespace {

constexpr float kDegrees = 0.017453292f;

const char* kBudgetExceeded = "Ray tracing image exceeds the buffer budget";

// QMatrix4x4 stores its values column by column, so the sixteen floats in the frame constants are
// in column-major order too.
void copyMatrix(const QMatrix4x4& m, float out[16])
{
    std::copy(m.constData(), m.constData() + 16, out);
}

} // namespace

// Chooses the size of the live ray-traced image: the surface's own size if budget and device allow
// it, else a smaller one of the same shape. A surface without area gives (-1, -1), which
// setupDxrFrame counts as zero pixels and rejects.
QSize Viewport::dxrImageSize(bool motion) const
{
    const ViewportPathState& state = *pathState;
    const QSize surface = presentationState->gl.optical.size;
    const int w = surface.width(), h = surface.height();
    if (w <= 0 || h <= 0)
        return QSize(-1, -1);
    const varno::render::Settings& s = renderSettings();
    const int longSide = std::max(w, h), shortSide = std::min(w, h);
    // 262,144 is a quarter of a MiB in bytes, so the image is sized against a quarter of the
    // configured budget, the same share setupDxrFrame uses for live frames.
    const double bytes = double(s.gpuBudgetMiB) * 262'144.0;
    // The budget gives a pixel count, and the long side is the root of that count times the aspect
    // ratio. With 512 MiB the quarter holds 466,031 pixels at 288 bytes each, so a 1920 by 1080
    // surface may have a long side of 910.
    const int maxSide = int(std::sqrt(double(longSide) / shortSide * std::floor((bytes - 768.0) / 288.0)));
    const varno::render::PathTracingLimits limits =
        dxrDeviceLimits(true, s.previewQuality, state.composite.adaptiveLevel);
    int cap = limits.frameLongSide;
    // Moving views get a small image: 224 for tier 1 and 352 for tier 3, or a flat 192 once an
    // asynchronous readback has failed. A high quality export instead lifts a low cap to 640.
    if (motion)
        cap = state.asyncReadbackFailed ? 192 : limits.tier * 64 + 160;
    else if (presentationState->exportingImage && s.outputQuality == 1 && cap <= 640)
        cap = 640;
    const int side = std::min({longSide, maxSide, cap});
    if (side >= longSide)
        return QSize(w, h);
    // Both sides shrink by one factor, so 1920 by 1080 with a side of 640 becomes 640 by 360. The
    // lower bound of 1 keeps a very thin surface from rounding to zero.
    const double scale = double(side) / longSide;
    return QSize(std::max(1, int(std::lround(w * scale))), std::max(1, int(std::lround(h * scale))));
}

// Fills the frame for both tracers. A positive size means a path-traced image; otherwise the live
// view picks its own size and also needs the drawn surface. The view comes from
// cameraState->viewProjectionMatrix, so a caller wanting another camera must set that first, as
// preparePathFrame does. A false result comes with a text in rayTracingError, except when only the
// surface readback failed.
bool Viewport::setupDxrFrame(varno::render::DxrFrame& frame, QSize size, bool hardware, bool motion)
{
    ViewportPathState& state = *pathState;
    const varno::render::Settings& s = renderSettings();
    const bool pathImage = size.width() > 0 && size.height() > 0;
    const varno::render::PathTracingLimits deviceLimits = dxrDeviceLimits(hardware, pathImage ? 0 : s.previewQuality, 3);
    std::uint64_t budget = 0;
    // Path images on hardware get the configured budget but at least 512 MiB on tier 1 and 1024
    // MiB above it; on the CPU they get a fixed 1 GiB. Live frames keep to a quarter of the
    // setting.
    if (pathImage && hardware)
        budget = std::uint64_t(std::max(s.gpuBudgetMiB, deviceLimits.tier == 1 ? 512 : 1024)) << 20;
    else if (pathImage)
        budget = 1'073'741'824ull;
    else {
        size = dxrImageSize(motion);
        budget = std::uint64_t(s.gpuBudgetMiB) * 262'144ull;
    }
    // preparePathFrame has already stored the panorama for path images, so it is fetched here just
    // for frames that came without one.
    if (s.hdrEnvironment != 0 && !frame.environment)
        frame.environment = hdrEnvironment();
    // Tested before the casts, since a size of -1 would turn into a huge unsigned number.
    const std::uint64_t pixels =
        size.width() > 0 && size.height() > 0 ? std::uint64_t(size.width()) * std::uint64_t(size.height()) : 0;
    // The bytes that do not depend on the geometry: the panorama's texels and the per-pixel
    // buffers. A path image of 1920 by 1080 takes 2,073,600 times 32, about 66 million bytes, for
    // its pixels.
    const std::uint64_t fixedCost = (frame.environment ? frame.environment->texels.size() * 4 + 768 : 784)
        + (pathImage ? 32 : 144) * pixels;
    // Equality counts as too much as well. Past this test budget minus fixedCost is positive, so
    // the unsigned subtraction below cannot wrap.
    if (pixels == 0 || fixedCost >= budget) {
        state.rayTracingError = QString::fromUtf8(kBudgetExceeded);
        return false;
    }
    const int limitsTier = deviceLimits.tier;
    const std::int32_t textureSide = pathImage ? (hardware ? 1024 : 2048) : (limitsTier == 1 ? 256 : 512);
    // A path image gives the scene all that the fixed cost leaves, a live frame gives it three
    // quarters of its budget. Vertex normals are requested just for path images on the CPU.
    frame.scene = snapshotDxrScene(pathImage, pathImage ? budget - fixedCost : budget * 3 / 4, textureSide,
                                   pathImage && !hardware);
    if (!frame.scene)
        return false;
    frame.gpuBufferBudget = budget;

    varno::render::DxrFrameConstants& c = frame.constants;
    QMatrix4x4 inverse;
    if (!invertView(cameraState->viewProjectionMatrix, inverse)) {
        state.rayTracingError = QString::fromLatin1(kCameraNotInvertible);
        return false;
    }
    copyMatrix(inverse, c.inverseViewProjection);
    copyMatrix(cameraState->viewProjectionMatrix, c.viewProjection);
    const Vec3 eye = orbitEye();
    c.eye[0] = float(eye.x);
    c.eye[1] = float(eye.y);
    c.eye[2] = float(eye.z);
    // Walking uses a perspective view even when the camera is set to parallel projection.
    const bool perspective = cameraState->perspective || walkState->walkMode;
    c.perspective = perspective ? 1.0f : 0.0f;
    if (frame.environment) {
        c.environmentWidth = float(frame.environment->width);
        c.environmentHeight = float(frame.environment->height);
        c.environmentRotation = s.hdrRotation * kDegrees;
        c.environmentIntensity = s.hdrIntensity;
    }

    // The white balance tint goes unchanged into sunColour, while sunTint is a separate copy that
    // the atmosphere below may darken before it enters sunRadiance.
    const std::array<float, 3> tint = whiteBalanceTint(s);
    std::array<float, 3> sunTint = tint;
    for (int k = 0; k < 3; ++k)
        c.sunColour[k] = tint[k];
    c.sunColour[3] = 1.0f;
    c.skyTurbidity = s.skyTurbidity;
    c.cloudCover = s.cloudCover;
    c.physicalLighting = s.physicalLighting ? 1.0f : 0.0f;
    c.localShadows = s.localShadows ? 1.0f : 0.0f;
    const float elevation = s.sunElevation * kDegrees;
    const float azimuth = s.sunAzimuth * kDegrees;
    if (s.physicalLighting) {
        // The extra length of air the light crosses compared with a sun overhead. It is 0 at the
        // zenith, 1 at 30 degrees, and the floor of 0.08 holds it to 11.5 near or below the
        // horizon.
        const float m = 1.0f / std::max(std::sin(elevation), 0.08f) - 1.0f;
        const float k = s.skyTurbidity - 1.0f;
        const float absorb[3] = {0.012f, 0.025f, 0.055f};
        // Blue is absorbed most, so a low sun in hazy air turns warm. At 30 degrees and turbidity
        // 3, red keeps about 0.976 and blue about 0.896. Full cloud cover leaves 8 percent of the
        // result.
        for (int i = 0; i < 3; ++i)
            sunTint[i] *= std::exp(-absorb[i] * k * m) * (1.0f - 0.92f * s.cloudCover);
    }
    // A unit vector with Z up: azimuth 0 points along +X and azimuth 90 along +Y.
    c.sunDirection[0] = std::cos(azimuth) * std::cos(elevation);
    c.sunDirection[1] = std::sin(azimuth) * std::cos(elevation);
    c.sunDirection[2] = std::sin(elevation);
    // A softness of 1.5 leaves the sun's angular radius as set. The factor stops growing at 3,
    // which a softness of 4.5 reaches.
    c.sunCone = std::tan(s.sunAngularRadius * kDegrees) * std::clamp(s.shadowSoftness / 1.5f, 0.0f, 3.0f);
    for (int k = 0; k < 3; ++k)
        c.sunRadiance[k] = (s.sunEnabled ? s.sunlight : 0.0f) * sunTint[k];
    c.ambient = s.ambient;
    // If one of these conditions is missing, the sun's shadow sample count below is zero,
    // including in the reduced counts for motion.
    const bool sunShadows = s.sunEnabled && s.shadows && s.sunlight > 0.0f && s.shadowStrength > 0.0f;

    const double span = state.sceneSpan;
    // Five times the scene's diagonal, held between 10,000 and 10,000,000. The ground may raise it
    // further afterwards, as it can reach well past the model.
    double traceDistance = std::clamp(span * 5.0, 10'000.0, 10'000'000.0);
    if (s.ground) {
        const std::array<double, 6> ground = tracedGroundBounds(*this, tracedSceneBounds(*this));
        const double ex = ground[3] - ground[0], ey = ground[4] - ground[1];
        const double ez = tracedSceneBounds(*this)[5] - ground[2];
        traceDistance = std::max(traceDistance, std::sqrt(ex * ex + ey * ey + ez * ez));
        // The way from the eye to the ground's centre plus the way from there to a corner is at
        // least as long as the way to the farthest ground point, so a distant camera still reaches
        // the ground's edge.
        if (perspective && pathImage) {
            const double cx = (ground[0] + ground[3]) / 2, cy = (ground[1] + ground[4]) / 2, cz = ground[2];
            const double toEye = std::sqrt((eye.x - cx) * (eye.x - cx) + (eye.y - cy) * (eye.y - cy)
                                           + (eye.z - cz) * (eye.z - cz));
            const double toCorner = std::sqrt((ground[3] - cx) * (ground[3] - cx) + (ground[4] - cy) * (ground[4] - cy));
            traceDistance = std::max(traceDistance, toEye + toCorner);
        }
    }
    c.traceDistance = float(traceDistance);
    c.tuningA = 0.0f;
    c.tuningB = 0.65f;
    c.screenReflections = s.screenReflections ? 1.0f : 0.0f;
    c.width = std::uint32_t(size.width());
    c.height = std::uint32_t(size.height());

    // These limits follow the preview quality and the adaptive level and set the sample counts.
    // The deviceLimits above served the budget and the texture size.
    const varno::render::PathTracingLimits limits =
        dxrDeviceLimits(true, s.previewQuality, state.composite.adaptiveLevel);
    const bool stillExport = presentationState->exportingImage;
    const int tier = limits.tier;
    const bool highStill = stillExport && s.outputQuality == 1 && tier > 1;
    // The first match wins: 16 for a high quality still above tier 1, 12 from tier 3, 8 for tier
    // 2, and 4 for the rest.
    c.shadowSamples = sunShadows ? (highStill ? 16 : tier >= 3 ? 12 : tier == 2 ? 8 : 4) : 0;
    c.reflectionSamples = highStill ? 6 : tier >= 3 ? 4 : tier == 2 ? 2 : 1;

    c.diffuseBounceDistance = float(std::clamp(span * 0.65, 800.0, 6500.0));
    c.diffuseBounceSamples = s.bounce > 0.0f ? float(highStill ? 16 : tier >= 3 ? 8 : 4) : 0.0f;
    c.secondBounceSamples = s.bounce > 0.0f ? float(highStill ? 8 : 2) : 0.0f;
    c.shadowStrength = s.shadowStrength;
    c.hdrBackground = s.hdrBackground ? 1 : 0;
    c.sunShadows = sunShadows ? 1 : 0;
    const QColor background = displayState->backgroundColor;
    c.backgroundColour[0] = varno::render::srgbToLinear(float(background.redF()));
    c.backgroundColour[1] = varno::render::srgbToLinear(float(background.greenF()));
    c.backgroundColour[2] = varno::render::srgbToLinear(float(background.blueF()));
    c.backgroundColour[3] = 1.0f;

    // Live frames skip this block and keep the volume fields as the constants were created. A dust
    // amount of 1 raises the density by 35 percent.
    if (pathImage && s.volumetrics) {
        c.volumeDensity = s.volumeDensity * s.volumeStrength * (1.0f + 0.35f * s.dustAmount);
        c.volumeAnisotropy = s.volumeAnisotropy;
        c.volumeDistance = s.volumeDistance;
        c.volumetricSun = s.volumetricSun ? 1.0f : 0.0f;
    }

    frame.localLights.clear();
    for (const RenderLight& light : renderLightEmitters()) {
        varno::render::DxrLocalLight l;
        l.position[0] = float(light.position.x);
        l.position[1] = float(light.position.y);
        l.position[2] = float(light.position.z);
        l.range = float(light.range);
        const Vec3 d = sunDirection(light.azimuth, light.elevation);
        l.direction[0] = float(d.x);
        l.direction[1] = float(d.y);
        l.direction[2] = float(d.z);
        // The angle is the full opening, so it is halved: 60 degrees gives a cosine of 0.866. A
        // light that is not a spot gets -1, the cosine of 180 degrees, so its cone takes in every
        // direction.
        l.outerCone = light.spot ? std::cos(float(light.outerAngle) * kDegrees / 2.0f) : -1.0f;
        // A fresh Settings with just the temperature replaced lets whiteBalanceTint colour the
        // lamp without the view's own settings entering into it.
        varno::render::Settings temperature;
        temperature.sunTemperature = float(light.temperature);
        const std::array<float, 3> colour = whiteBalanceTint(temperature);
        std::copy(colour.begin(), colour.end(), l.colour);
        l.strength = float(light.strength);
        l.sourceRadius = float(light.sourceRadius);
        l.innerCone = std::cos(float(light.innerAngle) * kDegrees / 2.0f);
        const std::size_t i = frame.localLights.size();
        // The constants have room for three lights, which are copied there in emitter order. The
        // list receives every light, so with five emitters localLightCount is 5 and
        // reflectionLocalLights is 3.
        if (i < 3) {
            std::copy(l.position, l.position + 3, c.lightPositionRange[i]);
            c.lightPositionRange[i][3] = l.range;
            std::copy(l.direction, l.direction + 3, c.lightDirectionCone[i]);
            c.lightDirectionCone[i][3] = l.outerCone;
            std::copy(l.colour, l.colour + 3, c.lightColourStrength[i]);
            c.lightColourStrength[i][3] = l.strength;
            c.lightSourceRadius[i] = l.sourceRadius;
            c.lightInnerCone[i] = l.innerCone;
        }
        frame.localLights.push_back(l);
    }
    const std::uint32_t count = std::uint32_t(frame.localLights.size());
    c.localLightCount = count;
    c.reflectionLocalLights = std::min(count, 3u);
    c.rayTracedLocalLights = s.localShadows ? std::min(count, 3u) : 0;
    c.localShadowSamples = c.rayTracedLocalLights == 0 ? 0 : highStill ? 8 : s.previewQuality == 1 ? 2 : 4;
    if (s.contactShadows && s.contactStrength > 0.0f) {
        // A fortieth of the scene's span, held between 25 and 300: a span of 4000 gives 100.
        c.contactDistance = float(std::clamp(span * 0.025, 25.0, 300.0));
        c.contactSamples = highStill ? 12 : s.previewQuality == 1 ? 3 : 6;
    }
    // Path images stop here: the motion reductions, the probe grid and the surface readback below
    // belong to the live view.
    if (pathImage)
        return true;

    // Overrides the counts chosen above while the view moves. Taking the smaller of the count and
    // 1 leaves a disabled effect at 0.
    if (motion) {
        c.shadowSamples = sunShadows ? 2 : 0;
        c.reflectionSamples = 1;
        c.localShadowSamples = std::min(c.localShadowSamples, 1u);
        c.contactSamples = std::min(c.contactSamples, 1u);
        if (s.bounce > 0.0f) {
            c.diffuseBounceSamples = 2.0f;
            c.secondBounceSamples = 1.0f;
        }
    }
    const QByteArray cacheKey = stillExport ? QByteArray() : renderStateKey();
    const bool cacheMatches = cacheKey == state.composite.probeStateKey;
    // The probe grid is laid out for a still view, or for a moving one whose render state still
    // matches the probes. A running transform or light drag leaves it out, because the scene
    // differs from step to step.
    if (!stillExport && s.bounce > 0.0f && !transformState->transformPreview.active
        && !selectionState->lightDrag.has_value() && (cacheMatches || !motion)) {
        const std::array<double, 6> bounds = tracedSceneBounds(*this);
        const double extent[3] = {bounds[3] - bounds[0], bounds[4] - bounds[1], bounds[5] - bounds[2]};
        const double longest = std::max({extent[0], extent[1], extent[2]});
        // Three cells are kept back for the margin added below. With a probeGridMax of 16 and a
        // longest side of 13,000 the spacing is 1000 and that axis gets 13 + 3 = 16 probes. Small
        // scenes stop at a spacing of 320.
        const double spacing = std::max(longest / double(std::max(limits.probeGridMax - 3, 1)), 320.0);
        for (int k = 0; k < 3; ++k) {
            // The grid begins 0.66 of a cell before the bounds, and the three extra probes carry
            // it beyond the far side. An axis without extent still gets 3 probes.
            c.probeOrigin[k] = float(bounds[k] - 0.66 * spacing);
            c.probeGrid[k] = std::uint32_t(
                std::min<double>(limits.probeGridMax, std::ceil(std::max(extent[k], 0.0) / spacing) + 3.0));
        }
        c.probeSpacing = float(spacing);
        c.cacheSamples = std::uint32_t(std::max(limits.cacheSamples, 0));
        c.indirectDepth = std::uint32_t(std::max(limits.indirectDepth, 0));
    }
    // A still export waits for its surface; an asynchronous capture that
    // failed once leaves every later one synchronous.
    const bool asynchronous = !stillExport && !state.asyncReadbackFailed;
    if (!readDxrSurface(frame.surface, size, asynchronous)) {
        // Besides making later readbacks synchronous, this flag makes dxrImageSize use its cap of
        // 192 during motion.
        if (asynchronous)
            state.asyncReadbackFailed = true;
        return false;
    }
    return true;
}

// Builds a camera of its own for a path image and passes the rest to setupDxrFrame. A viewSize
// without area marks an export, whose aspect comes from the image; otherwise the aspect follows
// the view.
bool Viewport::preparePathFrame(varno::render::DxrFrame& frame, QSize size, bool hardware, QSize viewSize)
{
    // setupDxrFrame reads the matrix from cameraState, so it is replaced for the call. The
    // destructor puts the old one back on every way out, exceptions included.
    struct Restore {
        QMatrix4x4& target;
        QMatrix4x4 saved;
        ~Restore() { target = saved; }
    } restore{cameraState->viewProjectionMatrix, cameraState->viewProjectionMatrix};

    const CameraPose pose = cameraPose();
    const Vec3 eyePoint = orbitEye();
    const QVector3D eye(float(eyePoint.x), float(eyePoint.y), float(eyePoint.z));
    const QVector3D target(float(pose.target.x), float(pose.target.y), float(pose.target.z));
    QVector3D direction = target - eye;
    const float length = direction.length();
    // A direction that is already of unit length is left as it is, and one of almost no length
    // becomes zero instead of being divided.
    if (std::fabs(length - 1.0f) > 1e-5f)
        direction = length <= 1e-5f ? QVector3D() : direction / length;
    const bool exported = !(viewSize.width() > 0 && viewSize.height() > 0);
    // Within about 2.6 degrees of the vertical, Z would be nearly parallel to the line of sight
    // and lookAt could not derive a sideways axis, so exports use Y as up there.
    const QVector3D up = exported && std::fabs(direction.z()) > 0.999f ? QVector3D(0, 1, 0) : QVector3D(0, 0, 1);
    const QSize shape = exported ? size : viewSize;
    const float aspect = float(shape.width()) / float(std::max(shape.height(), 1));
    const float d = cameraState->cameraDistance;
    QMatrix4x4 projection;
    if (cameraState->perspective || walkState->walkMode) {
        projection.perspective(float(activeFieldOfView()), aspect, nearPlaneDistance(d), d * 100.0f + 10000.0f);
    } else {
        const float span = float(pathState->sceneSpan);
        // In parallel projection the camera distance is the visible height: 1000 at aspect 1.6
        // shows 1600 by 1000. The near plane lies behind the eye, so zooming in does not cut off
        // geometry there. A span of 5000 with that distance gives -9000 to 21,000.
        projection.ortho(-0.5f * aspect * d, 0.5f * aspect * d, -0.5f * d, 0.5f * d, -std::max(2.0f * span - d, 100.0f),
                         2.0f * span + d + 10000.0f);
    }
    QMatrix4x4 view;
    view.lookAt(eye, target, up);
    cameraState->viewProjectionMatrix = projection * view;
    if (renderSettings().hdrEnvironment != 0)
        frame.environment = hdrEnvironment();
    return setupDxrFrame(frame, size, hardware, false);
}

const QJsonObject& Viewport::pathRenderStatus() const
{
    return pathState->exportStatus;
}

// One of these states is enough for renderPathImage to refuse, so that it does not start in the
// middle of a change to what it is about to snapshot.
bool modellingOrLightOperationRunning(const Viewport& viewport)
{
    return viewport.transformState->transformPreview.active || viewport.drawingJobState->pendingDrawingWork.has_value()
        || !viewport.drawingJobState->drawingJobs.empty() || viewport.drawingJobState->runningDrawingJob.has_value()
        || viewport.surfaceState->directSurface.pendingJob || viewport.selectionState->lightDrag.has_value();
}

// Checks the request, prepares the frame on the calling thread, traces it on a worker and tone
// maps the result. The call blocks until the image is done, invoking progress and tick in between.
// A failure returns a null image with its text in renderError and exportStatus.
QImage Viewport::renderPathImage(const varno::render::PathOptions& options, std::atomic<bool>& cancel,
                                 const std::function<void(int)>& progress, const std::function<void()>& tick)
{
    ViewportPathState& state = *pathState;
    presentationState->renderError.clear();
    state.exportStatus = {};
    const auto fail = [&](const QString& message) {
        presentationState->renderError = message;
        // The status depends on the cancel flag at this moment, so a failure that happens after a
        // cancel request is reported as cancelled.
        state.exportStatus = QJsonObject{{"status", cancel.load() ? "cancelled" : "failed"}, {"error", message}};
        return QImage();
    };
    if (options.width < 16 || options.width > 4096 || options.height < 16 || options.height > 4096)
        return fail(QStringLiteral("Path tracing output must be between 16 and 4096 pixels per side"));
    if (options.dxr && !dxrHardwareAvailable())
        return fail(QStringLiteral("This device does not support DXR 1.1. Choose CPU path tracing."));
    const varno::render::PathTracingLimits limits = dxrDeviceLimits(options.dxr, 0, 3);
    if (options.samples > std::uint32_t(limits.maxPathSamples) || options.maxDepth > std::uint32_t(limits.maxPathDepth))
        return fail(QStringLiteral("Path tracing quality exceeds the selected device's limits"));
    if (cancel.load())
        return fail(QString::fromUtf8(varno::render::kPathTracingCancelled));
    if (modellingOrLightOperationRunning(*this))
        return fail(QStringLiteral("Finish the current modeling or light operation before exporting"));

    resetLivePathPreview();
    // Set after the checks above, whose early returns would leave it on. From here Finish clears
    // it on each way out and asks for a repaint.
    state.exportRunning = true;
    struct Finish {
        Viewport* viewport;
        ~Finish()
        {
            viewport->pathState->exportRunning = false;
            viewport->update();
        }
    } finish{this};
    if (walkState->walkMode)
        prepareWalkDoors();
    analyzeRenderScene();
    // Both values are copied before tracing, so the tone mapping at the end uses the look of the
    // moment the render began even if a callback changes the settings meanwhile.
    const float exposure = renderSettings().exposure;
    const float whiteBalance = renderSettings().whiteBalance;

    varno::render::DxrFrame frame;
    // Reading the panorama or taking the snapshot may throw; that ends as an ordinary failure with
    // its text.
    try {
        if (!preparePathFrame(frame, QSize(options.width, options.height), options.dxr, QSize()))
            return fail(state.rayTracingError);
    } catch (const std::exception& error) {
        return fail(QString::fromUtf8(error.what()));
    }

    varno::render::PathResult result;
    std::atomic<int> shared{0};
    std::atomic<bool> done{false};
    {
        // The worker holds references to locals of this function. The enclosing block makes the
        // jthread join at its end, before result is read.
        std::jthread worker([&] { runPathImage(result, frame, options, cancel, shared, done); });
        // The calling thread wakes about every 20 milliseconds, so progress and tick run on it and
        // not on the worker.
        while (!done.load(std::memory_order_acquire)) {
            if (progress)
                progress(shared.load());
            if (tick)
                tick();
            QThread::msleep(20);
        }
    }
    // Tested ahead of result.error, so a cancelled render gives the cancellation text whatever the
    // worker reported.
    if (cancel.load())
        return fail(QString::fromUtf8(varno::render::kPathTracingCancelled));
    if (!result.error.isEmpty())
        return fail(result.error);
    // Each pixel needs four values. A shorter or longer array is refused before the tone mapping
    // walks over it.
    if (result.pixels.size() != std::size_t(options.width) * std::size_t(options.height) * 4)
        return fail(QStringLiteral("Incomplete path tracing image"));
    if (progress)
        progress(100);
    QJsonObject status = result.statistics;
    status.insert("status", "complete");
    status.insert("width", options.width);
    status.insert("height", options.height);
    // The status already says complete here, but fail overwrites it if the image below cannot be
    // allocated.
    state.exportStatus = status;

    QImage image = toneMapPathImage(result.pixels, options.width, options.height, exposure, whiteBalance);
    if (image.isNull())
        return fail(QStringLiteral("Cannot allocate output image"));
    image.setText(QStringLiteral("RenderBackend"), result.statistics.value("backend").toString());
    image.setText(QStringLiteral("PathSamples"), QString::number(options.samples));
    image.setText(QStringLiteral("PathDepth"), QString::number(options.maxDepth));
    if (options.denoise)
        image.setText(QStringLiteral("PathDenoiser"), result.statistics.value("denoiser").toString());
    return image;
}

} // namespace ruvo
