// The project's PDF underlays drawn as textured, see-through quads under the
// grid and the model, with one texture per underlay kept until its page changes.
#include "viewport/widget/viewport.h"
#include "viewport/widget/gl_driver.h"
#include "viewport/widget/view_geometry.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_gl_state.h"
#include "viewport/widget/viewport_underlay_state.h"

#include "model/document/document.h"

#include <QImage>
#include <QSet>

#include <array>

namespace ruvo {

namespace {

// Draws each visible PDF underlay as one textured quad, its alpha scaled by the underlay's
// opacity. initPdfUnderlayShader must have linked the program before drawPdfUnderlays runs. Each
// draw first drops cached textures whose underlay is gone, then uploads a page only if its PNG
// bytes differ from those kept beside the texture. The cache in underlayState holds bare GL names,
// so the code that deletes them needs the context they belong to.
const char* const underlayVertexShader
    = "#version 150\nin vec3 position;in vec2 uv;uniform mat4 mvp;out vec2 texCoord;void "
      "main(){texCoord=uv;gl_Position=mvp*vec4(position,1.0);}";
const char* const underlayFragmentShader
    = "#version 150\nin vec2 texCoord;uniform sampler2D image;uniform float opacity;out vec4 frag;void "
      "main(){vec4 c=texture(image,texCoord);frag=vec4(c.rgb,c.a*opacity);}";

} // namespace

void Viewport::initPdfUnderlayShader()
{
    // A new context made new names; the old ones are not ours to delete.
    underlayState->pdfTextures.clear();
    renewShaderProgram(underlayState->pdfProgram);
    underlayState->pdfProgram.addShaderFromSourceCode(QOpenGLShader::Vertex, underlayVertexShader);
    underlayState->pdfProgram.addShaderFromSourceCode(QOpenGLShader::Fragment, underlayFragmentShader);
    // Attribute locations take effect only at the next link, so both are bound before it. Slots 0
    // and 1 must match the pointers set up in drawPdfUnderlays.
    underlayState->pdfProgram.bindAttributeLocation("position", 0);
    underlayState->pdfProgram.bindAttributeLocation("uv", 1);
    if (!underlayState->pdfProgram.link())
        qFatal("PDF texture shader failed");
}

void Viewport::releasePdfUnderlayTextures()
{
    // QHash does not free GL names, so they are deleted here before the entries holding them go.
    for (const PdfTexture& entry : std::as_const(underlayState->pdfTextures))
        if (entry.texture)
            glDeleteTextures(1, &entry.texture);
    underlayState->pdfTextures.clear();
    underlayState->pdfProgram.removeAllShaders();
}

void Viewport::drawPdfUnderlays()
{
    const std::vector<PdfUnderlay>& underlays = document->data().underlays;
    QSet<QString> ids;
    for (const PdfUnderlay& underlay : underlays)
        ids.insert(underlay.id);
    // A hidden underlay keeps its texture; a removed one loses it.
    QHash<QString, PdfTexture>& cache = underlayState->pdfTextures;
    // erase returns the next entry, so the iterator advances by hand only when an entry is kept.
    for (auto it = cache.begin(); it != cache.end();) {
        if (ids.contains(it.key())) {
            ++it;
            continue;
        }
        if (it->texture)
            glDeleteTextures(1, &it->texture);
        it = cache.erase(it);
    }
    for (const PdfUnderlay& underlay : underlays) {
        // Written as a negated comparison so that a NaN opacity is skipped too, along with zero
        // and negative values.
        if (!underlay.visible || !(underlay.opacity > 0.0))
            continue;
        // Creates an empty entry the first time an underlay is shown; its texture name 0 then
        // forces an upload below.
        PdfTexture& entry = cache[underlay.id];
        glActiveTexture(GL_TEXTURE0);
        if (entry.texture && entry.png == underlay.png) {
            glBindTexture(GL_TEXTURE_2D, entry.texture);
        } else {
            if (!entry.texture)
                glGenTextures(1, &entry.texture);
            // RGBA8888 fixes the byte order to what GL_RGBA with GL_UNSIGNED_BYTE reads, whatever
            // format the PNG decoded to.
            const QImage page = QImage::fromData(underlay.png).convertToFormat(QImage::Format_RGBA8888);
            if (page.isNull())
                continue; // tried again next frame
            glBindTexture(GL_TEXTURE_2D, entry.texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // QImage rows are aligned to 4 bytes, so the unpack alignment must say the same or the
            // rows would shear.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, page.width(), page.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         page.constBits());
            // Recorded only after the upload, so a page that failed to decode does not count as
            // current.
            entry.png = underlay.png;
        }
        // Two triangles; t runs down the image, so the page's foot samples its last row.
        static constexpr double corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
        std::array<float, 30> quad{};
        for (int i = 0; i < 6; ++i) {
            // The corner pair is a fraction across and up the page. Corner {0, 0} gets t = 1.0 - 0
            // = 1, and corner {0, 1} gets t = 0, the first uploaded row.
            const Vec3 p = underlayPoint(underlay, corners[i][0], corners[i][1]);
            float* v = quad.data() + 5 * i;
            v[0] = static_cast<float>(p.x);
            v[1] = static_cast<float>(p.y);
            v[2] = static_cast<float>(p.z);
            v[3] = static_cast<float>(corners[i][0]);
            v[4] = static_cast<float>(1.0 - corners[i][1]);
        }
        QOpenGLShaderProgram& program = underlayState->pdfProgram;
        program.bind();
        program.setUniformValue("mvp", cameraState->viewProjectionMatrix);
        program.setUniformValue("image", 0);
        program.setUniformValue("opacity", static_cast<float>(underlay.opacity));
        glBindVertexArray(glState->vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, glState->vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad.data(), GL_STREAM_DRAW);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        // Each vertex is five floats, x y z s t: a stride of 5 * 4 = 20 bytes, with the texture
        // coordinates starting after 3 * 4 = 12.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(12));
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glBindVertexArray(0);
        program.release();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace ruvo
