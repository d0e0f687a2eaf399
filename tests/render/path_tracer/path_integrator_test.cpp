#include "render/path_tracer/path_integrator.h"

#include "trace_scenes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace varno::render {
namespace {

// Squares over [-1000, 1000]^2 at the given heights, each two triangles of
// one material, seen by a parallel camera looking down from z = 1000.
struct Worker {
    std::shared_ptr<DxrScene> scene = std::make_shared<DxrScene>();
    DxrFrame frame;
    std::atomic<bool> cancel{false};
    CpuTraceScene trace;
    PathResult result;
    std::vector<DenoiseGuide> guides;

    Worker() {
        frame.constants.traceDistance = 1e6f;
        test::lookDownCamera(frame.constants, 0, 0, 400, 400, 1000, 500);
    }
    void addSquare(float z, const DxrTriangle& t, float tilt = 0.0f) {
        const float a[3] = {-1000, -1000, z - tilt}, b[3] = {1000, -1000, z + tilt}, c[3] = {1000, 1000, z + tilt},
                    d[3] = {-1000, 1000, z - tilt};
        test::addTriangle(scene->positions, a, b, c);
        test::addTriangle(scene->positions, a, c, d);
        scene->triangles.push_back(t);
        scene->triangles.push_back(t);
    }
    // Traces a 16 x 16 image on this thread.
    void run(std::uint32_t samples, bool denoise, std::function<void(int)> progress = {}) {
        frame.scene = scene;
        trace = CpuTraceScene{};
        buildCpuTraceScene(trace, frame, cancel);
        PathOptions o;
        o.width = o.height = 16;
        o.samples = samples;
        o.maxDepth = 3;
        o.denoise = denoise;
        result.pixels.assign(16 * 16 * 4, 0.0f);
        guides.assign(denoise ? 16 * 16 : 0, DenoiseGuide{});
        CpuPathJob job{cancel, {}, 16, 16, o, {}, guides, trace, result, {}, progress};
        std::copy(frame.constants.inverseViewProjection, frame.constants.inverseViewProjection + 16, job.camera);
        cpuPathWorker(job);
    }
    const DenoiseGuide& guide(int x, int y) const { return guides[std::size_t(y) * 16 + x]; }
};

DxrTriangle diffuse(float albedo) {
    DxrTriangle t;
    t.tint[0] = t.tint[1] = t.tint[2] = albedo;
    t.roughness = 0.8f;
    return t;
}

TEST(PathIntegrator, GuideThroughAWindowAtTheSky) {
    Worker w;
    DxrTriangle glass = diffuse(1.0f);
    glass.transmission = 1.0f;
    glass.ior = 1.5f;
    w.addSquare(100, glass);
    w.addSquare(90, glass);
    w.run(1, true);
    const DenoiseGuide& g = w.guide(7, 9);
    EXPECT_EQ(g.pathClass, 4.0f);
    EXPECT_EQ(g.coverage, 0.0f);
    EXPECT_NEAR(g.position[2], -1.0f, 1e-6f);  // leaving the glass straight down
    EXPECT_NEAR(g.normal[2], 1.0f, 1e-6f);     // the glass's normal, facing the ray
    EXPECT_EQ(g.albedo[0], 1.0f);
}

TEST(PathIntegrator, GuideOfADiffuseFloorAndOfAMirror) {
    Worker w;
    w.addSquare(0, diffuse(0.3f));
    w.run(1, true);
    const DenoiseGuide& g = w.guide(3, 12);
    EXPECT_EQ(g.pathClass, 1.0f);
    EXPECT_EQ(g.coverage, 1.0f);
    EXPECT_FLOAT_EQ(g.albedo[1], 0.3f);
    EXPECT_NEAR(g.position[2], 0.0f, 1e-3f);
    // Pixel centres: x = (3 + 0.5) * 2 / 16 - 1 of the half width 400.
    EXPECT_NEAR(g.position[0], ((3.5f * 2.0f / 16.0f) - 1.0f) * 400.0f, 1e-2f);

    // A mirror tilted a little sends the guide on to the floor above it; the
    // class and the remembered surface stay the mirror's.
    Worker m;
    DxrTriangle mirror = diffuse(0.9f);
    mirror.mirror = 1.0f;
    m.addSquare(0, mirror, 50.0f);
    m.addSquare(2000, diffuse(0.5f));
    m.run(1, true);
    const DenoiseGuide& gm = m.guide(8, 8);
    EXPECT_EQ(gm.pathClass, 3.0f);
    EXPECT_EQ(gm.coverage, 1.0f);
    EXPECT_FLOAT_EQ(gm.albedo[0], 0.9f);
    EXPECT_NEAR(gm.position[2], 2000.0f, 1e-2f);
}

TEST(PathIntegrator, FourthChannelIsTheVarianceOfTheMean) {
    Worker w;
    w.addSquare(0, diffuse(0.5f));
    w.frame.constants.ambient = 1.0f;
    w.run(1, true);
    for (std::size_t i = 3; i < w.result.pixels.size(); i += 4) ASSERT_EQ(w.result.pixels[i], 0.0f);
    std::vector<int> seen;
    w.run(8, true, [&](int p) { seen.push_back(p); });
    double positive = 0;
    for (std::size_t i = 3; i < w.result.pixels.size(); i += 4) positive += w.result.pixels[i] > 0.0f;
    EXPECT_GT(positive, 200);
    // With denoising the tracer stops at 90 and leaves the rest to the filter.
    ASSERT_EQ(seen.size(), 16u);
    EXPECT_EQ(seen.back(), 90);
    w.run(8, false);
    for (std::size_t i = 3; i < w.result.pixels.size(); i += 4) ASSERT_EQ(w.result.pixels[i], 0.0f);
}

TEST(PathIntegrator, MissedCameraRaysShowTheBackgroundExactly) {
    Worker w;
    w.addSquare(5000, diffuse(0.5f));  // behind the camera
    w.frame.constants.ambient = 1.0f;
    w.frame.constants.backgroundColour[0] = 0.3f;
    w.frame.constants.backgroundColour[1] = 0.2f;
    w.frame.constants.backgroundColour[2] = 0.1f;
    w.run(3, false);
    for (std::size_t i = 0; i < w.result.pixels.size(); i += 4) {
        ASSERT_EQ(w.result.pixels[i], 0.3f);
        ASSERT_EQ(w.result.pixels[i + 2], 0.1f);
    }
    // Fog dims the background and adds the light it scatters.
    w.frame.constants.volumeDensity = 1.0f;
    w.frame.constants.volumeDistance = 1000.0f;
    w.frame.constants.sunRadiance[0] = 5.0f;
    w.frame.constants.volumetricSun = 1.0f;
    w.frame.constants.sunDirection[0] = 1.0f;
    w.frame.constants.sunDirection[2] = 0.0f;
    w.run(3, false);
    const float t = std::exp(-0.001f * 1.0f * 1000.0f);
    EXPECT_NEAR(w.result.pixels[2], 0.1f * t, 1e-6f);  // no blue sun light to scatter
    EXPECT_GT(w.result.pixels[0], 0.3f * t);
}

TEST(PathIntegrator, InfiniteRadianceMakesTheChannelZero) {
    Worker w;
    w.addSquare(0, diffuse(0.5f));
    w.frame.constants.sunRadiance[0] = std::numeric_limits<float>::infinity();
    w.frame.constants.sunRadiance[1] = 1e30f;
    w.run(2, false);
    EXPECT_EQ(w.result.pixels[0], 0.0f);
    EXPECT_EQ(w.result.pixels[1], 60000.0f);
}

}  // namespace
}  // namespace varno::render
