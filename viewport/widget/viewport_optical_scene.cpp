// The optical scene pass: the opaque surfaces of this frame drawn once into
// their own buffer before the surface pass, which reads it for glass, screen
// reflections, contact shadows and the one-bounce light. With ray tracing on
// it also writes the guide, and it is the surface buffer the tracer reads.
#include "viewport/widget/viewport.h"
#include "viewport/widget/gl_driver.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_gl_state.h"
#include "viewport/widget/viewport_path_state.h"
#include "viewport/widget/viewport_presentation_state.h"

#include "model/document/document.h"
#include "model/records/scoped_timer.h"
#include "viewport/presentation/optical_scene_size.h"

#include <cmath>

namespace ruvo {

namespace {

// A shown object, not ghosted and with triangles, whose own or per-face render material is
// a mirror or transmits.
bool opticalMaterialShown(const Viewport& viewport)
{
    // Held by reference, so the lookup below works on the document's own table without copying it.
    const auto& materials = viewport.document->data().renderMaterials;
    // An id missing from the table counts as not optical, so an object with no material or a stale
    // id does not switch the pass on.
    const auto optical = [&materials](const QString& id) {
        const auto found = materials.constFind(id);
        return found != materials.cend() && (found->mirror || found->transmission > 0.0);
    };
    for (const DisplayObject& object : viewport.sceneRenderer.objects) {
        if (object.hidden || object.mesh.vertices.empty())
            continue;
        if (optical(object.renderMaterial))
            return true;
        // The per-face materials matter only when the object's own material did not qualify; one
        // glass face on a matte body is enough to return true.
        for (const QString& id : object.renderFaceMaterials)
            if (optical(id))
                return true;
    }
    return false;
}

// Any single consumer of the buffer is enough. The material scan stands last because it walks the
// scene's objects, and the short-circuit skips it whenever a setting has already decided.
// Volumetrics count only with density and strength both above zero.
bool opticalSceneNeeded(const Viewport& viewport)
{
    const ViewportPresentationState& p = *viewport.presentationState;
    const varno::render::Settings& s = p.renderSettings;
    return (p.hardwareRayTracing && !p.rayTracingSuspended) || s.contactShadows || s.screenReflections
        || s.bounce > 0.0f || (s.volumetrics && s.volumeDensity > 0.0f && s.volumeStrength > 0.0f)
        || opticalMaterialShown(viewport);
}

} // namespace

// Returns true when the buffer holds this frame's scene. False means that nothing asked for it,
// that its allocation failed or that the backdrop could not be drawn. The caller's framebuffers,
// viewport and clear colour are put back on each of these paths.
bool Viewport::renderOpticalScene()
{
    ViewportPresentationState& p = *presentationState;
    PresentationResources& r = p.gl;
    QOpenGLShaderProgram& program = *r.current;
    program.bind();
    // These are set before the early return, so the program holds zeros for opticalScene and
    // sceneEffects even in a frame without this pass. The values 5 and 6 are texture units; the
    // finished colour is bound to unit 5 at the end.
    program.setUniformValue("opticalScene", 0);
    program.setUniformValue("sceneEffects", 0);
    program.setUniformValue("sceneColor", 5);
    program.setUniformValue("sceneDepth", 6);
    program.release();
    if (!opticalSceneNeeded(*this))
        return false;

    GLint draw = 0;
    GLint read = 0;
    GLint view[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_VIEWPORT, view);
    GLfloat clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    // Its destructor runs on every return below, so the error paths need no clean-up of their own.
    // State changed below and not listed here, such as depth test, depth function and blending,
    // stays as this pass leaves it.
    struct Restore {
        Viewport& gl;
        QOpenGLShaderProgram& program;
        GLint draw;
        GLint read;
        GLint view[4];
        GLfloat clear[4];
        ~Restore()
        {
            program.bind();
            program.setUniformValue("dxrGuidePass", 0);
            program.release();
            gl.glClearColor(clear[0], clear[1], clear[2], clear[3]);
            gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
            gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
            gl.glViewport(view[0], view[1], view[2], view[3]);
            gl.presentationState->surfacePassMode = 0;
            const PresentationResources& r = gl.presentationState->gl;
            gl.glActiveTexture(GL_TEXTURE0);
            gl.glBindTexture(GL_TEXTURE_2D, r.sun.texture != 0 ? r.sun.texture : r.whiteTexture);
        }
    } restore{*this, program, draw, read, {view[0], view[1], view[2], view[3]}, {clear[0], clear[1], clear[2], clear[3]}};

    ScopedTimer timer("presentation_optical_scene");
    // Same condition as the first term of opticalSceneNeeded. It decides the third attachment, the
    // error draining and the way a failed allocation is handled.
    const bool guide = p.hardwareRayTracing && !p.rayTracingSuspended;
    program.bind();
    program.setUniformValue("dxrGuidePass", guide ? 1 : 0);
    program.release();
    QString& surfaceError = pathState->composite.surfacePassError;
    surfaceError.clear();
    if (guide) {
        // Errors left by earlier GL work are drained and recorded here, so that the checks after
        // allocation and drawing report only what this pass caused.
        const QString pending = drainGlErrors();
        if (!pending.isEmpty())
            pathState->surfaceTransferStatus.insert(QStringLiteral("before_optical_pass_gl_errors"), pending);
    }

    // Taken from the viewport saved above, so it follows the caller's target; it must be computed
    // before glViewport switches to the buffer's own size.
    const QSize size = opticalSceneSize(QSize(view[2], view[3]), p.opticalMaxSide,
                                        p.exportingImage && p.renderSettings.outputQuality != 0,
                                        p.renderSettings.gpuBudgetMiB, guide);
    OpticalSceneBuffer& buffer = r.optical;
    // A nonzero world texture marks a buffer built with the guide, so turning ray tracing on or
    // off reallocates even when the size is unchanged.
    if (buffer.framebuffer == 0 || buffer.size != size || (buffer.world != 0) != guide) {
        const GLenum status = allocateOpticalSceneBuffer(*this, buffer, size, guide);
        const QString errors = guide ? drainGlErrors() : QString();
        if (status != GL_FRAMEBUFFER_COMPLETE || !errors.isEmpty()) {
            releaseOpticalSceneBuffer(*this, buffer);
            if (!guide) {
                p.renderError = QStringLiteral("玻璃／鏡面緩衝區無法建立。");
                return false;
            }
            const QString failure = QStringLiteral("OpenGL DXR surface allocation failed (framebuffer 0x%1%2)")
                                        .arg(QStringLiteral("%1").arg(status, 4, 16, QLatin1Char('0')),
                                             errors.isEmpty() ? QString() : QStringLiteral("; GL ") + errors);
            // This frame keeps its glass and screen effects without the guide; the next one
            // tries the guide again.
            struct Suspend {
                ViewportPresentationState& p;
                ~Suspend() { p.rayTracingSuspended = false; }
            } suspend{p};
            // The nested call sees the suspension, computes guide as false and so cannot enter
            // this branch again: the recursion is one level deep. If ray tracing was the sole
            // reason for the pass, it returns false without drawing.
            p.rayTracingSuspended = true;
            // Allocation may have changed the bindings, and the nested call saves whatever it
            // finds as its own restore point, so the caller's framebuffers go back first.
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
            glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
            const bool drawn = renderOpticalScene();
            // Stored after the nested call, which clears the same string when it starts and would
            // wipe the message.
            surfaceError = failure;
            return drawn;
        }
        buffer.size = size;
        countPresentation("optical_buffer_allocations");
    }

    glBindFramebuffer(GL_FRAMEBUFFER, buffer.framebuffer);
    glViewport(0, 0, size.width(), size.height());
    const QColor& background = displayState->backgroundColor;
    // The display colour is raised to 2.2 to bring it to roughly linear light, which the lighting
    // reads: a channel of 0.5 becomes about 0.22.
    glClearColor(std::pow(static_cast<float>(background.redF()), 2.2f),
                 std::pow(static_cast<float>(background.greenF()), 2.2f),
                 std::pow(static_cast<float>(background.blueF()), 2.2f), 1.0f);
    // glClear leaves depth untouched while depth writes are masked off, so the mask is opened
    // first.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, r.sun.texture != 0 ? r.sun.texture : r.whiteTexture);
    // A texel of the guide without a surface holds no receiver.
    if (guide) {
        // The clear colour above has alpha 1, which would read as a value in the guide; all four
        // channels are set to zero instead.
        const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        glClearBufferfv(GL_COLOR, 2, none);
    }
    // The buffer's own textures, last frame's guide among them, are never bound while it is drawn.
    for (GLenum unit : {GL_TEXTURE5, GL_TEXTURE6, GL_TEXTURE9, GL_TEXTURE13}) {
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, r.whiteTexture);
    }
    glActiveTexture(GL_TEXTURE0);

    const GLenum outputs[3] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2};
    // The backdrop goes to the colour attachment alone, so the other attachments keep their
    // cleared values where no surface covers them.
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    const bool backdrop = r.drawHdrBackground(*this, cameraState->viewProjectionMatrix.inverted(), p.renderSettings,
                                              false, glState->vertexArray, p.renderError);
    // The count picks a prefix of the list: two outputs normally, the third only when the guide
    // exists.
    glDrawBuffers(guide ? 3 : 2, outputs);
    if (!backdrop)
        return false;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // The draw calls read this mode from the shared state: 1 for the opaque objects and ground, 3
    // for the mirrors below, and 0 again from Restore.
    p.surfacePassMode = 1;
    drawPresentationObjects();
    drawGroundPlane();
    // Mirrors with their planar image, so that glass in front of them and reflections of
    // them show the mirrored room.
    if (!p.mirrorCaptureIds.isEmpty()) {
        p.surfacePassMode = 3;
        program.bind();
        program.setUniformValue("mirrorCapturePass", 1);
        program.release();
        // Mirrors are drawn into the same depth buffer after the other surfaces, so whatever
        // stands in front of them still hides them.
        for (const DisplayObject& object : sceneRenderer.objects) {
            if (!p.mirrorCaptureIds.contains(object.id))
                continue;
            QString scratch;
            drawPresentationObject(object, false, false, scratch);
        }
        program.bind();
        // Must be reset here, since Restore clears only dxrGuidePass.
        program.setUniformValue("mirrorCapturePass", 0);
        program.release();
        countPresentation("opaque_mirror_depth_passes");
    }
    glActiveTexture(GL_TEXTURE5);
    glBindTexture(GL_TEXTURE_2D, buffer.colour);
    // The smaller levels are built from level 0, so this has to follow the last draw. The texture
    // stays bound to unit 5, where sceneColor looks for it.
    glGenerateMipmap(GL_TEXTURE_2D);
    if (guide) {
        // A GL error here is only reported through surfaceError; the pass still returns true.
        const QString errors = drainGlErrors();
        if (!errors.isEmpty())
            surfaceError = QStringLiteral("OpenGL DXR surface rendering failed (%1)").arg(errors);
    }
    countPresentation("optical_scene_passes");
    return true;
}

} // namespace ruvo
