// Ray-traced presentation frames: when to capture the surface buffer, the
// frame handed to the DXR renderer, and its result uploaded into the
// composite textures the presentation blends over the raster frame.
#include "model/records/performance_log.h"
#include "model/records/scoped_timer.h"
#include "viewport/display/snap_index.h"
#include "viewport/widget/dxr_device.h"
#include "viewport/widget/gl_pixel_store_guard.h"
#include "viewport/widget/path_jobs.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/gl_driver.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_path_state.h"
#include "viewport/widget/viewport_presentation_state.h"
#include "viewport/widget/viewport_ray_tracing.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_transform_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include <QOpenGLShaderProgram>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>

namespace ruvo {

namespace {

// A depth at or beyond this is the far plane: the capture saw background.
constexpr float kBackgroundDepth = 0.99999988f;

// A repaint of the presentation frame after `delay` ms while `key` is still the capture key.
void retryDxrFrameLater(Viewport& viewport, int delay, const QByteArray& key, bool presentationOnly)
{
    // The viewport is the timer's context object, so the call is dropped if the viewport is
    // destroyed first. The key is held by value; a newer capture makes this retry do nothing.
    // Clearing cachedFrameKey keeps the repaint from reusing the cached frame.
    QTimer::singleShot(delay, &viewport, [&viewport, key, presentationOnly] {
        if (!rayTracingActive(viewport) || (presentationOnly && !viewport.displayState->presentationMode)
            || viewport.pathState->composite.captureKey != key)
            return;
        viewport.presentationState->cachedFrameKey.clear();
        viewport.update();
    });
}

} // namespace

bool rayTracingActive(const Viewport& viewport)
{
    const ViewportPresentationState& p = *viewport.presentationState;
    return p.hardwareRayTracing && !p.rayTracingSuspended;
}

// An exact frame key always fits. Otherwise, while no operation runs, a result of the same scene
// state from another camera will do, provided its world texture exists to reproject it from.
bool Viewport::hasUsableDxrResult(const QByteArray& frameKey, bool idle, const QByteArray& stateKey) const
{
    const DxrCompositeState& c = pathState->composite;
    if (!c.mapTexture)
        return false;
    if (c.resultKey == frameKey)
        return true;
    return idle && c.worldTexture && !c.resultStateKey.isEmpty() && c.resultStateKey == stateKey;
}

// Runs once per presentation frame. The return value tells whether the textures hold something
// that can be composited now, not whether a new trace was made. Exports trace in place and wait;
// interactive frames collect a finished job, perhaps start the next one, and meanwhile show the
// last usable result.
bool Viewport::captureDxrSurface(const QByteArray& frameKey, bool surfaceUsable)
{
    ViewportPathState& state = *pathState;
    DxrCompositeState& c = state.composite;
    const ViewportPresentationState& p = *presentationState;
    if (!rayTracingActive(*this) || c.bypass)
        return false;
    if (!c.surfacePassError.isEmpty()) {
        state.rayTracingError = c.surfacePassError;
        return false;
    }
    if (!surfaceUsable) {
        state.rayTracingError = QStringLiteral("No usable surface buffer for DXR");
        return false;
    }

    if (p.exportingImage) {
        if (frameKey != c.captureKey)
            c.captureKey = frameKey;
        // An export accepts only a settled result of exactly this frame; one traced during motion
        // is traced again.
        if (hasUsableDxrResult(frameKey, false, {}) && c.resultKey == frameKey && !c.resultIsMotion)
            return true;
        try {
            ScopedTimer timer("dxr_surface_capture");
            varno::render::DxrFrame frame;
            if (!setupDxrFrame(frame, QSize(), true, false)) {
                if (state.rayTracingError.isEmpty())
                    state.rayTracingError = QStringLiteral("No opaque geometry for DXR");
                return hasUsableDxrResult(frameKey, false, {});
            }
            if (!state.dxrRenderer)
                state.dxrRenderer = std::make_shared<varno::render::DxrRenderer>();
            varno::render::DxrFrameResult result;
            if (state.dxrJob) {
                // A pool task may be using the shared renderer.
                varno::render::DxrRenderer temporary;
                result = temporary.renderFrame(frame);
            } else {
                result = state.dxrRenderer->renderFrame(frame);
            }
            // Without a job the result is filed under frameKey and gets no world texture, so it
            // cannot be reprojected to another camera.
            return uploadDxrResult(frameKey, std::move(result), nullptr);
        } catch (const std::exception& error) {
            // The export started no job: an interactive one may still run on the renderer.
            state.rayTracingError = QString::fromUtf8(error.what());
            return hasUsableDxrResult(frameKey, false, {});
        }
    }

    const QMatrix4x4& viewProjection = cameraState->viewProjectionMatrix;
    // A view matrix that differs from the last captured one also counts as motion, which covers
    // camera changes made without a button or walk key.
    bool moving = cameraState->navigationButtons != Qt::NoButton || !walkState->walkKeys.isEmpty()
        || (!c.captureKey.isEmpty() && !sameMatrix(viewProjection, c.captureView));
    // Motion lingers for up to 129 ms after the last new frame key, so brief pauses do not flip
    // the quality. From 130 ms a settled dispatch is allowed, and the retry at 150 ms falls after
    // both limits.
    if (!moving)
        moving = c.cameraMoving && c.captureTimer.isValid() && c.captureTimer.elapsed() <= 129;
    c.cameraMoving = moving;

    // A new frame key clears the old error, so a failure on an earlier frame does not hold back
    // this one, and restarts the settling clock.
    if (frameKey != c.captureKey) {
        c.captureKey = frameKey;
        c.captureView = viewProjection;
        state.rayTracingError.clear();
        c.captureTimer.restart();
        // The settled frame after the camera stops.
        retryDxrFrameLater(*this, 150, frameKey, true);
    }
    const QByteArray stateKey = renderStateKey();
    // Polled ahead of the early return below, so a pending readback is still looked after while an
    // export or a modelling operation holds back new traces.
    pollDxrSurfaceTransfer(stateKey);
    const bool idle = !modellingOrLightOperationRunning(*this);
    if (state.exportRunning || !idle)
        return hasUsableDxrResult(frameKey, idle, stateKey);

    // The acquire load comes before any read of job->result, which the pool task fills in before
    // it sets `done`.
    if (state.dxrJob && state.dxrJob->done.load(std::memory_order_acquire)) {
        // Taken out of the state at once, so the slot is free and a new job can be dispatched in
        // this same call.
        const std::shared_ptr<DxrJob> job = std::move(state.dxrJob);
        state.dxrJob.reset();
        if (state.livePreviewEnabled && !moving && state.settle.isValid() && state.settle.elapsed() >= 350)
            QTimer::singleShot(0, this, [this] { update(); });
        // Kept aside because the result is moved away below; the comparison after the upload shows
        // whether these probes were the ones taken over.
        const std::shared_ptr<const std::vector<varno::render::DxrProbe>> probes = job->result.probes;
        // A job of another scene state is dropped. One of the same state but another view is still
        // uploaded, since it can be reprojected, though it does not end the search for this
        // frame's own result.
        if (job->stateKey == stateKey) {
            varno::render::DxrFrameResult result = std::move(job->result);
            job->result = {};
            if (uploadDxrResult(frameKey, std::move(result), job.get())) {
                if (probes && probes == c.probeData)
                    c.probeStateKey = stateKey;
                if (job->key == frameKey && (!job->motion || moving))
                    return true;
            }
        }
    }
    // The exact frame is already there. A motion result is final only while the camera still
    // moves; afterwards the code goes on to request a settled one.
    if (hasUsableDxrResult(frameKey, idle, stateKey) && c.resultKey == frameKey && (!c.resultIsMotion || moving))
        return true;

    int interval = c.motionDispatchInterval;
    if (state.asyncReadbackFailed) {
        // Once asynchronous readback has failed, motion dispatches are at least 150 ms apart: an
        // interval of 55 becomes 150, one of 240 stays.
        interval = std::max(interval, 150);
        if (moving && walkState->walkMode) {
            // A synchronous readback would stall walking.
            PerformanceLog::instance().add(QStringLiteral("walk_deferred_sync_readbacks"));
            return hasUsableDxrResult(frameKey, idle, stateKey);
        }
    }
    // Holds back a new trace while a transfer or job is in flight, while motion dispatches would
    // come too close together, until a still camera has rested for 130 ms, without suitable
    // hardware, or within 300 ms of an attempt whose error still stands.
    const bool wait = state.readbackFence || state.dxrJob || state.liveJob
        || (moving && c.dispatchTimer.isValid() && c.dispatchTimer.elapsed() < interval)
        || (!moving && (!c.captureTimer.isValid() || c.captureTimer.elapsed() < 130)) || !dxrHardwareAvailable()
        || (!state.rayTracingError.isEmpty() && c.dispatchTimer.isValid() && c.dispatchTimer.elapsed() < 300);
    if (wait)
        return hasUsableDxrResult(frameKey, idle, stateKey);
    // Restarted before the attempt, so failed attempts are spaced out as well.
    c.dispatchTimer.restart();
    const bool asyncWasAvailable = !state.asyncReadbackFailed;

    try {
        ScopedTimer timer("dxr_surface_capture");
        varno::render::DxrFrame frame;
        if (!setupDxrFrame(frame, QSize(), true, moving)) {
            // The failure flag was raised during this very attempt. The retry waits 310 ms, just
            // past the 300 ms pause after an error, because a still camera might trigger no other
            // repaint.
            if (asyncWasAvailable && state.asyncReadbackFailed && !moving)
                retryDxrFrameLater(*this, 310, frameKey, false);
            return hasUsableDxrResult(frameKey, idle, stateKey);
        }
        if (!state.dxrRenderer)
            state.dxrRenderer = std::make_shared<varno::render::DxrRenderer>();
        // The job carries the keys and camera of its capture, since both may have changed by the
        // time its result is uploaded.
        auto job = std::make_shared<DxrJob>();
        job->key = frameKey;
        job->stateKey = stateKey;
        job->viewProjection = viewProjection;
        job->motion = moving;
        const Vec3 eye = orbitEye();
        job->eye[0] = float(eye.x);
        job->eye[1] = float(eye.y);
        job->eye[2] = float(eye.z);
        // A parallel view has one direction for the whole image: the unit vector from target to
        // eye. An offset of (0,3,4) has length 5 and becomes (0,0.6,0.8); a length of 1e-5 or less
        // gives zero instead of a division blow-up.
        if (!cameraState->perspective) {
            float d[3] = {job->eye[0] - cameraState->cameraTarget[0], job->eye[1] - cameraState->cameraTarget[1],
                          job->eye[2] - cameraState->cameraTarget[2]};
            const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            const float scale = length <= 1e-5f ? 0.0f : std::abs(length - 1.0f) <= 1e-5f ? 1.0f : 1.0f / length;
            for (int k = 0; k < 3; ++k)
                job->parallelDirection[k] = d[k] * scale;
        }
        // The wait test saw no fence, so this one was set during setup: the surface is still being
        // read back. Job and frame are parked together until pollDxrJob finds the transfer
        // finished.
        if (state.readbackFence) {
            state.pendingCapture = {job, std::move(frame)};
            QTimer::singleShot(10, this, &Viewport::pollDxrJob);
        } else {
            dispatchDxrJob(std::move(job), std::move(frame));
        }
    } catch (const std::exception& error) {
        state.rayTracingError = QString::fromUtf8(error.what());
        state.dxrJob.reset();
    }
    // A job just dispatched has nothing to show yet, so the answer still concerns the textures of
    // an earlier result.
    return hasUsableDxrResult(frameKey, idle, stateKey);
}

// Needs a current GL context. `job` is null for a frame rendered in place. On failure the reason
// is left in rayTracingError; the result keys are set only after the surface uploads have
// succeeded.
bool Viewport::uploadDxrResult(const QByteArray& frameKey, varno::render::DxrFrameResult result, const DxrJob* job)
{
    ViewportPathState& state = *pathState;
    DxrCompositeState& c = state.composite;
    c.frameStatistics = result.statistics;
    state.rayTracingError = result.error;
    if (!state.rayTracingError.isEmpty())
        return false;

    // Older GL errors are drained first, so that those found after the uploads can be blamed on
    // the uploads.
    const QString before = drainGlErrors();
    if (!before.isEmpty())
        state.surfaceTransferStatus.insert("before_upload_gl_errors", before);
    const GlPixelStoreGuard unpack(*this);

    const auto nearest = [this](bool clamp) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (clamp) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
    };

    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    // Unit 16 is the seventeenth, hence more than 16 units. The same probe buffer is not uploaded
    // twice.
    if (result.probes && result.probes != c.probeData && units > 16) {
        if (!c.probeTexture)
            glGenTextures(1, &c.probeTexture);
        glActiveTexture(GL_TEXTURE16);
        glBindTexture(GL_TEXTURE_2D, c.probeTexture);
        // Six texels per probe along a row, one row for each Y and Z pair: a grid of 8 by 4 by 8
        // makes a texture of 48 by 32.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, GLsizei(result.probeGrid[0] * 6),
                     GLsizei(result.probeGrid[1] * result.probeGrid[2]), 0, GL_RGBA, GL_FLOAT, result.probes->data());
        nearest(false);
        // A failed probe upload costs only the probes; draining the errors here keeps them from
        // failing the surface upload below.
        if (!drainGlErrors().isEmpty()) {
            glDeleteTextures(1, &c.probeTexture);
            c.probeTexture = 0;
            c.probeData.reset();
        } else {
            // Holding the shared pointer keeps the buffer alive, so its address cannot be reused
            // and the pointer comparison above stays valid.
            c.probeData = result.probes;
            std::copy(result.probeOrigin, result.probeOrigin + 3, c.probeOrigin);
            c.probeSpacing = result.probeSpacing;
            std::copy(result.probeGrid, result.probeGrid + 3, c.probeGrid);
            c.cacheSamples = result.cacheSamples;
        }
    }

    const std::size_t count = result.pixels.size();
    // The loops below index pixels and the job's surface samples with one counter, so both must
    // hold exactly width times height entries.
    if (count == 0 || result.width < 1 || result.height < 1
        || std::size_t(result.width) * std::size_t(result.height) != count || (job && job->surface.size() != count)) {
        state.rayTracingError = QStringLiteral("DXR returned no matching surface results");
        return false;
    }

    const double ms = c.frameStatistics.value("gpu_submit_and_readback_ms").toDouble();
    if (job && job->motion && ms > 0.0) {
        // Moves the spacing 35% of the way towards three times the GPU time. From 55 with a 40 ms
        // trace: 35.75 + 42 = 77.75, cut to 77. The clamp keeps it between 55 and 240 ms.
        const int interval = int(0.65 * c.motionDispatchInterval + ms * 0.35 * 3.0);
        // Only settled traces steer the quality tier, and one that rebuilt the indirect cache is
        // left out because its time includes that extra work.
        c.motionDispatchInterval = std::clamp(interval, 55, 240);
    } else if (job && !job->motion && !c.frameStatistics.value("indirect_cache_rebuilt").toBool()) {
        const int quality = renderSettings().previewQuality;
        const int tier = dxrDeviceLimits(true, quality, c.adaptiveLevel).tier;
        // One trace over 100 ms lowers the tier, but not below 1. Raising it takes six fast traces
        // in a row under 35 ms, as the counter is tested before it is incremented; a trace in
        // between starts the count again. The gap between the limits keeps the tier from swinging.
        if (ms > 100.0 && tier >= 2) {
            c.adaptiveLevel = tier - 1;
            c.fastFrameStreak = 0;
        } else if (ms > 0.0 && ms < 35.0 && tier < dxrDeviceLimits(true, quality, 3).tier) {
            if (c.fastFrameStreak++ >= 5) {
                c.adaptiveLevel = tier + 1;
                c.fastFrameStreak = 0;
            }
        } else {
            c.fastFrameStreak = 0;
        }
    }

    // The old keys go before the textures are overwritten, so an upload that fails halfway is not
    // taken for a valid result.
    c.resultKey.clear();
    c.resultStateKey.clear();
    const int width = result.width, height = result.height;
    std::vector<float> plane(count * 4);
    // Each result pixel is three float4 groups: radiance and coverage,
    // visibility, bounce weights and pixel class.
    static_assert(sizeof(varno::render::DxrPixelResult) == 12 * sizeof(float));
    // Gathers one float4 group of each pixel into `plane` and uploads it as a half-float texture.
    // Group 1 starts at the fifth float of a pixel. The texture name is passed by reference
    // because it is created on first use.
    const auto upload = [&](GLuint& texture, GLenum unit, int group) {
        for (std::size_t i = 0; i < count; ++i)
            std::copy_n(reinterpret_cast<const float*>(&result.pixels[i]) + 4 * group, 4, plane.data() + i * 4);
        if (!texture)
            glGenTextures(1, &texture);
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, width, height, 0, GL_RGBA, GL_FLOAT, plane.data());
        nearest(true);
    };
    upload(c.mapTexture, GL_TEXTURE12, 0);
    upload(c.indoorTexture, GL_TEXTURE14, 1);
    if (c.frameStatistics.value("diffuse_bounce_samples").toDouble() > 0.0) {
        upload(c.bounceTexture, GL_TEXTURE15, 2);
    } else if (c.bounceTexture) {
        glDeleteTextures(1, &c.bounceTexture);
        c.bounceTexture = 0;
    }
    if (job) {
        if (!c.worldTexture)
            glGenTextures(1, &c.worldTexture);
        glActiveTexture(GL_TEXTURE13);
        glBindTexture(GL_TEXTURE_2D, c.worldTexture);
        // Double width: world positions fill the left half, normals the right. A result 800 wide
        // gets a texture of 1600, with normals from column 800. Full floats are used here since
        // half floats are too coarse for positions in a large scene.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 2 * width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
        for (std::size_t i = 0; i < count; ++i) {
            const varno::render::DxrSurfaceSample& s = job->surface[i];
            // The fourth radiance component of a surface sample holds its depth. Background has no
            // position, so its texel is zeroed.
            if (s.radiance[3] >= kBackgroundDepth)
                std::fill_n(plane.data() + i * 4, 4, 0.0f);
            else
                std::copy_n(s.worldPosition, 4, plane.data() + i * 4);
        }
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_FLOAT, plane.data());
        for (std::size_t i = 0; i < count; ++i)
            std::copy_n(job->surface[i].normal, 4, plane.data() + i * 4);
        glTexSubImage2D(GL_TEXTURE_2D, 0, width, 0, width, height, GL_RGBA, GL_FLOAT, plane.data());
        nearest(false);
    }
    const QString errors = drainGlErrors();
    if (!errors.isEmpty()) {
        state.rayTracingError = QStringLiteral("OpenGL DXR output texture upload failed (%1)").arg(errors);
        return false;
    }

    // Everything has arrived, so the result is published under the job's own keys and camera, not
    // those of the current frame, which may have moved on.
    if (job) {
        c.resultKey = job->key;
        c.resultIsMotion = job->motion;
        c.resultStateKey = job->stateKey;
        c.sourceViewProjection = job->viewProjection;
        std::copy_n(job->eye, 3, c.sourceEye);
        std::copy_n(job->parallelDirection, 3, c.sourceParallel);
        c.frameStatistics.insert("motion_dispatch", job->motion);
        c.frameStatistics.insert("transfer_width", width);
        c.frameStatistics.insert("transfer_height", height);
        PerformanceLog::instance().add(job->motion ? QStringLiteral("dxr_motion_results")
                                                   : QStringLiteral("dxr_settled_results"));
    } else {
        // resultStateKey stays empty from the clearing above, which limits this result to its
        // exact frame.
        c.resultKey = frameKey;
        c.resultIsMotion = false;
    }
    PerformanceLog::instance().add(QStringLiteral("dxr_output_composites"));
    return true;
}

// Timer-driven follow-up of a capture, first its readback fence, then its job. Each step rearms
// itself after 12 ms while there is still something to wait for. It can run outside painting,
// hence the explicit makeCurrent before GL work.
void Viewport::pollDxrJob()
{
    ViewportPathState& state = *pathState;
    if (state.readbackFence) {
        const bool jobBefore = bool(state.dxrJob);
        if (isVisible() && rayTracingActive(*this) && displayState->presentationMode
            && displayState->displayMode == 0) {
            makeCurrent();
            pollDxrSurfaceTransfer(renderStateKey());
            doneCurrent();
            if (state.readbackFence) {
                QTimer::singleShot(12, this, [this] {
                    // The fence is tested again because a repaint may have dealt with it in the
                    // meantime.
                    if (pathState->readbackFence)
                        pollDxrJob();
                });
            } else if (!jobBefore && !state.dxrJob) {
                presentationState->cachedFrameKey.clear();
                update();
            }
        } else if (context()) {
            makeCurrent();
            releaseLivePreviewSurface();
            doneCurrent();
        }
        return;
    }
    if (!state.dxrJob)
        return;
    if (!state.dxrJob->done.load(std::memory_order_acquire)) {
        QTimer::singleShot(12, this, &Viewport::pollDxrJob);
    } else if (rayTracingActive(*this) && displayState->presentationMode) {
        presentationState->cachedFrameKey.clear();
        update();
    } else {
        // Nothing will present this result, so the finished job is dropped.
        state.dxrJob.reset();
    }
}

// Binds the result textures to units 12 to 15, the same ones the upload uses, and describes the
// source camera to the shader. The caller must have bound `program`, since uniforms go to the
// current program.
void bindDxrComposite(QOpenGLFunctions_3_2_Core& gl, QOpenGLShaderProgram& program, const ViewportPathState& state,
                      const QMatrix4x4& viewProjection, GLuint frameGuide, bool exporting)
{
    const DxrCompositeState& c = state.composite;
    // A result from a job carries its capture's guide and may be drawn from
    // its source camera; one rendered in place, or an export, uses the surface's own.
    const bool reprojectable = !exporting && c.worldTexture && !c.resultStateKey.isEmpty();
    const bool reprojected = reprojectable && c.sourceViewProjection != viewProjection;
    gl.glActiveTexture(GL_TEXTURE12);
    gl.glBindTexture(GL_TEXTURE_2D, c.mapTexture);
    gl.glActiveTexture(GL_TEXTURE13);
    gl.glBindTexture(GL_TEXTURE_2D, reprojectable ? c.worldTexture : frameGuide);
    gl.glActiveTexture(GL_TEXTURE14);
    gl.glBindTexture(GL_TEXTURE_2D, c.indoorTexture);
    gl.glActiveTexture(GL_TEXTURE15);
    gl.glBindTexture(GL_TEXTURE_2D, c.bounceTexture);
    // Back to unit 0, so that later texture binds do not replace one of the result textures.
    gl.glActiveTexture(GL_TEXTURE0);
    program.setUniformValue("dxrComposite", 1);
    program.setUniformValue("dxrSourceGuide", reprojectable ? 1 : 0);
    program.setUniformValue("dxrSourceVP", c.sourceViewProjection);
    program.setUniformValue("dxrSourceEye", QVector3D(c.sourceEye[0], c.sourceEye[1], c.sourceEye[2]));
    program.setUniformValue("dxrSourceParallel",
                            QVector3D(c.sourceParallel[0], c.sourceParallel[1], c.sourceParallel[2]));
    program.setUniformValue("dxrIndoorReady", c.indoorTexture ? 1 : 0);
    program.setUniformValue("dxrBounceReady", c.bounceTexture ? 1 : 0);
    if (reprojected)
        PerformanceLog::instance().add(QStringLiteral("dxr_reprojected_frames"));
}

// Offers the indirect light probes to a raster shader. It binds the program itself and leaves none
// bound on return, so callers must bind theirs again before drawing.
void Viewport::setProbeUniforms(QOpenGLShaderProgram& program, bool optical)
{
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    const ViewportPresentationState& p = *presentationState;
    if (units < 17 || !rayTracingActive(*this) || p.exportingImage)
        return;
    const DxrCompositeState& c = pathState->composite;
    program.bind();
    // Set even when no probes are ready; otherwise the sampler would stay on its default unit 0,
    // among textures meant for other samplers.
    program.setUniformValue("dxrProbeMap", 16);
    // Probes of another scene state, or of one being dragged, would light it wrongly.
    const bool ready = optical && c.probeTexture && p.renderSettings.bounce > 0.0f
        && !selectionState->lightDrag.has_value() && !transformState->transformPreview.active
        && renderStateKey() == c.probeStateKey;
    // Written in both cases, because a program keeps its uniform values and would otherwise go on
    // using old probes.
    program.setUniformValue("dxrProbeReady", ready ? 1 : 0);
    if (ready) {
        program.setUniformValue("dxrProbeGrid", QVector3D(float(c.probeGrid[0]), float(c.probeGrid[1]),
                                                          float(c.probeGrid[2])));
        // The fourth component carries the spacing between probes.
        program.setUniformValue("dxrProbeOrigin",
                                QVector4D(c.probeOrigin[0], c.probeOrigin[1], c.probeOrigin[2], c.probeSpacing));
        glActiveTexture(GL_TEXTURE16);
        glBindTexture(GL_TEXTURE_2D, c.probeTexture);
        glActiveTexture(GL_TEXTURE0);
        PerformanceLog::instance().add(QStringLiteral("indirect_probe_preview_frames"));
    }
    program.release();
}

// Needs a current GL context for the deletions. Names are zeroed and keys cleared together, so
// hasUsableDxrResult reports nothing until a new upload succeeds.
void Viewport::releaseRayTracingResources()
{
    releaseLivePathPreview();
    releaseLivePreviewSurface();
    DxrCompositeState& c = pathState->composite;
    for (GLuint* texture : {&c.mapTexture, &c.worldTexture, &c.indoorTexture, &c.bounceTexture, &c.probeTexture}) {
        if (*texture)
            glDeleteTextures(1, texture);
        *texture = 0;
    }
    c.resultKey.clear();
    c.resultStateKey.clear();
    c.resultIsMotion = false;
    c.dispatchTimer.invalidate();
    c.cameraMoving = false;
    c.probeData.reset();
    c.probeStateKey.clear();
    // With an empty capture key, retries still on their timers no longer match, and the next view
    // is not mistaken for camera motion.
    c.captureKey.clear();
    presentationState->rayTracedFrameShown = false;
}

// Starts capturing afresh without deleting textures: errors, timings and failure flags are
// forgotten, the quality level returns to 3 and the motion interval to 55 ms, its lower limit. No
// GL call is made, so no current context is needed.
void resetDxrCapture(Viewport& viewport)
{
    ViewportPathState& state = *viewport.pathState;
    DxrCompositeState& c = state.composite;
    c.captureKey.clear();
    c.resultKey.clear();
    viewport.presentationState->cachedFrameKey.clear();
    state.rayTracingError.clear();
    c.surfacePassError.clear();
    state.surfaceTransferStatus = {};
    c.frameStatistics = {};
    c.adaptiveLevel = 3;
    c.fastFrameStreak = 0;
    c.motionDispatchInterval = 55;
    c.dispatchTimer.invalidate();
    state.asyncReadbackFailed = false;
    if (state.dxrJob) {
        // The pool task still writes its job; its result can no longer be taken.
        state.dxrJob->key.clear();
        state.dxrJob->stateKey.clear();
    }
}

} // namespace ruvo
