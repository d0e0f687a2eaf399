#include "render/path_tracer/path_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace varno::render {
namespace {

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
    EXPECT_TRUE(validPositionCount(36'000'000));
    EXPECT_FALSE(validPositionCount(36'000'009));

    auto scene = oneTriangleScene();
    EXPECT_TRUE(validScene(*scene));
    ASSERT_EQ(scene->texels.size(), 1u);
    EXPECT_EQ(scene->texels[0], 0u);
    scene->triangles.resize(2);
    EXPECT_FALSE(validScene(*scene));
    scene->triangles.resize(1);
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

TEST(PathRecords, TextureReferenceMustLieInsideTheTexels) {
    // Word 0 is the "no texture" word; a 2 x 2 texture starts at word 1.
    std::vector<std::uint32_t> texels = {0, 2, 2, 1, 2, 3, 4};
    EXPECT_TRUE(validTextureReference(texels, 0));
    EXPECT_TRUE(validTextureReference(texels, 1));
    EXPECT_FALSE(validTextureReference(texels, -1));
    // Only bounds are judged: words 2 and 3 read as a 2 x 1 texture that fits.
    EXPECT_TRUE(validTextureReference(texels, 2));
    EXPECT_FALSE(validTextureReference(texels, 4));  // 2 x 3 texels, 2 words left
    EXPECT_FALSE(validTextureReference(texels, 5));  // no words left after the size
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
    EXPECT_FLOAT_EQ(srgbToLinear(0.04045f), 0.04045f / 12.92f);
    EXPECT_NEAR(srgbToLinear(0.5f), 0.214041f, 1e-6f);
    EXPECT_FLOAT_EQ(srgbToLinear(1.0f), 1.0f);
}

}  // namespace
}  // namespace varno::render
