/*
 * Pins down which inputs the path tracer's records accept and refuse, together with the sRGB curve
 * and the clipping of triangles as they enter a scene. The input checks start from a one-triangle
 * scene, a frame and small settings that pass, then break something and expect a refusal. Several
 * limits are probed from both sides, so moving such a bound by a step shows up here. The clipping
 * tests build scenes through addTriangle instead and judge them by triangle count, area and
 * interpolated UV.
 */
#include "render/path_tracer/path_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace varno::render {
namespace {

// Nine floats are one triangle with legs of length 1 in the plane z = 0, matched by one record in
// triangles; the two counts have to agree for validScene to pass. Each call returns a new scene,
// so a test may damage its copy.
std::shared_ptr<DxrScene> oneTriangleScene() {
    auto scene = std::make_shared<DxrScene>();
    scene->positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    scene->triangles.resize(1);
    return scene;
}

DxrFrame frameOf(std::shared_ptr<const DxrScene> scene) {
    DxrFrame frame;
    frame.scene = std::move(scene);
    frame.constants.traceDistance = 1000.0f;
    return frame;
}

PathOptions smallOptions() {
    PathOptions options;
    options.width = 16;
    options.height = 16;
    options.samples = 1;
    options.maxDepth = 1;
    return options;
}

TEST(PathRecords, SceneSizeIsWholeTrianglesUpToFourMillion) {
    EXPECT_FALSE(validPositionCount(0));
    EXPECT_FALSE(validPositionCount(8));
    EXPECT_TRUE(validPositionCount(9));
    EXPECT_FALSE(validPositionCount(10));
    // 36,000,000 floats / 9 = 4,000,000 triangles. 36,000,009 is still a multiple of 9, so only
    // the upper limit can refuse it.
    EXPECT_TRUE(validPositionCount(36'000'000));
    EXPECT_FALSE(validPositionCount(36'000'009));

    auto scene = oneTriangleScene();
    EXPECT_TRUE(validScene(*scene));
    ASSERT_EQ(scene->texels.size(), 1u);
    EXPECT_EQ(scene->texels[0], 0u);
    scene->triangles.resize(2);
    EXPECT_FALSE(validScene(*scene));
    scene->triangles.resize(1);
    // Even a scene without textures needs its word 0, so an empty texel list is refused.
    scene->texels.clear();
    EXPECT_FALSE(validScene(*scene));
}

TEST(PathRecords, NonFiniteVertexRefusesTheScene) {
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        auto scene = oneTriangleScene();
        scene->positions[4] = bad;
        EXPECT_FALSE(validScene(*scene));
        EXPECT_EQ(cpuPathInputError(frameOf(scene), smallOptions()),
                  "Invalid CPU path tracing scene or output settings");
    }
}

TEST(PathRecords, EnvironmentIsTwoToOneUpTo512Wide) {
    auto env = [](int w, int h, std::size_t texels) {
        DxrHdrEnvironment e;
        e.width = w;
        e.height = h;
        e.texels.resize(texels * 4);
        return e;
    };
    EXPECT_TRUE(validEnvironment(env(512, 256, 512 * 256)));
    EXPECT_TRUE(validEnvironment(env(2, 1, 2)));
    EXPECT_FALSE(validEnvironment(env(513, 256, 513 * 256)));
    // 514 x 257 is exactly two to one and has its full data, so only the width limit can refuse
    // it; 513 x 256 also breaks the ratio.
    EXPECT_FALSE(validEnvironment(env(514, 257, 514 * 257)));
    EXPECT_FALSE(validEnvironment(env(64, 64, 64 * 64)));
    EXPECT_FALSE(validEnvironment(env(64, 32, 64 * 32 - 1)));
}

TEST(PathRecords, PixelResultRanges) {
    EXPECT_TRUE(validPixelResult(DxrPixelResult{}));
    DxrPixelResult p;
    p.pixelClass = 0.5f;
    EXPECT_FALSE(validPixelResult(p));
    p = {};
    p.visibility[1] = -0.5f;
    EXPECT_FALSE(validPixelResult(p));
    p = {};
    // Values a little above 1 and 8 must pass, so a check tightened to exactly those numbers would
    // break this test.
    p.visibility[2] = 1.00001f;
    p.weights[0] = 8.001f;
    p.pixelClass = 2.0f;
    EXPECT_TRUE(validPixelResult(p));
    p.coverage = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(validPixelResult(p));
    std::vector<DxrPixelResult> buffer(10);
    EXPECT_TRUE(validPixelResults(buffer));
    buffer[7].weights[2] = -0.1f;
    EXPECT_FALSE(validPixelResults(buffer));
}

TEST(PathRecords, LocalLightThatIsNoSpotHasNoCone) {
    DxrLocalLight light;
    EXPECT_EQ(light.outerCone, -1.0f);
    EXPECT_TRUE(validLocalLight(light));
    light.outerCone = 1.5f;
    EXPECT_FALSE(validLocalLight(light));
}

// A reference is the index of the width word, followed by the height and then width x height
// texels. The last case claims 65536 x 65536 = 2^32 texels, which wraps to 0 in 32-bit arithmetic
// and would then seem to fit in the list.
TEST(PathRecords, TextureReferenceMustLieInsideTheTexels) {
    // Word 0 is the "no texture" word; a 2 x 2 texture starts at word 1.
    std::vector<std::uint32_t> texels = {0, 2, 2, 1, 2, 3, 4};
    EXPECT_TRUE(validTextureReference(texels, 0));
    // 1 + 2 size words + 4 texels = 7, exactly the length of the list: a texture may end on the
    // last word.
    EXPECT_TRUE(validTextureReference(texels, 1));
    EXPECT_FALSE(validTextureReference(texels, -1));
    // Only bounds are judged: words 2 and 3 read as a 2 x 1 texture that fits.
    EXPECT_TRUE(validTextureReference(texels, 2));
    EXPECT_FALSE(validTextureReference(texels, 4));  // 2 x 3 texels, 2 words left
    EXPECT_FALSE(validTextureReference(texels, 5));  // no words left after the size
    // Word 6 is the last one, so a width could be read there but no height; 7 is already past the
    // end.
    EXPECT_FALSE(validTextureReference(texels, 6));
    EXPECT_FALSE(validTextureReference(texels, 7));
    texels.pop_back();
    EXPECT_FALSE(validTextureReference(texels, 1));
    // A zero width or height names no texture.
    EXPECT_FALSE(validTextureReference({0, 0, 4, 1, 1, 1, 1}, 1));
    // Sizes whose product overflows 32 bits.
    EXPECT_FALSE(validTextureReference({0, 0x10000, 0x10000, 1}, 1));
}

TEST(PathRecords, CpuInputChecksAndTheirMessages) {
    const QString invalid = "Invalid CPU path tracing scene or output settings";
    auto scene = oneTriangleScene();
    EXPECT_EQ(cpuPathInputError(frameOf(scene), smallOptions()), "");

    struct Case {
        const char* name;
        void (*change)(DxrFrame&, PathOptions&);
    };
    // Each row spoils a frame or options that pass. Rows such as 257 samples and depth 13 sit one
    // step outside the limits, while 256 and 12 pass at the end of the test. The light count row
    // claims one light while the frame's list is empty.
    const Case cases[] = {
        {"no scene", [](DxrFrame& f, PathOptions&) { f.scene.reset(); }},
        {"15 wide", [](DxrFrame&, PathOptions& o) { o.width = 15; }},
        {"4097 high", [](DxrFrame&, PathOptions& o) { o.height = 4097; }},
        {"width 0", [](DxrFrame&, PathOptions& o) { o.width = 0; }},
        {"0 samples", [](DxrFrame&, PathOptions& o) { o.samples = 0; }},
        {"257 samples", [](DxrFrame&, PathOptions& o) { o.samples = 257; }},
        {"depth 13", [](DxrFrame&, PathOptions& o) { o.maxDepth = 13; }},
        {"depth 0", [](DxrFrame&, PathOptions& o) { o.maxDepth = 0; }},
        {"light count", [](DxrFrame& f, PathOptions&) { f.constants.localLightCount = 1; }},
        {"zero distance", [](DxrFrame& f, PathOptions&) { f.constants.traceDistance = 0.0f; }},
        {"NaN distance",
         [](DxrFrame& f, PathOptions&) { f.constants.traceDistance = std::numeric_limits<float>::quiet_NaN(); }},
        {"panorama width without panorama", [](DxrFrame& f, PathOptions&) { f.constants.environmentWidth = 64; }},
        {"NaN panorama width",
         [](DxrFrame& f, PathOptions&) { f.constants.environmentWidth = std::numeric_limits<float>::quiet_NaN(); }},
        {"NaN in the camera",
         [](DxrFrame& f, PathOptions&) { f.constants.inverseViewProjection[5] = std::numeric_limits<float>::quiet_NaN(); }},
        {"infinite camera",
         [](DxrFrame& f, PathOptions&) { f.constants.inverseViewProjection[15] = std::numeric_limits<float>::infinity(); }},
        {"NaN sun direction",
         [](DxrFrame& f, PathOptions&) { f.constants.sunDirection[1] = std::numeric_limits<float>::quiet_NaN(); }},
        {"infinite sun",
         [](DxrFrame& f, PathOptions&) { f.constants.sunRadiance[0] = std::numeric_limits<float>::infinity(); }},
        {"NaN sky", [](DxrFrame& f, PathOptions&) { f.constants.ambient = std::numeric_limits<float>::quiet_NaN(); }},
        {"NaN panorama turn",
         [](DxrFrame& f, PathOptions&) { f.constants.environmentRotation = std::numeric_limits<float>::quiet_NaN(); }},
        {"NaN background",
         [](DxrFrame& f, PathOptions&) { f.constants.backgroundColour[2] = std::numeric_limits<float>::quiet_NaN(); }},
        {"infinite fog",
         [](DxrFrame& f, PathOptions&) { f.constants.volumeDensity = std::numeric_limits<float>::infinity(); }},
        {"short panorama",
         [](DxrFrame& f, PathOptions&) {
             auto e = std::make_shared<DxrHdrEnvironment>();
             e->width = 4;
             e->height = 2;
             e->texels.resize(4 * 2 * 4 - 1);
             f.environment = e;
         }},
    };
    for (const Case& c : cases) {
        // Frame and options are made anew for each row so that changes do not pile up. The scene
        // is shared, which works because no row writes to it: the first one only drops the frame's
        // own pointer.
        DxrFrame frame = frameOf(scene);
        PathOptions options = smallOptions();
        c.change(frame, options);
        EXPECT_EQ(cpuPathInputError(frame, options), invalid) << c.name;
    }

    // The largest image and the largest budgets pass.
    PathOptions large = smallOptions();
    large.width = 4096;
    large.height = 4096;
    large.samples = 256;
    large.maxDepth = 12;
    EXPECT_EQ(cpuPathInputError(frameOf(scene), large), "");
}

TEST(PathRecords, TextureRunningPastTheEndIsRefusedEvenOnAnUnseenTriangle) {
    auto scene = std::make_shared<DxrScene>();
    scene->positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5, 6, 5, 5, 5, 6, 5};
    scene->triangles.resize(2);
    scene->texels = {0, 2, 2, 1, 2, 3, 4};
    scene->triangles[0].albedoTexture = 1;
    EXPECT_EQ(cpuPathInputError(frameOf(scene), smallOptions()), "");
    scene->triangles[1].heightTexture = 4;  // 2 x 3 texels from word 6: runs past the end
    EXPECT_EQ(cpuPathInputError(frameOf(scene), smallOptions()), "Invalid path tracing texture");
    // Settings come first: a bad size reports the settings, not the texture.
    PathOptions bad = smallOptions();
    bad.samples = 0;
    EXPECT_EQ(cpuPathInputError(frameOf(scene), bad), "Invalid CPU path tracing scene or output settings");
}

TEST(PathRecords, SrgbTransferFunction) {
    EXPECT_FLOAT_EQ(srgbToLinear(0.0f), 0.0f);
    // 0.04045 is where the linear part of the curve ends, so value / 12.92 still applies. 0.5 lies
    // on the power part: ((0.5 + 0.055) / 1.055)^2.4 = 0.21404.
    EXPECT_FLOAT_EQ(srgbToLinear(0.04045f), 0.04045f / 12.92f);
    EXPECT_NEAR(srgbToLinear(0.5f), 0.214041f, 1e-6f);
    EXPECT_FLOAT_EQ(srgbToLinear(1.0f), 1.0f);
}

}  // namespace
}  // namespace varno::render

namespace varno::render {
namespace {

DxrVertex corner(float x, float y, float z, float u = 0.0f, float v = 0.0f) {
    DxrVertex c;
    c.position[0] = x;
    c.position[1] = y;
    c.position[2] = z;
    c.uv[0] = u;
    c.uv[1] = v;
    c.normal[2] = 1.0f;
    return c;
}

// Adds half the length of the cross product of two edges for each triangle; legs of 1 and 1 give
// 0.5. The result does not depend on the winding, so a triangle turned over would not show here.
double area(const DxrScene& scene) {
    double sum = 0.0;
    for (std::size_t t = 0; t < scene.triangleCount(); ++t) {
        const float* p = scene.positions.data() + t * 9;
        const double e1[3] = {p[3] - p[0], p[4] - p[1], p[5] - p[2]};
        const double e2[3] = {p[6] - p[0], p[7] - p[1], p[8] - p[2]};
        const double c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        sum += 0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    }
    return sum;
}

TEST(DxrSceneAddTriangle, ClipsAgainstThePlaneAndKeepsTheAreaOnItsSide) {
    // The right triangle (0,0) (2,0) (0,2) cut by planes x >= k: the kept area is (2 - k)^2 / 2.
    struct Case {
        float keep;       // plane x - keep >= 0
        std::size_t triangles;
        double area;
    };
    // k = -1 leaves the triangle uncut, so its full area 2 is expected and not the formula's 4.5;
    // k = 3 lies beyond the far corner at x = 2 and keeps nothing.
    for (const Case& c : {Case{-1.0f, 1, 2.0}, Case{1.0f, 1, 0.5}, Case{3.0f, 0, 0.0}}) {
        DxrScene scene;
        // The plane is (normal, offset), and the side where normal . p + offset >= 0 is kept: k =
        // 1 gives x - 1 >= 0.
        const float plane[4] = {1.0f, 0.0f, 0.0f, -c.keep};
        scene.addTriangle(corner(0, 0, 0, 0, 0), corner(2, 0, 0, 1, 0), corner(0, 2, 0, 0, 1), DxrTriangle{}, plane,
                          true);
        EXPECT_EQ(scene.triangleCount(), c.triangles) << c.keep;
        EXPECT_EQ(scene.triangles.size(), c.triangles);
        EXPECT_EQ(scene.normals.size(), c.triangles * 9);
        EXPECT_NEAR(area(scene), c.area, 1e-6) << c.keep;
    }
    // Cutting off a corner leaves a quadrilateral: two triangles, area 2 - 0.5.
    DxrScene quad;
    const float plane[4] = {-1.0f, 0.0f, 0.0f, 1.0f};  // x <= 1
    quad.addTriangle(corner(0, 0, 0, 0, 0), corner(2, 0, 0, 1, 0), corner(0, 2, 0, 0, 1), DxrTriangle{}, plane, false);
    // The outline left is (0,0) (1,0) (1,1) (0,2). The count is asserted, not just expected,
    // because triangles[0] is read below.
    ASSERT_EQ(quad.triangleCount(), 2u);
    EXPECT_TRUE(quad.normals.empty());
    EXPECT_NEAR(area(quad), 1.5, 1e-6);
    // The cut corner at (1, 0) carries the interpolated UV (0.5, 0).
    EXPECT_FLOAT_EQ(quad.triangles[0].uv1[0], 0.5f);
    EXPECT_FLOAT_EQ(quad.triangles[0].uv1[1], 0.0f);
}

TEST(DxrSceneAddTriangle, DegenerateAddsNothingAndNonFiniteThrowsWithoutAdding) {
    DxrScene scene;
    // Collinear corners have no area and are dropped without an error, and no record may be left
    // behind either. A null plane means no clipping.
    scene.addTriangle(corner(0, 0, 0), corner(1, 1, 1), corner(2, 2, 2), DxrTriangle{}, nullptr, false);
    EXPECT_EQ(scene.triangleCount(), 0u);
    EXPECT_TRUE(scene.triangles.empty());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    try {
        scene.addTriangle(corner(0, 0, 0), corner(1, 0, nan), corner(0, 1, 0), DxrTriangle{}, nullptr, false);
        FAIL() << "a NaN corner was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Model contains non-finite DXR triangle coordinates");
    }
    // The throw has to come before anything is appended, or the scene would keep part of a
    // triangle.
    EXPECT_TRUE(scene.positions.empty());
}

}  // namespace
}  // namespace varno::render
