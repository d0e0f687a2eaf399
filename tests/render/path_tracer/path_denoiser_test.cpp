#include "render/path_tracer/path_denoiser.h"
#include "render/path_tracer/path_driver.h"

#include "trace_scenes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace varno::render {
namespace {

// A wall in the plane z = 0 seen straight down by a parallel camera over
// [-400, 400]^2, lit only by the gradient sky, so every pixel is noisy. The
// left half (x < 0) has albedo `left`, the right half `right`; with 32 pixels
// the edge lies between columns 15 and 16.
DxrFrame wall(float left, float right) {
    DxrFrame frame;
    auto scene = std::make_shared<DxrScene>();
    for (const auto& [x0, x1] : {std::pair{-1000.0f, 0.0f}, {0.0f, 1000.0f}}) {
        const float a[3] = {x0, -1000, 0}, b[3] = {x1, -1000, 0}, c[3] = {x1, 1000, 0}, d[3] = {x0, 1000, 0};
        test::addTriangle(scene->positions, a, b, c);
        test::addTriangle(scene->positions, a, c, d);
    }
    DxrTriangle t;
    t.roughness = 1.0f;
    t.f0 = 0.0f;
    scene->triangles.assign(4, t);
    for (int i = 0; i < 4; ++i) {
        const float albedo = i < 2 ? left : right;
        scene->triangles[std::size_t(i)].tint[0] = scene->triangles[std::size_t(i)].tint[1] =
            scene->triangles[std::size_t(i)].tint[2] = albedo;
    }
    frame.scene = scene;
    frame.constants.traceDistance = 1e6f;
    frame.constants.ambient = 1.0f;
    test::lookDownCamera(frame.constants, 0, 0, 400, 400, 1000, 500);
    return frame;
}

PathResult render(const DxrFrame& frame, bool denoise, std::uint32_t samples = 2) {
    PathOptions o;
    o.width = o.height = 32;
    o.samples = samples;
    o.maxDepth = 2;
    o.denoise = denoise;
    std::atomic<bool> cancel{false};
    PathResult r = traceCpuPathImage(frame, o, cancel, {});
    EXPECT_EQ(r.error, "");
    return r;
}

double variance(const PathResult& r, int x0, int x1) {
    double sum = 0.0, sum2 = 0.0;
    int n = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = x0; x < x1; ++x) {
            const double v = r.pixels[(std::size_t(y) * 32 + x) * 4 + 1];
            sum += v;
            sum2 += v * v;
            ++n;
        }
    return sum2 / n - (sum / n) * (sum / n);
}

double mean(const PathResult& r, int x0, int x1) {
    double sum = 0.0;
    for (int y = 0; y < 32; ++y)
        for (int x = x0; x < x1; ++x) sum += r.pixels[(std::size_t(y) * 32 + x) * 4 + 1];
    return sum / (32.0 * (x1 - x0));
}

TEST(PathDenoiser, FlatWallLosesAtLeastThreeQuartersOfItsNoiseVariance) {
    const DxrFrame frame = wall(0.5f, 0.5f);
    const PathResult noisy = render(frame, false);
    const PathResult clean = render(frame, true);
    ASSERT_GT(variance(noisy, 0, 32), 0.0);
    EXPECT_LE(variance(clean, 0, 32) * 4.0, variance(noisy, 0, 32));
    // The wall keeps its brightness: the filter moves light, it does not lose it.
    EXPECT_NEAR(mean(clean, 0, 32), mean(noisy, 0, 32), 0.03 * mean(noisy, 0, 32));
    EXPECT_EQ(clean.statistics["denoiser"].toString(), "Material-guided path denoiser");
    EXPECT_TRUE(clean.statistics.contains("denoise_ms"));
    EXPECT_EQ(clean.pixels[3], 1.0f);
}

TEST(PathDenoiser, AnAlbedoStepStaysAStepWithinOnePixel) {
    const DxrFrame frame = wall(0.15f, 0.9f);
    const PathResult noisy = render(frame, false, 16);
    const PathResult clean = render(frame, true);
    // Reference levels from the well-sampled image, away from the edge.
    const double left = mean(noisy, 0, 14), right = mean(noisy, 18, 32);
    ASSERT_GT(right, 3.0 * left);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            if (x == 15 || x == 16) continue;  // the pixels on the edge itself
            const double v = clean.pixels[(std::size_t(y) * 32 + x) * 4 + 1];
            const double level = x < 16 ? left : right;
            // Bleeding across the edge would move a dark pixel towards the
            // bright side by a share of the 6x jump; noise alone stays far below 25 %.
            EXPECT_NEAR(v, level, 0.25 * level) << x << " " << y;
        }
}

TEST(PathDenoiser, MissedPixelsKeepTheirBitsAndBadGuidesAreRefused) {
    const int w = 4, h = 3;
    PathResult r;
    r.pixels.resize(std::size_t(w * h * 4));
    for (std::size_t i = 0; i < r.pixels.size(); ++i) r.pixels[i] = 0.1f + 0.37f * float(i % 7);
    const std::vector<float> before = r.pixels;
    std::vector<DenoiseGuide> guides(std::size_t(w * h));  // all class 0, coverage 0
    std::atomic<bool> cancel{false};
    std::vector<int> progress;
    denoisePathImage(r, w, h, guides, cancel, [&](int p) { progress.push_back(p); }, false);
    for (std::size_t i = 0; i < r.pixels.size(); i += 4)
        EXPECT_EQ(std::memcmp(&r.pixels[i], &before[i], 12), 0) << i;
    EXPECT_EQ(progress, (std::vector<int>{91, 92, 94, 96, 98, 100}));

    guides.pop_back();
    EXPECT_THROW(
        {
            try {
                denoisePathImage(r, w, h, guides, cancel, {}, false);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Incomplete path tracing denoise guides");
                throw;
            }
        },
        std::runtime_error);

    // Zero size: nothing to filter, statistics still set.
    PathResult empty;
    denoisePathImage(empty, 0, 0, {}, cancel, {}, true);
    EXPECT_EQ(empty.statistics["denoiser"].toString(), "Detail-preserving preview denoiser");

    cancel = true;
    guides.resize(std::size_t(w * h));
    try {
        denoisePathImage(r, w, h, guides, cancel, {}, false);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Path tracing cancelled");
    }
}

TEST(PathDenoiser, GuideWeightAcrossACrease) {
    DenoiseGuide a;
    a.pathClass = 1.0f;
    a.coverage = 1.0f;
    a.normal[2] = 1.0f;
    a.albedo[0] = a.albedo[1] = a.albedo[2] = 0.5f;
    DenoiseGuide b = a;
    b.normal[0] = 0.5f;
    b.normal[2] = 0.8660254f;  // 30 degrees
    b.position[1] = 1.0f;  // along the crease: no plane distance
    EXPECT_NEAR(guideWeight(a, b, 10.0f), (0.8660254f - 0.85f) / 0.15f, 1e-3f);
    EXPECT_LT(guideWeight(a, b, 10.0f), 0.12f);
    a.pathClass = b.pathClass = 2.0f;
    EXPECT_EQ(guideWeight(a, b, 10.0f), 0.0f);
    b.pathClass = 1.0f;
    EXPECT_EQ(guideWeight(a, b, 10.0f), 0.0f);
    // Farther than four footprints: ignored.
    DenoiseGuide far = a;
    far.position[0] = 41.0f;
    EXPECT_EQ(guideWeight(a, far, 10.0f), 0.0f);
}

double luminanceSum(const PathResult& r) {
    double sum = 0.0;
    for (std::size_t i = 0; i < r.pixels.size(); i += 4)
        sum += 0.2126 * r.pixels[i] + 0.7152 * r.pixels[i + 1] + 0.0722 * r.pixels[i + 2];
    return sum;
}

TEST(PathDenoiser, ALampLitRoomKeepsItsLight) {
    // Light that reaches most of the room only after bounces: few samples
    // leave many pixels far above their neighbours, and the outlier rule
    // meets them everywhere.
    const DxrFrame frame = test::lampLitRoom();
    for (std::uint32_t samples : {8u, 16u}) {
        PathOptions o;
        o.width = o.height = 64;
        o.samples = samples;
        o.maxDepth = 4;
        std::atomic<bool> cancel{false};
        const PathResult raw = traceCpuPathImage(frame, o, cancel, {});
        o.denoise = true;
        const PathResult clean = traceCpuPathImage(frame, o, cancel, {});
        ASSERT_EQ(raw.error, "");
        ASSERT_EQ(clean.error, "");
        const double before = luminanceSum(raw);
        ASSERT_GT(before, 64.0 * 64.0 * 0.05);
        EXPECT_NEAR(luminanceSum(clean), before, 0.03 * before) << samples << " samples";
    }
}

// A glossy wall of 9 x 9 pixels one millimetre apart at radiance 0.4 with
// one pixel at 10 in its middle whose noise deviation is `deviation`.
struct Firefly {
    static constexpr int n = 9;
    PathResult image;
    std::vector<DenoiseGuide> guides = std::vector<DenoiseGuide>(n * n);

    explicit Firefly(float deviation) {
        image.pixels.assign(n * n * 4, 0.4f);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                DenoiseGuide& g = guides[std::size_t(y * n + x)];
                g.pathClass = 2.0f;
                g.coverage = 1.0f;
                g.normal[2] = 1.0f;
                g.albedo[0] = g.albedo[1] = g.albedo[2] = 0.8f;
                g.roughness = 0.3f;
                g.position[0] = float(x);
                g.position[1] = float(y);
                image.pixels[std::size_t(y * n + x) * 4 + 3] = 0.0f;
            }
        float* centre = at(4, 4);
        centre[0] = centre[1] = centre[2] = 10.0f;
        centre[3] = deviation * deviation;
    }
    float* at(int x, int y) { return image.pixels.data() + std::size_t(y * n + x) * 4; }
    void denoise() {
        std::atomic<bool> cancel{false};
        denoisePathImage(image, n, n, guides, cancel, {}, false);
    }
};

TEST(PathDenoiser, AFireflyIsPulledDownAndItsLightStaysInThePicture) {
    // The neighbours' median is 0.4 and their deviations 0, so the rule's
    // threshold is 0.4 + 0.28 x 0.4 = 0.512; a deviation above
    // 0.3 x (10 - 0.4) = 2.88 marks the bright pixel as an outlier.
    Firefly noisy(3.5f);
    const double before = luminanceSum(noisy.image);
    noisy.denoise();
    EXPECT_LT(noisy.at(4, 4)[1], 1.5f);
    // What it lost went to the wall around it, not out of the picture.
    EXPECT_NEAR(luminanceSum(noisy.image), before, 0.04 * before);
    for (int x : {3, 5}) EXPECT_GT(noisy.at(x, 4)[1], 0.5f) << x;

    // An equally bright pixel that the samples agree on is no outlier.
    Firefly certain(0.01f);
    certain.denoise();
    EXPECT_NEAR(certain.at(4, 4)[1], 10.0f, 0.2f);
    EXPECT_NEAR(certain.at(3, 4)[1], 0.4f, 0.02f);
}

TEST(PathDenoiser, PreviewConfidence) {
    const int w = 2, h = 1;
    PathResult r;
    r.pixels = {0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f};
    std::vector<DenoiseGuide> guides(2);
    std::atomic<bool> cancel{false};
    denoisePathImage(r, w, h, guides, cancel, {}, true);
    EXPECT_FLOAT_EQ(r.pixels[3], 1.0f);   // clean
    EXPECT_FLOAT_EQ(r.pixels[7], 0.28f);  // s = 1 >= 0.5 (L + 0.04)
}

}  // namespace
}  // namespace varno::render
