// The presentation display: its switch, the programs and fixed textures, the
// sun shadow map, the surface draws with material batches, and the frame that
// runs the passes into the photographic HDR target.
#include "viewport/widget/viewport.h"
#include "viewport/widget/view_geometry.h"
#include "viewport/widget/viewport_presentation_passes.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_gl_state.h"
#include "viewport/widget/dxr_device.h"
#include "viewport/widget/viewport_path_state.h"
#include "viewport/widget/viewport_presentation_state.h"
#include "viewport/widget/viewport_ray_tracing.h"
#include "viewport/widget/viewport_section_state.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_transform_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "viewport/presentation/photographic_colour.h"
#include "viewport/presentation/sun_light_volume.h"

#include <QDataStream>
#include <QIODevice>
#include <QJsonDocument>
#include <QTimer>
#include <QVector4D>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ruvo {

namespace {

// Draws the presentation frame into an HDR target and resolves it to the widget's framebuffer. A
// key built from the scene, settings, camera and moved objects lets an unchanged frame be resolved
// again without drawing. Otherwise shadows, planar mirrors, the optical buffer, optional ray
// tracing, surfaces and volumetric light run in that order. The passes share one surface program,
// and the pass mode and mirror flag in the presentation state tell the object draw which material
// batches to take. Render settings are adjusted for the length of a frame and put back by a scope
// guard.
QMatrix4x4 trsfOf(const gp_Trsf& t)
{
    return trsfMatrix(t);
}

// gp_Trsf counts rows and columns from 1 and keeps three rows; the fourth is fixed, so twelve
// numbers describe the whole placement.
void writeTrsf(QDataStream& out, const gp_Trsf& t)
{
    for (int row = 1; row <= 3; ++row)
        for (int column = 1; column <= 4; ++column)
            out << t.Value(row, column);
}

// A separate overload for general transforms, which can also hold shear and uneven scaling.
void writeGTrsf(QDataStream& out, const gp_GTrsf& t)
{
    for (int row = 1; row <= 3; ++row)
        for (int column = 1; column <= 4; ++column)
            out << t.Value(row, column);
}

// Opened walk doors and the move preview: what moves objects away from their stored places.
void writeMovedObjects(QDataStream& out, bool walking, const QHash<QString, gp_Trsf>& doors, const TransformPreview& preview)
{
    // Doors count only while walking. They are written in hash order; a different order for the
    // same doors would change the key and cost a redraw, not give a wrong picture.
    if (walking)
        for (auto door = doors.cbegin(); door != doors.cend(); ++door) {
            out << door.key();
            writeTrsf(out, door.value());
        }
    // An inactive preview writes nothing, so whatever ids and transform it still holds do not
    // disturb the key.
    if (preview.active) {
        out << static_cast<qint8>(preview.copy);
        for (const QString& id : preview.ids)
            out << id;
        writeGTrsf(out, preview.transform);
    }
}

// The frame key's first part: what the frame is drawn from before its motion is known.
QByteArray presentationFrameKey(const Viewport& viewport, const QSize& viewSize)
{
    const ViewportPresentationState& p = *viewport.presentationState;
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    out << static_cast<qint64>(viewport.document->revision()) << static_cast<qint64>(viewport.sceneRenderer.version);
    // paintPresentation has already raised the shadow and volume settings when it asks for the
    // key, so the raised values go in here.
    out << QJsonDocument(renderSettingsToJson(p.renderSettings, p.automaticRenderSettings))
               .toJson(QJsonDocument::Compact);
    out << static_cast<qint32>(viewSize.width()) << static_cast<qint32>(viewSize.height());
    out << static_cast<qint32>(viewport.displayState->backgroundColor.rgba());
    out << static_cast<qint32>(p.photographicSamples) << static_cast<qint32>(p.opticalMaxSide);
    // The last flag sets a ray-traced export apart, so it does not take over the frame drawn for
    // the screen with the same camera and settings.
    out << static_cast<qint8>(p.hardwareRayTracing) << static_cast<qint8>(p.rayTracingSuspended)
        << static_cast<qint8>(p.exportingImage && p.hardwareRayTracing && !p.rayTracingSuspended);
    return key;
}

// The rest: motion and render size, camera, walk, section cut, moved objects and a dragged light.
void appendFrameKey(const Viewport& viewport, QByteArray& key, bool moving, const QSize& renderSize)
{
    // Append keeps the first part of the key; opening for plain writing would cut it off.
    QDataStream out(&key, QIODevice::Append);
    // Both the motion flag and the render size go in, so a still frame is not answered with the
    // reduced one drawn while walking.
    out << static_cast<qint8>(moving) << renderSize;
    const QMatrix4x4& vp = viewport.cameraState->viewProjectionMatrix;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out << vp(row, column);
    // Walking changes the ground height, so the mode and the floor belong to the picture even when
    // the camera has not moved.
    out << static_cast<qint8>(viewport.walkState->walkMode) << viewport.walkState->walkFloorZ;
    const SectionSettings& cut = viewport.sectionState->section;
    out << static_cast<qint8>(cut.enabled) << cut.targetId << static_cast<qint32>(cut.axis) << cut.offset
        << static_cast<qint8>(cut.flipped);
    writeMovedObjects(out, viewport.walkState->walkMode, viewport.walkState->walkDoors,
                      viewport.transformState->transformPreview);
    // The frame lights the scene from a dragged light's live copy.
    if (const std::optional<LightDrag>& drag = viewport.selectionState->lightDrag) {
        const RenderLight& light = drag->live;
        out << light.position.x << light.position.y << light.position.z << light.azimuth << light.elevation
            << light.outerAngle;
    }
}

bool woodPanel(const Entity& entity)
{
    if (!entity.panel)
        return false;
    // Lower case makes the test indifferent to capitals: "Red Oak" becomes "red oak" and matches.
    // It looks for substrings, so a name that merely contains one of them counts as well.
    const QString name = entity.panel->material.toLower();
    return name.contains(QStringLiteral("wood")) || name.contains(QStringLiteral("oak")) || name.contains(QStringLiteral("木"));
}

} // namespace

// ---- the switch and the release ----

bool Viewport::setPresentationMode(bool on)
{
    ViewportPresentationState& p = *presentationState;
    if (!on) {
        resetLivePathPreview();
        // The GL objects can be deleted only with the context current. Without a context only the
        // flags change.
        if (context()) {
            makeCurrent();
            PresentationResources& r = presentationState->gl;
            r.deleteSunShadowMap(*this);
            r.releaseOpticalScene(*this);
            r.releaseMirrors(*this);
            r.releaseHdrEnvironment(*this);
            r.releasePhotographicTargets(*this);
            releaseLocalShadows();
            releaseVolumetricLight();
            // The key stands for an image whose target has just been released, so it goes with it.
            presentationState->cachedFrameKey.clear();
            releaseRayTracingResources();
            doneCurrent();
        }
        displayState->presentationMode = false;
        update();
        return true;
    }
    // A widget that has not been shown has no context to build programs in. The mode stays as it
    // was, and renderError holds the message for the user.
    if (!isValid() || !context()) {
        p.renderError = QStringLiteral("3D 視窗尚未就緒，請先顯示模型畫面。");
        return false;
    }
    makeCurrent();
    // The program and the shadow map are made before the mode changes, so a failure is returned to
    // the caller and the modelling display stays on.
    if (!ensurePresentationProgram(false, false)) {
        doneCurrent();
        return false;
    }
    const bool shadowed = renderSunShadowMap();
    // Comes before the test of the result, so the context is given back on both outcomes.
    doneCurrent();
    if (!shadowed)
        return false;
    setDisplayMode(0);
    displayState->presentationMode = true;
    update();
    return true;
}

// Needs the GL context current, since it deletes textures and does not make it current itself,
// unlike the switch above.
void Viewport::releaseRenderResources()
{
    releaseRayTracingResources();
    ViewportPresentationState& p = *presentationState;
    // The cache entries hold the texture names, so the textures are deleted before the cache is
    // cleared; afterwards the names would be gone.
    for (const MaterialTextureEntry& entry : std::as_const(p.materialTextureCache))
        glDeleteTextures(1, &entry.texture);
    p.materialTextureCache.clear();
    p.materialTextureBytes = 0;
    presentationState->gl.release(*this);
    presentationState->cachedFrameKey.clear();
    // The environment goes together with the source and bytes it was made from, which the frame
    // compares to decide whether it is up to date.
    pathState->dxrHdrEnvironment.reset();
    pathState->dxrHdrSource = 0;
    pathState->dxrHdrBytes.clear();
}

// ---- programs and fixed textures ----

bool Viewport::ensurePresentationProgram(bool hdrEnvironment, bool rayTracing)
{
    return presentationState->gl.ensureProgram(*this, hdrEnvironment, rayTracing, presentationState->renderError);
}

void Viewport::bindPresentationTextures()
{
    presentationState->gl.bindTextures(*this);
}

// ---- the sun shadow map ----

bool Viewport::renderSunShadowMap()
{
    ViewportPresentationState& p = *presentationState;
    const varno::render::Settings& s = p.renderSettings;
    // No sun shadow is not a failure. An older map may stay in place: the frame tests the same
    // settings before it turns shadows on, so it is not used for shading.
    if (!s.sunEnabled || s.sunlight <= 0.0f || !s.shadows || s.shadowStrength <= 0.0f)
        return true;
    // Camera and material settings are not part of the signature, so orbiting the view leaves the
    // shadow map as it is.
    QByteArray signature = presentationSceneSignature(*this);
    {
        QDataStream out(&signature, QIODevice::Append);
        out << s.sunAzimuth << s.sunElevation << static_cast<qint32>(s.shadowSize)
            << static_cast<qint8>(walkState->walkMode) << walkState->walkFloorZ;
    }
    PresentationResources& r = p.gl;
    // The framebuffer is tested too, because a released map can leave its signature behind.
    if (signature == r.sun.signature && r.sun.framebuffer != 0)
        return true;
    ScopedTimer timer("presentation_sun_shadow");

    // Declared before the allocation, so its destructor also runs when the allocation fails.
    DepthPassScope restore(*this);

    if (!r.allocateSunShadowMap(*this, s.shadowSize, p.renderError))
        return false;
    // The light volume is fitted to the scene's bounds. Stored bounds could predate a moved object
    // and leave it outside the map.
    p.cachedBounds.reset();
    const Bounds bounds = sceneBounds();
    const SunLightVolume volume = sunLightVolume(bounds, s.sunAzimuth, s.sunElevation);
    r.sun.lightMatrix = volume.lightMatrix;
    r.sun.width = volume.width;
    r.sun.depth = volume.depth;

    glBindFramebuffer(GL_FRAMEBUFFER, r.sun.framebuffer);
    restore.beginMap(r.sun.size, 2.0f, 4.0f);
    QString scratch;
    // Goes through the full object list, since something outside the camera's view can still cast
    // a shadow into it.
    for (const DisplayObject& object : sceneRenderer.objects)
        drawPresentationObject(object, true, false, scratch);
    // Set only after the objects are drawn, so a failed allocation is tried again by the next
    // frame.
    r.sun.signature = signature;
    countPresentation("presentation_shadow_rebuilds");
    return true;
}

// ---- what moves shadows ----

QByteArray presentationSceneSignature(const Viewport& viewport)
{
    QByteArray signature;
    QDataStream out(&signature, QIODevice::WriteOnly);
    // The renderer's version stands for the stored geometry. The section and the moved objects are
    // added because they change what casts a shadow.
    out << static_cast<qint64>(viewport.sceneRenderer.version);
    const SectionSettings& cut = viewport.sectionState->section;
    out << cut.enabled << cut.targetId << static_cast<qint32>(cut.axis) << cut.offset << cut.flipped;
    writeMovedObjects(out, viewport.walkState->walkMode, viewport.walkState->walkDoors,
                      viewport.transformState->transformPreview);
    return signature;
}

// ---- surface draws ----

// One object of the modelling view in its render materials, through the
// presentation program's preview branch (fixed light, no shadows or effects).
bool Viewport::drawMaterialPreview(const DisplayObject& object)
{
    if (!ensurePresentationProgram(false, false))
        return false;
    ViewportPresentationState& p = *presentationState;
    // The fixed textures are bound first; the white texture and the object's own materials are
    // then bound over them.
    bindPresentationTextures();
    QOpenGLShaderProgram& program = *p.gl.current;
    program.bind();
    program.setUniformValue("materialPreview", 1);
    // Samplers that the preview does not need still get units of their own. OpenGL refuses a draw
    // when samplers of different types, such as this array and a plain 2D map, point to one unit.
    program.setUniformValue("planarMirrorMap", 10);
    program.setUniformValue("planarMirrorCount", 0);
    program.setUniformValue("reflectionPass", 0);
    program.setUniformValue("sceneEffects", 0);
    program.setUniformValue("sceneNormal", 9);
    program.setUniformValue("shadows", 0);
    program.setUniformValue("lightMatrix", QMatrix4x4());
    program.setUniformValue("shadowMap", 0);
    program.setUniformValue("localLightCount", 0);
    program.setUniformValue("localLightData", 17);
    program.setUniformValue("albedoMap", 1);
    program.setUniformValue("normalMap", 2);
    program.setUniformValue("roughMap", 3);
    program.setUniformValue("heightMap", 4);
    // Unit 0 is where shadowMap reads. Shadows are off here, so a white texture stands in for the
    // map.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, p.gl.whiteTexture);
    QString scratch;
    // As a preview draw this is not culled, and pass modes 1 and 2 do not filter its batches.
    drawPresentationObject(object, false, true, scratch);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The modelling draws that follow set their own attributes but not these.
    glDisableVertexAttribArray(2);
    glDisableVertexAttribArray(3);
    countPresentation("material_preview_objects");
    return true;
}

void Viewport::drawPresentationObjects()
{
    // Carries the last bound material from one object to the next, so neighbours with the same
    // material skip the uniform and texture setup.
    QString scratch;
    const ViewportPresentationState& p = *presentationState;
    // The visible list is worked out for the main camera. A mirrored camera sees other objects, so
    // the mirror pass takes the full list.
    if (p.visibleListActive && !p.mirrorPass) {
        for (const DisplayObject* object : p.visibleObjects)
            drawPresentationObject(*object, false, false, scratch);
        return;
    }
    for (const DisplayObject& object : sceneRenderer.objects)
        drawPresentationObject(object, false, false, scratch);
}

// One routine for three uses. depthPass draws into the sun map with the light's matrix and the
// depth program; previewDraw draws in the modelling view; with both false it follows
// surfacePassMode and mirrorPass. The caller keeps scratch from object to object within a pass,
// starting from a null string. On return no program or vertex array is bound.
void Viewport::drawPresentationObject(const DisplayObject& object, bool depthPass, bool previewDraw, QString& scratch)
{
    if (object.hidden || object.guide || object.infiniteGuide || object.mesh.vertices.empty())
        return;
    ViewportPresentationState& p = *presentationState;
    const auto& materials = document->data().renderMaterials;
    // An id missing from the material table counts as opaque and not as a mirror, here and in the
    // test below.
    const auto transmits = [&materials](const QString& id) {
        const auto found = materials.constFind(id);
        return found != materials.cend() && found->transmission > 0.0;
    };
    const auto optical = [&materials](const QString& id) {
        const auto found = materials.constFind(id);
        return found != materials.cend() && (found->mirror || found->transmission > 0.0);
    };
    // The glass and mirror pass runs in every frame with an optical buffer: plain objects
    // leave it before anything is looked up for them.
    if (!depthPass && !previewDraw && p.surfacePassMode == 2 && object.renderFaceMaterials.isEmpty()
        && !optical(object.renderMaterial))
        return;
    const QMatrix4x4 m = objectMatrix(object.id);
    const TransformPreview& preview = transformState->transformPreview;
    // Culling starts above 300 objects. The object's matrix goes into the test, so the frustum is
    // compared in the object's own coordinates. An active move preview turns culling off, since a
    // copied object is also drawn at its old place, which this matrix does not cover.
    if (!depthPass && !previewDraw && sceneRenderer.objects.size() > 300 && !preview.active
        && !object.intersectsFrustum(cameraState->viewProjectionMatrix * m)) {
        countPresentation("culled_surface_passes");
        return;
    }
    const bool facePaint = !depthPass && !object.faceColors.isEmpty();
    // Must come before the buffers are bound below, as it returns the set that holds them; paint
    // is asked for only when the object has face colours.
    MeshBufferSet& set = prepareGpuScene(object, facePaint);
    QOpenGLShaderProgram& program = depthPass ? *p.gl.depthProgram : *p.gl.current;
    program.bind();
    if (!depthPass) {
        program.setUniformValue("useFacePaint", facePaint ? 1 : 0);
        program.setUniformValue("color", QVector4D(static_cast<float>(object.color.redF()),
                                                   static_cast<float>(object.color.greenF()),
                                                   static_cast<float>(object.color.blueF()), 1.0f));
        // The inverse placement takes points back into the entity's own frame, which lets a
        // pattern stay fixed to the object wherever it stands.
        program.setUniformValue("textureMatrix", trsfOf(localTransform(object.entity).Inverted()));
        program.setUniformValue("wood", p.renderSettings.panelGrain && woodPanel(object.entity) ? 1 : 0);
    }
    glBindVertexArray(glState->vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, set.faceBuffer);
    glEnableVertexAttribArray(0);
    // A vertex is six floats, 24 bytes: the position at byte 0 and the normal at byte 12.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
    // The vertex array is shared between draws. Left on, these two would go on reading the paint
    // or UV buffer of an earlier object.
    glDisableVertexAttribArray(2);
    glDisableVertexAttribArray(3);
    if (!depthPass) {
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(12));
        if (facePaint) {
            glBindBuffer(GL_ARRAY_BUFFER, set.paintBuffer);
            glEnableVertexAttribArray(2);
            // Four bytes for a colour, normalised by OpenGL, so 255 reaches the shader as 1.0.
            glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, 4, nullptr);
        }
        program.setUniformValue("useMeshUv", set.uvBuffer != 0 ? 1 : 0);
        if (set.uvBuffer != 0) {
            glBindBuffer(GL_ARRAY_BUFFER, set.uvBuffer);
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
        }
    }
    const bool sectioned = isSectioned(object.id);
    // Draws the object once for a given placement. It runs a second time when a copy preview shows
    // the same object in two places.
    const auto drawBatches = [&](const QMatrix4x4& matrix) {
        program.setUniformValue("mvp", (depthPass ? p.gl.sun.lightMatrix : cameraState->viewProjectionMatrix) * matrix);
        setSectionUniforms(program, matrix, sectioned);
        if (depthPass) {
            if (!object.renderFaceMaterials.isEmpty()) {
                for (const MeshRange& face : object.mesh.faceRanges) {
                    // A face without a material of its own falls back to the object's.
                    // Transmitting faces are left out of the map, so glass casts no solid shadow.
                    if (transmits(object.renderFaceMaterials.value(face.index, object.renderMaterial)))
                        continue;
                    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(face.first), static_cast<GLsizei>(face.count));
                    countPresentation("draw_calls");
                    countPresentation("presentation_shadow_draws");
                }
            } else if (!transmits(object.renderMaterial)) {
                glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(object.mesh.vertices.size()));
                countPresentation("draw_calls");
                countPresentation("presentation_shadow_draws");
            }
            return;
        }
        program.setUniformValue("model", matrix);
        program.setUniformValue("normalMatrix", matrix.normalMatrix());
        // Batches are kept by object id and rebuilt when the mesh serial, the object's material or
        // its face materials change.
        MaterialBatchEntry& entry = p.materialBatches[object.id];
        if (entry.geometryRevision != object.meshSerial || entry.material != object.renderMaterial
            || entry.faceMaterials != object.renderFaceMaterials || entry.batches.empty()) {
            entry.geometryRevision = object.meshSerial;
            entry.material = object.renderMaterial;
            entry.faceMaterials = object.renderFaceMaterials;
            entry.batches.clear();
            if (!object.renderFaceMaterials.isEmpty()) {
                for (const MeshRange& face : object.mesh.faceRanges) {
                    const QString id = object.renderFaceMaterials.value(face.index, object.renderMaterial);
                    const int first = static_cast<int>(face.first);
                    // Joins faces that share a material and follow on in the buffer: 0 to 29 and
                    // then 30 to 41 become one batch with first 0 and count 42. A gap or another
                    // material starts a new batch.
                    if (!entry.batches.empty() && entry.batches.back().material == id
                        && entry.batches.back().first + entry.batches.back().count == first)
                        entry.batches.back().count += static_cast<int>(face.count);
                    else
                        entry.batches.push_back({id, first, static_cast<int>(face.count)});
                }
            } else {
                entry.batches.push_back({object.renderMaterial, 0, static_cast<int>(object.mesh.vertices.size())});
            }
            countPresentation("material_batch_builds");
        }
        for (const MaterialBatch& batch : entry.batches) {
            const bool isOptical = optical(batch.material);
            // Mode 3 takes mirror batches only; glass and opaque ones are passed over.
            if (p.surfacePassMode == 3) {
                const auto found = materials.constFind(batch.material);
                if (found == materials.cend() || !found->mirror)
                    continue;
            }
            // Mode 1 leaves out glass and mirrors, mode 2 leaves out the rest, and mode 0 draws
            // both in one go.
            if (!previewDraw && ((p.surfacePassMode == 1 && isOptical) || (p.surfacePassMode == 2 && !isOptical)))
                continue;
            // A mirror is not drawn into a mirror's picture, whatever the pass mode.
            if (p.mirrorPass) {
                const auto found = materials.constFind(batch.material);
                if (found != materials.cend() && found->mirror)
                    continue;
            }
            // The material is already bound, so the setup is skipped. A preview draw binds afresh,
            // and a null scratch means that nothing has been bound yet.
            if (!previewDraw && scratch == batch.material && !scratch.isNull()) {
                countPresentation("walk_material_reuses");
            } else {
                bindRenderMaterialUniforms(batch.material, previewDraw, object.entity.kind == EntityKind::Mesh);
                // A null id is stored as a non-null string, since null is kept for "nothing bound
                // yet".
                scratch = batch.material.isNull() ? QStringLiteral("") : batch.material;
            }
            glDrawArrays(GL_TRIANGLES, batch.first, batch.count);
            countPresentation("draw_calls");
            countPresentation("presentation_surface_draws");
        }
    };
    drawBatches(m);
    // The first call draws the moved copy; the identity matrix draws the source where it is
    // stored.
    if (preview.active && preview.copy && preview.ids.contains(object.id))
        drawBatches(QMatrix4x4());
    glDisableVertexAttribArray(2);
    glDisableVertexAttribArray(3);
    glBindVertexArray(0);
    program.release();
}

// Draws one large quad under the scene with the surface program. The program keeps uniform values
// between draws, so what the last object left behind, such as paint, wood, section and material,
// has to be overwritten here.
void Viewport::drawGroundPlane()
{
    ViewportPresentationState& p = *presentationState;
    const varno::render::Settings& s = p.renderSettings;
    if (!s.ground)
        return;
    GroundSun sun;
    sun.lit = s.sunEnabled && s.sunlight > 0.0f;
    sun.azimuthDegrees = s.sunAzimuth;
    sun.elevationDegrees = s.sunElevation;
    const Bounds scene = sceneBounds();
    // While walking, the ground lies at the walk floor; otherwise it lies at the lowest point of
    // the scene.
    const Bounds r = groundBounds(scene, walkState->walkMode ? walkState->walkFloorZ : scene.min.z, sun);
    PresentationResources& gl = p.gl;
    // Built once and reused. Two triangles span -1 to 1 with normals pointing up: six vertices of
    // six floats make the 36 values.
    if (gl.groundBuffer == 0) {
        const float quad[36] = {-1, -1, 0, 0, 0, 1, 1, -1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1,
                                -1, -1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, -1, 1, 0, 0, 0, 1};
        glGenBuffers(1, &gl.groundBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, gl.groundBuffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    }
    QMatrix4x4 model;
    // Scaling acts first and the shift second. Bounds from -200 to 600 in x give centre 200 and
    // half width 400, so the quad's -1 lands on -200 and its 1 on 600.
    model.translate(static_cast<float>((r.min.x + r.max.x) / 2.0), static_cast<float>((r.min.y + r.max.y) / 2.0),
                    static_cast<float>(r.min.z));
    model.scale(static_cast<float>((r.max.x - r.min.x) / 2.0), static_cast<float>((r.max.y - r.min.y) / 2.0), 1.0f);
    QOpenGLShaderProgram& program = *gl.current;
    program.bind();
    program.setUniformValue("mvp", cameraState->viewProjectionMatrix * model);
    program.setUniformValue("model", model);
    program.setUniformValue("normalMatrix", model.normalMatrix());
    // The ground is not cut by the section, even when the object drawn before it was.
    program.setUniformValue("sectionEnabled", 0);
    program.setUniformValue("useFacePaint", 0);
    program.setUniformValue("wood", 0);
    program.setUniformValue("color", QVector4D(0.70f, 0.71f, 0.72f, 1.0f));
    program.setUniformValue("hasMaterial", 0);
    program.setUniformValue("ior", 1.52f);
    program.setUniformValue("materialAnisotropy", 0.0f);
    program.setUniformValue("transmission", 0.0f);
    program.setUniformValue("mirrorSurface", 0);
    program.setUniformValue("textureMatrix", QMatrix4x4());
    program.setUniformValue("metallic", 0.0f);
    program.setUniformValue("roughness", 0.85f);
    program.setUniformValue("useMeshUv", 0);
    glBindVertexArray(glState->vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, gl.groundBuffer);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(12));
    // The vertex array is shared with the object draws, and the quad has neither paint nor UV data
    // to feed these two.
    glDisableVertexAttribArray(2);
    glDisableVertexAttribArray(3);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    countPresentation("draw_calls");
    glBindVertexArray(0);
    program.release();
}

// ---- the frame ----

void setPresentationLightingUniforms(Viewport& viewport, float span, bool shadowsOn)
{
    const varno::render::Settings& s = viewport.presentationState->renderSettings;
    // The program must already be bound, since setting uniforms acts on the bound program and this
    // function does not bind it.
    QOpenGLShaderProgram& program = *viewport.presentationState->gl.current;
    const Vec3 eye = viewport.orbitEye();
    program.setUniformValue("eye", QVector3D(static_cast<float>(eye.x), static_cast<float>(eye.y), static_cast<float>(eye.z)));
    // Stays zero in perspective; in a parallel view it is the unit direction from the target to
    // the eye.
    QVector3D parallel;
    if (!viewport.cameraState->perspective) {
        const QVector3D target(viewport.cameraState->cameraTarget[0], viewport.cameraState->cameraTarget[1],
                               viewport.cameraState->cameraTarget[2]);
        parallel = (QVector3D(static_cast<float>(eye.x), static_cast<float>(eye.y), static_cast<float>(eye.z)) - target)
                       .normalized();
    }
    program.setUniformValue("parallelView", parallel);
    program.setUniformValue("lightDirection", sunDirection(s.sunAzimuth, s.sunElevation));
    program.setUniformValue("lightMatrix", viewport.presentationState->gl.sun.lightMatrix);
    program.setUniformValue("dxrComposite", 0);
    program.setUniformValue("dxrSourceGuide", 0);
    program.setUniformValue("physicalLighting", s.physicalLighting ? 1 : 0);
    program.setUniformValue("cloudCover", s.cloudCover);
    program.setUniformValue("skyTurbidity", s.skyTurbidity);
    program.setUniformValue("materialPreview", 0);
    program.setUniformValue("contactShadows", s.contactShadows ? 1 : 0);
    program.setUniformValue("contactStrength", s.contactStrength);
    program.setUniformValue("bounceStrength", s.bounce);
    program.setUniformValue("screenReflections", s.screenReflections ? 1 : 0);
    program.setUniformValue("photographicSamples", viewport.presentationState->photographicSamples);
    program.setUniformValue("reflectionSteps", viewport.presentationState->reflectionSteps);
    // Effect sizes follow the scene's span within limits. A span of 4000 gives a contact radius of
    // 100, a bounce radius of 720 and a shadow span of 13000. At a span of 400 the lower limit of
    // 25 holds for contact, and at 20000 the upper limit of 300.
    program.setUniformValue("contactRadius", std::clamp(span * 0.025f, 25.0f, 300.0f));
    program.setUniformValue("bounceRadius", std::clamp(span * 0.18f, 150.0f, 1200.0f));
    program.setUniformValue("sunAngularRadius", s.sunAngularRadius);
    program.setUniformValue("shadowWorldSpan", std::max(span * 3.25f, 500.0f));
    program.setUniformValue("sunColor", temperatureColour(s.sunTemperature));
    program.setUniformValue("shadowSoftness", s.shadowSoftness);
    program.setUniformValue("shadowStrength", s.shadowStrength);
    program.setUniformValue("shadowBias", s.shadowBias);
    program.setUniformValue("dxrProbeReady", 0);
    program.setUniformValue("ambient", s.ambient);
    // A disabled sun becomes zero strength, so the shader needs no switch of its own for it.
    program.setUniformValue("sunlight", s.sunEnabled ? s.sunlight : 0.0f);
    program.setUniformValue("exposure", s.exposure);
    program.setUniformValue("roughness", s.roughness);
    program.setUniformValue("metallic", s.metallic);
    program.setUniformValue("shadows", shadowsOn ? 1 : 0);
    // The pass switches end at 0. A pass that needs one sets it after this call, because calling
    // this again clears it.
    program.setUniformValue("planarMirrorCount", 0);
    program.setUniformValue("reflectionPass", 0);
    program.setUniformValue("mirrorCapturePass", 0);
    program.setUniformValue("dxrGuidePass", 0);
    program.setUniformValue("opticalScene", 0);
    program.setUniformValue("sceneEffects", 0);
}

// Returns true when a picture reached the framebuffer that was bound on entry, either drawn or
// resolved again from the last HDR image. It returns false when a step fails. It needs the GL
// context current and a viewport set to the output size, since the render size is read from there.
bool Viewport::paintPresentation()
{
    ScopedTimer timer("presentation_cpu");
    ViewportPresentationState& p = *presentationState;
    analyzeRenderScene();
    const bool suspended = p.rayTracingSuspended;
    // Dragging the sun pauses ray tracing for this frame. It has to be set before the program is
    // chosen, which depends on it. The guard does not exist yet, so the failure just below puts
    // the flag back by hand.
    if (p.sunPreview.active && !p.exportingImage)
        p.rayTracingSuspended = true;
    if (!ensurePresentationProgram(p.renderSettings.hdrEnvironment != 0, p.hardwareRayTracing && !p.rayTracingSuspended)) {
        p.rayTracingSuspended = suspended;
        return false;
    }
    // A full copy taken before the limits below change the settings through s; the guard writes it
    // back, so these changes last one frame.
    const varno::render::Settings kept = p.renderSettings;
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    varno::render::Settings& s = p.renderSettings;
    const bool boosted = s.previewQuality == 3 || (p.exportingImage && s.outputQuality == 1);
    if (boosted) {
        // Doubles the map within limits: 512 is first raised to 1024 and gives 2048, 1500 gives
        // 3000, and 3000 stops at 4096 or at the driver's texture limit if that is lower.
        s.shadowSize = std::min({4096, static_cast<int>(maxTexture), 2 * std::max(s.shadowSize, 1024)});
        s.localShadowSize = std::min(2 * s.localShadowSize, 1024);
        s.volumeSteps = std::max(s.volumeSteps, p.exportingImage && s.outputQuality == 1 ? 96 : 64);
        p.photographicSamples = 24;
        // A detailed export may use the full texture size; a boosted preview stops at 1536.
        p.opticalMaxSide = p.exportingImage && s.outputQuality == 1 ? maxTexture : std::min(maxTexture, 1536);
    } else if (s.previewQuality == 1) {
        p.photographicSamples = 8;
        p.opticalMaxSide = 512;
    } else {
        p.photographicSamples = 16;
        p.opticalMaxSide = 1024;
        // Quality 0 adapts to the machine and the scene: many objects, a small texture limit or a
        // suspected software renderer bring it down to 8 samples and a side of 768.
        if (s.previewQuality == 0
            && (sceneRenderer.objects.size() > 300 || maxTexture < 8192
                || glState->graphicsInfo.value(QStringLiteral("software_renderer_suspected")).toBool())) {
            p.photographicSamples = 8;
            p.opticalMaxSide = 768;
        }
    }

    GLint entryFramebuffer = 0;
    GLint view[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &entryFramebuffer);
    glGetIntegerv(GL_VIEWPORT, view);
    const bool srgb = glIsEnabled(GL_FRAMEBUFFER_SRGB);
    const bool seamless = glIsEnabled(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // Switched off so that OpenGL does not convert the values again as they are written.
    glDisable(GL_FRAMEBUFFER_SRGB);
    // The blend state is read much later. Until then this flag keeps the guard from setting
    // blending to a value that was not read.
    bool blendKnown = false;
    bool blend = false;
    // Covers the early returns below. It puts back the entry framebuffer, the viewport, the kept
    // settings and the ray tracing flag. It holds references and a pointer to locals, so those
    // must be declared before it.
    struct Restore {
        Viewport& v;
        ViewportPresentationState& p;
        const varno::render::Settings& kept;
        bool suspended;
        GLint framebuffer;
        GLint* view;
        bool srgb;
        bool seamless;
        bool& blendKnown;
        bool& blend;
        ~Restore()
        {
            if (srgb)
                v.glEnable(GL_FRAMEBUFFER_SRGB);
            if (!seamless)
                v.glDisable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
            v.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
            v.glViewport(view[0], view[1], view[2], view[3]);
            v.glDepthFunc(GL_LESS);
            v.glActiveTexture(GL_TEXTURE0);
            if (blendKnown) {
                if (blend)
                    v.glEnable(GL_BLEND);
                else
                    v.glDisable(GL_BLEND);
                v.glBindTexture(GL_TEXTURE_2D, 0);
            }
            p.renderSettings = kept;
            p.rayTracingSuspended = suspended;
        }
    } restore{*this, p, kept, suspended, entryFramebuffer, view, srgb, seamless, blendKnown, blend};

    QSize renderSize(view[2], view[3]);
    // Taken with the full view size, before motion is known; appendFrameKey adds the size that is
    // really rendered.
    QByteArray key = presentationFrameKey(*this, renderSize);
    bool moving = false;
    if (walkState->walkMode && !p.exportingImage) {
        // The timer is found by its object name among the direct children. While it runs, the walk
        // counts as moving, and without such a timer the frame counts as still.
        const auto* motion = findChild<QTimer*>(QStringLiteral("walkRenderMotion"), Qt::FindDirectChildrenOnly);
        moving = motion && motion->isActive();
    }
    if (moving) {
        const double pixels = double(renderSize.width()) * double(renderSize.height());
        if (pixels > 1166400.0) {
            // The root spreads the cut evenly over both sides: 1920 by 1080 is 2073600 pixels, the
            // ratio is 0.5625 and the scale 0.75, which gives 1440 by 810.
            const double scale = std::sqrt(1166400.0 / pixels);
            renderSize = QSize(std::max(1, static_cast<int>(std::lround(renderSize.width() * scale))),
                               std::max(1, static_cast<int>(std::lround(renderSize.height() * scale))));
            s.antiAliasing = std::min(s.antiAliasing, 2);
            countPresentation("walk_scaled_frames");
        }
        // These caps only lower values, so a preview that is already lighter keeps its own.
        p.photographicSamples = std::min(p.photographicSamples, 8);
        p.opticalMaxSide = std::min(p.opticalMaxSide, 768);
        if (s.volumetrics)
            countPresentation("moving_volume_frames");
    }
    // Steps follow the load: 24 while moving, 96 when boosted, 32 at 8 samples or fewer, otherwise
    // 56.
    p.reflectionSteps = moving ? 24 : boosted ? 96 : p.photographicSamples <= 8 ? 32 : 56;
    appendFrameKey(*this, key, moving, renderSize);
    // The live path preview follows this frame's key: a change restarts it, a
    // held button or a drag stops it. Its image wants a sharper optical buffer.
    const GLuint liveTexture = p.exportingImage ? 0 : prepareLivePathPreview(key, renderSize);
    if (liveTexture != 0)
        p.opticalMaxSide
            = std::max(p.opticalMaxSide, std::min(static_cast<int>(maxTexture), s.gpuBudgetMiB < 512 ? 1280 : 1920));
    const float distance = cameraState->cameraDistance;
    // The far limit grows with the camera distance: 500 gives 60000. In a parallel view the depth
    // range runs as far behind the eye as in front of it.
    const float far = 100.0f * distance + 10000.0f;
    PhotographicResolve resolve;
    resolve.target = static_cast<GLuint>(entryFramebuffer);
    resolve.renderSize = renderSize;
    resolve.vertexArray = glState->vertexArray;
    resolve.perspective = cameraState->perspective;
    resolve.depthRange = QVector2D(cameraState->perspective ? nearPlaneDistance(distance) : -far, far);
    resolve.exposure = s.exposure;
    resolve.whiteBalance = s.whiteBalance;
    resolve.pathTexture = liveTexture;
    PresentationResources& r = p.gl;
    // The framebuffer is tested as well, because the key alone does not prove that the image still
    // exists. Resolving again still takes the current live path texture, so its progress can show
    // while the frame itself stays the same.
    if (r.photographic.framebuffer != 0 && key == p.cachedFrameKey) {
        r.resolvePhotographicFrame(*this, resolve);
        countPresentation("photographic_frame_cache_hits");
        countPresentation("presentation_frames");
        return true;
    }
    // Cleared until this frame is finished, so a failure below does not leave the last frame's
    // claim standing. Exports do not touch it.
    if (!p.exportingImage)
        p.rayTracedFrameShown = false;
    if (renderSize != QSize(view[2], view[3]))
        glViewport(0, 0, renderSize.width(), renderSize.height());
    if (!r.ensurePhotographicTargets(*this, s, displayState->backgroundColor, p.renderError))
        return false;
    // Handed to the environment upload. It rebuilds the tracer's copy only when there is none yet
    // or when the source or the image bytes differ from those it was made from.
    const auto refreshTracerEnvironment = [this](int source, const QByteArray& bytes, const HdrPanorama& panorama) {
        ViewportPathState& state = *pathState;
        if (state.dxrHdrEnvironment && state.dxrHdrSource == source && state.dxrHdrBytes == bytes)
            return;
        state.dxrHdrEnvironment = makeDxrHdrEnvironment(panorama);
        state.dxrHdrSource = source;
        state.dxrHdrBytes = bytes;
    };
    if (!r.uploadHdrEnvironment(*this, s.hdrEnvironment, document->data().hdrImage, p.renderError,
                                refreshTracerEnvironment))
        return false;
    glState->graphicsInfo.insert(QStringLiteral("hdr_msaa_effective_samples"), r.photographic.effectiveSamples);
    // Drops batches of objects that have left the scene, once for each scene version, so the cache
    // does not grow with deleted ids.
    if (p.batchPruneRevision != sceneRenderer.version) {
        QSet<QString> shown;
        for (const DisplayObject& object : sceneRenderer.objects)
            shown.insert(object.id);
        for (auto entry = p.materialBatches.begin(); entry != p.materialBatches.end();)
            entry = shown.contains(entry.key()) ? std::next(entry) : p.materialBatches.erase(entry);
        p.batchPruneRevision = sceneRenderer.version;
    }
    // Read just before the frame starts changing the blend state; from here on the guard restores
    // it.
    blend = glIsEnabled(GL_BLEND);
    blendKnown = true;

    const GLuint hdrTarget = r.photographic.multisampleActive ? r.photographic.multisampleFramebuffer : r.photographic.framebuffer;
    // The shadow passes can bind framebuffers and viewports of their own, so the HDR target and
    // its viewport are set again right after them.
    if (!renderSunShadowMap() || !updateLocalShadows())
        return false;
    glBindFramebuffer(GL_FRAMEBUFFER, hdrTarget);
    glViewport(0, 0, renderSize.width(), renderSize.height());
    bindPresentationTextures();
    if (!bindLightGrid(*r.current))
        return false;

    const float span = p.sceneAnalysis.spanMm;
    // The same settings that decide whether renderSunShadowMap draws, plus a texture to read. An
    // old map left by a sun now switched off is therefore not sampled.
    const bool shadowsOn = s.sunlight > 0.0f && s.sunEnabled && s.shadowStrength > 0.0f && s.shadows && r.sun.texture != 0;
    QOpenGLShaderProgram& program = *r.current;
    program.bind();
    setPresentationLightingUniforms(*this, span, shadowsOn);
    // The maximum avoids a division by zero when no shadow map has been made.
    program.setUniformValue("shadowTexel", 1.0f / static_cast<float>(std::max(r.sun.size, 1)));
    program.setUniformValue("shadowMap", 0);
    program.setUniformValue("albedoMap", 1);
    program.setUniformValue("normalMap", 2);
    program.setUniformValue("roughMap", 3);
    program.setUniformValue("heightMap", 4);
    program.setUniformValue("sceneColor", 5);
    program.setUniformValue("sceneDepth", 6);
    program.setUniformValue("sceneNormal", 9);
    program.setUniformValue("sceneVP", cameraState->viewProjectionMatrix);
    program.setUniformValue("sceneInverseVP", cameraState->viewProjectionMatrix.inverted());
    program.setUniformValue("outputSize", QVector2D(static_cast<float>(renderSize.width()), static_cast<float>(renderSize.height())));
    // A span of 4000 gives a step of 8; below 375 the lower limit of 0.75 holds.
    program.setUniformValue("sceneStep", std::max(span / 500.0f, 0.75f));
    r.setHdrEnvironmentUniforms(*this, program, s,
                                s.environment == 1 || (s.environment == 0 && p.sceneAnalysis.interiorHeuristic));
    program.release();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, r.sun.texture != 0 ? r.sun.texture : r.whiteTexture);

    // The state is set in full, because the passes before this one and the modelling view may have
    // left other values.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);

    // Runs ahead of the main surfaces, which sample its layers. It sets the mirror uniforms last,
    // after the lighting uniforms have zeroed the plane count.
    if (!renderPlanarMirrors(key, renderSize, hdrTarget, span, shadowsOn))
        return false;
    const bool volumetric = s.volumetrics && s.volumeDensity > 0.0f && s.volumeStrength > 0.0f;
    p.visibleListActive = false;
    // The visible list serves only large scenes in a moving perspective walk. A section, a move
    // preview or an active mirror can show objects that it would leave out. The mirror count is
    // written by the pass just above, so this test must follow it.
    if (moving && p.walkOcclusion && cameraState->perspective && sceneRenderer.objects.size() > 300
        && !sectionState->section.enabled && !transformState->transformPreview.active
        && glState->graphicsInfo.value(QStringLiteral("planar_mirror_active_planes")).toInt() == 0) {
        p.visibleObjects = walkVisibility();
        p.visibleListActive = true;
    }
    // Clears the flag on the early returns too. The list holds pointers to scene objects and must
    // not be used after this frame, when the scene may have changed.
    struct VisibleList {
        ViewportPresentationState& p;
        ~VisibleList() { p.visibleListActive = false; }
    } visibleList{p};
    const bool optical = renderOpticalScene();
    // A missing optical buffer is accepted for plain surfaces, which are then drawn in one pass,
    // but volumetric light needs its depth.
    if (!optical && volumetric) {
        p.renderError = QStringLiteral("體積光所需的深度緩衝區未能建立。");
        return false;
    }
    // The tracer starts from this frame's surfaces, so its result is known
    // before they are drawn and composited into them.
    bool rayTraced = false;
    if (rayTracingActive(*this)) {
        rayTraced = captureDxrSurface(key, optical);
        // On the screen a failed trace falls back to the surfaces drawn below. An export stops
        // with the reason instead of delivering a picture made in another way.
        if (!rayTraced && p.exportingImage) {
            const QString& reason = pathState->rayTracingError;
            p.renderError = QStringLiteral("RTX / DXR: ")
                + (reason.isEmpty() ? QStringLiteral("No usable surface buffer for ray tracing") : reason);
            return false;
        }
        // The capture may leave another framebuffer bound, so the HDR target is set again.
        glBindFramebuffer(GL_FRAMEBUFFER, hdrTarget);
        glViewport(0, 0, renderSize.width(), renderSize.height());
    }
    glState->graphicsInfo.insert(QStringLiteral("optical_width"), optical ? r.optical.size.width() : 0);
    glState->graphicsInfo.insert(QStringLiteral("optical_height"), optical ? r.optical.size.height() : 0);
    program.bind();
    if (rayTraced)
        bindDxrComposite(*this, program, *pathState, cameraState->viewProjectionMatrix, r.optical.world,
                         p.exportingImage);
    // These two come after the lighting uniforms, which set both to 0.
    program.setUniformValue("opticalScene", optical ? 1 : 0);
    program.setUniformValue("sceneEffects", optical ? 1 : 0);
    program.release();
    if (optical)
        r.bindOpticalScene(*this);
    setProbeUniforms(program, optical);
    if (!r.drawHdrBackground(*this, cameraState->viewProjectionMatrix.inverted(), s, false, glState->vertexArray,
                             p.renderError))
        return false;
    {
        ScopedTimer surfaces("presentation_surfaces");
        // With an optical buffer, opaque surfaces and the ground come first, and glass and mirrors
        // follow in a second pass that reads the buffer. Without one, mode 0 draws both kinds
        // together.
        p.surfacePassMode = optical ? 1 : 0;
        drawPresentationObjects();
        drawGroundPlane();
        if (optical) {
            p.surfacePassMode = 2;
            drawPresentationObjects();
        }
        // Back to 0, so that later draws through the same routine are not filtered.
        p.surfacePassMode = 0;
    }
    if (!renderVolumetricLight(moving))
        return false;

    // Stored after the last pass that can fail, so a frame that stopped part way is drawn again
    // instead of being taken from the cache.
    p.cachedFrameKey = key;
    ScopedTimer resolving("presentation_photographic_resolve");
    r.resolvePhotographicFrame(*this, resolve);
    if (!p.exportingImage)
        p.rayTracedFrameShown = rayTraced;
    countPresentation("presentation_frames");
    return true;
}

} // namespace ruvo
