// Light scattered by the air: a reduced-size ray march through an air box
// around the scene, blended over the frame with a depth-aware upsample.
#include "viewport/widget/viewport.h"
#include "viewport/widget/path_image_tone.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_gl_state.h"
#include "viewport/widget/viewport_presentation_state.h"

#include "model/document/document.h"
#include "model/records/scoped_timer.h"
#include "viewport/presentation/presentation_shaders.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ruvo {

// Draws light scattering in two passes: a march into a smaller half-float buffer, then an upsample
// blended over the framebuffer that was bound on entry. renderVolumetricLight needs the optical
// depth buffer filled beforehand, and builds its programs, buffer and quad when first needed. Both
// passes share one quad and the depth texture on unit 6. Once GL state has been saved, a local
// guard puts it back on each way out.
void Viewport::releaseVolumetricLight()
{
    presentationState->gl.releaseVolumetricLight(*this);
}

// Returns true when the effect is off, since having nothing to draw is no failure. False means the
// pass could not be completed. A moving camera gets fewer march steps, and the flag also goes into
// the choice of buffer size.
bool Viewport::renderVolumetricLight(bool moving)
{
    ViewportPresentationState& p = *presentationState;
    const varno::render::Settings& s = p.renderSettings;
    if (!s.volumetrics || s.volumeDensity <= 0.0f || s.volumeStrength <= 0.0f)
        return true;
    PresentationResources& r = p.gl;
    VolumetricLightBuffer& v = r.volume;
    if (r.optical.framebuffer == 0) {
        p.renderError = QStringLiteral("體積光所需的深度緩衝區未能建立。");
        return false;
    }
    ScopedTimer timer("volumetric_cpu");
    if (!v.marchProgram->isLinked()) {
        // The && stops at the first failure, so the upsample program is linked only after the
        // march program has linked.
        const bool ok = linkFullScreenProgram(*v.marchProgram, volumetricMarchFragmentSource())
            && linkFullScreenProgram(*v.upsampleProgram, volumetricUpsampleFragmentSource());
        if (!ok) {
            p.renderError = QStringLiteral("體積光 Shader 無法啟動：") + v.marchProgram->log() + v.upsampleProgram->log();
            // Only the march program is tested above. Emptying it makes isLinked false again, so
            // the next call retries both even if only the upsample had failed.
            v.marchProgram->removeAllShaders();
            return false;
        }
    }
    // These values are read before anything is bound, because the second pass draws back into this
    // framebuffer and viewport.
    GLint drawFramebuffer = 0;
    GLint readFramebuffer = 0;
    GLint view[4] = {0, 0, 0, 0};
    GLint blend[4] = {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glGetIntegerv(GL_VIEWPORT, view);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blend[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &blend[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blend[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blend[3]);
    const bool blending = glIsEnabled(GL_BLEND);
    // The destructor runs on the early returns below as well. It keeps pointers to the view and
    // blend arrays, which are declared earlier and so outlive it. Depth testing, depth writes,
    // texture unit 0 and vertex array 0 are set to fixed values rather than to what they were on
    // entry.
    struct Restore {
        Viewport& gl;
        GLint draw;
        GLint read;
        GLint* view;
        GLint* blend;
        bool blending;
        ~Restore()
        {
            gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
            gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
            gl.glViewport(view[0], view[1], view[2], view[3]);
            gl.glBlendFuncSeparate(static_cast<GLenum>(blend[0]), static_cast<GLenum>(blend[1]),
                                   static_cast<GLenum>(blend[2]), static_cast<GLenum>(blend[3]));
            if (blending)
                gl.glEnable(GL_BLEND);
            else
                gl.glDisable(GL_BLEND);
            gl.glEnable(GL_DEPTH_TEST);
            gl.glDepthMask(GL_TRUE);
            gl.glActiveTexture(GL_TEXTURE0);
            gl.glBindVertexArray(0);
        }
    } restore{*this, drawFramebuffer, readFramebuffer, view, blend, blending};

    // The size follows the viewport found on entry, not the widget, so an export into another
    // framebuffer gets a buffer to match.
    const QSize size = volumetricBufferSize(QSize(view[2], view[3]), moving,
                                            static_cast<int>(document->data().renderLights.size()), p.exportingImage,
                                            s.outputQuality, s.previewQuality);
    if (size != v.size || v.framebuffer == 0) {
        // GL ignores the name 0 in both deletes, so the first allocation takes this path too.
        glDeleteFramebuffers(1, &v.framebuffer);
        glDeleteTextures(1, &v.texture);
        v.framebuffer = 0;
        v.texture = 0;
        // Stays at an impossible size until the framebuffer proves complete. After a failure the
        // names are not 0, but the size mismatch makes the next call delete them and try again.
        v.size = QSize(-1, -1);
        glActiveTexture(GL_TEXTURE8);
        glGenTextures(1, &v.texture);
        glBindTexture(GL_TEXTURE_2D, v.texture);
        // Half floats keep light values above 1.0, which an 8-bit buffer would clip.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, size.width(), size.height(), 0, GL_RGBA, GL_FLOAT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenFramebuffers(1, &v.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, v.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, v.texture, 0);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            p.renderError = QStringLiteral("GPU 無法建立體積光緩衝區。");
            return false;
        }
        v.size = size;
        countPresentation("volumetric_buffer_allocations");
    }
    if (v.quad == 0) {
        // Two triangles cover clip space from -1 to 1: six vertices of three floats, 18 in all.
        const float quad[18] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
        glGenBuffers(1, &v.quad);
        glBindBuffer(GL_ARRAY_BUFFER, v.quad);
        glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, v.framebuffer);
    glViewport(0, 0, size.width(), size.height());
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    // With blending off the quad overwrites each pixel of the buffer, so no clear is needed first.
    glDisable(GL_BLEND);
    glBindVertexArray(glState->vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, v.quad);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    // The shared vertex array may still have these enabled from other drawing, while this buffer
    // holds positions only.
    for (GLuint attribute : {1u, 2u, 3u})
        glDisableVertexAttribArray(attribute);
    QOpenGLShaderProgram& march = *v.marchProgram;
    if (!bindLightGrid(march))
        return false;

    const Bounds bounds = sceneBounds();
    const float span = p.sceneAnalysis.spanMm;
    // Two percent of the span, within limits: a span of 1000 gives 20, raised to 50; 5000 gives
    // 100; 20000 gives 400, cut to 250.
    const float pad = std::clamp(0.02f * span, 50.0f, 250.0f);
    const Vec3 eyePoint = orbitEye();
    const QMatrix4x4 inverse = cameraState->viewProjectionMatrix.inverted();
    const float a = s.sunAzimuth * std::numbers::pi_v<float> / 180.0f;
    const float e = s.sunElevation * std::numbers::pi_v<float> / 180.0f;
    const std::array<float, 3> tint = whiteBalanceTint(s);
    QVector3D sunColour(tint[0], tint[1], tint[2]);
    // The conditional covers the whole test, so the sun adds nothing unless both switches are on;
    // the march still runs with sunlight 0.
    float sunlight = s.volumetricSun && s.sunEnabled ? s.sunlight : 0.0f;
    if (s.physicalLighting) {
        // Extra air the sunlight crosses compared with an overhead sun: 0 at 90 degrees, 1/0.5 - 1
        // = 1 at 30 degrees. The 0.08 floor caps it at 11.5 and avoids dividing by zero at the
        // horizon.
        const float air = 1.0f / std::max(std::sin(e), 0.08f) - 1.0f;
        // Blue fades fastest, so a low sun turns warm. With turbidity 3 and air 1 the factors are
        // about 0.98, 0.95 and 0.90; turbidity 1 leaves the colour as it was.
        sunColour *= QVector3D(std::exp(-0.012f * (s.skyTurbidity - 1.0f) * air),
                               std::exp(-0.025f * (s.skyTurbidity - 1.0f) * air),
                               std::exp(-0.055f * (s.skyTurbidity - 1.0f) * air));
        // Full cloud cover still lets 8 percent of the sunlight through.
        sunlight *= 1.0f - 0.92f * s.cloudCover;
    }
    const SunShadowMap& sun = r.sun;
    const QVector2D dimensions(sun.width, sun.depth);
    march.bind();
    march.setUniformValue("sceneDepth", 6);
    march.setUniformValue("sceneInverseVP", inverse);
    march.setUniformValue("eye", QVector3D(float(eyePoint.x), float(eyePoint.y), float(eyePoint.z)));
    march.setUniformValue("orthographic", cameraState->perspective ? 0 : 1);
    // The padding widens the box sideways only; its floor stays at the lowest point of the scene.
    march.setUniformValue("fogMinimum", QVector3D(float(bounds.min.x) - pad, float(bounds.min.y) - pad, float(bounds.min.z)));
    // The box is at least 2800 high: a scene from 0 to 1000 gets its top at 2800, one reaching
    // 4000 keeps 4000.
    march.setUniformValue("fogMaximum", QVector3D(float(bounds.max.x) + pad, float(bounds.max.y) + pad,
                                                  float(std::max(bounds.min.z + 2800.0, bounds.max.z))));
    march.setUniformValue("heightFalloff", s.fogHeightFalloff);
    march.setUniformValue("floorHeight", float(bounds.min.z));
    // Guards the division when there is no shadow map size yet.
    march.setUniformValue("sunTexel", sun.size < 2 ? 1.0f : 1.0f / float(sun.size));
    march.setUniformValue("density", s.volumeDensity / 1000.0f);
    march.setUniformValue("strength", s.volumeStrength);
    march.setUniformValue("dust", s.dustAmount);
    march.setUniformValue("anisotropy", s.volumeAnisotropy);
    march.setUniformValue("mediumRange", s.volumeDistance);
    // While moving, 64 steps become 16, but a setting of 8 stays 8.
    march.setUniformValue("steps", moving ? std::min(s.volumeSteps, 16) : s.volumeSteps);
    // Unit vector towards the sun: elevation 90 gives (0, 0, 1), elevation 0 with azimuth 0 gives
    // (1, 0, 0).
    march.setUniformValue("sunDirection", QVector3D(std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)));
    march.setUniformValue("sunColor", sunColour);
    march.setUniformValue("sunlight", sunlight);
    march.setUniformValue("sunMatrix", sun.lightMatrix);
    march.setUniformValue("sunShadows", s.shadows && s.sunEnabled && sun.texture != 0 ? 1 : 0);
    march.setUniformValue("sunDepth", 0);
    march.setUniformValue("sunShadowStrength", s.shadowStrength);
    march.setUniformValue("sunShadowDimensions", dimensions);
    // The smaller of two limits is used. With a depth of 20000 the first is 0.0001, and the 1e-3
    // floor keeps an empty map from dividing by zero.
    march.setUniformValue("sunShadowBias", std::min(2.0f / std::max(dimensions.y(), 1e-3f), 0.12f * s.shadowBias));
    // Softness 1.5 uses the sun's own angular radius; the factor stops growing at 3, reached with
    // softness 4.5.
    march.setUniformValue("sunAngularSpread", std::clamp(s.shadowSoftness / 1.5f, 0.0f, 3.0f)
                                                  * std::tan(s.sunAngularRadius * std::numbers::pi_v<float> / 180.0f));
    glActiveTexture(GL_TEXTURE0);
    // The sampler needs a texture even without a shadow map; sunShadows is 0 in that case.
    glBindTexture(GL_TEXTURE_2D, sun.texture != 0 ? sun.texture : r.whiteTexture);
    glActiveTexture(GL_TEXTURE6);
    glBindTexture(GL_TEXTURE_2D, r.optical.depth);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    march.release();

    // Back to the caller's target. The vertex array, the quad and the depth texture on unit 6 stay
    // bound for the second pass.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    glViewport(view[0], view[1], view[2], view[3]);
    glEnable(GL_BLEND);
    // The scattered colour is added as it is, and the frame behind is dimmed by one minus its
    // alpha. The frame's own alpha is left unchanged.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glActiveTexture(GL_TEXTURE8);
    glBindTexture(GL_TEXTURE_2D, v.texture);
    QOpenGLShaderProgram& upsample = *v.upsampleProgram;
    upsample.bind();
    upsample.setUniformValue("inverseVP", inverse);
    upsample.setUniformValue("eye", QVector3D(float(eyePoint.x), float(eyePoint.y), float(eyePoint.z)));
    upsample.setUniformValue("volumeMap", 8);
    upsample.setUniformValue("sceneDepth", 6);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    upsample.release();
    countPresentation("volumetric_frames");
    return true;
}

} // namespace ruvo
