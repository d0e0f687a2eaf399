// The presentation's surface buffer read back into surface samples for the
// ray tracers, at once or through a pixel buffer and a fence.
#include "model/records/performance_log.h"
#include "viewport/widget/path_jobs.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/gl_driver.h"
#include "viewport/widget/viewport_path_state.h"
#include "viewport/widget/viewport_presentation_state.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QRunnable>
#include <QThreadPool>
#include <QTimer>

#include <cstring>

namespace ruvo {

// Empties the GL error queue into a comma-separated list, so 1282 reads "0x0502". An empty result
// means that no error was pending or that no context is current.
QString drainGlErrors()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return {};
    QStringList codes;
    // The limit ends the loop even if the driver keeps reporting an error, as can happen once a
    // context is lost.
    for (int i = 0; i < 16; ++i) {
        const GLenum error = context->functions()->glGetError();
        if (error == GL_NO_ERROR)
            break;
        codes.append(QStringLiteral("0x%1").arg(error, 4, 16, QLatin1Char('0')));
    }
    return codes.join(QStringLiteral(", "));
}

namespace {

QString hex4(GLenum value)
{
    return QStringLiteral("0x%1").arg(value, 4, 16, QLatin1Char('0'));
}

} // namespace

// Reads one plane through the bound read framebuffer and, if that raises an error, from the
// texture itself. The caller must have unbound the pixel pack buffer and set tight packing, and
// destination must hold width times height floats, times four for RGBA.
bool Viewport::readDxrSurfaceAttachment(const QString& label, GLenum attachment, GLuint texture, GLenum format,
                                        float* destination, QJsonArray& attempts, QSize size)
{
    QJsonObject& status = pathState->surfaceTransferStatus;
    // Zero stands for depth, which is read without regard to the selected colour buffer.
    if (attachment != 0)
        glReadBuffer(attachment);
    QString framebufferError = drainGlErrors();
    // If selecting the attachment failed, the read is skipped, as it would fetch whichever colour
    // buffer was selected before.
    if (framebufferError.isEmpty()) {
        glReadPixels(0, 0, size.width(), size.height(), format, GL_FLOAT, destination);
        framebufferError = drainGlErrors();
    }
    QJsonObject attempt{{"surface", label}, {"method", "framebuffer"}};
    if (!framebufferError.isEmpty()) {
        attempt.insert("framebuffer_error", framebufferError);
        // The fallback leaves its texture bound; the Restore object in readDxrSurface puts the
        // former binding back.
        glBindTexture(GL_TEXTURE_2D, texture);
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        QString textureError = drainGlErrors();
        if (textureError.isEmpty()) {
            // glGetTexImage takes no size and writes the whole level, so a larger texture would
            // run past the end of destination.
            if (width == size.width() && height == size.height()) {
                glGetTexImage(GL_TEXTURE_2D, 0, format, GL_FLOAT, destination);
                textureError = drainGlErrors();
            } else {
                textureError = QStringLiteral("texture size mismatch");
            }
        }
        // The framebuffer error stays in the record even if the texture read succeeds, so the
        // status shows why the fallback was used.
        attempt.insert("method", "texture");
        if (!textureError.isEmpty()) {
            attempt.insert("texture_error", textureError);
            attempts.append(attempt);
            status.insert("transfers", attempts);
            pathState->rayTracingError = QStringLiteral("OpenGL DXR %1 readback failed (framebuffer %2; texture %3)")
                                             .arg(label, framebufferError, textureError);
            return false;
        }
    }
    attempts.append(attempt);
    status.insert("transfers", attempts);
    return true;
}

// Checks the attachments, saves the GL state, shrinks the planes if a smaller size is asked for
// and then reads them. In asynchronous mode true means that the copy is queued: samples stays
// empty and pollDxrSurfaceTransfer collects the data later.
bool Viewport::readDxrSurface(std::vector<varno::render::DxrSurfaceSample>& samples, QSize transferSize,
                              bool asynchronous)
{
    ViewportPathState& state = *pathState;
    QJsonObject& status = state.surfaceTransferStatus;
    const OpticalSceneBuffer& surface = presentationState->gl.optical;
    const auto fail = [&](const QString& message) {
        state.rayTracingError = message;
        return false;
    };
    // Results of the previous transfer are cleared first, so an early failure cannot be taken for
    // a finished readback.
    samples.clear();
    status.insert("readback_complete", false);
    status.remove("transfers");
    status.remove("async_error");
    // Errors left by earlier GL work are noted and drained here, so that the checks below report
    // on this function's own calls.
    const QString pending = drainGlErrors();
    if (!pending.isEmpty())
        status.insert("before_readback_gl_errors", pending);
    if (!surface.framebuffer || !surface.colour || !surface.normal || !surface.world || !surface.depth
        || surface.size.width() <= 0 || surface.size.height() <= 0)
        return fail(QStringLiteral("OpenGL DXR surface attachments are incomplete"));
    // A transfer size without positive width and height means full size. A larger one than the
    // surface is refused below, as planes are shrunk here but not enlarged.
    const QSize size = transferSize.width() > 0 && transferSize.height() > 0 ? transferSize : surface.size;
    if (size.width() > surface.size.width() || size.height() > surface.size.height())
        return fail(QStringLiteral("Invalid DXR transfer dimensions"));
    status.insert("width", size.width());
    status.insert("height", size.height());
    status.insert("optical_width", surface.size.width());
    status.insert("optical_height", surface.size.height());

    GLint readFramebuffer = 0, drawFramebuffer = 0, unpackBuffer = 0, packBuffer = 0, texture = 0;
    GLint clampRead = GL_FIXED_ONLY;
    GLint pack[4] = {4, 0, 0, 0};
    GLboolean swapBytes = GL_FALSE;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    glGetIntegerv(GL_CLAMP_READ_COLOR, &clampRead);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack[0]);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &pack[1]);
    glGetIntegerv(GL_PACK_SKIP_ROWS, &pack[2]);
    glGetIntegerv(GL_PACK_SKIP_PIXELS, &pack[3]);
    glGetBooleanv(GL_PACK_SWAP_BYTES, &swapBytes);
    // The read buffer selection belongs to the framebuffer object, so the surface framebuffer has
    // to be bound before its value can be saved.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, surface.framebuffer);
    GLint readBuffer = GL_COLOR_ATTACHMENT0;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    // Puts the saved state back on each return path, failures included. The surface framebuffer is
    // bound first to recover its own read buffer, and after that the caller's framebuffers are
    // bound again.
    struct Restore {
        Viewport* v;
        GLuint surfaceFramebuffer;
        GLint readBuffer, readFramebuffer, drawFramebuffer, texture, unpackBuffer, clampRead, packBuffer;
        GLint pack[4];
        GLboolean swapBytes;
        ~Restore()
        {
            v->glBindFramebuffer(GL_READ_FRAMEBUFFER, surfaceFramebuffer);
            v->glReadBuffer(GLenum(readBuffer));
            v->glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
            v->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer));
            v->glBindTexture(GL_TEXTURE_2D, GLuint(texture));
            v->glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(unpackBuffer));
            v->glClampColor(GL_CLAMP_READ_COLOR, GLenum(clampRead));
            v->glPixelStorei(GL_PACK_ALIGNMENT, pack[0]);
            v->glPixelStorei(GL_PACK_ROW_LENGTH, pack[1]);
            v->glPixelStorei(GL_PACK_SKIP_ROWS, pack[2]);
            v->glPixelStorei(GL_PACK_SKIP_PIXELS, pack[3]);
            v->glPixelStorei(GL_PACK_SWAP_BYTES, swapBytes);
            v->glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(packBuffer));
        }
    } restore{this, surface.framebuffer, readBuffer, readFramebuffer, drawFramebuffer, texture, unpackBuffer,
              clampRead, packBuffer, {pack[0], pack[1], pack[2], pack[3]}, swapBytes};

    // With a pack buffer bound, glReadPixels would take the destination pointer for an offset into
    // that buffer.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // These settings give rows without gaps, which the plane offsets and the copy loops rely on.
    // Alignment 4 adds no padding, as each value is a 4-byte float.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    glClampColor(GL_CLAMP_READ_COLOR, GL_FALSE); // float planes are read unclamped
    const QString setup = drainGlErrors();
    if (!setup.isEmpty())
        return fail(QStringLiteral("OpenGL DXR readback setup failed (%1)").arg(setup));
    const GLenum complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER);
    status.insert("read_framebuffer_status", hex4(complete));
    if (complete != GL_FRAMEBUFFER_COMPLETE)
        return fail(QStringLiteral("OpenGL DXR read framebuffer is incomplete (%1)").arg(hex4(complete)));

    GLuint textures[4] = {surface.colour, surface.normal, surface.world, surface.depth};
    if (size != surface.size) {
        // A bound unpack buffer would turn the null pointer given to glTexImage2D into offset 0 of
        // that buffer, instead of a request for uninitialised storage.
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        if (!state.transferFramebuffer)
            glGenFramebuffers(1, &state.transferFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, state.transferFramebuffer);
        // The textures are kept between calls and specified again when the size changes.
        if (size != QSize(state.transferWidth, state.transferHeight)) {
            if (!state.transferTextures[0])
                glGenTextures(4, state.transferTextures);
            // World positions keep 32-bit floats, while colour and normals use 16. The depth
            // format has to match that of the surface, since a depth blit between different
            // formats is an error.
            static const GLint internal[4] = {GL_RGBA16F, GL_RGBA16F, GL_RGBA32F, GL_DEPTH_COMPONENT24};
            static const GLenum attachments[4] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2,
                                                  GL_DEPTH_ATTACHMENT};
            for (int i = 0; i < 4; ++i) {
                glBindTexture(GL_TEXTURE_2D, state.transferTextures[i]);
                glTexImage2D(GL_TEXTURE_2D, 0, internal[i], size.width(), size.height(), 0,
                             i == 3 ? GL_DEPTH_COMPONENT : GL_RGBA, GL_FLOAT, nullptr);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachments[i], GL_TEXTURE_2D, state.transferTextures[i], 0);
            }
            glDrawBuffer(GL_COLOR_ATTACHMENT0);
            const GLenum drawStatus = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
            const QString errors = drainGlErrors();
            if (drawStatus != GL_FRAMEBUFFER_COMPLETE || !errors.isEmpty()) {
                // A size of -1 matches no request, so the next call sets up the textures again
                // instead of using a failed framebuffer.
                state.transferWidth = state.transferHeight = -1;
                return fail(QStringLiteral("OpenGL DXR transfer framebuffer failed (%1; %2)")
                                .arg(hex4(drawStatus), errors));
            }
            state.transferWidth = size.width();
            state.transferHeight = size.height();
            PerformanceLog::instance().add(QStringLiteral("dxr_transfer_allocations"));
        }
        const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        // The scissor test also clips blits, so a leftover rectangle would leave part of the
        // target unwritten.
        glDisable(GL_SCISSOR_TEST);
        // A blit reads from one colour buffer, so each of the three planes needs its own pass.
        // Nearest filtering takes whole source pixels; blending would mix normals and positions
        // across the edges of objects.
        for (int i = 0; i < 3; ++i) {
            glReadBuffer(GL_COLOR_ATTACHMENT0 + GLenum(i));
            glDrawBuffer(GL_COLOR_ATTACHMENT0 + GLenum(i));
            glBlitFramebuffer(0, 0, surface.size.width(), surface.size.height(), 0, 0, size.width(), size.height(),
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        glBlitFramebuffer(0, 0, surface.size.width(), surface.size.height(), 0, 0, size.width(), size.height(),
                          GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        if (scissor)
            glEnable(GL_SCISSOR_TEST);
        const QString errors = drainGlErrors();
        if (!errors.isEmpty())
            return fail(QStringLiteral("OpenGL DXR surface downsample failed (%1)").arg(errors));
        // From here on the reads come from the reduced copy, and the texture list is replaced too,
        // so the fallback sees the same size.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, state.transferFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer));
        std::copy(state.transferTextures, state.transferTextures + 4, textures);
    }
    // Widened before the multiplication, so the pixel count cannot overflow an int.
    const std::uint64_t n = std::uint64_t(size.width()) * std::uint64_t(size.height());

    if (asynchronous) {
        if (!state.readbackBuffer)
            glGenBuffers(1, &state.readbackBuffer);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, state.readbackBuffer);
        // Each pixel takes 52 bytes: three RGBA float planes of 16 and one depth float of 4. A
        // capture of 1000 by 500 needs 26,000,000. The buffer grows when needed and is not shrunk
        // for smaller captures.
        if (52 * n > state.readbackCapacity) {
            glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(52 * n), nullptr, GL_STREAM_READ);
            state.readbackCapacity = 52 * n;
        }
        // With the pack buffer bound, the last argument of glReadPixels is a byte offset, and the
        // call can return before the pixels have arrived.
        const auto plane = [&](GLenum attachment, GLenum format, std::uint64_t offset) {
            if (attachment != 0)
                glReadBuffer(attachment);
            glReadPixels(0, 0, size.width(), size.height(), format, GL_FLOAT, reinterpret_cast<void*>(offset));
        };
        // The planes lie one after another at 0, 16n, 32n and 48n bytes. unpackDxrSurfaceTransfer
        // depends on this order: normals, world positions, colour, depth.
        plane(GL_COLOR_ATTACHMENT1, GL_RGBA, 0);
        plane(GL_COLOR_ATTACHMENT2, GL_RGBA, 16 * n);
        plane(GL_COLOR_ATTACHMENT0, GL_RGBA, 32 * n);
        plane(0, GL_DEPTH_COMPONENT, 48 * n);
        state.readbackFence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        // The poll waits without the flush flag, so the commands have to be sent now; otherwise
        // the fence might never be signalled.
        glFlush();
        const QString errors = drainGlErrors();
        if (state.readbackFence && errors.isEmpty()) {
            status.insert("async_transfer", true);
            return true;
        }
        if (state.readbackFence)
            glDeleteSync(state.readbackFence);
        state.readbackFence = nullptr;
        // Capacity 0 makes the next attempt allocate the storage anew, in case that allocation was
        // what failed.
        state.readbackCapacity = 0;
        return fail(QStringLiteral("OpenGL asynchronous DXR surface capture failed (%1)").arg(errors));
    }

    status.insert("async_transfer", false);
    std::vector<float> normals(n * 4), world(n * 4), colour(n * 4), depth(n);
    QJsonArray attempts;
    // The first plane that fails ends the chain, with rayTracingError already set by the reader
    // and samples still empty.
    if (!readDxrSurfaceAttachment(QStringLiteral("normals"), GL_COLOR_ATTACHMENT1, textures[1], GL_RGBA,
                                  normals.data(), attempts, size)
        || !readDxrSurfaceAttachment(QStringLiteral("world positions"), GL_COLOR_ATTACHMENT2, textures[2], GL_RGBA,
                                     world.data(), attempts, size)
        || !readDxrSurfaceAttachment(QStringLiteral("radiance"), GL_COLOR_ATTACHMENT0, textures[0], GL_RGBA,
                                     colour.data(), attempts, size)
        || !readDxrSurfaceAttachment(QStringLiteral("depth"), 0, textures[3], GL_DEPTH_COMPONENT, depth.data(),
                                     attempts, size))
        return false;
    samples.resize(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        std::memcpy(samples[i].normal, normals.data() + i * 4, 16);
        // Twelve bytes copy red, green and blue; the fourth slot carries the depth instead of the
        // alpha value.
        std::memcpy(samples[i].radiance, colour.data() + i * 4, 12);
        samples[i].radiance[3] = depth[i];
        std::memcpy(samples[i].worldPosition, world.data() + i * 4, 16);
    }
    status.insert("readback_complete", true);
    PerformanceLog::instance().add(QStringLiteral("dxr_input_readback_bytes"), double(52 * n));
    return true;
}

// Copies a finished asynchronous capture out of the pixel buffer. The fence must have been passed,
// and n must be the pixel count of that capture, as the position of each plane is computed from
// it.
bool Viewport::unpackDxrSurfaceTransfer(std::vector<varno::render::DxrSurfaceSample>& samples, std::uint64_t n)
{
    ViewportPathState& state = *pathState;
    GLint packBuffer = 0;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    struct Restore {
        Viewport* v;
        GLint buffer;
        ~Restore() { v->glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(buffer)); }
    } restore{this, packBuffer};
    glBindBuffer(GL_PIXEL_PACK_BUFFER, state.readbackBuffer);
    const auto* bytes =
        static_cast<const float*>(glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(52 * n), GL_MAP_READ_BIT));
    if (!bytes) {
        state.surfaceTransferStatus.insert("async_error", "Could not map DXR surface transfer");
        return false;
    }
    samples.assign(n, varno::render::DxrSurfaceSample{});
    const float* normals = bytes;
    // Offsets count floats here and bytes in readDxrSurface: for n = 100 the world plane starts at
    // float 400, which is byte 1600, or 16n.
    const float* world = bytes + 4 * n;
    const float* colour = bytes + 8 * n;
    const float* depth = bytes + 12 * n;
    for (std::uint64_t i = 0; i < n; ++i) {
        std::memcpy(samples[i].normal, normals + i * 4, 16);
        std::memcpy(samples[i].radiance, colour + i * 4, 12);
        samples[i].radiance[3] = depth[i];
        std::memcpy(samples[i].worldPosition, world + i * 4, 16);
    }
    // GL_FALSE means that the buffer contents were lost while mapped, so the samples just copied
    // cannot be relied on and the transfer counts as failed.
    if (glUnmapBuffer(GL_PIXEL_PACK_BUFFER) == GL_FALSE) {
        state.surfaceTransferStatus.insert("async_error", "DXR surface transfer became invalid");
        return false;
    }
    state.surfaceTransferStatus.insert("readback_complete", true);
    PerformanceLog::instance().add(QStringLiteral("dxr_input_readback_bytes"), double(52 * n));
    return true;
}

// Checks the pending capture without blocking and, once it has arrived, unpacks it and starts the
// ray tracing job. Without a fence there is nothing to do.
void Viewport::pollDxrSurfaceTransfer(const QByteArray& stateKey)
{
    ViewportPathState& state = *pathState;
    if (!state.readbackFence)
        return;
    // A timeout of 0 just asks for the state. If the fence is not signalled yet, it stays in place
    // for the next poll.
    const GLenum answer = glClientWaitSync(state.readbackFence, 0, 0);
    if (answer == GL_TIMEOUT_EXPIRED)
        return;
    // The fence and the pending capture are taken out of the state before any check, so a capture
    // that gets dropped does not hold up the next one.
    glDeleteSync(state.readbackFence);
    state.readbackFence = nullptr;
    PendingDxrCapture capture = std::move(state.pendingCapture);
    state.pendingCapture = {};
    // A capture made for another state key is out of date and is dropped quietly. This comes
    // before the failure test, so a stale capture does not set asyncReadbackFailed.
    if (!capture.job || capture.job->stateKey != stateKey)
        return;
    if (answer == GL_WAIT_FAILED) {
        state.surfaceTransferStatus.insert("async_error", "OpenGL surface fence wait failed");
        state.asyncReadbackFailed = true;
        return;
    }
    // The dimensions in the frame constants must equal the transfer size used for the capture, or
    // the planes would be read from the wrong offsets.
    const std::uint64_t n = std::uint64_t(capture.frame.constants.width) * capture.frame.constants.height;
    if (!unpackDxrSurfaceTransfer(capture.frame.surface, n)) {
        state.asyncReadbackFailed = true;
        return;
    }
    dispatchDxrJob(std::move(capture.job), std::move(capture.frame));
}

// Deletes the GL objects of the transfer, so the context that owns them must be current. Names are
// reset to zero, which makes a second call do nothing and lets readDxrSurface create them again on
// demand.
void Viewport::releaseLivePreviewSurface()
{
    ViewportPathState& state = *pathState;
    if (state.readbackFence)
        glDeleteSync(state.readbackFence);
    state.readbackFence = nullptr;
    if (state.readbackBuffer)
        glDeleteBuffers(1, &state.readbackBuffer);
    state.readbackBuffer = 0;
    if (state.transferFramebuffer)
        glDeleteFramebuffers(1, &state.transferFramebuffer);
    state.transferFramebuffer = 0;
    // The four textures are generated together, so the first name stands for all of them.
    if (state.transferTextures[0])
        glDeleteTextures(4, state.transferTextures);
    std::fill(state.transferTextures, state.transferTextures + 4, 0u);
    state.readbackCapacity = 0;
    state.transferWidth = state.transferHeight = -1;
    // With its fence gone the capture could never complete, so the job and frame it holds are let
    // go as well.
    state.pendingCapture = {};
}

// Hands the frame to a worker thread and arranges for the result to be polled. The job is shared
// between the viewport and the worker.
void Viewport::dispatchDxrJob(std::shared_ptr<DxrJob> job, varno::render::DxrFrame frame)
{
    ViewportPathState& state = *pathState;
    // Copied and not moved, because job is still read below and then moved into the task.
    state.dxrJob = job;
    // Created on first use and kept for later jobs. The task holds its own reference, so the
    // renderer outlives the viewport's pointer if a job is still running.
    if (!state.dxrRenderer)
        state.dxrRenderer = std::make_shared<varno::render::DxrRenderer>();
    PerformanceLog::instance().add(job->motion ? QStringLiteral("dxr_motion_dispatches")
                                               : QStringLiteral("dxr_settled_dispatches"));
    // Passing this as context makes pollDxrJob run in the viewport's thread and cancels the call
    // if the viewport is destroyed within the 12 milliseconds.
    QTimer::singleShot(12, this, &Viewport::pollDxrJob);
    QThreadPool::globalInstance()->start(
        [job = std::move(job), renderer = state.dxrRenderer, frame = std::move(frame)]() mutable {
            // The lambda is mutable so that the frame, with its large sample array, can be moved
            // into the job instead of copied.
            runDxrJob(*job, *renderer, std::move(frame));
        },
        0);
}

} // namespace ruvo
