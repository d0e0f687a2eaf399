// The live path-traced preview: a still view refines into a progressively
// path-traced image on the GPU tracer.
#include "model/records/performance_log.h"
#include "viewport/widget/dxr_device.h"
#include "viewport/widget/gl_driver.h"
#include "viewport/widget/gl_pixel_store_guard.h"
#include "viewport/widget/path_jobs.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_path_state.h"
#include "viewport/widget/viewport_presentation_state.h"
#include "viewport/widget/viewport_ray_tracing.h"
#include "viewport/widget/viewport_walk_state.h"

#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

// Keeps a path-traced picture of a still view in step with a background job.
// prepareLivePathPreview watches the view key, and once the key has held still for 350 ms it
// starts a job. A 30 ms poll then asks for repaints while results arrive, and takeLivePathResult
// uploads them into one texture that is reused. The parts share viewport.pathState: liveKey names
// the view, liveSamples above zero marks the texture as showable, liveFallback stops further
// tries, and generation outdates old timers. The texture work needs a current GL context.
void pollLivePathPreview(Viewport& viewport)
{
    ViewportPathState& state = *viewport.pathState;
    state.polling = false;
    if (!state.liveJob)
        return;
    if (!viewport.isVisible() || !viewport.displayState->presentationMode || viewport.displayState->displayMode != 0) {
        viewport.resetLivePathPreview();
        return;
    }
    // The poll ends here with polling left false, so the next job can start a new chain of timers.
    // A job that was not cancelled is kept, because takeLivePathResult still has to collect its
    // last result and then drops it.
    if (state.liveJob->finished.load(std::memory_order_acquire)) {
        // takeLivePathResult skips cancelled jobs, so a cancelled one has to be let go here. Until
        // then prepareLivePathPreview sees a job and starts no other.
        if (state.liveJob->cancel)
            state.liveJob.reset();
        viewport.update();
        return;
    }
    if (state.liveJob->hasResult.load())
        viewport.update();
    state.polling = true;
    // The viewport is the timer's context object, so Qt drops the pending call if the viewport is
    // destroyed first.
    QTimer::singleShot(30, &viewport, [&viewport] { pollLivePathPreview(viewport); });
}

// Picks image size, samples and depth from the device tier, prepares the frame on the calling
// thread and hands it to the background task. A failed preparation leaves no new job and sets
// liveFallback.
void startLivePathJob(Viewport& viewport, QSize viewSize)
{
    ViewportPathState& state = *viewport.pathState;
    const int tier = dxrDeviceLimits(true, viewport.renderSettings().previewQuality, 3).tier;
    const int longest = tier >= 3 ? 2560 : tier == 2 ? 2240 : 1920;
    const double pixelCap = tier >= 3 ? 3'686'400.0 : tier == 2 ? 2'592'000.0 : 2'073'600.0;
    const int quality = viewport.renderSettings().previewQuality;
    // Below tier 2 the preview quality decides: quality 1 traces 16 samples and other values 24.
    const std::uint32_t samples = tier >= 3 ? 48 : tier == 2 ? 32 : quality == 1 ? 16 : 24;
    const std::uint32_t depth = tier >= 3 ? 8 : tier == 2 ? 6 : 5;
    const double w = viewSize.width(), h = viewSize.height();
    // The smallest of three factors wins: no enlargement, the longest-side limit and the pixel
    // cap. A 2560 x 2560 view at tier 3 passes the side limit with 1.0, but the cap gives
    // sqrt(3686400 / 6553600) = 0.75, so the image is 1920 x 1920.
    const double scale = std::min({1.0, longest / std::max(w, h), std::sqrt(pixelCap / (w * h))});
    const QSize image(std::max(16, int(std::floor(w * scale))), std::max(16, int(std::floor(h * scale))));

    // preparePathFrame reports through rayTracingError, which belongs to the rest of the viewport
    // too. A preview failure goes to liveStatus instead, and the earlier text is put back on both
    // ways out.
    const QString keptError = state.rayTracingError;
    varno::render::DxrFrame frame;
    QString failure;
    try {
        if (!viewport.preparePathFrame(frame, image, true, viewSize))
            failure = state.rayTracingError;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!failure.isNull()) {
        // The flag holds until the next reset, so the same view is not tried again on every call.
        state.liveFallback = true;
        state.liveStatus = QJsonObject{{"status", "fallback"}, {"error", failure}};
        state.rayTracingError = keptError;
        return;
    }
    varno::render::PathOptions options;
    options.width = image.width();
    options.height = image.height();
    options.samples = samples;
    options.maxDepth = depth;
    options.dxr = true;
    options.denoise = true;
    // The renderer is made once and shared by later jobs, and the task is given a share of it.
    if (!state.liveRenderer)
        state.liveRenderer = std::make_shared<varno::render::DxrRenderer>();
    state.liveJob = std::make_shared<LivePathJob>();
    // Results are uploaded with this size, so it has to describe the job that is running.
    state.liveImageSize = image;
    state.liveStatus = QJsonObject{{"status", "tracing"},
                                   {"target_samples", qint64(samples)},
                                   {"width", image.width()},
                                   {"height", image.height()}};
    startLivePathTask(state.liveJob, state.liveRenderer, std::move(frame), options);
    // Only one chain of polls may run. If an earlier one is still waiting, it picks up the new job
    // by itself.
    if (!state.polling) {
        state.polling = true;
        QTimer::singleShot(30, &viewport, [&viewport] { pollLivePathPreview(viewport); });
    }
    state.rayTracingError = keptError;
}

} // namespace

// Forgets the current view without waiting for the tracer. The job is only asked to cancel and
// stays held, which keeps a second one from starting beside it. The texture is kept for reuse, but
// with liveSamples at zero it is no longer shown.
void Viewport::resetLivePathPreview()
{
    ViewportPathState& state = *pathState;
    if (state.liveJob)
        state.liveJob->cancel = true;
    state.liveKey.clear();
    state.settle.invalidate();
    state.liveSamples = 0;
    state.liveFallback = false;
    state.liveStatus = {};
    // Settle timers remember the generation they were started in, so raising it makes the waiting
    // ones do nothing.
    ++state.generation;
}

// Needs a current GL context for the texture deletion. Setting the name to zero lets a later
// upload create a new texture.
void Viewport::releaseLivePathPreview()
{
    resetLivePathPreview();
    ViewportPathState& state = *pathState;
    if (state.liveTexture)
        glDeleteTextures(1, &state.liveTexture);
    state.liveTexture = 0;
    // The pool task holds its own share of the job.
    state.liveJob.reset();
}

bool Viewport::uploadLivePreviewFrame(const std::vector<float>& pixels, QSize size)
{
    // The pixels are four floats each, so 1920 x 1080 needs exactly 8,294,400 values. Any other
    // count is refused, since glTexImage2D would read past the end of a shorter vector.
    if (size.width() < 0 || size.height() < 0
        || pixels.size() != std::size_t(size.width()) * std::size_t(size.height()) * 4)
        return false;
    ViewportPathState& state = *pathState;
    const GlPixelStoreGuard unpack(*this);
    // Older errors are cleared first, so the check at the end answers for this upload alone.
    drainGlErrors();
    if (!state.liveTexture)
        glGenTextures(1, &state.liveTexture);
    glBindTexture(GL_TEXTURE_2D, state.liveTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, size.width(), size.height(), 0, GL_RGBA, GL_FLOAT, pixels.data());
    // The texture has no mipmaps, and GL's default minifying filter needs them, so without this
    // line the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return drainGlErrors().isEmpty();
}

void takeLivePathResult(Viewport& viewport)
{
    ViewportPathState& state = *viewport.pathState;
    if (!state.liveJob || state.liveJob->cancel)
        return;
    // The flag is read before the result is taken. Read afterwards, it could turn true just after
    // an empty take, and the job would be dropped with its last picture uncollected.
    const bool finished = state.liveJob->finished.load(std::memory_order_acquire);
    varno::render::PathResult latest;
    if (state.liveJob->take(latest)) {
        if (!latest.error.isEmpty()) {
            // Samples already on screen are left alone, so a trace that fails late still shows its
            // last good picture.
            state.liveFallback = true;
            state.liveStatus = QJsonObject{{"status", "fallback"}, {"error", latest.error}};
        } else if (!latest.pixels.empty()) {
            const QSize size = state.liveImageSize;
            if (viewport.uploadLivePreviewFrame(latest.pixels, size)) {
                // The first frame replaces a picture the frame cache still holds.
                if (state.liveSamples == 0)
                    viewport.presentationState->cachedFrameKey.clear();
                state.liveSamples = latest.statistics.value("samples").toInteger(0);
                QJsonObject status = latest.statistics;
                status.insert("status", "displaying");
                status.insert("width", size.width());
                status.insert("height", size.height());
                state.liveStatus = status;
                PerformanceLog::instance().add("live_path_frames_uploaded");
            } else {
                // The texture contents are in doubt after a failed upload, so it is marked as not
                // showable and the job is told to stop.
                state.liveSamples = 0;
                state.liveFallback = true;
                state.liveJob->cancel = true;
                state.liveStatus = QJsonObject{{"status", "fallback"},
                                               {"error", "Could not upload the path preview image"}};
            }
        }
    }
    if (finished)
        state.liveJob.reset();
}

void Viewport::setLivePathPreview(bool on)
{
    if (pathState->livePreviewEnabled == on)
        return;
    pathState->livePreviewEnabled = on;
    QSettings().setValue(QStringLiteral("renderBeta/livePathPreview"), on);
    resetLivePathPreview();
    update();
}

// Returns the texture to draw, or 0 while the ordinary picture should stay. Each call moves the
// preview one step on: check the conditions, note a new key, collect a result, then start a job if
// one is due.
unsigned Viewport::prepareLivePathPreview(const QByteArray& key, QSize viewSize)
{
    ViewportPathState& state = *pathState;
    const bool allowed = displayState->presentationMode && rayTracingActive(*this) && state.livePreviewEnabled
        && !state.exportRunning
        && inputState->heldButtons == Qt::NoButton && walkState->walkKeys.isEmpty()
        && !modellingOrLightOperationRunning(*this);
    if (!allowed) {
        // An empty key means the preview is already reset, so repeated calls in a disallowed state
        // do not keep raising the generation.
        if (!state.liveKey.isEmpty())
            resetLivePathPreview();
        return 0;
    }
    if (!dxrHardwareAvailable() || viewSize.width() < 16 || viewSize.height() < 16)
        return 0;
    if (key != state.liveKey) {
        resetLivePathPreview();
        state.liveKey = key;
        state.settle.start();
        state.liveStatus = QJsonObject{{"status", "settling"}};
        const std::uint64_t generation = state.generation;
        // The wait is 380 ms, a little over the 350 ms tested below, so the repaint it asks for
        // finds the view settled.
        QTimer::singleShot(380, this, [this, generation] {
            if (pathState->generation == generation)
                update();
        });
    }
    // Results are collected before the test below, so a first frame can be returned by this same
    // call.
    takeLivePathResult(*this);
    // A job that is still held, even a cancelled one, skips this branch, so no second trace starts
    // until it is gone.
    if (!state.liveJob && state.liveSamples == 0) {
        if (state.liveFallback)
            return 0;
        if (state.settle.isValid() && state.settle.elapsed() >= 350)
            startLivePathJob(*this, viewSize);
        return 0;
    }
    return state.liveSamples > 0 ? state.liveTexture : 0;
}

} // namespace ruvo
