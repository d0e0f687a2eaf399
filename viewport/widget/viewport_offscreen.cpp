// Offscreen render of a camera pose into a small image (saved-view thumbnails),
// and the PDF underlay resources of the frame.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_gl_state.h"

#include "model/document/document.h"

#include <QOpenGLFramebufferObject>
#include <QSet>

#include <array>

#include <memory>

namespace ruvo {

QSize offscreenImageSize(const QSize& widget)
{
    if (widget.width() < 1 || widget.height() < 1)
        return {};
    return widget.scaled(384, 240, Qt::KeepAspectRatio);
}

// Puts the viewport's projection, display mode and GL bindings back however the render ends.
struct Viewport::OffscreenStateGuard {
    QMatrix4x4& projection;
    int& displayMode;
    QOpenGLFunctions_3_2_Core& gl;
    QMatrix4x4 savedProjection;
    int savedMode;
    GLint drawFramebuffer = 0;
    GLint readFramebuffer = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    bool armed = false;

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
    if (!isValid() || width() < 1 || height() < 1 || !glState->modelProgram.isLinked())
        return {};
    const QSize size = offscreenImageSize(QSize(width(), height()));
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    makeCurrent();
    QImage result;
    {
        OffscreenStateGuard guard(cameraState->viewProjectionMatrix, displayState->displayMode, *this);
        auto framebuffer =
            std::make_unique<QOpenGLFramebufferObject>(size, QOpenGLFramebufferObject::Depth, GL_TEXTURE_2D);
        guard.armed = true;
        if (framebuffer->isValid() && framebuffer->bind()) {
            cameraState->viewProjectionMatrix = viewProjection(pose, size.width(), size.height());
            displayState->displayMode = 0;
            glViewport(0, 0, size.width(), size.height());
            glClearColor(static_cast<float>(displayState->backgroundColor.redF()),
                         static_cast<float>(displayState->backgroundColor.greenF()),
                         static_cast<float>(displayState->backgroundColor.blueF()), 1.0f);
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LESS);
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(1.5f, 1.5f);
            for (const DisplayObject& object : sceneRenderer.objects) {
                if (object.hidden || object.guide || object.infiniteGuide || object.mesh.vertices.empty())
                    continue;
                drawObject(object, true, object.color, true, 0, 0, !object.faceColors.isEmpty());
            }
            glDisable(GL_POLYGON_OFFSET_FILL);
            glDepthFunc(GL_LEQUAL);
            glLineWidth(1.0f);
            for (const DisplayObject& object : sceneRenderer.objects) {
                if (object.hidden || object.guide || object.infiniteGuide || object.mesh.lineVertices.empty())
                    continue;
                drawObject(object, false, object.electrical ? object.color : displayState->edgeColor, false, 0, 0,
                           false);
            }
            glDepthFunc(GL_LESS);
            result = framebuffer->toImage(true);
        }
        guard.restore();
        framebuffer.reset();
    }
    doneCurrent();
    return result;
}

void Viewport::initPdfUnderlayShader()
{
    renewShaderProgram(glState->pdfUnderlayProgram);
    glState->pdfUnderlayProgram.addShaderFromSourceCode(QOpenGLShader::Vertex, R"(#version 150
in vec3 position;
in vec2 uv;
uniform mat4 mvp;
out vec2 imageUv;
void main()
{
    imageUv = uv;
    gl_Position = mvp * vec4(position, 1.0);
}
)");
    glState->pdfUnderlayProgram.addShaderFromSourceCode(QOpenGLShader::Fragment, R"(#version 150
in vec2 imageUv;
uniform sampler2D image;
uniform float opacity;
out vec4 fragColor;
void main()
{
    vec4 c = texture(image, imageUv);
    fragColor = vec4(c.rgb, c.a * opacity);
}
)");
    glState->pdfUnderlayProgram.bindAttributeLocation("position", 0);
    glState->pdfUnderlayProgram.bindAttributeLocation("uv", 1);
    if (!glState->pdfUnderlayProgram.link())
        qFatal("PDF texture shader failed");
}

void Viewport::releasePdfUnderlayTextures()
{
    for (GLuint texture : std::as_const(glState->pdfUnderlayTextures))
        glDeleteTextures(1, &texture);
    glState->pdfUnderlayTextures.clear();
    glState->pdfUnderlayProgram.removeAllShaders();
}

void Viewport::drawPdfUnderlays()
{
    const std::vector<PdfUnderlay>& underlays = document->data().underlays;
    if (underlays.empty() || !glState->pdfUnderlayProgram.isLinked())
        return;
    // Textures follow the page images: one per underlay id and image.
    QSet<QString> wanted;
    glState->pdfUnderlayProgram.bind();
    glState->pdfUnderlayProgram.setUniformValue("mvp", cameraState->viewProjectionMatrix);
    glState->pdfUnderlayProgram.setUniformValue("image", 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(glState->vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, glState->vertexBuffer);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    for (const PdfUnderlay& underlay : underlays) {
        if (!underlay.visible || underlay.png.isEmpty())
            continue;
        const QString key = underlay.id + QLatin1Char(':') + QString::number(qHash(underlay.png), 16);
        wanted.insert(key);
        GLuint texture = glState->pdfUnderlayTextures.value(key, 0);
        if (texture == 0) {
            const QImage page = QImage::fromData(underlay.png).convertToFormat(QImage::Format_RGBA8888);
            if (page.isNull())
                continue;
            glGenTextures(1, &texture);
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, page.width(), page.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         page.constBits());
            glState->pdfUnderlayTextures.insert(key, texture);
        }
        glBindTexture(GL_TEXTURE_2D, texture);
        glState->pdfUnderlayProgram.setUniformValue("opacity", static_cast<float>(underlay.opacity));
        // Image rows run from the top of the page down.
        std::array<float, 20> quad{};
        const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            const Vec3 p = underlayPoint(underlay, corners[i][0], corners[i][1]);
            float* v = quad.data() + 5 * i;
            v[0] = static_cast<float>(p.x);
            v[1] = static_cast<float>(p.y);
            v[2] = static_cast<float>(p.z);
            v[3] = static_cast<float>(corners[i][0]);
            v[4] = static_cast<float>(1.0 - corners[i][1]);
        }
        glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad.data(), GL_STREAM_DRAW);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(12));
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glState->pdfUnderlayProgram.release();
    for (auto it = glState->pdfUnderlayTextures.begin(); it != glState->pdfUnderlayTextures.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        glDeleteTextures(1, &it.value());
        it = glState->pdfUnderlayTextures.erase(it);
    }
}

} // namespace ruvo
