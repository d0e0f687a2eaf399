// Offscreen render of a camera pose into a small image (saved-view thumbnails).
#include "viewport/widget/viewport.h"
#include "viewport/widget/view_geometry.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_gl_state.h"

#include "model/document/document.h"

#include <QOpenGLFramebufferObject>

#include <memory>

namespace ruvo {

// Draws the scene from a given pose into a small framebuffer and returns it as an image, then puts
// the viewport back as it was. The image keeps the widget's proportions within 384 x 240, so a
// 1600 x 900 widget gives 384 x 216. renderToImage swaps in its own projection and display mode,
// which the drawing code reads from shared state, and OffscreenStateGuard saves both along with
// the GL bindings. An unusable widget or framebuffer gives a null image.
QSize offscreenImageSize(const QSize& widget)
{
    if (widget.width() < 1 || widget.height() < 1)
        return {};
    return widget.scaled(384, 240, Qt::KeepAspectRatio);
}

// Puts the viewport's projection, display mode and GL bindings back however the render ends.
struct Viewport::OffscreenStateGuard {
    // These refer to the viewport's own members, so restoring writes straight back to them. The
    // saved values beside them are copies.
    QMatrix4x4& projection;
    int& displayMode;
    QOpenGLFunctions_3_2_Core& gl;
    QMatrix4x4 savedProjection;
    int savedMode;
    GLint drawFramebuffer = 0;
    GLint readFramebuffer = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    // The destructor restores only while this is set, and restore() clears it, so an explicit
    // restore is not repeated at the end of the scope.
    bool armed = false;

    // Records the state but changes nothing. Draw and read framebuffers are asked for separately
    // because GL lets them differ.
    OffscreenStateGuard(QMatrix4x4& p, int& mode, QOpenGLFunctions_3_2_Core& functions)
        : projection(p)
        , displayMode(mode)
        , gl(functions)
        , savedProjection(p)
        , savedMode(mode)
    {
        gl.glGetIntegerv(GL_VIEWPORT, viewport);
        gl.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
        gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    }

    void restore()
    {
        projection = savedProjection;
        displayMode = savedMode;
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
        gl.glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        armed = false;
    }

    ~OffscreenStateGuard()
    {
        if (armed)
            restore();
    }
};

QImage Viewport::renderToImage(const CameraPose& pose)
{
    // A widget not yet initialised, without an area or without a linked model program gives a null
    // image before any GL call is made.
    if (!isValid() || width() < 1 || height() < 1 || !glState->modelProgram.isLinked())
        return {};
    const QSize size = offscreenImageSize(QSize(width(), height()));
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    makeCurrent();
    QImage result;
    {
        // The guard comes before the framebuffer, whose creation can change the bindings that have
        // to be saved. Its scope ends before doneCurrent(), since restoring needs the context.
        OffscreenStateGuard guard(cameraState->viewProjectionMatrix, displayState->displayMode, *this);
        auto framebuffer =
            std::make_unique<QOpenGLFramebufferObject>(size, QOpenGLFramebufferObject::Depth, GL_TEXTURE_2D);
        guard.armed = true;
        if (framebuffer->isValid() && framebuffer->bind()) {
            // The aspect comes from the small image, not the widget, as rounding can make the two
            // differ slightly.
            cameraState->viewProjectionMatrix = viewProjection(pose, size.width(), size.height());
            displayState->displayMode = 0;
            glViewport(0, 0, size.width(), size.height());
            glClearColor(static_cast<float>(displayState->backgroundColor.redF()),
                         static_cast<float>(displayState->backgroundColor.greenF()),
                         static_cast<float>(displayState->backgroundColor.blueF()), 1.0f);
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LESS);
            // glClear leaves depth untouched while the depth mask is off, so it is switched on
            // first.
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glEnable(GL_POLYGON_OFFSET_FILL);
            // Faces are pushed slightly back in depth so that the edges drawn along them later are
            // not hidden by them.
            glPolygonOffset(1.5f, 1.5f);
            for (const DisplayObject& object : sceneRenderer.objects) {
                if (object.hidden || object.guide || object.infiniteGuide || object.mesh.vertices.empty())
                    continue;
                drawObject(object, true, object.color, true, 0, 0, !object.faceColors.isEmpty());
            }
            glDisable(GL_POLYGON_OFFSET_FILL);
            // Edges may also pass at equal depth, for lines that share their depth with what is
            // already drawn.
            glDepthFunc(GL_LEQUAL);
            glLineWidth(1.0f);
            for (const DisplayObject& object : sceneRenderer.objects) {
                if (object.hidden || object.guide || object.infiniteGuide || object.mesh.lineVertices.empty())
                    continue;
                // Electrical objects keep their own colour for lines, while others use the common
                // edge colour.
                drawObject(object, false, object.electrical ? object.color : displayState->edgeColor, false, 0, 0,
                           false);
            }
            glDepthFunc(GL_LESS);
            // GL keeps the bottom row first, so the image is flipped. It has to be read before the
            // framebuffer is released.
            result = framebuffer->toImage(true);
        }
        // The earlier framebuffers are bound again before this one is deleted, so it is no longer
        // in use when it goes.
        guard.restore();
        framebuffer.reset();
    }
    doneCurrent();
    return result;
}

} // namespace ruvo
