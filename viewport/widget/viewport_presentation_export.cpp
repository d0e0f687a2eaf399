// Presentation images drawn offscreen at a requested size.
#include "viewport/widget/viewport.h"
#include "viewport/widget/view_geometry.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_drawing_job_state.h"
#include "viewport/widget/viewport_presentation_passes.h"
#include "viewport/widget/viewport_presentation_state.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_surface_state.h"
#include "viewport/widget/viewport_transform_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include "render/path_tracer/ngx_reconstruction.h"

#include <QColorSpace>
#include <QOpenGLFramebufferObject>

#include <memory>

namespace ruvo {

// Draws the scene offscreen at a requested pixel size, returns it as an sRGB image and leaves a
// JSON report of the attempt. exportPresentationImage makes its refusals first, then picks the
// backend label, analyses the scene and calls renderPresentationImage, which does the GL work in a
// framebuffer of its own. Both work through the widget's shared presentation state, where
// renderError carries the reason for a refusal. Local structs put things back in their
// destructors, so the early returns need no cleanup. A nonzero reconstruction mode ends in
// reportReconstructionFailure before anything is drawn.
void reportReconstructionFailure(Viewport& viewport, const QJsonObject& status, const QString& message)
{
    ViewportPresentationState& p = *viewport.presentationState;
    // The service's status is copied first, so the two inserts replace any "status" or "error" it
    // already holds.
    p.reconstructionStatus = status;
    p.reconstructionStatus.insert(QStringLiteral("status"), QStringLiteral("failed"));
    p.reconstructionStatus.insert(QStringLiteral("error"), message);
    p.renderError = QStringLiteral("DLSS： ") + message;
}

QImage Viewport::exportPresentationImage(const QSize& size, int reconstructionMode)
{
    ViewportPresentationState& p = *presentationState;
    // Both fields are emptied before the checks because the report copies them whenever they are
    // non-empty; an old failure would otherwise show up again.
    p.renderError.clear();
    p.reconstructionStatus = QJsonObject();
    QString backend;
    bool exported = false;
    // Every export, refused or not, leaves its report for the GPU diagnostics.
    struct Report {
        ViewportPresentationState& p;
        const QSize& size;
        int mode;
        // References, not copies: backend is still empty and exported still false when the report
        // is declared, and the destructor must read what they hold at return.
        const QString& backend;
        const bool& exported;
        ~Report()
        {
            QJsonObject report{{QStringLiteral("reconstruction_mode"), mode},
                               {QStringLiteral("width"), size.width()},
                               {QStringLiteral("height"), size.height()},
                               {QStringLiteral("status"), exported ? QStringLiteral("exported")
                                                                   : QStringLiteral("failed")}};
            if (!backend.isEmpty())
                report.insert(QStringLiteral("render_backend"), backend);
            if (!p.renderError.isEmpty())
                report.insert(QStringLiteral("error"), p.renderError);
            if (!p.reconstructionStatus.isEmpty())
                report.insert(QStringLiteral("reconstruction"), p.reconstructionStatus);
            p.exportReport = report;
        }
    } report{p, size, reconstructionMode, backend, exported};
    // Both limits are inclusive: 16 by 4096 passes, 15 by 100 is refused.
    if (size.width() < 16 || size.height() < 16 || size.width() > 4096 || size.height() > 4096) {
        p.renderError = QStringLiteral("渲染尺寸必須為 16 至 4096 像素。");
        return {};
    }
    const bool busy = !drawingJobState->drawingJobs.empty() || drawingJobState->pendingDrawingWork
        || drawingJobState->runningDrawingJob || surfaceState->directSurface.pendingJob
        || transformState->transformPreview.active || selectionState->lightDrag.has_value();
    if (busy) {
        p.renderError = QStringLiteral("請先完成目前繪圖或移動，再輸出渲染。");
        return {};
    }
    // An object counts only if it has vertices and is neither hidden nor a guide, so a scene of
    // guides alone is refused instead of giving a picture of bare background.
    const bool content = std::any_of(sceneRenderer.objects.begin(), sceneRenderer.objects.end(), [](const DisplayObject& o) {
        return !o.mesh.vertices.empty() && !o.hidden && !o.guide;
    });
    if (!content) {
        p.renderError = QStringLiteral("沒有可渲染的可見面。請先顯示模型。");
        return {};
    }
    if (!isValid() || !context()) {
        p.renderError = QStringLiteral("3D 視窗尚未就緒。");
        return {};
    }
    // Set only after the refusals above, so a refused export leaves the flag and the cached frame
    // key alone.
    p.exportingImage = true;
    struct End {
        Viewport& v;
        ViewportPresentationState& p;
        bool reconstruction;
        ~End()
        {
            p.exportingImage = false;
            if (p.hardwareRayTracing || reconstruction)
                p.cachedFrameKey.clear();
            // The reconstruction path never reaches renderPresentationImage, whose Restore asks
            // for the repaint otherwise.
            if (reconstruction)
                v.update();
        }
    } end{*this, p, reconstructionMode != 0};
    // Suspended ray tracing is labelled as raster. Refusals above this line leave the label empty,
    // and the report then omits it.
    backend = p.hardwareRayTracing && !p.rayTracingSuspended ? QStringLiteral("OpenGL + DirectX Raytracing")
                                                             : QStringLiteral("OpenGL raster");
    analyzeRenderScene();
    if (reconstructionMode != 0) {
        // The service of this build refuses every mode and says why.
        varno::render::NgxReconstruction reconstruction;
        reconstruction.prepare(size, reconstructionMode);
        reportReconstructionFailure(*this, reconstruction.status, reconstruction.message);
        return {};
    }
    QImage image;
    if (!renderPresentationImage(size, image))
        return {};
    // This only tags the image with a colour space; the pixel values are not converted.
    image.setColorSpace(QColorSpace::SRgb);
    image.setText(QStringLiteral("RenderBackend"), backend);
    // Set last, so each earlier return is reported as failed.
    exported = true;
    return image;
}

bool Viewport::renderPresentationImage(const QSize& size, QImage& image)
{
    ViewportPresentationState& p = *presentationState;
    makeCurrent();
    // Puts back the camera matrix, both framebuffer bindings and the viewport on every return. The
    // GL calls must come before doneCurrent, which releases the context.
    struct Restore {
        Viewport& v;
        QMatrix4x4 projection;
        GLint draw = 0;
        GLint read = 0;
        GLint view[4] = {0, 0, 0, 0};
        ~Restore()
        {
            v.cameraState->viewProjectionMatrix = projection;
            v.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
            v.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
            v.glViewport(view[0], view[1], view[2], view[3]);
            v.doneCurrent();
            v.update();
        }
    } restore{*this, cameraState->viewProjectionMatrix};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &restore.draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &restore.read);
    glGetIntegerv(GL_VIEWPORT, restore.view);
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    if (largest < size.width() || largest < size.height()) {
        p.renderError = QStringLiteral("GPU 不支援所選圖片尺寸。");
        return false;
    }
    // Declared after restore and so destroyed before it, while the context is still current, which
    // the framebuffer needs to free its GL objects.
    auto framebuffer = std::make_unique<QOpenGLFramebufferObject>(size, QOpenGLFramebufferObject::CombinedDepthStencil,
                                                                  GL_TEXTURE_2D);
    if (!framebuffer->isValid() || !framebuffer->bind()) {
        p.renderError = QStringLiteral("GPU 記憶體不足，無法建立渲染圖片。");
        return false;
    }
    // Same camera pose, but with the export's width and height; Restore brings the previous matrix
    // back.
    cameraState->viewProjectionMatrix = viewProjection(cameraPose(), size.width(), size.height());
    // Such a camera shows nothing; it is refused as the path tracer refuses it.
    if (QMatrix4x4 inverse; !invertView(cameraState->viewProjectionMatrix, inverse)) {
        p.renderError = QString::fromLatin1(kCameraNotInvertible);
        return false;
    }
    glViewport(0, 0, size.width(), size.height());
    const QColor& background = displayState->backgroundColor;
    glClearColor(static_cast<float>(background.redF()), static_cast<float>(background.greenF()),
                 static_cast<float>(background.blueF()), 1.0f);
    // glClear obeys the depth mask, so with depth writes left off the new depth buffer would not
    // be cleared.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (walkState->walkMode && walkState->walkDoorsGeneration != sceneRenderer.version)
        prepareWalkDoors();
    if (!paintPresentation())
        return false;
    // The true argument flips the rows, since GL counts them from the bottom and QImage from the
    // top. RGB32 then drops the alpha channel.
    image = framebuffer->toImage(true).convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        p.renderError = QStringLiteral("GPU 讀回渲染圖片失敗。");
        return false;
    }
    return true;
}

} // namespace ruvo
