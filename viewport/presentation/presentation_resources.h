#pragma once

#include "model/records/hdr_image.h"
#include "model/records/render_settings.h"
#include "viewport/presentation/light_grid.h"
#include "viewport/presentation/optical_scene_buffer.h"
#include "viewport/presentation/planar_mirrors.h"

#include <QByteArray>
#include <QColor>
#include <QMatrix4x4>
#include <QOpenGLFunctions_3_2_Core>
#include <QOpenGLShaderProgram>
#include <QSize>
#include <QString>
#include <QVector2D>
#include <QVector4D>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace ruvo {

// Adds to a performance counter while the performance log records.
void countPresentation(const char* name, double value = 1.0);

// The sun's depth map; rebuilt only when its signature changes.
struct SunShadowMap {
    GLuint framebuffer = 0;
    GLuint texture = 0;
    int size = 0;
    QByteArray signature;
    QMatrix4x4 lightMatrix;
    float width = 0.0f;
    float depth = 0.0f;
};

// Depth maps of every render-light emitter, one array layer per face.
struct LocalShadowMap {
    GLuint texture = 0;
    GLuint framebuffer = 0;
    int faceSize = 0;
    int layerCount = 0;
    QHash<QString, LocalShadowEntry> cache;
};

// The light data texture on unit 17 as last uploaded.
struct LightGridTexture {
    GLuint texture = 0;
    int width = 0;
    int height = 0;
    QByteArray bytes;
};

// The air's scattered light at reduced size, blended over the frame.
struct VolumetricLightBuffer {
    GLuint framebuffer = 0;
    GLuint texture = 0;
    QSize size{-1, -1};
    GLuint quad = 0;
    std::unique_ptr<QOpenGLShaderProgram> marchProgram = std::make_unique<QOpenGLShaderProgram>();
    std::unique_ptr<QOpenGLShaderProgram> upsampleProgram = std::make_unique<QOpenGLShaderProgram>();
};

// A depth-only pass's hold on the GL state: saves the framebuffer bindings
// and the viewport rectangle, and on leaving restores them with colour
// writes on, polygon offset off and texture unit 0 active.
class DepthPassScope {
public:
    explicit DepthPassScope(QOpenGLFunctions_3_2_Core& gl);
    ~DepthPassScope();
    // Sets up one square map of `size` in the bound framebuffer: depth only,
    // cleared, no blending or culling, with the polygon offset given.
    void beginMap(int size, float offsetFactor, float offsetUnits);
    DepthPassScope(const DepthPassScope&) = delete;
    DepthPassScope& operator=(const DepthPassScope&) = delete;

private:
    QOpenGLFunctions_3_2_Core& gl;
    GLint draw = 0;
    GLint read = 0;
    GLint view[4] = {0, 0, 0, 0};
};

// Adds the full-screen vertex shader and `fragmentSource`, binds `position` to 0 and links.
bool linkFullScreenProgram(QOpenGLShaderProgram& program, const QByteArray& fragmentSource);
// The volume buffer's size for a view of `view` pixels.
QSize volumetricBufferSize(const QSize& view, bool moving, int storedLights, bool exporting, int outputQuality,
                           int previewQuality);

// Linear HDR targets of the photographic pipeline.
struct PhotographicTargets {
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint depth = 0;
    QSize size{-1, -1};
    GLuint multisampleFramebuffer = 0;
    GLuint multisampleColour = 0;
    GLuint multisampleDepth = 0;
    int effectiveSamples = 0;
    bool multisampleActive = false;
    GLuint fullscreenQuadBuffer = 0;
    std::unique_ptr<QOpenGLShaderProgram> program = std::make_unique<QOpenGLShaderProgram>();
};

// What the photographic resolve needs besides its targets.
struct PhotographicResolve {
    GLuint target = 0;
    QSize renderSize;
    GLuint vertexArray = 0;
    bool perspective = true;
    QVector2D depthRange;
    float exposure = 1.0f;
    float whiteBalance = 6500.0f;
    // A path-traced image of the view, blended in where the raster frame lets it; 0 = none.
    GLuint pathTexture = 0;
};

// Every GL object of the presentation display that outlives one frame.
// Each function expects the owning context current.
struct PresentationResources {
    // Variant index: hdrEnvironment x 2 + rayTracing.
    std::array<std::unique_ptr<QOpenGLShaderProgram>, 4> variants{};
    std::unique_ptr<QOpenGLShaderProgram> depthProgram;
    QOpenGLShaderProgram* current = nullptr;
    GLuint brdfTexture = 0;
    GLuint whiteTexture = 0;
    GLuint fallbackDepthArray = 0;
    GLuint groundBuffer = 0;
    LightGridTexture lightGrid;
    LocalShadowMap localShadows;
    VolumetricLightBuffer volume;
    SunShadowMap sun;
    PhotographicTargets photographic;
    GLuint hdrCubeTexture = 0;
    int hdrUploadSource = 0;
    QByteArray hdrUploadBytes;
    std::array<float, 27> hdrIrradiance{};
    int hdrMaxLod = 0;
    std::unique_ptr<QOpenGLShaderProgram> hdrBackgroundProgram = std::make_unique<QOpenGLShaderProgram>();
    // Planar mirror images, one array layer per mirror, drawn from the mirrored camera;
    // with samples, drawn multisampled and resolved into their layer.
    GLuint mirrorArray = 0;
    GLuint mirrorFramebuffer = 0;
    GLuint mirrorDepth = 0;
    GLuint mirrorMultisampleFramebuffer = 0;
    GLuint mirrorMultisampleColour = 0;
    GLuint mirrorMultisampleDepth = 0;
    QSize mirrorSize{-1, -1};
    int mirrorLayers = 0;
    int mirrorSamples = 0;
    // The frame the images belong to (empty = none) and their planes.
    QByteArray mirrorKey;
    std::vector<PlanarMirrorPlane> mirrorPlanes;
    OpticalSceneBuffer optical;

    PresentationResources();

    // Makes the variant current, compiling it and the depth program on first use.
    bool ensureProgram(QOpenGLFunctions_3_2_Core& gl, bool hdrEnvironment, bool rayTracing, QString& error);
    // The BRDF table, white and fallback depth textures on their fixed units.
    void bindTextures(QOpenGLFunctions_3_2_Core& gl);
    // Allocates the sun map of `size` when it differs; false with the reason.
    bool allocateSunShadowMap(QOpenGLFunctions_3_2_Core& gl, int size, QString& error);
    void deleteSunShadowMap(QOpenGLFunctions_3_2_Core& gl);
    // Binds and clears the HDR target of the current GL viewport size.
    bool ensurePhotographicTargets(QOpenGLFunctions_3_2_Core& gl, const varno::render::Settings& settings,
                                   const QColor& background, QString& error);
    void resolvePhotographicFrame(QOpenGLFunctions_3_2_Core& gl, const PhotographicResolve& resolve);
    void releasePhotographicTargets(QOpenGLFunctions_3_2_Core& gl);
    // Uploads `data` to the light data texture on unit 17 unless it is what the texture holds.
    void uploadLightGrid(QOpenGLFunctions_3_2_Core& gl, LightGridData&& data);
    void releaseLocalShadows(QOpenGLFunctions_3_2_Core& gl);
    void releaseVolumetricLight(QOpenGLFunctions_3_2_Core& gl);
    // Binds the optical colour, depth and normals on units 5, 6 and 9.
    void bindOpticalScene(QOpenGLFunctions_3_2_Core& gl);
    void releaseOpticalScene(QOpenGLFunctions_3_2_Core& gl);
    // (Re)allocates `layers` mirror images of `size` with `samples` (0: none) unless they are
    // what is held; false with the reason.
    bool allocateMirrors(QOpenGLFunctions_3_2_Core& gl, const QSize& size, int layers, int samples, QString& error);
    // Makes layer `layer` the target of the next image (the multisample buffer when there are
    // samples) and clears it to `clear`; false with the reason.
    bool beginMirrorLayer(QOpenGLFunctions_3_2_Core& gl, int layer, const QVector4D& clear, QString& error);
    // Resolves the multisample buffer into layer `layer`; false when there is nothing to resolve.
    bool resolveMirrorLayer(QOpenGLFunctions_3_2_Core& gl, int layer);
    // Mipmaps the mirror images and binds them on unit 10.
    void finishMirrors(QOpenGLFunctions_3_2_Core& gl);
    void releaseMirrors(QOpenGLFunctions_3_2_Core& gl);
    // The panorama of `source` (1: the shipped daylight, 2: the project's
    // `bytes`) as a mipmapped cube map on unit 8; false with the reason.
    // `decoded` is given the panorama bytes and their decoding, so the path
    // tracer's environment is refreshed from the same decode.
    bool uploadHdrEnvironment(QOpenGLFunctions_3_2_Core& gl, int source, const QByteArray& bytes, QString& error,
                              const std::function<void(int, const QByteArray&, const HdrPanorama&)>& decoded);
    void setHdrEnvironmentUniforms(QOpenGLFunctions_3_2_Core& gl, QOpenGLShaderProgram& program,
                                   const varno::render::Settings& settings, bool indoor);
    // The panorama behind the scene, drawn into the bound framebuffer; `reflectionPass` for a
    // mirror image, which shows it whether or not the frame's backdrop is switched on.
    bool drawHdrBackground(QOpenGLFunctions_3_2_Core& gl, const QMatrix4x4& inverseViewProjection,
                           const varno::render::Settings& settings, bool reflectionPass, GLuint vertexArray,
                           QString& error);
    void releaseHdrEnvironment(QOpenGLFunctions_3_2_Core& gl);
    // Everything, programs included; they compile again on next use.
    void release(QOpenGLFunctions_3_2_Core& gl);
};

} // namespace ruvo
