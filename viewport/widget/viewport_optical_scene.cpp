// The optical scene pass: the opaque surfaces of this frame drawn once into
// their own buffer before the surface pass, which reads it for glass, screen
// reflections, contact shadows and the one-bounce light.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_gl_state.h"
#include "viewport/widget/viewport_presentation_state.h"

#include "model/records/scoped_timer.h"
#include "viewport/presentation/optical_scene_size.h"

#include <algorithm>
#include <cmath>

namespace ruvo {

bool Viewport::renderOpticalScene(const QSize& renderSize)
{
    ViewportPresentationState& p = *presentationState;
    PresentationResources& r = p.gl;
    QOpenGLShaderProgram& program = *r.current;
    program.bind();
    program.setUniformValue("opticalScene", 0);
    program.setUniformValue("sceneEffects", 0);
    program.setUniformValue("sceneColor", 5);
    program.setUniformValue("sceneDepth", 6);
    program.release();

    GLint draw = 0;
    GLint read = 0;
    GLint view[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_VIEWPORT, view);
    GLfloat clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    struct Restore {
        Viewport& gl;
        GLint draw;
        GLint read;
        GLint view[4];
        GLfloat clear[4];
        ~Restore()
        {
            gl.glClearColor(clear[0], clear[1], clear[2], clear[3]);
            gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
            gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
            gl.glViewport(view[0], view[1], view[2], view[3]);
            gl.presentationState->surfacePassMode = 0;
            const PresentationResources& r = gl.presentationState->gl;
            gl.glActiveTexture(GL_TEXTURE0);
            gl.glBindTexture(GL_TEXTURE_2D, r.sun.texture != 0 ? r.sun.texture : r.whiteTexture);
        }
    } restore{*this, draw, read, {view[0], view[1], view[2], view[3]}, {clear[0], clear[1], clear[2], clear[3]}};

    ScopedTimer timer("presentation_optical_scene");
    const QSize size = opticalSceneSize(renderSize, p.opticalMaxSide,
                                        p.exportingImage && p.renderSettings.outputQuality != 0,
                                        p.renderSettings.gpuBudgetMiB, false);
    for (GLenum unit : {GL_TEXTURE5, GL_TEXTURE6, GL_TEXTURE9}) {
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, r.whiteTexture);
    }
    glActiveTexture(GL_TEXTURE0);
    if (!r.beginOpticalScene(*this, size, displayState->backgroundColor)) {
        p.renderError = QStringLiteral("玻璃／鏡面緩衝區無法建立。");
        return false;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, r.sun.texture != 0 ? r.sun.texture : r.whiteTexture);
    const GLenum both[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    const bool background = r.drawHdrBackground(*this, cameraState->viewProjectionMatrix.inverted(), p.renderSettings,
                                                glState->vertexArray, p.renderError);
    glDrawBuffers(2, both);
    if (!background)
        return false;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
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
        for (const DisplayObject& object : sceneRenderer.objects) {
            if (!p.mirrorCaptureIds.contains(object.id))
                continue;
            QString scratch;
            drawPresentationObject(object, false, false, scratch);
        }
        program.bind();
        program.setUniformValue("mirrorCapturePass", 0);
        program.release();
        countPresentation("opaque_mirror_depth_passes");
    }
    countPresentation("optical_scene_passes");
    return true;
}

} // namespace ruvo
