/*
 * Owns the OpenGL objects a presentation frame draws with: shader programs, lookup and fallback
 * textures, shadow maps, HDR picture buffers, the mirror array and the environment cube. Objects
 * are made lazily, and the release methods zero names and reset sizes so that the next use
 * rebuilds them. A photographic frame runs through ensurePhotographicTargets, the scene draws and
 * resolvePhotographicFrame; mirrors run through allocateMirrors, then beginMirrorLayer and
 * resolveMirrorLayer per layer, then finishMirrors. Texture units are fixed numbers shared by
 * sampler uniforms and binding code, so both sides must change together.
 */
#include "viewport/presentation/presentation_resources.h"

#include "model/records/hdr_environment_bytes.h"
#include "model/records/performance_log.h"
#include "model/records/scoped_timer.h"
#include "viewport/presentation/hdr_cube_faces.h"
#include "viewport/presentation/photographic_colour.h"
#include "viewport/presentation/presentation_shaders.h"

#include <QVector3D>

#include <algorithm>
#include <stdexcept>
#include <cmath>
#include <vector>

namespace ruvo {

// The upload and allocation counters sit behind the reuse checks, so one that climbs frame after
// frame shows a cache that keeps missing.
void countPresentation(const char* name, double value)
{
    PerformanceLog& log = PerformanceLog::instance();
    if (log.isEnabled())
        log.add(QString::fromLatin1(name), value);
}

namespace {

// Deletes one GL object through `remove` (glDeleteTextures and its kin) and zeroes its name.
template <typename Remove>
void dropName(GLuint& name, Remove remove)
{
    if (name != 0)
        remove(1, &name);
    // Creation code tests for zero, so a name left non-zero would keep a deleted object in use and
    // block its rebuild.
    name = 0;
}

// The lambda is needed because the glDelete functions are members of the function object, not
// plain function pointers. The three helpers below work the same way.
void deleteTexture(QOpenGLFunctions_3_2_Core& gl, GLuint& name)
{
    dropName(name, [&gl](GLsizei n, GLuint* names) { gl.glDeleteTextures(n, names); });
}

void deleteFramebuffer(QOpenGLFunctions_3_2_Core& gl, GLuint& name)
{
    dropName(name, [&gl](GLsizei n, GLuint* names) { gl.glDeleteFramebuffers(n, names); });
}

void deleteRenderbuffer(QOpenGLFunctions_3_2_Core& gl, GLuint& name)
{
    dropName(name, [&gl](GLsizei n, GLuint* names) { gl.glDeleteRenderbuffers(n, names); });
}

void deleteBuffer(QOpenGLFunctions_3_2_Core& gl, GLuint& name)
{
    dropName(name, [&gl](GLsizei n, GLuint* names) { gl.glDeleteBuffers(n, names); });
}

// Clears colour and depth of the bound target; the background colour is sRGB, the targets linear.
void clearToBackground(QOpenGLFunctions_3_2_Core& gl, const QColor& background)
{
    gl.glClearColor(srgbToLinear(static_cast<float>(background.redF())),
                    srgbToLinear(static_cast<float>(background.greenF())),
                    srgbToLinear(static_cast<float>(background.blueF())), 0.0f);
    // glClear obeys the depth mask: with depth writes left off by an earlier pass, old depths
    // would survive and hide the new scene.
    gl.glDepthMask(GL_TRUE);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Two triangles over the screen as attribute 0 of `vertexArray`; the buffer is made on first use.
void bindFullscreenQuad(QOpenGLFunctions_3_2_Core& gl, GLuint& buffer, GLuint vertexArray)
{
    // The attribute state below is stored in the bound vertex array, so this comes first. The
    // array stays bound for the caller's draw, and the caller unbinds it.
    gl.glBindVertexArray(vertexArray);
    if (buffer == 0) {
        const float quad[18] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
        gl.glGenBuffers(1, &buffer);
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
        gl.glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    }
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    gl.glEnableVertexAttribArray(0);
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    // The caller's vertex array may carry mesh attributes 1 to 3. Left enabled, they would be
    // fetched for the quad from whatever buffers they last pointed at.
    gl.glDisableVertexAttribArray(1);
    gl.glDisableVertexAttribArray(2);
    gl.glDisableVertexAttribArray(3);
}

} // namespace

// Creates empty program objects only, so the pointers can be dereferenced from the start;
// ensureProgram compiles a variant when it is first asked for.
PresentationResources::PresentationResources()
{
    for (auto& variant : variants)
        variant = std::make_unique<QOpenGLShaderProgram>();
    depthProgram = std::make_unique<QOpenGLShaderProgram>();
}

// Selects the variant for the two switches, compiles it on first use and then makes sure the depth
// program is linked too. current points at the chosen variant even when linking fails, so draw
// with it only after true.
bool PresentationResources::ensureProgram(QOpenGLFunctions_3_2_Core& gl, bool hdrEnvironment, bool rayTracing,
                                          QString& error)
{
    // The flags form a two-bit index: neither gives 0, ray tracing alone 1, HDR alone 2, both 3.
    QOpenGLShaderProgram& program = *variants[(hdrEnvironment ? 2 : 0) + (rayTracing ? 1 : 0)];
    current = &program;
    if (!program.isLinked()) {
        error.clear();
        program.removeAllShaders();
        GLint units = 16;
        gl.glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
        // OpenGL 3.2 guarantees a fragment shader only 16 texture units. Where there are no more
        // than that, the source is built without the probe map and its uniform is not set below.
        const bool probe = rayTracing && units > 16;
        bool ok = program.addShaderFromSourceCode(QOpenGLShader::Vertex, presentationVertexSource(hdrEnvironment));
        ok = ok
            && program.addShaderFromSourceCode(QOpenGLShader::Fragment,
                                               presentationFragmentSource(hdrEnvironment, rayTracing, probe));
        if (ok) {
            // Attribute and output locations take effect only at link time, so they are bound
            // before it. The attribute numbers must match the vertex array setup; the output
            // numbers follow the order of the draw buffers.
            program.bindAttributeLocation("position", 0);
            program.bindAttributeLocation("normal", 1);
            program.bindAttributeLocation("facePaint", 2);
            program.bindAttributeLocation("meshUv", 3);
            gl.glBindFragDataLocation(program.programId(), 0, "frag");
            gl.glBindFragDataLocation(program.programId(), 1, "surfaceNormal");
            gl.glBindFragDataLocation(program.programId(), 2, "surfaceWorld");
            ok = program.link();
        }
        if (!ok) {
            error = QStringLiteral("渲染 Shader 無法啟動：") + program.log();
            return false;
        }
        // Sampler units are stored in the program, so setting them once after linking is enough.
        // Samplers of different types left together on the default unit 0 would make GL reject the
        // draw.
        program.bind();
        program.setUniformValue("brdfLut", 11);
        program.setUniformValue("dxrMap", 12);
        program.setUniformValue("dxrWorld", 13);
        program.setUniformValue("dxrIndoor", 14);
        program.setUniformValue("dxrBounce", 15);
        program.setUniformValue("localShadowMap", 7);
        program.setUniformValue("localLightData", 17);
        program.setUniformValue("planarMirrorMap", 10);
        program.setUniformValue("hdrEnvironmentMap", 8);
        if (probe)
            program.setUniformValue("dxrProbeMap", 16);
        program.release();
        countPresentation("presentation_shader_initializations");
    }
    if (!depthProgram->isLinked()) {
        depthProgram->removeAllShaders();
        bool ok = depthProgram->addShaderFromSourceCode(QOpenGLShader::Vertex, presentationDepthVertexSource())
            && depthProgram->addShaderFromSourceCode(QOpenGLShader::Fragment, presentationDepthFragmentSource());
        if (ok) {
            depthProgram->bindAttributeLocation("position", 0);
            ok = depthProgram->link();
        }
        if (!ok) {
            error = QStringLiteral("陰影 Shader 無法啟動：") + depthProgram->log();
            return false;
        }
    }
    return true;
}

// Puts a texture behind the fixed units it handles, so a sampler whose feature is off in this
// frame still reads something defined. Real feature textures on these units must be bound after
// this call. Unit 0 is active on return.
void PresentationResources::bindTextures(QOpenGLFunctions_3_2_Core& gl)
{
    gl.glActiveTexture(GL_TEXTURE11);
    // The table takes no input, so one 64 × 64 upload lasts until release. Clamping keeps lookups
    // at one edge from blending with the opposite one.
    if (brdfTexture == 0) {
        gl.glGenTextures(1, &brdfTexture);
        gl.glBindTexture(GL_TEXTURE_2D, brdfTexture);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RG16F, 64, 64, 0, GL_RG, GL_FLOAT, brdfIntegrationTable().data());
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        countPresentation("brdf_integration_uploads");
    }
    gl.glBindTexture(GL_TEXTURE_2D, brdfTexture);
    gl.glActiveTexture(GL_TEXTURE0);
    if (whiteTexture == 0) {
        const unsigned char white[4] = {255, 255, 255, 255};
        gl.glGenTextures(1, &whiteTexture);
        gl.glBindTexture(GL_TEXTURE_2D, whiteTexture);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    // Units 7 and 10 are left out because their samplers expect array textures, and 8 because it
    // takes the cube map.
    for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE2, GL_TEXTURE3, GL_TEXTURE4, GL_TEXTURE5, GL_TEXTURE6, GL_TEXTURE9}) {
        gl.glActiveTexture(unit);
        gl.glBindTexture(GL_TEXTURE_2D, whiteTexture);
    }
    gl.glActiveTexture(GL_TEXTURE7);
    if (fallbackDepthArray == 0) {
        // The largest unsigned value is normalised to depth 1.0, so this one-texel fallback reads
        // as the farthest depth.
        const GLuint farthest = 0xFFFFFFFFu;
        gl.glGenTextures(1, &fallbackDepthArray);
        gl.glBindTexture(GL_TEXTURE_2D_ARRAY, fallbackDepthArray);
        gl.glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_DEPTH_COMPONENT24, 1, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                        &farthest);
        gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, fallbackDepthArray);
    // The depth array also stands in for the mirror array, and it replaces one that finishMirrors
    // left on this unit.
    gl.glActiveTexture(GL_TEXTURE10);
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, fallbackDepthArray);
    // Before the first upload a grid packed from empty lists gives localLightData a texture; later
    // calls keep whatever was uploaded last.
    if (lightGrid.texture == 0)
        uploadLightGrid(gl, *packLightRecords({}, {}, 9));
    gl.glActiveTexture(GL_TEXTURE17);
    gl.glBindTexture(GL_TEXTURE_2D, lightGrid.texture);
    gl.glActiveTexture(GL_TEXTURE0);
}

// Uploads the light data as a float texture unless it equals what is already there, and takes over
// the byte array when it does. Unit 17 stays active on both ways out, so the caller must select
// its own unit afterwards.
void PresentationResources::uploadLightGrid(QOpenGLFunctions_3_2_Core& gl, LightGridData&& data)
{
    gl.glActiveTexture(GL_TEXTURE17);
    if (lightGrid.texture == 0)
        gl.glGenTextures(1, &lightGrid.texture);
    gl.glBindTexture(GL_TEXTURE_2D, lightGrid.texture);
    // Compares with the CPU copy kept from the last upload, so that copy must always describe what
    // the texture holds.
    if (lightGrid.width == data.width && lightGrid.height == data.height && lightGrid.bytes == data.bytes)
        return;
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, data.width, data.height, 0, GL_RGBA, GL_FLOAT, data.bytes.constData());
    // The texels are packed records, so linear filtering would mix neighbouring values. Without
    // mipmaps the default minifying filter would also leave the texture incomplete.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    lightGrid.width = data.width;
    lightGrid.height = data.height;
    lightGrid.bytes = std::move(data.bytes);
    countPresentation("light_data_uploads");
}

// Remembers framebuffer bindings and viewport while the scope lives, so the destructor puts them
// back on early returns too. Draw and read bindings are kept apart because they may differ.
DepthPassScope::DepthPassScope(QOpenGLFunctions_3_2_Core& gl)
    : gl(gl)
{
    gl.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    gl.glGetIntegerv(GL_VIEWPORT, view);
}

// Only the bindings and the viewport return to saved values. Colour mask, polygon offset and
// active unit go to fixed ones, and depth test, blending and culling stay as beginMap left them,
// so later code must not count on their earlier state.
DepthPassScope::~DepthPassScope()
{
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glDisable(GL_POLYGON_OFFSET_FILL);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    gl.glViewport(view[0], view[1], view[2], view[3]);
    gl.glActiveTexture(GL_TEXTURE0);
}

// Prepares and clears one square depth map in whatever framebuffer is bound, so the caller binds
// the map's framebuffer first. It can be called again for each further map in the same scope.
void DepthPassScope::beginMap(int size, float offsetFactor, float offsetUnits)
{
    gl.glViewport(0, 0, size, size);
    gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl.glEnable(GL_DEPTH_TEST);
    gl.glDepthFunc(GL_LESS);
    gl.glDepthMask(GL_TRUE);
    gl.glClear(GL_DEPTH_BUFFER_BIT);
    gl.glDisable(GL_BLEND);
    // Without culling, a face enters the map whichever way it is wound. The polygon offset shifts
    // the stored depths, the usual means against a surface shadowing itself.
    gl.glDisable(GL_CULL_FACE);
    gl.glEnable(GL_POLYGON_OFFSET_FILL);
    gl.glPolygonOffset(offsetFactor, offsetUnits);
}

// Builds a program that bindFullscreenQuad can feed: position is fixed to attribute 0, the only
// one that helper enables. On false the reason is in program.log().
bool linkFullScreenProgram(QOpenGLShaderProgram& program, const QByteArray& fragmentSource)
{
    program.removeAllShaders();
    if (!program.addShaderFromSourceCode(QOpenGLShader::Vertex, fullscreenVertexSource())
        || !program.addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentSource))
        return false;
    program.bindAttributeLocation("position", 0);
    return program.link();
}

// Picks an edge limit and fits the view inside it with its shape kept. Movement wins over export
// and quality: 1920 × 1080 with 100 lights gives 288 × 162 while moving, and 896 × 504 at rest
// under the default limit.
QSize volumetricBufferSize(const QSize& view, bool moving, int storedLights, bool exporting, int outputQuality,
                           int previewQuality)
{
    int b = 896;
    if (moving)
        b = storedLights < 64 ? 384 : 288;
    else if (exporting && outputQuality != 0)
        b = 1536;
    else if (previewQuality == 3)
        b = 1536;
    else if (previewQuality == 1)
        b = 640;
    // The bound never exceeds the view, so 320 × 200 stays as it is. A very thin view can round to
    // zero, as 2000 × 1 does at 896 (896 / 2000 = 0), and the last step lifts that to one pixel.
    const QSize bound(std::min(b, view.width()), std::min(b, view.height()));
    return view.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// The cache goes together with the texture, since nothing recorded for the old one holds for a
// newly allocated one.
void PresentationResources::releaseLocalShadows(QOpenGLFunctions_3_2_Core& gl)
{
    deleteTexture(gl, localShadows.texture);
    deleteFramebuffer(gl, localShadows.framebuffer);
    localShadows.faceSize = 0;
    localShadows.layerCount = 0;
    localShadows.cache.clear();
}

void PresentationResources::releaseVolumetricLight(QOpenGLFunctions_3_2_Core& gl)
{
    deleteFramebuffer(gl, volume.framebuffer);
    deleteTexture(gl, volume.texture);
    deleteBuffer(gl, volume.quad);
    // No real view is -1 × -1, so a later size comparison cannot take the deleted buffers for
    // usable ones.
    volume.size = QSize(-1, -1);
    // In Qt this also marks the program as unlinked, so an isLinked check leads to a new compile.
    volume.marchProgram->removeAllShaders();
    volume.upsampleProgram->removeAllShaders();
}

// Makes a square depth texture with its framebuffer, or keeps the present pair when the size
// matches. A new allocation leaves its framebuffer bound while reuse leaves the binding alone, so
// do not rely on either. A size the GPU refuses has already cost the old map.
bool PresentationResources::allocateSunShadowMap(QOpenGLFunctions_3_2_Core& gl, int size, QString& error)
{
    if (sun.size == size && sun.framebuffer != 0)
        return true;
    deleteSunShadowMap(gl);
    GLint largest = 0;
    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (largest < size) {
        error = QStringLiteral("GPU 不支援所選陰影大小。請選擇標準陰影。");
        return false;
    }
    // The active unit is put back after the texture is made, so a caller in the middle of binding
    // textures is not disturbed; unit 0 does lose its 2D binding.
    GLint active = 0;
    gl.glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glGenTextures(1, &sun.texture);
    gl.glBindTexture(GL_TEXTURE_2D, sun.texture);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    // Lookups outside the map return the border depth 1.0, the farthest value, instead of
    // stretching the edge texels over the rest of the scene.
    const GLfloat border[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    gl.glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glActiveTexture(static_cast<GLenum>(active));
    gl.glGenFramebuffers(1, &sun.framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, sun.framebuffer);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, sun.texture, 0);
    // With no colour attachment, the draw and read buffers must be none, or GL 3.2 reports the
    // framebuffer as incomplete.
    gl.glDrawBuffer(GL_NONE);
    gl.glReadBuffer(GL_NONE);
    if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // Returns the names to zero, so a later call tries again instead of accepting an unusable
        // framebuffer.
        deleteSunShadowMap(gl);
        error = QStringLiteral("GPU 無法建立陰影緩衝區。");
        return false;
    }
    sun.size = size;
    countPresentation("presentation_shadow_allocations");
    return true;
}

void PresentationResources::deleteSunShadowMap(QOpenGLFunctions_3_2_Core& gl)
{
    deleteFramebuffer(gl, sun.framebuffer);
    deleteTexture(gl, sun.texture);
    sun.size = 0;
    // A new map starts without the old signature, so a comparison cannot mistake it for the one
    // just deleted.
    sun.signature.clear();
}

// Prepares the linear buffers the scene is drawn into and leaves the right framebuffer bound and
// cleared. The size comes from the current viewport, so the caller sets that first. The
// single-sampled textures are needed even with multisampling, because the resolve shader reads
// textures, not renderbuffers.
bool PresentationResources::ensurePhotographicTargets(QOpenGLFunctions_3_2_Core& gl,
                                                      const varno::render::Settings& settings,
                                                      const QColor& background, QString& error)
{
    QOpenGLShaderProgram& program = *photographic.program;
    if (!program.isLinked()) {
        program.removeAllShaders();
        if (!program.addShaderFromSourceCode(QOpenGLShader::Vertex, fullscreenVertexSource())
            || !program.addShaderFromSourceCode(QOpenGLShader::Fragment, photographicFragmentSource())) {
            error = QStringLiteral("HDR 色彩處理無法啟動：") + program.log();
            return false;
        }
        program.bindAttributeLocation("position", 0);
        if (!program.link()) {
            error = program.log();
            return false;
        }
    }
    GLint view[4] = {0, 0, 0, 0};
    gl.glGetIntegerv(GL_VIEWPORT, view);
    const int w = view[2];
    const int h = view[3];
    GLint maximum = 0;
    gl.glGetIntegerv(GL_MAX_SAMPLES, &maximum);
    const int samples = photographicSampleCount(maximum, settings.antiAliasing, settings.gpuBudgetMiB, w, h);
    // A changed sample count alone also rebuilds the single-sampled textures, so one condition
    // covers both sets.
    if (photographic.size != QSize(w, h) || photographic.framebuffer == 0 || samples != photographic.effectiveSamples) {
        deleteFramebuffer(gl, photographic.framebuffer);
        deleteTexture(gl, photographic.colour);
        deleteTexture(gl, photographic.depth);
        // The size stays invalid until the framebuffer proves complete, so a failed allocation is
        // retried at the next call.
        photographic.size = QSize(-1, -1);
        gl.glGenFramebuffers(1, &photographic.framebuffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, photographic.framebuffer);
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glGenTextures(1, &photographic.colour);
        gl.glBindTexture(GL_TEXTURE_2D, photographic.colour);
        // Half floats let linear values above 1.0 survive until the exposure is applied in the
        // resolve.
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, w, h, 0, GL_RGBA, GL_FLOAT, nullptr);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, photographic.colour, 0);
        gl.glGenTextures(1, &photographic.depth);
        gl.glBindTexture(GL_TEXTURE_2D, photographic.depth);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, photographic.depth, 0);
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        gl.glDrawBuffer(GL_COLOR_ATTACHMENT0);
        gl.glReadBuffer(GL_COLOR_ATTACHMENT0);
        if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            error = QStringLiteral("GPU 無法建立 HDR 畫面，請降低輸出尺寸。");
            return false;
        }
        photographic.size = QSize(w, h);
        countPresentation("photographic_buffer_allocations");
        // The old multisampled set goes even when samples is now 0, so turning multisampling off
        // also frees its memory.
        deleteFramebuffer(gl, photographic.multisampleFramebuffer);
        deleteRenderbuffer(gl, photographic.multisampleColour);
        deleteRenderbuffer(gl, photographic.multisampleDepth);
        photographic.effectiveSamples = samples;
        if (samples > 0) {
            gl.glGenFramebuffers(1, &photographic.multisampleFramebuffer);
            gl.glBindFramebuffer(GL_FRAMEBUFFER, photographic.multisampleFramebuffer);
            gl.glGenRenderbuffers(1, &photographic.multisampleColour);
            gl.glBindRenderbuffer(GL_RENDERBUFFER, photographic.multisampleColour);
            // Format and size equal those of the single-sampled textures, because the resolving
            // blit needs equal rectangles and matching depth formats.
            gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA16F, w, h);
            gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                         photographic.multisampleColour);
            gl.glGenRenderbuffers(1, &photographic.multisampleDepth);
            gl.glBindRenderbuffer(GL_RENDERBUFFER, photographic.multisampleDepth);
            gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
            gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                         photographic.multisampleDepth);
            gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
            gl.glDrawBuffer(GL_COLOR_ATTACHMENT0);
            if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                error = QStringLiteral("GPU 無法建立多重取樣 HDR，請降低抗鋸齒或輸出尺寸。");
                // The size was marked valid above, so it must be reset, or the next call would go
                // on with the incomplete multisampled framebuffer.
                photographic.size = QSize(-1, -1);
                return false;
            }
        }
    }
    // Set again for each frame, since resolvePhotographicFrame clears the flag once it has copied
    // the samples.
    photographic.multisampleActive = photographic.effectiveSamples > 0;
    gl.glBindFramebuffer(GL_FRAMEBUFFER,
                         photographic.multisampleActive ? photographic.multisampleFramebuffer : photographic.framebuffer);
    if (photographic.multisampleActive)
        gl.glEnable(GL_MULTISAMPLE);
    clearToBackground(gl, background);
    return true;
}

// Turns the linear frame into the final picture on resolve.target: samples are first combined into
// the textures, then a quad runs the colour shader over them. It needs a successful
// ensurePhotographicTargets before it, which links the program and sets the size used here.
void PresentationResources::resolvePhotographicFrame(QOpenGLFunctions_3_2_Core& gl, const PhotographicResolve& resolve)
{
    const int w = photographic.size.width();
    const int h = photographic.size.height();
    if (photographic.multisampleActive) {
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, photographic.multisampleFramebuffer);
        gl.glReadBuffer(GL_COLOR_ATTACHMENT0);
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, photographic.framebuffer);
        // A blit that includes depth must use GL_NEAREST; the colour samples of each pixel are
        // still combined into one value.
        gl.glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        photographic.multisampleActive = false;
        countPresentation("hdr_msaa_resolves");
    }
    gl.glBindFramebuffer(GL_FRAMEBUFFER, resolve.target);
    gl.glViewport(0, 0, resolve.renderSize.width(), resolve.renderSize.height());
    gl.glDisable(GL_BLEND);
    // Depth is written only while the depth test is enabled, so the test stays on with GL_ALWAYS:
    // the quad passes everywhere and replaces whatever depth the target held.
    gl.glEnable(GL_DEPTH_TEST);
    gl.glDepthFunc(GL_ALWAYS);
    gl.glDepthMask(GL_TRUE);
    // Off so that GL stores the shader's output unchanged, without a further sRGB encoding on an
    // sRGB target.
    gl.glDisable(GL_FRAMEBUFFER_SRGB);
    QOpenGLShaderProgram& program = *photographic.program;
    program.bind();
    program.setUniformValue("linearScene", 0);
    program.setUniformValue("linearDepth", 1);
    program.setUniformValue("rasterScene", 2);
    program.setUniformValue("refinePath", resolve.pathTexture != 0 ? 1 : 0);
    program.setUniformValue("perspectiveDepth", resolve.perspective ? 1 : 0);
    program.setUniformValue("depthRange", resolve.depthRange);
    program.setUniformValue("exposure", resolve.exposure);
    program.setUniformValue("whiteBalance", whiteBalanceGains(resolve.whiteBalance));
    // A path texture, when given, takes the main slot. The raster colour stays on unit 2 either
    // way, so without a path texture units 0 and 2 hold the same image.
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, resolve.pathTexture != 0 ? resolve.pathTexture : photographic.colour);
    gl.glActiveTexture(GL_TEXTURE1);
    gl.glBindTexture(GL_TEXTURE_2D, photographic.depth);
    gl.glActiveTexture(GL_TEXTURE2);
    gl.glBindTexture(GL_TEXTURE_2D, photographic.colour);
    bindFullscreenQuad(gl, photographic.fullscreenQuadBuffer, resolve.vertexArray);
    gl.glDrawArrays(GL_TRIANGLES, 0, 6);
    program.release();
    gl.glDepthFunc(GL_LESS);
    // Running down to unit 0 leaves that unit active. Unbinding keeps these textures from being
    // sampled while the next frame draws into them.
    for (GLenum unit : {GL_TEXTURE2, GL_TEXTURE1, GL_TEXTURE0}) {
        gl.glActiveTexture(unit);
        gl.glBindTexture(GL_TEXTURE_2D, 0);
    }
    gl.glBindVertexArray(0);
    countPresentation("photographic_tonemap_passes");
}

void PresentationResources::releasePhotographicTargets(QOpenGLFunctions_3_2_Core& gl)
{
    deleteFramebuffer(gl, photographic.multisampleFramebuffer);
    deleteRenderbuffer(gl, photographic.multisampleColour);
    deleteRenderbuffer(gl, photographic.multisampleDepth);
    photographic.multisampleActive = false;
    photographic.effectiveSamples = 0;
    deleteFramebuffer(gl, photographic.framebuffer);
    deleteTexture(gl, photographic.colour);
    deleteTexture(gl, photographic.depth);
    // This quad also serves drawHdrBackground; bindFullscreenQuad sees the zero name and makes a
    // new one for whichever needs it first.
    deleteBuffer(gl, photographic.fullscreenQuadBuffer);
    photographic.size = QSize(-1, -1);
    photographic.program->removeAllShaders();
}

// Replaces the white fallbacks on units 5, 6 and 9, so it must run after bindTextures, which would
// cover these images again.
void PresentationResources::bindOpticalScene(QOpenGLFunctions_3_2_Core& gl)
{
    GLint active = 0;
    gl.glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    gl.glActiveTexture(GL_TEXTURE6);
    gl.glBindTexture(GL_TEXTURE_2D, optical.depth);
    gl.glActiveTexture(GL_TEXTURE9);
    gl.glBindTexture(GL_TEXTURE_2D, optical.normal);
    gl.glActiveTexture(GL_TEXTURE5);
    gl.glBindTexture(GL_TEXTURE_2D, optical.colour);
    gl.glActiveTexture(static_cast<GLenum>(active));
}

// Makes the colour layers, one depth buffer they share in turn, and multisampled buffers when
// samples is above zero. An identical request keeps the present images; otherwise releaseMirrors
// drops mirrorKey and mirrorPlanes with them, and the mirrors have to be drawn again. Framebuffer
// bindings and active unit are put back.
bool PresentationResources::allocateMirrors(QOpenGLFunctions_3_2_Core& gl, const QSize& size, int layers, int samples,
                                            QString& error)
{
    if (mirrorFramebuffer != 0 && mirrorSize == size && mirrorLayers == layers && mirrorSamples == samples)
        return true;
    releaseMirrors(gl);
    GLint active = 0;
    GLint draw = 0;
    GLint read = 0;
    gl.glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    gl.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    gl.glGenFramebuffers(1, &mirrorFramebuffer);
    gl.glActiveTexture(GL_TEXTURE10);
    gl.glGenTextures(1, &mirrorArray);
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, mirrorArray);
    gl.glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA16F, size.width(), size.height(), layers, 0, GL_RGBA, GL_FLOAT,
                    nullptr);
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The layers are still empty; this allocates the smaller levels that the mipmapped filter
    // needs for a complete texture. finishMirrors fills them.
    gl.glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
    gl.glActiveTexture(static_cast<GLenum>(active));
    gl.glGenRenderbuffers(1, &mirrorDepth);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, mirrorDepth);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.width(), size.height());
    mirrorSize = size;
    mirrorLayers = layers;
    mirrorSamples = samples;
    // Only the multisampled framebuffer is checked here. The plain one has no attachment until
    // beginMirrorLayer selects a layer, so its check is made there.
    bool complete = true;
    if (samples > 0) {
        gl.glGenRenderbuffers(1, &mirrorMultisampleColour);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, mirrorMultisampleColour);
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA16F, size.width(), size.height());
        gl.glGenRenderbuffers(1, &mirrorMultisampleDepth);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, mirrorMultisampleDepth);
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, size.width(), size.height());
        gl.glGenFramebuffers(1, &mirrorMultisampleFramebuffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, mirrorMultisampleFramebuffer);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mirrorMultisampleColour);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mirrorMultisampleDepth);
        gl.glDrawBuffer(GL_COLOR_ATTACHMENT0);
        gl.glReadBuffer(GL_COLOR_ATTACHMENT0);
        complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    if (!complete) {
        // The size, layer and sample fields are already set, so they must be undone, or the next
        // call would report the incomplete buffers as ready.
        releaseMirrors(gl);
        error = QStringLiteral("GPU 無法建立鏡面抗鋸齒緩衝。");
        return false;
    }
    countPresentation("planar_mirror_allocations");
    return true;
}

// Makes one layer the render target and clears it. Framebuffer, viewport and GL_MULTISAMPLE stay
// changed for the draws that follow, so the caller restores them. A layer must lie between 0 and
// mirrorLayers - 1.
bool PresentationResources::beginMirrorLayer(QOpenGLFunctions_3_2_Core& gl, int layer, const QVector4D& clear,
                                             QString& error)
{
    gl.glBindFramebuffer(GL_FRAMEBUFFER, mirrorFramebuffer);
    // Attached even when drawing goes to the multisampled buffer, so the completeness check also
    // covers the target of the later resolve.
    gl.glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, mirrorArray, 0, layer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mirrorDepth);
    gl.glDrawBuffer(GL_COLOR_ATTACHMENT0);
    gl.glReadBuffer(GL_COLOR_ATTACHMENT0);
    if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = QStringLiteral("GPU 無法建立完整場景鏡面反射。");
        return false;
    }
    if (mirrorSamples > 0) {
        gl.glBindFramebuffer(GL_FRAMEBUFFER, mirrorMultisampleFramebuffer);
        gl.glEnable(GL_MULTISAMPLE);
    }
    gl.glViewport(0, 0, mirrorSize.width(), mirrorSize.height());
    // Unlike in clearToBackground, the values reach GL unconverted, so clear must already be
    // linear.
    gl.glClearColor(clear.x(), clear.y(), clear.z(), clear.w());
    gl.glDepthMask(GL_TRUE);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

// Combines the samples into the given layer, colour only. False means that the layer was drawn
// directly and there was nothing to resolve; it is not an error.
bool PresentationResources::resolveMirrorLayer(QOpenGLFunctions_3_2_Core& gl, int layer)
{
    if (mirrorSamples <= 0)
        return false;
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, mirrorMultisampleFramebuffer);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mirrorFramebuffer);
    // Attaching the layer again makes the copy independent of which one beginMirrorLayer selected
    // last.
    gl.glFramebufferTextureLayer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, mirrorArray, 0, layer);
    gl.glBlitFramebuffer(0, 0, mirrorSize.width(), mirrorSize.height(), 0, 0, mirrorSize.width(), mirrorSize.height(),
                         GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return true;
}

// Call this once the last layer is drawn and resolved: rendering writes only level 0, and without
// new mipmaps small reflections would show stale levels. The array stays bound on unit 10.
void PresentationResources::finishMirrors(QOpenGLFunctions_3_2_Core& gl)
{
    GLint active = 0;
    gl.glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    gl.glActiveTexture(GL_TEXTURE10);
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, mirrorArray);
    gl.glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
    gl.glActiveTexture(static_cast<GLenum>(active));
}

void PresentationResources::releaseMirrors(QOpenGLFunctions_3_2_Core& gl)
{
    deleteFramebuffer(gl, mirrorFramebuffer);
    deleteRenderbuffer(gl, mirrorDepth);
    deleteTexture(gl, mirrorArray);
    deleteFramebuffer(gl, mirrorMultisampleFramebuffer);
    deleteRenderbuffer(gl, mirrorMultisampleColour);
    deleteRenderbuffer(gl, mirrorMultisampleDepth);
    mirrorSize = QSize(-1, -1);
    mirrorLayers = 0;
    mirrorSamples = 0;
    mirrorKey.clear();
    mirrorPlanes.clear();
}

void PresentationResources::releaseOpticalScene(QOpenGLFunctions_3_2_Core& gl)
{
    releaseOpticalSceneBuffer(gl, optical);
}

// Returns to the state before first use and needs the owning GL context to be current. The same
// object can be filled again afterwards.
void PresentationResources::release(QOpenGLFunctions_3_2_Core& gl)
{
    releaseOpticalScene(gl);
    releaseMirrors(gl);
    releaseHdrEnvironment(gl);
    deleteTexture(gl, brdfTexture);
    deleteTexture(gl, whiteTexture);
    deleteTexture(gl, fallbackDepthArray);
    deleteTexture(gl, lightGrid.texture);
    // Empties the CPU copy too; otherwise the same lights uploaded into a new texture would stop
    // at the comparison in uploadLightGrid.
    lightGrid = {};
    releaseLocalShadows(gl);
    releaseVolumetricLight(gl);
    deleteBuffer(gl, groundBuffer);
    deleteSunShadowMap(gl);
    releasePhotographicTargets(gl);
    for (auto& variant : variants)
        variant->removeAllShaders();
    depthProgram->removeAllShaders();
    // The variants have lost their shaders, so ensureProgram must select and link one before the
    // next draw.
    current = nullptr;
}

} // namespace ruvo

namespace ruvo {

// Decodes a panorama into a mipmapped cube map unless the same one is already loaded. Source 0
// succeeds without removing a loaded cube; the drawing methods check settings.hdrEnvironment
// themselves.
bool PresentationResources::uploadHdrEnvironment(QOpenGLFunctions_3_2_Core& gl, int source, const QByteArray& bytes,
                                                 QString& error,
                                                 const std::function<void(int, const QByteArray&, const HdrPanorama&)>& decoded)
{
    if (source == 0)
        return true;
    // Only source 2 depends on the caller's bytes. For other sources the number alone is the key,
    // so different bytes cause no reload.
    const QByteArray key = source == 2 ? bytes : QByteArray();
    if (hdrUploadSource == source && hdrUploadBytes == key && hdrCubeTexture != 0)
        return true;
    HdrPanorama panorama;
    // Everything that may throw here runs before the old cube is deleted, so a failure keeps the
    // previous environment and its key. An exception from the callback is reported like a decoding
    // error, and a cached call never reaches the callback.
    try {
        ScopedTimer timer("hdr_environment_upload");
        const QByteArray panoramaBytes = hdrEnvironmentBytes(source, key);
        panorama = decodeRgbePanorama(panoramaBytes);
        if (decoded)
            decoded(source, panoramaBytes, panorama);
    } catch (const std::exception& failure) {
        error = QStringLiteral("HDR 環境貼圖：%1").arg(QString::fromUtf8(failure.what()));
        return false;
    }
    deleteTexture(gl, hdrCubeTexture);
    gl.glActiveTexture(GL_TEXTURE8);
    gl.glGenTextures(1, &hdrCubeTexture);
    gl.glBindTexture(GL_TEXTURE_CUBE_MAP, hdrCubeTexture);
    const int edge = hdrCubeFaceEdge(panorama.width);
    // GL numbers the face targets in sequence as +X, -X, +Y, -Y, +Z, -Z, so panoramaCubeFace must
    // count faces in that order.
    for (int face = 0; face < 6; ++face) {
        const std::vector<float> texels = panoramaCubeFace(panorama, face, edge);
        gl.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), 0, GL_RGBA16F, edge, edge, 0, GL_RGBA,
                        GL_FLOAT, texels.data());
    }
    gl.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    gl.glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
    gl.glActiveTexture(GL_TEXTURE0);
    hdrUploadSource = source;
    hdrUploadBytes = key;
    hdrIrradiance = panorama.diffuseLighting;
    // The index of the one-pixel mip level: an edge of 512 gives 9, and 300 gives 8.23, cut to 8.
    hdrMaxLod = static_cast<int>(std::log2(static_cast<double>(edge)));
    countPresentation("hdr_environment_uploads");
    return true;
}

// The caller must have bound the program already, since uniforms go to the bound one. With no
// environment chosen or loaded, nothing is changed.
void PresentationResources::setHdrEnvironmentUniforms(QOpenGLFunctions_3_2_Core& gl, QOpenGLShaderProgram& program,
                                                      const varno::render::Settings& settings, bool indoor)
{
    if (settings.hdrEnvironment == 0 || hdrCubeTexture == 0)
        return;
    // The shader gets cosine and sine ready-made: 90 degrees becomes about (0, 1).
    const float r = settings.hdrRotation * 3.1415927f / 180.0f;
    program.setUniformValue("hdrEnvironmentMap", 8);
    program.setUniformValue("hdrIntensity", settings.hdrIntensity);
    program.setUniformValue("hdrRotation", QVector2D(std::cos(r), std::sin(r)));
    program.setUniformValue("hdrMaxLod", static_cast<float>(hdrMaxLod));
    program.setUniformValue("indoorEnvironment", indoor ? 1 : 0);
    QVector3D terms[9];
    // The values are nine RGB triples in a row, so term 2 takes elements 6, 7 and 8.
    for (int i = 0; i < 9; ++i)
        terms[i] = QVector3D(hdrIrradiance[i * 3], hdrIrradiance[i * 3 + 1], hdrIrradiance[i * 3 + 2]);
    program.setUniformValueArray("hdrDiffuse", terms, 9);
    // Filtering across face borders hides seams, which show most in the small mip levels. The
    // setting stays on.
    gl.glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    gl.glActiveTexture(GL_TEXTURE8);
    gl.glBindTexture(GL_TEXTURE_CUBE_MAP, hdrCubeTexture);
    gl.glActiveTexture(GL_TEXTURE0);
}

// Fills the viewport of the bound target with the environment. It overwrites existing colour, so
// it belongs after the clear and before the geometry. True also means there was nothing to draw;
// only a shader failure gives false.
bool PresentationResources::drawHdrBackground(QOpenGLFunctions_3_2_Core& gl, const QMatrix4x4& inverseViewProjection,
                                              const varno::render::Settings& settings, bool reflectionPass,
                                              GLuint vertexArray, QString& error)
{
    // The backdrop switch is for the view out of the windows; a mirror always shows the environment.
    if (settings.hdrEnvironment == 0 || hdrCubeTexture == 0 || (!reflectionPass && !settings.hdrBackground))
        return true;
    QOpenGLShaderProgram& program = *hdrBackgroundProgram;
    if (!program.isLinked()) {
        program.removeAllShaders();
        program.bindAttributeLocation("position", 0);
        if (!program.addShaderFromSourceCode(QOpenGLShader::Vertex, fullscreenVertexSource())
            || !program.addShaderFromSourceCode(QOpenGLShader::Fragment, hdrBackgroundFragmentSource())
            || !program.link()) {
            error = QStringLiteral("HDR 背景 Shader：") + program.log();
            return false;
        }
    }
    const float r = settings.hdrRotation * 3.1415927f / 180.0f;
    program.bind();
    program.setUniformValue("hdrEnvironmentMap", 8);
    program.setUniformValue("inverseVP", inverseViewProjection);
    program.setUniformValue("hdrIntensity", settings.hdrIntensity);
    program.setUniformValue("hdrRotation", QVector2D(std::cos(r), std::sin(r)));
    gl.glActiveTexture(GL_TEXTURE8);
    gl.glBindTexture(GL_TEXTURE_CUBE_MAP, hdrCubeTexture);
    bindFullscreenQuad(gl, photographic.fullscreenQuadBuffer, vertexArray);
    // The cleared depth stays untouched, so geometry drawn later covers the backdrop. Test and
    // writes are switched on afterwards whatever their state was before.
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDepthMask(GL_FALSE);
    gl.glDrawArrays(GL_TRIANGLES, 0, 6);
    gl.glDepthMask(GL_TRUE);
    gl.glEnable(GL_DEPTH_TEST);
    gl.glBindVertexArray(0);
    gl.glActiveTexture(GL_TEXTURE0);
    program.release();
    return true;
}

// Resetting source and bytes makes the next upload decode again. The irradiance terms and
// hdrMaxLod keep their old values, but setHdrEnvironmentUniforms returns before reading them while
// the cube's name is zero.
void PresentationResources::releaseHdrEnvironment(QOpenGLFunctions_3_2_Core& gl)
{
    deleteTexture(gl, hdrCubeTexture);
    hdrUploadSource = 0;
    hdrUploadBytes.clear();
    hdrBackgroundProgram->removeAllShaders();
}

} // namespace ruvo
