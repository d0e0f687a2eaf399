#pragma once

#include <QJsonObject>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace varno::render {

// Texts the tracers report; callers and tests compare them exactly.
inline constexpr const char* kPathTracingCancelled = "Path tracing cancelled";
inline constexpr const char* kInvalidCpuPathInput = "Invalid CPU path tracing scene or output settings";
inline constexpr const char* kInvalidPathTexture = "Invalid path tracing texture";
inline constexpr const char* kInvalidDxrResultBuffer = "DXR produced an invalid result buffer";

inline constexpr std::size_t kMaxSceneTriangles = 4'000'000;
inline constexpr int kMaxEnvironmentWidth = 512;

// One triangle's material, laid out as the GPU triangle buffer element.
struct DxrTriangle {
    float tint[3] = {0.0f, 0.0f, 0.0f};
    float dielectric = 1.0f;
    float uv0[2] = {0.0f, 0.0f};
    float uv1[2] = {0.0f, 0.0f};
    float uv2[2] = {0.0f, 0.0f};
    float roughness = 0.5f;
    float f0 = 0.04f;
    std::int32_t albedoTexture = 0;
    std::int32_t roughnessTexture = 0;
    std::int32_t normalTexture = 0;
    std::int32_t heightTexture = 0;
    float normalStrength = 0.0f;
    float bump = 0.0f;
    float surfaceClass = 0.0f;
    float flags = 0.0f;
    float transmission = 0.0f;
    float ior = 1.52f;
    float mirror = 0.0f;
    float coat = 0.0f;
};
static_assert(sizeof(DxrTriangle) == 96);
static_assert(offsetof(DxrTriangle, albedoTexture) == 48);
static_assert(offsetof(DxrTriangle, coat) == 92);

// Bits of DxrTriangle::flags (an integer carried as a float).
inline constexpr int kTriangleTextureMirrored = 1;
inline constexpr int kTriangleRoughnessIsGloss = 2;
inline constexpr int kTriangleRoughnessChannelShift = 2;
inline constexpr int kTriangleFlipNormalGreen = 16;
// The roughness texture also holds the metal in blue, as glTF packs them.
inline constexpr int kTriangleMetalInBlue = 32;

inline constexpr const char* kNonFiniteDxrTriangle = "Model contains non-finite DXR triangle coordinates";

// One corner of a triangle handed to the scene; the normal is all zero when
// the object supplies none.
struct DxrVertex {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float uv[2] = {0.0f, 0.0f};
    float normal[3] = {0.0f, 0.0f, 0.0f};
};

// What addTriangle appends, written instead at `positions`, `triangles` and
// (when not null) `normals`, which have room for two triangles; gives the
// number of triangles written (0 to 2). For builders that fill ranges of
// arrays they sized beforehand.
std::size_t writeClippedTriangle(const DxrVertex& a, const DxrVertex& b, const DxrVertex& c, const DxrTriangle& record,
                                 const float* plane, float* positions, DxrTriangle* triangles, float* normals);

// A pattern laid over a triangle's own surface: a height texture (red, 0 in
// a hollow to 1 on a crest) repeated `tiling` times per unit of the
// triangle's texture coordinates, which bumps the shading normal, moves the
// roughness and darkens the hollows.
struct DxrDetailLayer {
    std::int32_t texture = 0;
    float tiling[2] = {1.0f, 1.0f};
    float depth = 0.0f;      // millimetres from hollow to crest
    float roughness = 0.0f;  // spread of the roughness: a crest gains half of it, a hollow loses half
    float occlusion = 0.0f;  // share of the albedo lost in the deepest hollow
    float parallax[2] = {0.0f, 0.0f};  // repeats a crest shifts by against a hollow, per unit of view slant
};
static_assert(sizeof(DxrDetailLayer) == 32);

// A non-indexed triangle list with its materials and packed textures.
// Published once through a shared pointer and never changed afterwards.
struct DxrScene {
    std::vector<float> positions;          // nine per triangle
    std::vector<DxrTriangle> triangles;    // one per triangle
    std::vector<std::uint32_t> texels{0};  // word 0 stands for "no texture"
    std::vector<float> normals;            // empty or nine per triangle
    std::vector<DxrDetailLayer> detailLayers{DxrDetailLayer{}};  // layer 0 is none
    std::vector<std::uint32_t> triangleDetails;  // empty or a layer per triangle

    std::size_t triangleCount() const { return positions.size() / 9; }
    // Appends the part of triangle a, b, c on the positive side of `plane`
    // (four numbers, or null for the whole triangle), fanned from its first
    // corner, leaving out fan triangles of no area. The corner UVs go into
    // copies of `record`. Throws kNonFiniteDxrTriangle for a non-finite
    // position and adds nothing then.
    void addTriangle(const DxrVertex& a, const DxrVertex& b, const DxrVertex& c, const DxrTriangle& record,
                     const float* plane, bool withNormals);
    // Bilinear lookup of a validated texture reference; channels in [0, 1].
    // Mirrored repeat turns every other tile; colour channels may be decoded
    // from sRGB before filtering (alpha never is).
    std::array<float, 4> sampleTexture(std::int32_t reference, float u, float v, bool mirroredRepeat,
                                       bool decodeSrgb) const;
};

// Equirectangular panorama, RGBA floats row-major from the top row.
struct DxrHdrEnvironment {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<float> texels;
};

struct PathOptions {
    std::int32_t width = 640;
    std::int32_t height = 480;
    std::uint32_t samples = 16;
    std::uint32_t maxDepth = 4;
    bool dxr = false;
    bool denoise = false;
};

struct PathResult {
    std::vector<float> pixels;  // four per pixel: linear RGB and an auxiliary value
    QString error;
    QJsonObject statistics;
};

struct DxrLocalLight {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float range = 0.0f;
    float direction[3] = {0.0f, 0.0f, -1.0f};
    float outerCone = -1.0f;  // cos(outer angle / 2) of a spot light, -1 otherwise
    float colour[3] = {1.0f, 1.0f, 1.0f};
    float strength = 0.0f;
    float sourceRadius = 0.0f;
    float innerCone = -1.0f;
    std::uint32_t reserved[2] = {0, 0};
};
static_assert(sizeof(DxrLocalLight) == 64);

struct DxrSurfaceSample {
    float normal[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    float radiance[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float worldPosition[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
static_assert(sizeof(DxrSurfaceSample) == 48);

struct DxrPixelResult {
    float radiance[3] = {-1.0f, -1.0f, -1.0f};
    float coverage = 1.0f;
    float visibility[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    float weights[3] = {0.0f, 0.0f, 0.0f};
    float pixelClass = 0.0f;
};
static_assert(sizeof(DxrPixelResult) == 48);

struct DxrProbe {
    float texels[6][4] = {};  // +X, -X, +Y, -Y, +Z, -Z: irradiance and free distance
};
static_assert(sizeof(DxrProbe) == 96);

// The frame's constant buffer, uploaded unchanged to the GPU.
struct DxrFrameConstants {
    float inverseViewProjection[16] = {};
    float viewProjection[16] = {};
    float eye[3] = {};
    float perspective = 1.0f;
    float sunDirection[3] = {0.0f, 0.0f, 1.0f};
    float sunCone = 0.0f;
    float sunRadiance[3] = {};
    float ambient = 0.0f;
    float traceDistance = 1.0e6f;
    float tuningA = 0.0f;
    float tuningB = 0.65f;
    float screenReflections = 0.0f;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t shadowSamples = 0;
    std::uint32_t reflectionSamples = 0;
    float lightPositionRange[3][4] = {};
    float lightDirectionCone[3][4] = {};
    float lightSourceRadius[3] = {};
    std::uint32_t reserved0 = 0;
    std::uint32_t rayTracedLocalLights = 0;
    std::uint32_t localShadowSamples = 0;
    std::uint32_t contactSamples = 0;
    std::uint32_t reflectionLocalLights = 0;
    float contactDistance = 0.0f;
    std::uint32_t reserved1[3] = {};
    float lightColourStrength[3][4] = {};
    float lightInnerCone[3] = {};
    std::uint32_t reserved2 = 0;
    float skyTurbidity = 0.0f;
    float cloudCover = 0.0f;
    float physicalLighting = 0.0f;
    float localShadows = 0.0f;
    float sunColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float environmentWidth = 0.0f;
    float environmentHeight = 0.0f;
    float environmentRotation = 0.0f;
    float environmentIntensity = 0.0f;
    float diffuseBounceDistance = 0.0f;
    float diffuseBounceSamples = 0.0f;
    float shadowStrength = 1.0f;
    float secondBounceSamples = 0.0f;
    float probeOrigin[3] = {};
    float probeSpacing = 0.0f;
    std::uint32_t probeGrid[3] = {};
    std::uint32_t cacheSamples = 0;
    std::uint32_t indirectDepth = 0;
    std::uint32_t localLightCount = 0;
    std::uint32_t hdrBackground = 0;
    std::uint32_t sunShadows = 0;
    float backgroundColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float volumeDensity = 0.0f;
    float volumeAnisotropy = 0.0f;
    float volumeDistance = 0.0f;
    float volumetricSun = 0.0f;
};
static_assert(sizeof(DxrFrameConstants) == 560);
static_assert(offsetof(DxrFrameConstants, eye) == 128);
static_assert(offsetof(DxrFrameConstants, width) == 192);
static_assert(offsetof(DxrFrameConstants, lightPositionRange) == 208);
static_assert(offsetof(DxrFrameConstants, lightDirectionCone) == 256);
static_assert(offsetof(DxrFrameConstants, lightSourceRadius) == 304);
static_assert(offsetof(DxrFrameConstants, rayTracedLocalLights) == 320);
static_assert(offsetof(DxrFrameConstants, lightColourStrength) == 352);
static_assert(offsetof(DxrFrameConstants, lightInnerCone) == 400);
static_assert(offsetof(DxrFrameConstants, skyTurbidity) == 416);
static_assert(offsetof(DxrFrameConstants, sunColour) == 432);
static_assert(offsetof(DxrFrameConstants, probeOrigin) == 480);
static_assert(offsetof(DxrFrameConstants, probeGrid) == 496);
static_assert(offsetof(DxrFrameConstants, localLightCount) == 516);
static_assert(offsetof(DxrFrameConstants, backgroundColour) == 528);
static_assert(offsetof(DxrFrameConstants, volumeDensity) == 544);

// One ray-traced frame or path-traced image as the viewport hands it over.
struct DxrFrame {
    std::shared_ptr<const DxrScene> scene;
    std::shared_ptr<const DxrHdrEnvironment> environment;
    std::vector<DxrSurfaceSample> surface;
    std::vector<DxrLocalLight> localLights;
    DxrFrameConstants constants;
    std::uint64_t gpuBufferBudget = 1'048'576;
};

struct DxrFrameResult {
    std::int32_t width = -1;
    std::int32_t height = -1;
    std::vector<DxrPixelResult> pixels;
    std::shared_ptr<const std::vector<DxrProbe>> probes;
    float probeOrigin[3] = {};
    float probeSpacing = 0.0f;
    std::uint32_t probeGrid[3] = {};
    std::uint32_t cacheSamples = 0;
    QString error;
    QJsonObject statistics;
};

// What the camera saw first at a pixel, written by the tracers for the
// denoiser.
enum class PathGuideClass { Nothing = 0, Diffuse = 1, Glossy = 2, Mirror = 3, Transmissive = 4 };

struct DenoiseGuide {
    float albedo[3] = {0.0f, 0.0f, 0.0f};
    float roughness = 0.0f;
    float normal[3] = {0.0f, 0.0f, 0.0f};
    float pathClass = 0.0f;  // a PathGuideClass
    float position[3] = {0.0f, 0.0f, 0.0f};
    float coverage = 0.0f;
};
static_assert(sizeof(DenoiseGuide) == 48);

struct PathTracingLimits {
    std::int32_t tier = 0;
    std::int32_t frameLongSide = 0;
    std::int32_t probeGridMax = 0;
    std::int32_t cacheSamples = 0;
    std::int32_t indirectDepth = 0;
    std::int32_t maxPathSamples = 0;
    std::int32_t maxPathDepth = 0;
};

// sRGB transfer function, decoding one channel to linear.
float srgbToLinear(float c);

// Range checks of the records. Each answers whether the record may be traced;
// none of them clamps anything.
// 9 to 36,000,000 floats in whole triangles.
bool validPositionCount(std::size_t floats);
bool validScene(const DxrScene& scene);
bool validEnvironment(const DxrHdrEnvironment& environment);
bool validPathOptions(const PathOptions& options);
bool validLocalLight(const DxrLocalLight& light);
bool validPixelResult(const DxrPixelResult& pixel);
bool validPixelResults(const std::vector<DxrPixelResult>& pixels);
// A texture reference is 0 or names a width and height word whose texels all
// lie inside the packed array.
bool validTextureReference(const std::vector<std::uint32_t>& texels, std::int32_t reference);
bool validTextureReferences(const DxrScene& scene);

// The checks a CPU path-traced image applies before any work; an empty text
// means the frame and options may be traced.
QString cpuPathInputError(const DxrFrame& frame, const PathOptions& options);

}  // namespace varno::render
