/*
 * Checks the light, shadow and sky sampling of the CPU tracing scene against values worked out by
 * hand. Each scene test fills a Lit with panes, lights or sky constants, calls built() once and
 * then queries the returned tracing scene. Several tests change the frame's constants or lights
 * after that call and expect the next query to follow, so the tracing scene has to read them
 * through the frame, not from a copy made while building. The random state is passed in by the
 * test, which lets it check whether a query drew a number.
 */
#include "render/path_tracer/cpu_trace_scene.h"
#include "render/path_tracer/random_stream.h"

#include "trace_scenes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace varno::render {
namespace {

constexpr float kPi = 3.14159265358979323846f;

// A frame over a scene (a far-away speck when none is given) with its tracing
// scene built.
struct Lit {
    std::shared_ptr<DxrScene> scene = std::make_shared<DxrScene>();
    DxrFrame frame;
    std::atomic<bool> cancel{false};
    CpuTraceScene trace;

    Lit() {
        frame.constants.traceDistance = 1e7f;
        frame.constants.ambient = 1.0f;
    }
    // A square pane at height z over [-500, 500]^2, two triangles.
    void addPane(float z, float transmission, float ior = 1.5f, float albedo = 1.0f) {
        const float a[3] = {-500, -500, z}, b[3] = {500, -500, z}, c[3] = {500, 500, z}, d[3] = {-500, 500, z};
        test::addTriangle(scene->positions, a, b, c);
        test::addTriangle(scene->positions, a, c, d);
        // Materials are stored per triangle in the same order as the positions, so the one record
        // is pushed twice, once for each half of the square.
        DxrTriangle t;
        t.tint[0] = t.tint[1] = t.tint[2] = albedo;
        t.transmission = transmission;
        t.ior = ior;
        scene->triangles.push_back(t);
        scene->triangles.push_back(t);
    }
    // Call this after the panes are added, since geometry is taken in here. The returned reference
    // points into this Lit and lives no longer than it does.
    CpuTraceScene& built() {
        // A test without panes gets one triangle about 1e6 out on each axis, away from the rays
        // and lights used here, with one material record to match.
        if (scene->positions.empty()) {
            const float a[3] = {1e6f, 1e6f, 1e6f}, b[3] = {1e6f + 1, 1e6f, 1e6f}, c[3] = {1e6f, 1e6f + 1, 1e6f};
            test::addTriangle(scene->positions, a, b, c);
            scene->triangles.resize(1);
        }
        frame.scene = scene;
        // Starting from an empty tracing scene keeps nothing from an earlier build if this is
        // called again.
        trace = CpuTraceScene{};
        buildCpuTraceScene(trace, frame, cancel);
        return trace;
    }
};

DxrLocalLight pointLight(Vec3 at, float strength = 1.0f, float range = 10000.0f) {
    return test::pointLight(at.x, at.y, at.z, strength, range);
}

TEST(LightsAndSky, RandomStreamIsLowbias32OfAGoldenStep) {
    std::uint32_t state = 0;
    // The number is the top 24 bits of the new state over 2^24, which a float holds exactly and
    // which stays below 1. Here 0x01fce552 >> 8 is 130277, giving about 0.00777.
    EXPECT_FLOAT_EQ(nextRandom(state), float(0x1fce552u >> 8) / 16777216.0f);
    EXPECT_EQ(state, 0x1fce552u);
    // The comma operator finishes the draw before the state is read, and the outer parentheses
    // stop the macro from taking the two halves as separate arguments.
    EXPECT_EQ((nextRandom(state), state), 0xa0117be9u);
    EXPECT_EQ((nextRandom(state), state), 0x00e15a61u);
}

TEST(LightsAndSky, HardSunDrawsNothingAndTheConeStaysInside) {
    Lit lit;
    const float r = std::sqrt(0.5f);
    lit.frame.constants.sunDirection[0] = r;
    lit.frame.constants.sunDirection[1] = 0.0f;
    lit.frame.constants.sunDirection[2] = r;
    CpuTraceScene& trace = lit.built();
    std::uint32_t state = 1234;
    const Vec3 hard = trace.sampleSunDirection(state);
    // An unchanged state shows that no number was drawn, so a hard sun leaves the random sequence
    // of whatever follows as it was.
    EXPECT_EQ(state, 1234u);
    EXPECT_FLOAT_EQ(hard.x, r);

    lit.frame.constants.sunCone = 0.05f;
    // sunCone acts as the tangent of the cone's half angle, and cos = 1 / sqrt(tan^2 + 1). For
    // 0.05 that is about 0.99875.
    const float cosMax = 1.0f / std::sqrt(0.05f * 0.05f + 1.0f);
    double meanCos = 0.0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const Vec3 d = trace.sampleSunDirection(state);
        // The sun direction (r, 0, r) has unit length, so this dot product is the cosine of the
        // angle off the cone's axis.
        const float c = dot(d, Vec3{r, 0, r});
        ASSERT_GE(c, cosMax - 1e-6f);
        ASSERT_NEAR(length(d), 1.0f, 1e-5f);
        meanCos += c;
    }
    // Uniform over the solid angle: the mean cosine is halfway to 1.
    EXPECT_NEAR(meanCos / n, (1.0 + cosMax) / 2.0, 2e-5);
}

TEST(LightsAndSky, OneLightIsChosenWithoutDrawingAndFallsOffAsStated) {
    Lit lit;
    lit.frame.localLights = {pointLight({0, 0, 1000}, 2.0f)};
    CpuTraceScene& trace = lit.built();
    std::uint32_t state = 99;
    const LocalLightSample s = trace.sampleLocalLight({0, 0, 0}, {0, 0, 0}, state, false, false);
    EXPECT_EQ(state, 99u);
    // The light is 1000 away with a range of 10000, a ratio of 0.1, so the window is 1 - 0.0001 =
    // 0.9999 and enters squared. The squared distance 1e6 over 1e6 + 2500 gives about 0.9975, and
    // strength 2 brings the result to about 1.9946.
    const float fall = 1.0f - std::pow(0.1f, 4.0f);
    EXPECT_FLOAT_EQ(s.radiance.x, 2.0f * fall * fall * 1e6f / (1e6f + 2500.0f));
    EXPECT_FLOAT_EQ(s.direction.z, 1.0f);
}

TEST(LightsAndSky, ThreeLightsAreEachChosenAThirdAndWeightedThreeTimes) {
    Lit lit;
    lit.frame.localLights = {pointLight({0, 0, 1000}), pointLight({1000, 0, 0}), pointLight({0, 1000, 0})};
    CpuTraceScene& trace = lit.built();
    std::uint32_t state = 5;
    int chosen[3] = {0, 0, 0};
    const int n = 30000;
    // All three lights are 1000 from the origin with equal strength and range, so one value serves
    // for each of them.
    const float single = 1.0f * std::pow(1.0f - std::pow(0.1f, 4.0f), 2.0f) * 1e6f / (1e6f + 2500.0f);
    for (int i = 0; i < n; ++i) {
        const LocalLightSample s = trace.sampleLocalLight({0, 0, 0}, {0, 0, 0}, state, false, false);
        // Picking one light with probability 1/3 and weighting it by 3 keeps the average equal to
        // the sum of all three.
        ASSERT_FLOAT_EQ(s.radiance.x, 3.0f * single);
        // The lights lie along +z, +x and +y, so the large component of the direction tells which
        // one was picked.
        ++chosen[s.direction.z > 0.5f ? 0 : s.direction.x > 0.5f ? 1 : 2];
    }
    // Binomial with p = 1/3: standard deviation sqrt(n p (1 - p)) = 82; five of them.
    for (int c : chosen) EXPECT_NEAR(c, n / 3, 5 * 82);
}

TEST(LightsAndSky, LightsOutOfReachGiveNothing) {
    Lit lit;
    DxrLocalLight spot = pointLight({0, 0, 1000});
    // Equal cones leave a ramp of zero width between them, where dividing by their difference
    // would be a division by zero.
    spot.outerCone = spot.innerCone = std::cos(0.3f);
    spot.direction[2] = -1.0f;
    // Each light fails for its own reason: the first is 2000 away with a range of 1500, the second
    // practically coincides with the shaded point, and the third has no strength.
    lit.frame.localLights = {pointLight({0, 0, 2000}, 1.0f, 1500.0f), pointLight({0, 0, 0.0005f}),
                             pointLight({0, 0, 500}, 0.0f)};
    CpuTraceScene& trace = lit.built();
    std::uint32_t state = 1;
    EXPECT_EQ(trace.sampleLocalLight({0, 0, 0}, {0, 0, 0}, state, true, true).radiance.x, 0.0f);

    // A spot with equal cones: full inside, nothing outside, never NaN.
    lit.frame.localLights = {spot};
    const LocalLightSample inside = trace.sampleLocalLight({0, 0, 0}, {0, 0, 0}, state, false, false);
    EXPECT_GT(inside.radiance.x, 0.0f);
    EXPECT_TRUE(std::isfinite(inside.radiance.x));
    // Seen from here the spot at height 1000 is 45 degrees, or 0.785 radians, off its axis, well
    // outside the 0.3 cone. The earlier query stood on the axis.
    const LocalLightSample outside = trace.sampleLocalLight({1000, 0, 0}, {1000, 0, 0}, state, false, false);
    EXPECT_EQ(outside.radiance.x, 0.0f);
}

TEST(LightsAndSky, ShadowRaysPassGlassAndStopAtOpaque) {
    {
        Lit lit;
        lit.addPane(100, 1.0f);
        lit.addPane(104, 1.0f);
        // Normal incidence: each surface keeps 1 - ((1.5 - 1) / (1.5 + 1))^2 = 0.96.
        const Vec3 t = lit.built().transmittance({0, 0, 0}, {0, 0, 1}, 1000.0f);
        EXPECT_NEAR(t.x, 0.96f * 0.96f, 1e-5f);
        // A segment of zero length crosses nothing, so the full light passes.
        EXPECT_EQ(lit.trace.transmittance({0, 0, 0}, {0, 0, 1}, 0.0f).x, 1.0f);
        // Short of the pane nothing is in the way.
        EXPECT_EQ(lit.trace.transmittance({0, 0, 0}, {0, 0, 1}, 99.0f).x, 1.0f);
    }
    {
        // A tinted pane of transmission 0.81 and albedo 0.64 passes sqrt(0.81 * 0.64) per surface.
        Lit lit;
        // An index of 1 removes the reflection loss and leaves only the tint: sqrt(0.5184) = 0.72
        // per surface, 0.5184 over both.
        lit.addPane(100, 0.81f, 1.0f, 0.64f);
        lit.addPane(104, 0.81f, 1.0f, 0.64f);
        EXPECT_NEAR(lit.built().transmittance({0, 0, 0}, {0, 0, 1}, 1000.0f).y, 0.81f * 0.64f, 1e-5f);
    }
    {
        Lit lit;
        lit.addPane(100, 1.0f);
        lit.addPane(200, 0.0f);  // opaque beyond the glass
        EXPECT_EQ(lit.built().transmittance({0, 0, 0}, {0, 0, 1}, 1000.0f).x, 0.0f);
        // A segment ending at 150 meets only the glass at 100 and keeps 0.96; the opaque pane at
        // 200 must not count.
        EXPECT_GT(lit.trace.transmittance({0, 0, 0}, {0, 0, 1}, 150.0f).x, 0.9f);
    }
    for (const auto& [panes, passes] : {std::pair{7, true}, {8, false}}) {
        Lit lit;
        // With index 1, full transmission and white albedo the panes take no light, so only their
        // number can stop the ray: seven are passed, eight count as blocked.
        for (int i = 0; i < panes; ++i) lit.addPane(100.0f + 10.0f * float(i), 1.0f, 1.0f);
        const Vec3 t = lit.built().transmittance({0, 0, 0}, {0, 0, 1}, 1000.0f);
        EXPECT_EQ(t.x > 0.5f, passes) << panes;
    }
}

TEST(LightsAndSky, LocalLightBehindGlassIsShadowedByIt) {
    Lit lit;
    lit.addPane(500, 1.0f);
    lit.addPane(504, 1.0f);
    lit.frame.localLights = {pointLight({0, 0, 1000})};
    CpuTraceScene& trace = lit.built();
    std::uint32_t state = 3;
    // A single light is picked without a draw, so both queries sample the same light and differ
    // only in the last argument, which turns the shadow ray on.
    const float open = trace.sampleLocalLight({0, 0, 0}, {0, 0, 0}, state, false, false).radiance.x;
    const float through = trace.sampleLocalLight({0, 0, 0}, {0, 0, 0}, state, false, true).radiance.x;
    EXPECT_NEAR(through, open * 0.96f * 0.96f, open * 1e-5f);
}

TEST(LightsAndSky, PanoramaRowsAndSeam) {
    Lit lit;
    auto env = std::make_shared<DxrHdrEnvironment>();
    env->width = 4;
    env->height = 2;
    // Texels have four floats each. Only the first is filled, so the checks of sampled light read
    // x.
    env->texels.assign(4 * 2 * 4, 0.0f);
    for (int x = 0; x < 4; ++x) {
        env->texels[std::size_t(x) * 4] = float(x + 1);            // row 0: 1 2 3 4
        env->texels[std::size_t(4 + x) * 4] = float(10 * (x + 1));  // row 1: 10 20 30 40
    }
    lit.frame.environment = env;
    lit.frame.constants.environmentWidth = 4;
    lit.frame.constants.environmentHeight = 2;
    lit.frame.constants.environmentIntensity = 2.0f;
    CpuTraceScene& trace = lit.built();
    // Straight up reads row 0; azimuth pi (the seam, u = 1 = 0) halves columns 3 and 0.
    EXPECT_FLOAT_EQ(trace.environmentRadiance({-1e-7f, 0, 1}).x, 2.0f * 2.5f);
    // The horizon lies midway between the centres of the two rows, so the seam values (4 + 1) / 2
    // = 2.5 and (40 + 10) / 2 = 25 average to 13.75, doubled by the intensity to 27.5.
    const float horizonSeam = trace.environmentRadiance({-1, 0, 0}).x;
    EXPECT_FLOAT_EQ(horizonSeam, 2.0f * 0.5f * (2.5f + 25.0f));
    // A direction without a value reads no texel and brings no light.
    for (const Vec3 d : {Vec3{std::nanf(""), 0, 1}, Vec3{0, 0, std::numeric_limits<float>::infinity()},
                         Vec3{0, -std::numeric_limits<float>::infinity(), 0}}) {
        const Vec3 r = trace.environmentRadiance(d);
        EXPECT_EQ(r.x, 0.0f);
        EXPECT_EQ(r.y, 0.0f);
        EXPECT_EQ(r.z, 0.0f);
    }
    lit.frame.constants.backgroundColour[0] = 0.25f;
    // Camera rays that miss see the flat background colour until hdrBackground is set; then they
    // see the panorama, here 2 x 2.5 = 5.
    EXPECT_FLOAT_EQ(trace.cameraMissRadiance({0, 0, 1}).x, 0.25f);
    lit.frame.constants.hdrBackground = 1;
    EXPECT_FLOAT_EQ(trace.cameraMissRadiance({-1e-7f, 0, 1}).x, 5.0f);
}

TEST(LightsAndSky, ProceduralSkies) {
    Lit lit;
    // Without a panorama the sky is computed, and ambient scales it, hence the factor 2 in each
    // expected value.
    lit.frame.constants.ambient = 2.0f;
    CpuTraceScene& trace = lit.built();
    const Vec3 up = trace.environmentRadiance({0, 0, 1});
    EXPECT_FLOAT_EQ(up.z, 0.60f * 2.0f);
    const Vec3 down = trace.environmentRadiance({0, 0, -1});
    EXPECT_FLOAT_EQ(down.x, 0.12f * 2.0f);

    // Physical sky at the zenith with the sun overhead and no cloud: the
    // zenith colour times (0.85 + 0.15) with no haze there.
    lit.frame.constants.physicalLighting = 1.0f;
    lit.frame.constants.skyTurbidity = 2.0f;
    const Vec3 zenith = trace.environmentRadiance({0, 0, 1});
    EXPECT_FLOAT_EQ(zenith.z, 0.85f * 2.0f);
    // Full cloud gives cloud grey above the horizon at any angle.
    lit.frame.constants.cloudCover = 1.0f;
    const Vec3 cloudy = trace.environmentRadiance(normalize({1, 0, 0.3f}));
    EXPECT_FLOAT_EQ(cloudy.y, 0.75f * 2.0f);
    // Far below the horizon the ground colour takes over.
    EXPECT_NEAR(trace.environmentRadiance({0, 0, -1}).x, 2.0f * (std::exp(-8.0f) * 0.72f + (1 - std::exp(-8.0f)) * 0.12f), 1e-5f);
}

TEST(LightsAndSky, HenyeyGreensteinIsANormalisedPhase) {
    // With g = 0 scattering is equal in all directions, so the value is one over the sphere's 4 pi
    // whatever the cosine.
    EXPECT_FLOAT_EQ(henyeyGreenstein(0.0f, 0.3f), 1.0f / (4.0f * kPi));
    // Integrates to 1 over the sphere for a forward-scattering medium.
    double sum = 0.0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        // Midpoint rule over the cosine: each of the n strips is 2 / n wide and covers a solid
        // angle of 2 pi x 2 / n.
        const float mu = -1.0f + 2.0f * (float(i) + 0.5f) / float(n);
        sum += henyeyGreenstein(0.6f, mu) * 2.0 * kPi * (2.0 / n);
    }
    EXPECT_NEAR(sum, 1.0, 1e-3);
}

}  // namespace
}  // namespace varno::render
