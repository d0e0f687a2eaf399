// The render configuration commands of the render workspace: each change of
// the requested settings is saved into the project as one undo step, and the
// preview quality measurement that recommends a live quality.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_presentation_passes.h"
#include "viewport/widget/dxr_device.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_gl_state.h"
#include "viewport/widget/viewport_path_state.h"
#include "viewport/widget/viewport_presentation_state.h"
#include "viewport/widget/viewport_ray_tracing.h"

#include "model/document/document.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace ruvo {

namespace {

// 33,554,432 is 32 × 1024 × 1024 bytes, the 32 MiB named in the import error. A panorama of
// exactly this size is still accepted.
constexpr qsizetype hdrImportLimit = 33'554'432;

} // namespace

// Both limits belong to the slower side: 4.9 ms gives 3, 5.0 ms gives 2, 11.9 ms still gives 2 and
// 12.0 ms gives 1.
int recommendedPreviewQuality(double medianMs)
{
    return medianMs < 5.0 ? 3 : medianMs < 12.0 ? 2 : 1;
}

// Runs the analysis before reading anything, so the reported figures and effective settings belong
// to the current scene. The settings under "effective" are the ones the view renders with, not the
// requested ones that are saved.
QJsonObject renderSceneAnalysisJson(Viewport& viewport)
{
    viewport.analyzeRenderScene();
    const ViewportPresentationState& p = *viewport.presentationState;
    const RenderSceneAnalysis& a = p.sceneAnalysis;
    return QJsonObject{{QStringLiteral("automatic"), p.automaticRenderSettings},
                       {QStringLiteral("interior_heuristic"), a.interiorHeuristic},
                       {QStringLiteral("openness"), static_cast<double>(a.openness)},
                       {QStringLiteral("triangle_samples"), a.triangleSamples},
                       {QStringLiteral("span_mm"), static_cast<double>(a.spanMm)},
                       {QStringLiteral("effective"), renderSettingsToJson(p.renderSettings, p.automaticRenderSettings)}};
}

bool Viewport::automaticRenderProfile() const
{
    return presentationState->automaticRenderSettings;
}

// The common last step of the setters below. It serialises the requested settings with the
// automatic flag and commits them only if they differ from what the project holds, so repeating a
// setting adds no undo step and does not call the edit callback.
void Viewport::saveRenderConfiguration()
{
    analyzeRenderScene();
    ViewportPresentationState& p = *presentationState;
    const QJsonObject configuration = renderSettingsToJson(p.requestedRenderSettings, p.automaticRenderSettings);
    if (configuration == document->data().renderConfiguration)
        return;
    document->commit(QStringLiteral("Scene rendering configuration"),
                     [&configuration](ProjectData& project) { project.renderConfiguration = configuration; });
    // Records which configuration of which project the view now matches. resetRenderSettings sets
    // the same pair by hand, for the reason given there.
    p.configuredRenderConfiguration = configuration;
    p.configuredProjectId = document->data().projectId;
    if (modelEditedCallback)
        modelEditedCallback();
}

// Edits the requested settings between two analyses. The first brings the effective exposure and
// white balance up to date, because they may be copied below as the new manual values.
void Viewport::setRenderQuality(int environment, int previewQuality, int outputQuality, bool autoExposure,
                                bool autoWhiteBalance)
{
    analyzeRenderScene();
    ViewportPresentationState& p = *presentationState;
    varno::render::Settings& r = p.requestedRenderSettings;
    // A new preview quality brings its own sample count: 3 takes 8, 1 takes 2 and the rest take 4.
    // If the quality stays the same, a count chosen through setRenderSampling survives, for
    // example when only the exposure mode changes.
    if (previewQuality != r.previewQuality)
        r.antiAliasing = previewQuality == 3 ? 8 : previewQuality == 1 ? 2 : 4;
    r.environment = environment;
    r.previewQuality = previewQuality;
    r.outputQuality = outputQuality;
    // Leaving an automatic value keeps the picture as it was.
    if (!autoExposure && r.autoExposure)
        r.exposure = p.renderSettings.exposure;
    if (!autoWhiteBalance && r.autoWhiteBalance)
        r.whiteBalance = p.renderSettings.whiteBalance;
    // The flags are stored last because the tests above compare the new choice with the old flag
    // to notice that an automatic value is being left.
    r.autoExposure = autoExposure;
    r.autoWhiteBalance = autoWhiteBalance;
    analyzeRenderScene();
    saveRenderConfiguration();
    update();
}

// Sets the sample count apart from the preview quality. The count holds until setRenderQuality is
// called with a different preview quality, which replaces it.
void Viewport::setRenderSampling(int antiAliasing, int gpuBudgetMiB)
{
    analyzeRenderScene();
    varno::render::Settings& r = presentationState->requestedRenderSettings;
    r.antiAliasing = antiAliasing;
    r.gpuBudgetMiB = gpuBudgetMiB;
    analyzeRenderScene();
    saveRenderConfiguration();
    update();
}

// Returns to default settings with automatic mode on. The four HDR fields are carried over, so a
// chosen panorama, its turn and its strength outlive the reset. If the project already stores
// exactly this result, saving adds no undo step.
void Viewport::resetRenderSettings()
{
    analyzeRenderScene();
    ViewportPresentationState& p = *presentationState;
    const varno::render::Settings old = p.requestedRenderSettings;
    varno::render::Settings r;
    r.hdrEnvironment = old.hdrEnvironment;
    r.hdrIntensity = old.hdrIntensity;
    r.hdrRotation = old.hdrRotation;
    r.hdrBackground = old.hdrBackground;
    p.requestedRenderSettings = r;
    p.automaticRenderSettings = true;
    // A running sun preview ends here, so it does not go on over the reset settings.
    p.sunPreview.active = false;
    // The analysis must not take the old configuration back.
    p.configuredProjectId = document->data().projectId;
    p.configuredRenderConfiguration = document->data().renderConfiguration;
    analyzeRenderScene();
    saveRenderConfiguration();
    update();
}

void Viewport::setHdrEnvironment(int source, float intensity, float rotation, bool background)
{
    // Source 2 is the panorama stored in the project, as importHdrEnvironment sets it. Without a
    // stored image the whole call is dropped, including the intensity, rotation and background
    // values.
    if (source == 2 && document->data().hdrImage.isEmpty())
        return;
    analyzeRenderScene();
    varno::render::Settings& r = presentationState->requestedRenderSettings;
    r.hdrEnvironment = source;
    r.hdrIntensity = intensity;
    r.hdrRotation = rotation;
    r.hdrBackground = background;
    analyzeRenderScene();
    saveRenderConfiguration();
    update();
}

// Stores the panorama and selects it as the environment. The size is checked first, so an
// oversized file throws before the document or the settings are touched.
void Viewport::importHdrEnvironment(const QByteArray& bytes)
{
    if (bytes.size() > hdrImportLimit)
        throw std::runtime_error("HDR import supports up to 32 MiB per panorama");
    analyzeRenderScene();
    ViewportPresentationState& p = *presentationState;
    // Works on a copy; the view's own requested settings are not written here, unlike in the other
    // setters.
    varno::render::Settings s = p.requestedRenderSettings;
    s.hdrEnvironment = 2;
    const QJsonObject configuration = renderSettingsToJson(s, p.automaticRenderSettings);
    // Image and configuration go into one commit, so a single undo takes back both and the project
    // never selects an image it does not hold yet.
    document->commit(QStringLiteral("Import HDR panorama"), [&bytes, &configuration](ProjectData& project) {
        project.hdrImage = bytes;
        project.renderConfiguration = configuration;
    });
    // Runs after the commit, when the document already holds the new image and configuration.
    analyzeRenderScene();
    if (modelEditedCallback)
        modelEditedCallback();
    update();
}

// Times four raster exports under fixed settings and recommends a preview quality from the median
// of the last three. It only reports the recommendation; the user's settings come back when it
// returns.
QJsonObject Viewport::measurePreviewQuality()
{
    analyzeRenderScene();
    ViewportPresentationState& p = *presentationState;
    // Takes its copies before the settings are changed below and puts them back in the destructor,
    // so the error return and an exception restore them as well as the normal end does.
    struct Restore {
        Viewport& v;
        ViewportPresentationState& p;
        varno::render::Settings effective;
        varno::render::Settings requested;
        bool automatic;
        ~Restore()
        {
            p.renderSettings = effective;
            p.requestedRenderSettings = requested;
            p.automaticRenderSettings = automatic;
            p.rayTracingSuspended = false;
            // The cached frame and mirrors were drawn with the measurement's settings. Clearing
            // their keys keeps them from being shown as the user's picture.
            p.cachedFrameKey.clear();
            p.gl.mirrorKey.clear();
            v.update();
        }
    } restore{*this, p, p.renderSettings, p.requestedRenderSettings, p.automaticRenderSettings};
    // Suspending makes rayTracingActive false, so only the raster renderer is timed.
    p.rayTracingSuspended = true;
    // Starts from the effective settings, so switching the automatic exposure and white balance
    // off below keeps their present values as fixed ones.
    varno::render::Settings m = p.renderSettings;
    m.previewQuality = 2;
    m.outputQuality = 0;
    m.antiAliasing = 4;
    m.autoExposure = false;
    m.autoWhiteBalance = false;
    p.requestedRenderSettings = m;
    p.automaticRenderSettings = false;
    std::array<double, 3> times{};
    // Round 0 is a warm-up and its time is thrown away; rounds 1 to 3 fill times[0] to times[2].
    for (int round = 0; round < 4; ++round) {
        // Every timed render draws its mirrors again, as a new view would.
        p.cachedFrameKey.clear();
        p.gl.mirrorKey.clear();
        QElapsedTimer timer;
        timer.start();
        const QImage image = exportPresentationImage(QSize(960, 540), 0);
        // The clock is read before the image is tested. 8,300,000 ns become 8.3 ms.
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1'000'000.0;
        // A failed render ends the measurement with the renderer's error, and the earlier figures
        // in graphicsInfo stay as they were.
        if (image.isNull())
            return QJsonObject{{QStringLiteral("error"), p.renderError}};
        if (round > 0)
            times[static_cast<std::size_t>(round - 1)] = ms;
    }
    // After sorting, the middle entry is the median, so one slow frame does not decide. Times of
    // 14.0, 6.5 and 7.1 ms give 7.1 ms and recommend quality 2.
    std::sort(times.begin(), times.end());
    const double median = times[1];
    const int recommended = recommendedPreviewQuality(median);
    glState->graphicsInfo[QStringLiteral("scene_quality_measurement_ms")] = median;
    glState->graphicsInfo[QStringLiteral("recommended_preview_quality")] = recommended;
    return QJsonObject{{QStringLiteral("median_ms"), median},
                       {QStringLiteral("recommended_preview_quality"), recommended},
                       {QStringLiteral("samples"), 3},
                       {QStringLiteral("method"), QStringLiteral("960x540 detailed preview, 4x requested MSAA, uncached GPU "
                                                                 "rendering plus synchronous readback; not display FPS")}};
}

// A request to switch on becomes off when the hardware is not available. If the resulting state is
// the present one, nothing is reset.
void Viewport::setHardwareRayTracing(bool on)
{
    ViewportPresentationState& p = *presentationState;
    const bool state = on && dxrHardwareAvailable();
    if (state == p.hardwareRayTracing)
        return;
    p.hardwareRayTracing = state;
    p.rayTracedFrameShown = false;
    resetDxrCapture(*this);
    if (!state) {
        resetLivePathPreview();
        pathState->dxrRenderer.reset();
        // Without a context there are no GL resources to free. With one, it must be current while
        // they are released.
        if (context()) {
            makeCurrent();
            releaseRayTracingResources();
            doneCurrent();
        }
    }
    update();
}

bool Viewport::hardwareRayTracing() const
{
    return presentationState->hardwareRayTracing;
}

bool Viewport::livePathPreviewEnabled() const
{
    return pathState->livePreviewEnabled;
}

// Builds the report in three layers: the last frame's statistics, then the fields of the present
// state, then the path preview's values if it has samples to show.
QJsonObject Viewport::renderBackendStatus() const
{
    const ViewportPresentationState& p = *presentationState;
    const ViewportPathState& path = *pathState;
    const DxrCompositeState& c = path.composite;
    // Ray tracing shows only in the presentation display of the plain shaded style.
    const bool shown = p.hardwareRayTracing && displayState->presentationMode && displayState->displayMode == 0;
    const bool active = shown && p.rayTracedFrameShown;
    // The first matching case wins. An error is therefore reported as "fallback" even while a
    // readback or capture is pending, and a frame already on display counts as "active" before
    // either.
    QString status = QStringLiteral("off");
    if (p.hardwareRayTracing) {
        if (!shown)
            status = QStringLiteral("waiting_for_live_render");
        else if (active)
            status = QStringLiteral("active");
        else if (!path.rayTracingError.isEmpty())
            status = QStringLiteral("fallback");
        else if (path.readbackFence != nullptr || path.pendingCapture.job)
            status = QStringLiteral("computing");
        else
            status = QStringLiteral("waiting_for_scene");
    }
    // The matrices are compared element by element without a tolerance, so the smallest camera
    // change counts as a changed view.
    const QMatrix4x4& view = cameraState->viewProjectionMatrix;
    bool viewChanged = false;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            viewChanged = viewChanged || c.sourceViewProjection(row, column) != view(row, column);
    const bool hardware = dxrHardwareAvailable();
    // The last frame's statistics are the base; the renderer's state is laid over them.
    QJsonObject report = c.frameStatistics;
    // The motion interval is raised to at least 150 ms once asynchronous readback has failed: 80
    // becomes 150, while 200 stays 200.
    const QJsonObject fields{
        {QStringLiteral("requested"), p.hardwareRayTracing},
        {QStringLiteral("hardware_ray_tracing_active"), active},
        {QStringLiteral("active_backend"),
         active ? QStringLiteral("OpenGL + DirectX Raytracing") : QStringLiteral("OpenGL raster")},
        {QStringLiteral("status"), status},
        {QStringLiteral("error"), path.rayTracingError},
        {QStringLiteral("live_path_preview"), path.liveStatus},
        {QStringLiteral("live_path_samples"), static_cast<qint64>(path.liveSamples)},
        {QStringLiteral("live_path_enabled"), path.livePreviewEnabled},
        {QStringLiteral("motion_dispatch_interval_ms"),
         path.asyncReadbackFailed ? std::max(c.motionDispatchInterval, 150) : c.motionDispatchInterval},
        {QStringLiteral("camera_moving"), c.cameraMoving},
        {QStringLiteral("surface_readback_pending"), path.readbackFence != nullptr},
        {QStringLiteral("motion_async_readback_available"), !path.asyncReadbackFailed},
        {QStringLiteral("reprojecting_camera"), active && !c.resultKey.isEmpty() && viewChanged},
        {QStringLiteral("motion_dispatch"), c.frameStatistics.value(QStringLiteral("motion_dispatch")).toBool()},
        {QStringLiteral("adapter"), c.frameStatistics.value(QStringLiteral("adapter")).toString()},
        {QStringLiteral("indirect_probes"), c.frameStatistics.value(QStringLiteral("indirect_probes")).toInt()},
        {QStringLiteral("indirect_path_depth"), c.frameStatistics.value(QStringLiteral("indirect_path_depth")).toInt()},
        {QStringLiteral("diffuse_bounce_samples"),
         c.frameStatistics.value(QStringLiteral("diffuse_bounce_samples")).toInt()},
        {QStringLiteral("surface_transfer"), path.surfaceTransferStatus},
        {QStringLiteral("hardware_quality_ceiling"), dxrDeviceLimits(hardware, 0, 3).tier},
        {QStringLiteral("adaptive_live_quality_ceiling"),
         dxrDeviceLimits(hardware, p.renderSettings.previewQuality, c.adaptiveLevel).tier},
        {QStringLiteral("live_indirect_cache_ready"), c.probeTexture != 0 && c.probeStateKey == renderStateKey()}};
    // Inserting replaces an entry of the same name, so these fields win over the frame statistics.
    for (auto field = fields.begin(); field != fields.end(); ++field)
        report.insert(field.key(), field.value());
    // A live path-traced image on display stands in for the ray-traced frame.
    if (shown && path.liveSamples > 0) {
        // These three replace what was just inserted, so a path preview hides even a "fallback"
        // status. The error text stays in the report.
        report.insert(QStringLiteral("hardware_ray_tracing_active"), true);
        report.insert(QStringLiteral("active_backend"), QStringLiteral("DirectX 12 DXR denoised path preview"));
        report.insert(QStringLiteral("status"), QStringLiteral("path_preview"));
    }
    return report;
}

// Returns the live object, not a copy; measurePreviewQuality writes its two results into it.
const QJsonObject& Viewport::graphicsReport() const
{
    return glState->graphicsInfo;
}

const QJsonObject& Viewport::presentationExportReport() const
{
    return presentationState->exportReport;
}

} // namespace ruvo
