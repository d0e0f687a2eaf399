// Interior light data for the presentation shaders: the depth maps of every
// emitter in one texture array, and the light data texture with its cell grid.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_presentation_passes.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_presentation_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include "model/records/scoped_timer.h"

#include <QDataStream>
#include <QIODevice>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ruvo {

namespace {

// Renders depth maps for the scene's lights into the layers of one texture array, then gives the
// light records and their cell grid to a shader program. updateLocalShadows lays out the layers
// and redraws only lights whose signature or place has changed, storing matrices and planes in the
// shadow cache. bindLightGrid packs its records from that cache, so it should run after the shadow
// update. Both work on the presentation state's GL resources and need a current GL context.
struct CubeFace {
    QVector3D look;
    QVector3D up;
};

// The faces run +X, -X, +Y, -Y, +Z, -Z, and face k is drawn into layer firstLayer + k, so the
// order is part of the stored data. The two Y faces take Z as up, because an up vector along the
// look direction gives no valid view.
constexpr CubeFace cubeFaces[6] = {{{1, 0, 0}, {0, -1, 0}}, {{-1, 0, 0}, {0, -1, 0}}, {{0, 1, 0}, {0, 0, 1}},
                                   {{0, -1, 0}, {0, 0, -1}}, {{0, 0, 1}, {0, -1, 0}}, {{0, 0, -1}, {0, -1, 0}}};

// Layers are handed out in steps of this count: two point lights followed by a spot take layers 0
// to 5, 6 to 11 and 12.
int facesOf(const RenderLight& light)
{
    return light.spot ? 1 : 6;
}

} // namespace

void Viewport::releaseLocalShadows()
{
    presentationState->gl.releaseLocalShadows(*this);
}

// Returns false only when the framebuffer cannot be completed, with renderError set. Shadows
// switched off, no emitters or an empty layout release the maps and count as success.
bool Viewport::updateLocalShadows()
{
    ViewportPresentationState& p = *presentationState;
    const varno::render::Settings& s = p.renderSettings;
    PresentationResources& r = p.gl;
    if (!s.localShadows) {
        releaseLocalShadows();
        return true;
    }
    const std::vector<RenderLight> emitters = renderLightEmitters();
    if (emitters.empty()) {
        releaseLocalShadows();
        return true;
    }
    GLint maxTexture = 0;
    GLint maxLayers = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &maxLayers);
    // The layout is worked out around the eye in perspective, and around the camera target in a
    // parallel view.
    const Vec3 eye = cameraState->perspective ? orbitEye() : cameraPose().target;
    const LocalShadowLayout layout = localShadowLayout(emitters, s.localShadowSize, maxTexture, maxLayers, eye);
    if (layout.layers == 0) {
        releaseLocalShadows();
        return true;
    }
    ScopedTimer timer("local_shadow_update");
    DepthPassScope restore(*this);
    // Each face's draws read the sun map's matrix; it is the sun's again on every way out.
    struct KeepSunMatrix {
        QMatrix4x4& matrix;
        QMatrix4x4 kept;
        ~KeepSunMatrix() { matrix = kept; }
    } keepSun{r.sun.lightMatrix, r.sun.lightMatrix};

    LocalShadowMap& maps = r.localShadows;
    // The array is rebuilt whenever the layer count or face size differs, as its storage has one
    // size for all lights.
    if (layout.layers != maps.layerCount || layout.faceSize != maps.faceSize || maps.framebuffer == 0) {
        releaseLocalShadows();
        glActiveTexture(GL_TEXTURE7);
        glGenTextures(1, &maps.texture);
        glBindTexture(GL_TEXTURE_2D_ARRAY, maps.texture);
        glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_DEPTH_COMPONENT24, layout.faceSize, layout.faceSize, layout.layers, 0,
                     GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenFramebuffers(1, &maps.framebuffer);
        maps.layerCount = layout.layers;
        maps.faceSize = layout.faceSize;
        countPresentation("local_shadow_allocations");
        // Four bytes are counted per depth texel: six layers of 1024 x 1024 come to 25,165,824
        // bytes.
        countPresentation("local_shadow_allocated_bytes", 4.0 * layout.faceSize * layout.faceSize * layout.layers);
    }

    // Each light's signature starts with the scene's, so a change in the scene signature redraws
    // every kept light.
    QByteArray scene = presentationSceneSignature(*this);
    QSet<QString> seen;
    int layer = 0;
    QString scratch;
    for (std::size_t index : layout.kept) {
        const RenderLight& light = emitters[index];
        const int faces = facesOf(light);
        seen.insert(light.id);
        QByteArray signature = scene;
        {
            QDataStream out(&signature, QIODevice::Append);
            // These values shape the depth image. The aim and cone angle count for spots only,
            // since a point light looks in all six directions anyway.
            out << light.position.x << light.position.y << light.position.z << light.spot << light.range;
            if (light.spot)
                out << light.azimuth << light.elevation << light.outerAngle;
        }
        // A light seen for the first time gets an empty entry here, whose blank signature cannot
        // match and so forces a draw.
        LocalShadowEntry& entry = maps.cache[light.id];
        // The layer has to match as well. If a point light ahead of this one goes away, this light
        // moves down six layers and its old depth images are no longer in the right place.
        if (entry.signature == signature && entry.firstLayer == layer && entry.faceCount == faces) {
            layer += faces;
            continue;
        }
        entry.firstLayer = layer;
        entry.faceCount = faces;
        // The near plane is a thousandth of the range, held between 0.5 and 10: a range of 3000
        // gives 3, while a range of 200 gives 0.2 and is raised to 0.5.
        entry.nearPlane = static_cast<float>(std::clamp(0.001 * light.range, 0.5, 10.0));
        entry.farPlane = static_cast<float>(light.range);
        const QVector3D position(float(light.position.x), float(light.position.y), float(light.position.z));
        for (int k = 0; k < faces; ++k) {
            QVector3D look;
            QVector3D up;
            float field = 90.0f;
            if (light.spot) {
                const std::array<float, 3> aim = renderLightDirection(light);
                look = QVector3D(aim[0], aim[1], aim[2]);
                // Past a sine of 0.95, about 72 degrees up or down, the aim is close to the Z
                // axis. Y then serves as up, as lookAt breaks down when the two directions line
                // up.
                up = std::abs(std::sin(light.elevation * std::numbers::pi / 180.0)) > 0.95 ? QVector3D(0, 1, 0)
                                                                                          : QVector3D(0, 0, 1);
                field = static_cast<float>(light.outerAngle);
            } else {
                look = cubeFaces[k].look;
                up = cubeFaces[k].up;
            }
            QMatrix4x4 projection;
            // With a square image and a 90 degree field, the six faces of a point light meet at
            // their edges without gaps.
            projection.perspective(field, 1.0f, entry.nearPlane, entry.farPlane);
            QMatrix4x4 viewMatrix;
            viewMatrix.lookAt(position, position + look, up);
            const QMatrix4x4 faceMatrix = projection * viewMatrix;
            // Only the first face's matrix is stored. For a spot that is its whole map.
            if (k == 0)
                entry.matrix = faceMatrix;
            r.sun.lightMatrix = faceMatrix;
            glBindFramebuffer(GL_FRAMEBUFFER, maps.framebuffer);
            glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, maps.texture, 0, layer + k);
            // Only depth is attached, so colour drawing and reading are turned off; GL 3.2 would
            // otherwise call the framebuffer incomplete.
            glDrawBuffer(GL_NONE);
            glReadBuffer(GL_NONE);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                releaseLocalShadows();
                p.renderError = QStringLiteral("GPU 無法建立室內燈光陰影。");
                return false;
            }
            restore.beginMap(layout.faceSize, 1.0f, 1.0f);
            const TransformPreview& preview = transformState->transformPreview;
            for (const DisplayObject& object : sceneRenderer.objects) {
                const bool inside = object.intersectsFrustum(faceMatrix * objectMatrix(object.id));
                // While a copying transform is previewed, an object may show in two places. This
                // second test leaves out the object's matrix, so its untransformed place counts
                // too.
                const bool copied = preview.active && preview.copy && preview.ids.contains(object.id)
                    && object.intersectsFrustum(faceMatrix);
                if (inside || copied)
                    drawPresentationObject(object, true, false, scratch);
            }
            countPresentation("local_shadow_faces_rendered");
        }
        // The signature is stored only after all faces are drawn, so an entry never claims to be
        // current after a failed attempt.
        entry.signature = signature;
        countPresentation("local_shadow_lights_rebuilt");
        layer += faces;
    }
    // Entries of lights that were removed, or that the layout did not keep, are dropped so their
    // layers are not used again.
    for (auto entry = maps.cache.begin(); entry != maps.cache.end();)
        entry = seen.contains(entry.key()) ? std::next(entry) : maps.cache.erase(entry);
    return true;
}

// Uploads the light data and sets the uniforms that read it. Returns false with renderError set if
// the records cannot be packed.
bool Viewport::bindLightGrid(QOpenGLShaderProgram& program)
{
    ViewportPresentationState& p = *presentationState;
    PresentationResources& r = p.gl;
    const std::vector<RenderLight> emitters = renderLightEmitters();
    const int count = static_cast<int>(emitters.size());
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    std::optional<LightGridData> data = packLightRecords(emitters, r.localShadows.cache, maxTexture);
    if (!data) {
        p.renderError = QStringLiteral("GPU 無法載入場景燈光資料。 / The GPU cannot allocate the scene light data.");
        return false;
    }
    if (lightGridWanted(*data, count, maxTexture)) {
        setLightGridGeometry(*data, emitters);
        const LightGridTexture& cached = r.lightGrid;
        // The size in bytes of the finished texture, with its texels rounded up to whole rows of
        // 16-byte texels. With a width of 1024, 2500 texels fill 3 rows, which is 49,152 bytes.
        const qsizetype full = (lightGridTexels(*data, count) + data->width - 1) / data->width * data->width * 16;
        // At this point data holds only the records, which sit at the front of the cached bytes.
        // If they and the sizes agree, the grid behind them still fits and is reused instead of
        // built again. The size is tested first.
        if (cached.width == data->width && cached.bytes.size() == full
            && std::equal(data->bytes.cbegin(), data->bytes.cend(), cached.bytes.cbegin())) {
            data->bytes = cached.bytes;
            data->height = cached.height;
        } else {
            appendLightGrid(*data, count);
            countPresentation("light_grid_builds");
        }
    }
    // These are copied out because the upload below takes data by move.
    const int cells = data->cells;
    const QVector3D origin = data->origin;
    const QVector3D scale = data->scale;
    r.uploadLightGrid(*this, std::move(*data));
    const bool shadows = r.localShadows.texture != 0 && p.renderSettings.localShadows;
    program.bind();
    program.setUniformValue("localLightCount", count);
    program.setUniformValue("lightCells", cells);
    program.setUniformValue("lightGridOrigin", origin);
    program.setUniformValue("lightGridScale", scale);
    program.setUniformValue("localLightData", 17);
    program.setUniformValue("localShadows", shadows ? 1 : 0);
    program.setUniformValue("localShadowMap", 7);
    // A face size below 2 covers the case without maps, where the division would be by zero. A
    // 1024 face gives a texel of about 0.00098.
    program.setUniformValue("localShadowTexel",
                            r.localShadows.faceSize < 2 ? 1.0f : 1.0f / static_cast<float>(r.localShadows.faceSize));
    program.release();
    glActiveTexture(GL_TEXTURE7);
    // The sampler is given an array texture even without shadows, so unit 7 matches the sampler's
    // type.
    glBindTexture(GL_TEXTURE_2D_ARRAY, r.localShadows.texture != 0 ? r.localShadows.texture : r.fallbackDepthArray);
    glActiveTexture(GL_TEXTURE0);
    return true;
}

} // namespace ruvo
