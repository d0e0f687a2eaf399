/*
 * Checks the numeric helpers behind photographic rendering: the BRDF lookup table, white balance,
 * sample counts, the sun's light volume and the extent of the ground. The tests share no state.
 * Expected values are either tabulated or worked out again in the test from the scene's size, so a
 * changed constant in a helper has to be changed here too.
 */
#include "viewport/presentation/photographic_colour.h"
#include "viewport/presentation/sun_light_volume.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ruvo::Bounds;

TEST(BrdfTable, SmoothGrazingEndIsAllScaleAndNoTexelExceedsOne)
{
    const auto& table = ruvo::brdfIntegrationTable();
    // Texel 63 of row 0, with 64 texels a row and two floats each, is index 126.
    const std::size_t at = (0 * 64 + 63) * 2;
    EXPECT_NEAR(table[at], 1.0f, 0.05f);
    EXPECT_NEAR(table[at + 1], 0.0f, 0.05f);
    for (std::size_t i = 0; i < table.size(); i += 2) {
        EXPECT_GE(table[i], 0.0f);
        EXPECT_GE(table[i + 1], 0.0f);
        // Scale plus bias is the reflectance at a base reflectance of one, so a larger sum would
        // return more light than arrives.
        ASSERT_LE(table[i] + table[i + 1], 1.0f + 1e-6f) << i;
    }
}

TEST(WhiteBalance, GainsFollowTheIlluminantTable)
{
    struct Case {
        float kelvin;
        float r, g, b;
    };
    // 20000 K expects the gains of 10000 K because the range ends there. The zeros in the NAN row
    // are not compared.
    const Case cases[] = {{6500.0f, 1.0f, 1.0f, 1.0f}, {3000.0f, 0.628f, 1.141f, 2.092f}, {10000.0f, 1.160f, 0.986f, 0.789f},
        {20000.0f, 1.160f, 0.986f, 0.789f}, {NAN, 0.0f, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        const QVector3D g = ruvo::whiteBalanceGains(c.kelvin);
        if (std::isnan(c.kelvin)) {
            // A value that is not a number counts as 6000 K.
            const QVector3D six = ruvo::whiteBalanceGains(6000.0f);
            EXPECT_EQ(g, six);
            continue;
        }
        EXPECT_NEAR(g.x(), c.r, 0.002f) << c.kelvin;
        EXPECT_NEAR(g.y(), c.g, 0.002f) << c.kelvin;
        EXPECT_NEAR(g.z(), c.b, 0.002f) << c.kelvin;
    }
    const QVector3D sun = ruvo::temperatureColour(4000.0f);
    EXPECT_NEAR(sun.x(), 1.0f, 0.005f);
    EXPECT_NEAR(sun.y(), 0.70f, 0.005f);
    EXPECT_NEAR(sun.z(), 0.49f, 0.005f);
}

TEST(PhotographicSamples, HalveUntilHalfTheBudgetHolds)
{
    struct Case {
        int maximum, antiAliasing, budget, width, height, expected;
    };
    // Half of 128 MiB is about 32 bytes a pixel at 1920 x 1080, enough for 2 samples but not 4; at
    // 3840 x 2160 it is about 8, and the count falls to 0. A request for a single sample also
    // gives 0.
    const Case cases[] = {{16, 8, 1024, 1920, 1080, 8}, {16, 8, 128, 1920, 1080, 2}, {16, 8, 128, 3840, 2160, 0},
        {4, 8, 1024, 1920, 1080, 4}, {16, 1, 1024, 640, 480, 0}, {16, 3, 1, 1920, 1080, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ruvo::photographicSampleCount(c.maximum, c.antiAliasing, c.budget, c.width, c.height), c.expected)
            << c.budget << " " << c.width;
}

TEST(SunLightVolume, OverheadSunStillSeesTheWholeScene)
{
    const Bounds scene{{0, 0, 0}, {1000, 1000, 1000}};
    // At 90 degrees the light runs along z, where a view matrix with z as its up vector would
    // break down; the finite check below covers that.
    for (float elevation : {90.0f, 50.0f, 5.0f}) {
        const ruvo::SunLightVolume volume = ruvo::sunLightVolume(scene, 35.0f, elevation);
        // About 1125.8 for this scene, 1.3 times the half diagonal of 866, so the corners keep a
        // margin. The minimum of 100 matters for small scenes.
        const float r = std::max(0.65f * std::sqrt(3.0f) * 1000.0f, 100.0f);
        EXPECT_FLOAT_EQ(volume.width, 2.0f * r);
        EXPECT_FLOAT_EQ(volume.depth, 4.9f * r);
        for (int corner = 0; corner < 8; ++corner) {
            // The bits of the index choose x, y and z: corner 5 is (1000, 0, 1000).
            const QVector3D p(corner & 1 ? 1000.0f : 0.0f, corner & 2 ? 1000.0f : 0.0f, corner & 4 ? 1000.0f : 0.0f);
            const QVector3D clip = volume.lightMatrix.map(p);
            for (int axis = 0; axis < 3; ++axis) {
                ASSERT_TRUE(std::isfinite(clip[axis]));
                EXPECT_LE(std::abs(clip[axis]), 1.0f) << elevation << " corner " << corner;
            }
        }
    }
}

TEST(GroundBounds, WidensAwayFromTheSunOnly)
{
    const Bounds scene{{0, 0, 0}, {1000, 500, 2000}};
    const double d = std::sqrt(1000.0 * 1000.0 + 500.0 * 500.0 + 2000.0 * 2000.0);
    // The half extent around the scene's centre: d is about 2291, so 3d = 6874 exceeds the minimum
    // of 2000.
    const double e = std::max(3.0 * d, 2000.0);
    // The sine is zero or nearly zero at both angles, so a shadow length divided by it would run
    // away; the extent must stay the plain one.
    for (float elevation : {0.0f, 180.0f}) {
        const Bounds plain = ruvo::groundBounds(scene, 0.0, {true, 0.0f, elevation});
        EXPECT_DOUBLE_EQ(plain.min.x, 500.0 - e) << elevation;
        EXPECT_DOUBLE_EQ(plain.max.x, 500.0 + e) << elevation;
        // The ground lies 10 below the lowest point of the scene.
        EXPECT_DOUBLE_EQ(plain.min.z, -10.0);
        EXPECT_DOUBLE_EQ(plain.max.z, -10.0);
    }
    // Sun from +x at 30 degrees: the shadow runs towards -x by (height / sin 30) cos 30.
    const Bounds widened = ruvo::groundBounds(scene, 0.0, {true, 0.0f, 30.0f});
    // 2010 is the scene's height of 2000 plus the 10 down to the ground, which gives a throw of
    // about 3481.
    const double thrown = 2010.0 / std::sin(30.0 * M_PI / 180.0) * std::cos(30.0 * M_PI / 180.0);
    EXPECT_NEAR(widened.min.x, std::min(-thrown - e / 4.0, 500.0 - e), 1e-6);
    EXPECT_NEAR(widened.max.x, std::max(1000.0 + e / 4.0, 500.0 + e), 1e-6);
    const Bounds unlit = ruvo::groundBounds(scene, 0.0, {false, 0.0f, 30.0f});
    EXPECT_DOUBLE_EQ(unlit.min.x, 500.0 - e);
}

} // namespace
