// The planar mirror pass: the flat mirror faces in view merged into planes, the
// four largest drawn from the mirrored camera into layers of one image array.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_presentation_passes.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_gl_state.h"
#include "viewport/widget/viewport_path_state.h"
#include "viewport/widget/viewport_presentation_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include "model/document/document.h"
#include "viewport/presentation/planar_mirrors.h"

#include <QVector4D>

#include <algorithm>
#include <array>

namespace ruvo {

namespace {

// Collects and ranks the mirror planes, redraws the scene once for each kept plane with a
// reflected camera matrix, and hands the layers, matrices and planes to the surface program on
// texture unit 10. A frame key equal to the last one skips the drawing. While it draws, the pass
// borrows the shared camera matrix, pass mode and GL state, and a scope guard puts them back on
// success and on failure. The presentation program must exist before the call, because it is used
// at once.
QVector3D toVector(const Vec3& v)
{
    return QVector3D(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

} // namespace

bool Viewport::renderPlanarMirrors(const QByteArray& key, const QSize& renderSize, GLuint hdrTarget, float span,
                                   bool shadowsOn)
{
    ViewportPresentationState& p = *presentationState;
    PresentationResources& r = p.gl;
    QOpenGLShaderProgram& program = *r.current;
    // Used on the cached, the empty and the drawn path. It binds the fallback when there is no
    // mirror array, so unit 10 still holds an array texture for its sampler, and it returns true
    // so that callers can return its result directly.
    const auto publish = [&] {
        glActiveTexture(GL_TEXTURE10);
        glBindTexture(GL_TEXTURE_2D_ARRAY, r.mirrorArray != 0 ? r.mirrorArray : r.fallbackDepthArray);
        glActiveTexture(GL_TEXTURE0);
        const int count = static_cast<int>(r.mirrorPlanes.size());
        glState->graphicsInfo.insert(QStringLiteral("planar_mirror_active_planes"), count);
        program.bind();
        program.setUniformValue("planarMirrorMap", 10);
        program.setUniformValue("planarMirrorCount", count);
        // Sized to the four entries uploaded below. Unused ones stay identity matrices and zero
        // planes, and the count tells how many are filled.
        std::array<QMatrix4x4, 4> matrices{};
        std::array<QVector4D, 4> planes{};
        for (int i = 0; i < count; ++i) {
            matrices[static_cast<std::size_t>(i)] = r.mirrorPlanes[static_cast<std::size_t>(i)].mirrorViewProjection;
            planes[static_cast<std::size_t>(i)] = r.mirrorPlanes[static_cast<std::size_t>(i)].plane;
        }
        program.setUniformValueArray("planarMirrorMatrix", matrices.data(), 4);
        program.setUniformValueArray("planarMirrorPlane", planes.data(), 4);
        program.release();
        return true;
    };
    // The count goes to 0 first, so a failure further down leaves the program with no mirrors to
    // sample.
    program.bind();
    program.setUniformValue("planarMirrorCount", 0);
    program.setUniformValue("planarMirrorMap", 10);
    program.setUniformValue("reflectionPass", 0);
    program.release();
    // An empty key is not a cache hit and forces a full pass.
    if (!key.isEmpty() && key == r.mirrorKey) {
        countPresentation("planar_mirror_cache_hits");
        return publish();
    }

    const auto& materials = document->data().renderMaterials;
    PlanarMirrorView view;
    view.eye = toVector(orbitEye());
    view.viewProjection = cameraState->viewProjectionMatrix;
    view.isMirror = [&materials](const QString& id) {
        const auto found = materials.constFind(id);
        return found != materials.cend() && found->mirror;
    };
    const TransformPreview& preview = transformState->transformPreview;
    p.mirrorCaptureIds.clear();
    std::vector<PlanarMirrorPlane> candidates;
    for (const DisplayObject& object : sceneRenderer.objects) {
        if (object.hidden || object.guide || object.infiniteGuide)
            continue;
        // One mirror face is enough, even when the object's own material is not a mirror.
        if (!view.isMirror(object.renderMaterial)
            && std::none_of(object.renderFaceMaterials.cbegin(), object.renderFaceMaterials.cend(), view.isMirror))
            continue;
        p.mirrorCaptureIds.insert(object.id);
        addPlanarMirrorFaces(object, objectMatrix(object.id), view, candidates);
        // A copy preview leaves the source in place beside its moved copy.
        if (preview.active && preview.copy && preview.ids.contains(object.id))
            addPlanarMirrorFaces(object, QMatrix4x4(), view, candidates);
    }
    // Ranking must come before the cut to four, which drops the tail. The reported figure is from
    // before the cut: seven planes found are reported as 7 and drawn as 4.
    rankPlanarMirrors(candidates);
    glState->graphicsInfo.insert(QStringLiteral("planar_mirror_candidates"), static_cast<int>(candidates.size()));
    if (candidates.size() > 4)
        candidates.resize(4);
    if (candidates.empty()) {
        r.releaseMirrors(*this);
        // The key is stored for a scene without mirrors too, so the next frame with the same key
        // does not search the objects again.
        r.mirrorKey = key;
        return publish();
    }

    const varno::render::Settings& s = p.renderSettings;
    // A copy, not a reference: the loop overwrites the camera's matrix, and both the reflections
    // and the guard need the untouched one.
    const QMatrix4x4 sceneView = cameraState->viewProjectionMatrix;
    GLint draw = 0;
    GLint read = 0;
    GLint viewRect[4] = {0, 0, 0, 0};
    GLint winding = GL_CCW;
    GLfloat clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_VIEWPORT, viewRect);
    glGetIntegerv(GL_FRONT_FACE, &winding);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    // Stays zero in perspective. In a parallel view it is the unit vector from the target to the
    // eye.
    QVector3D parallel;
    if (!cameraState->perspective)
        parallel = (view.eye - QVector3D(cameraState->cameraTarget[0], cameraState->cameraTarget[1],
                                         cameraState->cameraTarget[2]))
                       .normalized();
    // Stands before the first step that can fail, so the early returns below go through its
    // destructor. It points to viewRect and clear, which are declared earlier and so outlive it.
    struct Restore {
        Viewport& v;
        QOpenGLShaderProgram& program;
        QMatrix4x4 sceneView;
        int passMode;
        GLint draw;
        GLint read;
        GLint* viewRect;
        GLint winding;
        GLfloat* clear;
        QVector3D eye;
        QVector3D parallel;
        ~Restore()
        {
            ViewportPresentationState& p = *v.presentationState;
            v.cameraState->viewProjectionMatrix = sceneView;
            p.surfacePassMode = passMode;
            p.mirrorPass = false;
            v.glFrontFace(static_cast<GLenum>(winding));
            v.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
            v.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
            v.glViewport(viewRect[0], viewRect[1], viewRect[2], viewRect[3]);
            v.glClearColor(clear[0], clear[1], clear[2], clear[3]);
            program.bind();
            program.setUniformValue("reflectionPass", 0);
            program.setUniformValue("eye", eye);
            program.setUniformValue("parallelView", parallel);
            program.release();
            v.glActiveTexture(GL_TEXTURE0);
        }
    } restore{*this, program, sceneView, p.surfacePassMode, draw, read, viewRect, winding, clear, view.eye, parallel};

    const bool detailedExport = p.exportingImage && s.outputQuality == 1;
    const bool livePathShown = pathState->livePreviewEnabled && p.hardwareRayTracing && pathState->liveSamples >= 1 && !p.exportingImage;
    const int planes = static_cast<int>(candidates.size());
    const PlanarMirrorTarget target = planarMirrorTarget(
        renderSize, planarMirrorBaseEdge(detailedExport, p.opticalMaxSide, livePathShown, s.previewQuality), planes,
        r.photographic.effectiveSamples, s.gpuBudgetMiB, detailedExport);
    // Compared before the allocation, which can change these fields; the reported figures are then
    // written only when the target changes.
    const bool fresh = r.mirrorFramebuffer == 0 || r.mirrorSize != target.size || r.mirrorLayers != planes
                    || r.mirrorSamples != target.samples;
    if (!r.allocateMirrors(*this, target.size, planes, target.samples, p.renderError))
        return false;
    if (fresh) {
        glState->graphicsInfo.insert(QStringLiteral("planar_mirror_msaa_samples"), target.samples);
        glState->graphicsInfo.insert(QStringLiteral("planar_mirror_width"), target.size.width());
        glState->graphicsInfo.insert(QStringLiteral("planar_mirror_height"), target.size.height());
    }
    // The product applies the reflection to world points first and the scene's camera second.
    for (PlanarMirrorPlane& plane : candidates)
        plane.mirrorViewProjection = sceneView * planarReflection(plane.plane);
    r.mirrorPlanes = candidates;
    // No pass may sample the array while its layers are written.
    glActiveTexture(GL_TEXTURE10);
    glBindTexture(GL_TEXTURE_2D_ARRAY, r.fallbackDepthArray);
    glActiveTexture(GL_TEXTURE0);

    const float a = s.ambient;
    for (int i = 0; i < planes; ++i) {
        const PlanarMirrorPlane& plane = r.mirrorPlanes[static_cast<std::size_t>(i)];
        const QMatrix4x4 reflection = planarReflection(plane.plane);
        // The object and ground draws take their matrix, and the objects their culling, from the
        // camera state, so the mirrored matrix has to be put there.
        cameraState->viewProjectionMatrix = plane.mirrorViewProjection;
        // The layer's clear colour follows the ambient setting: 0.5 gives (0.225, 0.25, 0.3).
        if (!r.beginMirrorLayer(*this, i, QVector4D(0.45f * a, 0.5f * a, 0.6f * a, 1.0f), p.renderError))
            return false;
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        // The reflection turns every triangle's winding round.
        glFrontFace(winding == GL_CCW ? GL_CW : GL_CCW);
        program.bind();
        // Must come before the uniforms below: it writes the real eye and parallel view and sets
        // reflectionPass to 0, which would undo the mirrored values.
        setPresentationLightingUniforms(*this, span, shadowsOn);
        program.setUniformValue("reflectionPass", 1);
        program.setUniformValue("reflectionClipPlane", plane.plane);
        program.setUniformValue("eye", reflection.map(view.eye));
        // mapVector leaves out the translation, as a direction needs; the zero vector of a
        // perspective view stays zero.
        program.setUniformValue("parallelView", reflection.mapVector(parallel));
        program.setUniformValue("sceneEffects", 0);
        program.setUniformValue("opticalScene", 0);
        program.release();
        // Mode 1 leaves out glass and mirror batches. mirrorPass also makes the object loop ignore
        // the walk's visible list.
        p.surfacePassMode = 1;
        p.mirrorPass = true;
        if (!r.drawHdrBackground(*this, plane.mirrorViewProjection.inverted(), s, true, glState->vertexArray,
                                 p.renderError))
            return false;
        drawPresentationObjects();
        drawGroundPlane();
        countPresentation("planar_mirror_scene_passes");
        if (r.resolveMirrorLayer(*this, i))
            countPresentation("planar_mirror_msaa_resolves");
    }
    r.finishMirrors(*this);
    // Stored only after the last layer, so a pass that failed part way is not taken as cached for
    // this key.
    r.mirrorKey = key;
    // The program still holds the last mirror's eye. This call also sets the plane count to 0, so
    // publish has to follow it.
    program.bind();
    setPresentationLightingUniforms(*this, span, shadowsOn);
    program.release();
    glBindFramebuffer(GL_FRAMEBUFFER, hdrTarget);
    glViewport(0, 0, renderSize.width(), renderSize.height());
    return publish();
}

} // namespace ruvo
