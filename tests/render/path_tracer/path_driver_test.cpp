#include "render/path_tracer/path_driver.h"

#include "trace_scenes.h"

#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <string_view>

namespace varno::render {
namespace {

constexpr float kPi = 3.14159265358979323846f;

// A parallel camera looking straight down from z = 1000, its view covering
// [-half, half] in x and y; near plane z = 1000, far z = 500 at ndc z = 0.
void lookDown(DxrFrame& frame, float half) { test::lookDownCamera(frame.constants, 0, 0, half, half, 1000, 500); }

// A panorama of one radiance below the horizon and another above.
std::shared_ptr<DxrHdrEnvironment> panorama(float above, float below) {
    auto e = std::make_shared<DxrHdrEnvironment>();
    e->width = 8;
    e->height = 4;
    e->texels.assign(8 * 4 * 4, 0.0f);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            for (int k = 0; k < 3; ++k) e->texels[(std::size_t(y) * 8 + x) * 4 + k] = y < 2 ? above : below;
    return e;
}

void useEnvironment(DxrFrame& frame, std::shared_ptr<DxrHdrEnvironment> e, bool background) {
    frame.constants.environmentWidth = float(e->width);
    frame.constants.environmentHeight = float(e->height);
    frame.constants.environmentIntensity = 1.0f;
    frame.constants.hdrBackground = background ? 1 : 0;
    frame.environment = std::move(e);
}

void addSphere(std::vector<float>& p, float radius, int slices = 48, int stacks = 24) {
    auto at = [&](int i, int j, float* out) {
        const float theta = kPi * float(j) / float(stacks), phi = 2.0f * kPi * float(i) / float(slices);
        out[0] = radius * std::sin(theta) * std::cos(phi);
        out[1] = radius * std::sin(theta) * std::sin(phi);
        out[2] = radius * std::cos(theta);
    };
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            float a[3], b[3], c[3], d[3];
            at(i, j, a);
            at(i + 1, j, b);
            at(i + 1, j + 1, c);
            at(i, j + 1, d);
            if (j > 0) test::addTriangle(p, a, d, b);
            if (j < stacks - 1) test::addTriangle(p, b, d, c);
        }
}

DxrTriangle material(float albedo, float roughness) {
    DxrTriangle t;
    t.tint[0] = t.tint[1] = t.tint[2] = albedo;
    t.roughness = roughness;
    t.f0 = 0.0f;
    return t;
}

struct Image {
    PathResult result;
    int width = 0, height = 0;
    const float* at(int x, int y) const { return result.pixels.data() + (std::size_t(y) * width + x) * 4; }
};

Image render(const DxrFrame& frame, PathOptions options, int workers = 0) {
    std::atomic<bool> cancel{false};
    Image image;
    image.width = options.width;
    image.height = options.height;
    image.result = workers > 0 ? traceCpuPathImageOn(frame, options, cancel, {}, workers)
                               : traceCpuPathImage(frame, options, cancel, {});
    EXPECT_EQ(image.result.error, "");
    return image;
}

PathOptions options(int size, std::uint32_t samples, std::uint32_t depth = 4) {
    PathOptions o;
    o.width = o.height = size;
    o.samples = samples;
    o.maxDepth = depth;
    return o;
}

TEST(PathDriver, DiffusePlaneUnderTheSunAloneGivesIrradianceTimesAlbedoOverPi) {
    DxrFrame frame;
    auto scene = std::make_shared<DxrScene>();
    const float a[3] = {-1000, -1000, 0}, b[3] = {1000, -1000, 0}, c[3] = {1000, 1000, 0}, d[3] = {-1000, 1000, 0};
    test::addTriangle(scene->positions, a, b, c);
    test::addTriangle(scene->positions, a, c, d);
    scene->triangles = {material(0.6f, 0.7f), material(0.6f, 0.7f)};
    frame.scene = scene;
    frame.constants.traceDistance = 1e6f;
    frame.constants.sunRadiance[0] = frame.constants.sunRadiance[1] = frame.constants.sunRadiance[2] = 3.0f;
    frame.constants.sunShadows = 1;
    frame.constants.ambient = 0.0f;  // no sky
    lookDown(frame, 500.0f);
    // Viewed and lit along the normal the Fresnel term vanishes, so the
    // surface is exactly Lambertian there; the sun has no cone and the sky is
    // black, so no pixel carries noise: a float tolerance suffices.
    const Image image = render(frame, options(16, 4));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_NEAR(image.at(x, y)[0], 3.0f * 0.6f / kPi, 1e-5f) << x << " " << y;
}

TEST(PathDriver, PerfectMirrorShowsTheSky) {
    DxrFrame frame;
    auto scene = std::make_shared<DxrScene>();
    addSphere(scene->positions, 300.0f);
    DxrTriangle mirror;
    mirror.mirror = 1.0f;
    mirror.dielectric = 0.0f;
    mirror.tint[0] = mirror.tint[1] = mirror.tint[2] = 1.0f;
    scene->triangles.assign(scene->triangleCount(), mirror);
    frame.scene = scene;
    frame.constants.traceDistance = 1e6f;
    useEnvironment(frame, panorama(0.75f, 0.75f), true);
    lookDown(frame, 400.0f);
    // A mirror draws nothing and the sky is uniform: every pixel, on the ball
    // or beside it, is exactly the sky's radiance.
    const Image image = render(frame, options(32, 2));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_NEAR(image.at(x, y)[1], 0.75f, 1e-5f) << x << " " << y;
}

// A ball of radius 300 of one material under a sky of radiance 1 all round,
// seen from above on 32 x 32 pixels with 64 samples.
Image furnace(const DxrTriangle& surface) {
    DxrFrame frame;
    auto scene = std::make_shared<DxrScene>();
    addSphere(scene->positions, 300.0f);
    scene->triangles.assign(scene->triangleCount(), surface);
    frame.scene = scene;
    frame.constants.traceDistance = 1e6f;
    useEnvironment(frame, panorama(1.0f, 1.0f), true);
    lookDown(frame, 400.0f);
    return render(frame, options(32, 64, 8));
}

// The mean red of the 36 central pixels, which see the ball within 21
// degrees of its normal.
double centreMean(const Image& image) {
    double centre = 0.0;
    for (int y = 13; y < 19; ++y)
        for (int x = 13; x < 19; ++x) centre += image.at(x, y)[0];
    return centre / 36.0;
}

TEST(PathDriver, WhiteFurnace) {
    const Image image = furnace(material(1.0f, 1.0f));
    // A convex ball sends every bounce straight to the sky, so a pixel is
    // the surface's directional albedo. With no base reflectance the model
    // is Lambert except for the Schlick term at grazing view, so the ball's
    // centre must read 1. One sample's value is the weight f cos / pdf of
    // cosine sampling, between 0.9 and 1.1 here; the mean of 64 over the 36
    // central pixels has a deviation below 0.1 / sqrt(2304) = 0.002.
    EXPECT_NEAR(centreMean(image), 1.0, 0.01);
    // Everywhere else stays near 1 too: no pixel gains or loses more than the
    // grazing Fresnel term allows.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            EXPECT_GT(image.at(x, y)[0], 0.85f) << x << " " << y;
            EXPECT_LT(image.at(x, y)[0], 1.1f) << x << " " << y;
        }
}

TEST(PathDriver, WhiteFurnaceWithTheBaseReflectanceOfPaint) {
    // A white dielectric with base reflectance 0.04: what its specular lobe
    // reflects, its diffuse lobe must not reflect again, so under a sky of
    // radiance 1 it returns at most 1. At roughness 0.4 the specular lobe
    // loses less than 0.2 % to the single-scattering model, so it returns
    // nearly all of it. A diffuse lobe that kept the Fresnel share would
    // read 1.039 here.
    DxrTriangle paint = material(1.0f, 0.4f);
    paint.f0 = 0.04f;
    const double centre = centreMean(furnace(paint));
    EXPECT_LT(centre, 1.005);
    EXPECT_GT(centre, 0.988);
}

TEST(PathDriver, GlassSlabAttenuatesAsItsTransmissionSays) {
    DxrFrame frame;
    auto scene = std::make_shared<DxrScene>();
    for (float z : {100.0f, 80.0f}) {
        const float a[3] = {-1000, -1000, z}, b[3] = {1000, -1000, z}, c[3] = {1000, 1000, z}, d[3] = {-1000, 1000, z};
        test::addTriangle(scene->positions, a, b, c);
        test::addTriangle(scene->positions, a, c, d);
    }
    DxrTriangle glass;
    glass.transmission = 0.8f;
    glass.ior = 1.5f;
    glass.tint[0] = glass.tint[1] = glass.tint[2] = 0.9f;
    scene->triangles.assign(4, glass);
    frame.scene = scene;
    frame.constants.traceDistance = 1e6f;
    // Light only from below, none from above: a path reflected back up sees 0.
    useEnvironment(frame, panorama(0.0f, 1.0f), false);
    lookDown(frame, 400.0f);
    const Image image = render(frame, options(32, 16, 12));
    // At normal incidence each surface reflects F = 0.04. Passing both
    // surfaces, directly or after internal bounces, happens with probability
    // (1 - F)^2 / (1 - F^2) and the throughput is then transmission x albedo.
    const double expected = 0.8 * 0.9 * (0.96 * 0.96) / (1.0 - 0.04 * 0.04);
    double mean = 0.0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) mean += image.at(x, y)[2];
    mean /= 32 * 32;
    // 16,384 paths, each 0.72 or 0 with p near 0.92: the mean's deviation is
    // 0.72 x sqrt(0.92 x 0.08 / 16384) = 0.0015; five of them.
    EXPECT_NEAR(mean, expected, 0.0075);
}

TEST(PathDriver, AnOccluderCastsItsShadowUnderTheSun) {
    // A floor and, 200 mm above it, a strip over 100 <= x <= 300; the sun at
    // 45 degrees from +x puts the strip's shadow on -100 <= x <= 100. With one
    // bounce and a black sky the shadow sees no light at all: the bounce
    // from it meets the strip's unlit underside or the sky.
    DxrFrame frame;
    auto scene = std::make_shared<DxrScene>();
    auto rectangle = [&](float x0, float x1, float z) {
        const float a[3] = {x0, -1000, z}, b[3] = {x1, -1000, z}, c[3] = {x1, 1000, z}, d[3] = {x0, 1000, z};
        test::addTriangle(scene->positions, a, b, c);
        test::addTriangle(scene->positions, a, c, d);
    };
    rectangle(-1000, 1000, 0);
    rectangle(100, 300, 200);
    scene->triangles.assign(4, material(0.6f, 0.7f));
    frame.scene = scene;
    frame.constants.traceDistance = 1e6f;
    frame.constants.sunRadiance[0] = frame.constants.sunRadiance[1] = frame.constants.sunRadiance[2] = 3.0f;
    frame.constants.sunDirection[0] = frame.constants.sunDirection[2] = std::sqrt(0.5f);
    frame.constants.sunDirection[1] = 0.0f;
    frame.constants.sunShadows = 1;
    lookDown(frame, 500.0f);
    const Image image = render(frame, options(32, 4, 1));
    // Column x covers -500 + 31.25 x to -500 + 31.25 (x + 1).
    const float lit = 3.0f * 0.6f / kPi * std::sqrt(0.5f);
    for (int y = 0; y < 32; ++y) {
        for (int x = 13; x <= 18; ++x) ASSERT_EQ(image.at(x, y)[0], 0.0f) << x << " " << y;
        for (int x = 0; x <= 10; ++x) ASSERT_NEAR(image.at(x, y)[0], lit, 0.002f * lit) << x << " " << y;
    }
}

TEST(PathDriver, AClosedRoundRoomBouncesItsLampLightSixTimes) {
    // Inside a sphere with a lamp at its centre every wall point receives the
    // same irradiance E. A Lambertian wall of albedo a reflects the share a
    // of it, and inside a sphere reflected light falls evenly on the whole
    // wall, so every bounce is uniform again. A camera at the centre
    // therefore sees a E / pi (1 + a + ... + a^6) with six bounces. The wall
    // is the model's diffuse dielectric without base reflectance, whose
    // albedo stays within 0.1 % of a up to 60 degrees.
    DxrFrame frame;
    auto scene = std::make_shared<DxrScene>();
    const float radius = 2000.0f;
    addSphere(scene->positions, radius, 96, 48);
    const float albedo = 0.7f;
    scene->triangles.assign(scene->triangleCount(), material(albedo, 1.0f));
    frame.scene = scene;
    frame.constants.traceDistance = 1e6f;
    frame.constants.localShadows = 1.0f;
    const float strength = 2.0f, range = 100000.0f;
    frame.localLights = {test::pointLight(0, 0, 0, strength, range)};
    frame.constants.localLightCount = 1;
    const float eye[3] = {0, 0, 0}, target[3] = {1000, 300, -200};
    test::perspectiveCamera(frame.constants, eye, target, 0.3f, 0.3f);
    const int size = 32;
    const std::uint32_t depth = 6;
    const Image image = render(frame, options(size, 64, depth));

    const double fall = 1.0 - std::pow(double(radius) / range, 4.0);
    const double irradiance = strength * fall * fall * 1e6 / (double(radius) * radius + 50.0 * 50.0);
    double bounces = 0.0;
    for (std::uint32_t b = 0; b <= depth; ++b) bounces += std::pow(double(albedo), double(b));
    const double expected = albedo * irradiance / kPi * bounces;
    double mean = 0.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) mean += image.at(x, y)[0];
    mean /= size * size;
    // Russian roulette decides the paths from the fourth wall point on,
    // which bring 0.87 of the 3.06 parts.
    EXPECT_NEAR(mean, expected, 0.02 * expected);
}

// The kitchen's furniture on an open floor, so that sun and sky reach it.
std::shared_ptr<DxrScene> litKitchen() {
    auto scene = test::kitchenScene();
    scene->positions.erase(scene->positions.begin(), scene->positions.begin() + 12 * 9);
    const float a[3] = {-2000, -2000, 0}, b[3] = {8000, -2000, 0}, c[3] = {8000, 6000, 0}, d[3] = {-2000, 6000, 0};
    test::addTriangle(scene->positions, a, b, c);
    test::addTriangle(scene->positions, a, c, d);
    scene->triangles.resize(scene->triangleCount());
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (std::size_t i = 0; i < scene->triangles.size(); ++i) {
        DxrTriangle& t = scene->triangles[i];
        const std::size_t object = i / 12;
        t = material(0.2f + 0.7f * u(rng), 0.1f + 0.9f * u(rng));
        t.f0 = 0.04f;
        if (object % 17 == 5) t.mirror = 1.0f;
        if (object % 13 == 7) t.transmission = 0.9f;
        if (object % 7 == 3) t.dielectric = 0.0f;
    }
    return scene;
}

DxrFrame kitchenFrame() {
    DxrFrame frame;
    frame.scene = litKitchen();
    frame.constants.traceDistance = 1e6f;
    // Look down on the room from above its tallest furniture.
    test::lookDownCamera(frame.constants, 3000, 2000, 2800, 1900, 3800, 200);
    frame.constants.sunRadiance[0] = 2.0f;
    frame.constants.sunRadiance[1] = 1.8f;
    frame.constants.sunRadiance[2] = 1.5f;
    const float r = std::sqrt(1.0f / 3.0f);
    frame.constants.sunDirection[0] = frame.constants.sunDirection[1] = frame.constants.sunDirection[2] = r;
    frame.constants.sunCone = 0.02f;
    frame.constants.sunShadows = 1;
    frame.constants.localShadows = 1.0f;
    frame.constants.ambient = 0.6f;
    frame.constants.physicalLighting = 1.0f;
    frame.constants.volumeDensity = 0.2f;
    frame.constants.volumeDistance = 3000.0f;
    frame.constants.volumeAnisotropy = 0.3f;
    frame.constants.volumetricSun = 1.0f;
    const DxrLocalLight light = test::pointLight(2000, 1500, 3500, 3, 6000, 60);
    frame.localLights = {light, light};
    frame.localLights[1].position[0] = 4500;
    frame.localLights[1].outerCone = std::cos(0.6f);
    frame.localLights[1].innerCone = std::cos(0.4f);
    frame.constants.localLightCount = 2;
    return frame;
}

TEST(PathDriver, SameBytesOnOneFourAndAllThreads) {
    const DxrFrame frame = kitchenFrame();
    const PathOptions o = options(48, 4, 6);
    const Image one = render(frame, o, 1);
    const Image four = render(frame, o, 4);
    const Image all = render(frame, o);
    ASSERT_EQ(one.result.pixels.size(), std::size_t(48 * 48 * 4));
    ASSERT_EQ(four.result.pixels.size(), one.result.pixels.size());
    ASSERT_EQ(all.result.pixels.size(), one.result.pixels.size());
    EXPECT_EQ(std::memcmp(one.result.pixels.data(), four.result.pixels.data(), one.result.pixels.size() * 4), 0);
    EXPECT_EQ(std::memcmp(one.result.pixels.data(), all.result.pixels.data(), one.result.pixels.size() * 4), 0);
    // Not a black image that would compare equal for any reason.
    double sum = 0.0;
    for (float v : one.result.pixels) {
        ASSERT_TRUE(std::isfinite(v));
        ASSERT_GE(v, 0.0f);
        sum += v;
    }
    EXPECT_GT(sum, 100.0);
}

TEST(PathDriver, StatisticsAndProgress) {
    const DxrFrame frame = kitchenFrame();
    std::atomic<bool> cancel{false};
    std::mutex m;
    std::vector<int> seen;
    const PathResult r = traceCpuPathImage(frame, options(16, 1, 1), cancel, [&](int p) {
        std::lock_guard lock(m);
        seen.push_back(p);
    });
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.statistics.size(), 6);
    EXPECT_EQ(r.statistics["backend"].toString(), "CPU path tracing");
    EXPECT_EQ(r.statistics["workers"].toInt(), cpuPathWorkerCount(QThread::idealThreadCount()));
    EXPECT_EQ(r.statistics["samples"].toInt(), 1);
    EXPECT_EQ(r.statistics["max_depth"].toInt(), 1);
    EXPECT_EQ(r.statistics["lights"].toInt(), 2);
    EXPECT_GE(r.statistics["elapsed_ms"].toDouble(), 0.0);
    ASSERT_EQ(seen.size(), 16u);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 100), 1);
    std::sort(seen.begin(), seen.end());
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], int(i + 1) * 100 / 16);

    // One report per row however wide the rows are, 90 % at most when the
    // denoiser takes the rest.
    for (const bool denoise : {false, true}) {
        PathOptions wide = options(16, 1, 1);
        wide.width = 200;
        wide.height = 24;
        wide.denoise = denoise;
        std::vector<int> rows;
        const PathResult w = traceCpuPathImage(frame, wide, cancel, [&](int p) {
            std::lock_guard lock(m);
            rows.push_back(p);
        });
        ASSERT_EQ(w.error, "");
        // The denoiser's own reports follow the rows': 91, 92, 94, 96, 98, 100.
        const std::size_t denoiserReports = denoise ? 6 : 0;
        ASSERT_EQ(rows.size(), 24u + denoiserReports) << denoise;
        std::vector<int> traced(rows.begin(), rows.end() - std::ptrdiff_t(denoiserReports));
        std::sort(traced.begin(), traced.end());
        for (std::size_t i = 0; i < traced.size(); ++i) EXPECT_EQ(traced[i], int(i + 1) * (denoise ? 90 : 100) / 24);
    }

    for (const auto& [threads, workers] : {std::pair{1, 1}, {2, 1}, {8, 7}, {17, 16}, {18, 16}, {32, 16}})
        EXPECT_EQ(cpuPathWorkerCount(threads), workers) << threads;
}

TEST(PathDriver, BadInputAndCancelReturnTheirTextsAndNoPixels) {
    const QString invalid = "Invalid CPU path tracing scene or output settings";
    std::atomic<bool> cancel{false};
    DxrFrame frame = kitchenFrame();
    for (const auto& [w, h] : {std::pair{0, 16}, {16, 0}, {15, 16}, {4097, 16}, {16, 5000}}) {
        PathOptions o = options(16, 1, 1);
        o.width = w;
        o.height = h;
        const PathResult r = traceCpuPathImage(frame, o, cancel, {});
        EXPECT_EQ(r.error, invalid) << w << " x " << h;
        EXPECT_TRUE(r.pixels.empty());
    }
    auto nan = std::make_shared<DxrScene>(*frame.scene);
    nan->positions[100] = std::numeric_limits<float>::quiet_NaN();
    DxrFrame bad = frame;
    bad.scene = nan;
    EXPECT_EQ(traceCpuPathImage(bad, options(16, 1, 1), cancel, {}).error, invalid);
    auto over = std::make_shared<DxrScene>();
    over->positions.resize(9);
    over->triangles.resize(2);  // more records than triangles
    bad.scene = over;
    EXPECT_EQ(traceCpuPathImage(bad, options(16, 1, 1), cancel, {}).error, invalid);

    // A camera matrix without values, with the panorama as background and
    // without: refused, not traced into the panorama or into black.
    DxrFrame blind = frame;
    blind.constants.inverseViewProjection[0] = std::numeric_limits<float>::quiet_NaN();
    for (bool background : {true, false}) {
        if (background) {
            useEnvironment(blind, panorama(1.0f, 0.5f), true);
        } else {
            blind.environment.reset();
            blind.constants.environmentWidth = 0.0f;
        }
        const PathResult r = traceCpuPathImage(blind, options(16, 1, 1), cancel, {});
        EXPECT_EQ(r.error, invalid) << background;
        EXPECT_TRUE(r.pixels.empty());
    }

    // A lamp with a value that is not finite (an infinite strength or a NaN
    // colour lights every pixel NaN) is refused like the scene; the same lamp
    // with its values whole traces.
    const float inf = std::numeric_limits<float>::infinity(), notANumber = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        void (*spoil)(DxrLocalLight&, float inf, float nan);
    } lamps[] = {
        {"whole", [](DxrLocalLight&, float, float) {}},
        {"infinite strength", [](DxrLocalLight& l, float inf, float) { l.strength = inf; }},
        {"NaN colour", [](DxrLocalLight& l, float, float nan) { l.colour[1] = nan; }},
        {"infinite range", [](DxrLocalLight& l, float inf, float) { l.range = inf; }},
        {"NaN aim", [](DxrLocalLight& l, float, float nan) { l.direction[2] = nan; }},
    };
    for (const auto& lamp : lamps) {
        DxrFrame lit = frame;
        lamp.spoil(lit.localLights[0], inf, notANumber);
        const PathResult r = traceCpuPathImage(lit, options(16, 1, 2), cancel, {});
        if (lamp.name == std::string_view("whole")) {
            ASSERT_EQ(r.error, "");
            EXPECT_TRUE(std::all_of(r.pixels.begin(), r.pixels.end(), [](float v) { return std::isfinite(v); }));
            continue;
        }
        EXPECT_EQ(r.error, invalid) << lamp.name;
        EXPECT_TRUE(r.pixels.empty()) << lamp.name;
    }

    // Cancelled before the build.
    cancel = true;
    PathResult r = traceCpuPathImage(frame, options(16, 1, 1), cancel, {});
    EXPECT_EQ(r.error, "Path tracing cancelled");
    EXPECT_TRUE(r.pixels.empty());

    // Cancelled while tracing, from the first progress report: every row is
    // still reported, and no pixels come back.
    cancel = false;
    std::atomic<int> reports{0};
    r = traceCpuPathImageOn(frame, options(64, 2, 2), cancel,
                            [&](int) {
                                ++reports;
                                cancel = true;
                            },
                            2);
    EXPECT_EQ(r.error, "Path tracing cancelled");
    EXPECT_TRUE(r.pixels.empty());
    EXPECT_GE(reports.load(), 1);
    EXPECT_LE(reports.load(), 4);
}

}  // namespace
}  // namespace varno::render
