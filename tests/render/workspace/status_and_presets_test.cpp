/*
 * Pins the texts and numbers behind the ray tracing status line, the lighting presets and the
 * profile line. The status test feeds small JSON objects and compares whole strings in both
 * languages. The preset tests change a few fields first, then check which of them are overwritten
 * and which survive.
 */
#include "render/workspace/lighting_presets.h"
#include "render/workspace/ray_tracing_status.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace {

TEST(RayTracingStatus, TheFirstMatchingRuleGivesTheLine)
{
    const QJsonObject tracing{{"status", "tracing"}};
    struct Case {
        bool available;
        QJsonObject status;
        const char* english;
        const char* chinese;
    };
    // The order of the rules matters. Unavailable ray tracing wins even over an active status, and
    // a running live_path_preview comes before the plain active lines. Camera reprojection or
    // motion dispatch hides the 9 probes, which otherwise appear with the bounce count. A missing
    // adapter leaves the separator at the end of the line, and Active with a capital falls through
    // to the off line.
    const Case cases[] = {
        {false, {{"status", "active"}}, "Live preview uses raster rendering. CPU path tracing is available for export.",
         "即時預覽使用一般渲染。出圖可選 CPU 路徑追蹤。"},
        {true, {{"status", "path_preview"}, {"live_path_samples", 64}}, "Path-traced preview · 64 samples · denoised",
         "路徑追蹤預覽 · 64 取樣 · 已降噪"},
        {true, {{"status", "active"}, {"live_path_preview", tracing}, {"adapter", "GPU"}},
         "Refining the path-traced preview…", "正在提升光追畫質…"},
        {true, {{"live_path_preview", QJsonObject{{"status", "fallback"}, {"error", "busy"}}}},
         "Using fast ray tracing preview: busy", "暫用快速光追預覽：busy"},
        {true, {{"status", "active"}, {"reprojecting_camera", true}, {"indirect_probes", 9}, {"adapter", "GPU"}},
         "Interactive ray tracing · GPU", "即時光追 · GPU"},
        {true, {{"status", "active"}, {"motion_dispatch", true}, {"indirect_probes", 9}, {"adapter", "GPU"}},
         "Interactive ray tracing · GPU", "即時光追 · GPU"},
        {true, {{"status", "active"}, {"indirect_probes", 9}, {"indirect_path_depth", 2}, {"adapter", "GPU"}},
         "Hardware ray tracing · 2 indirect bounces · 9 scene probes · GPU", "硬件光追 · 2 次間接光反彈 · 9 個場景探針 · GPU"},
        {true, {{"status", "active"}, {"diffuse_bounce_samples", 1}, {"adapter", "GPU"}},
         "Ray tracing and indirect light applied · GPU", "光追及間接光已套用 · GPU"},
        {true, {{"status", "active"}}, "Ray-traced effects applied · ", "光追結果已套用 · "},
        {true, {{"status", "fallback"}, {"error", "lost"}}, "Ray tracing failed; using raster rendering: lost",
         "光追未能套用，現用一般渲染：lost"},
        {true, {{"status", "computing"}}, "Calculating ray-traced effects…", "正在計算光追…"},
        {true, {{"status", "waiting_for_live_render"}}, "Ray tracing requested; enable live rendering.",
         "已要求光追；請開啟即時渲染。"},
        {true, {{"status", "waiting_for_scene"}}, "Preparing the ray-traced scene.", "正在準備光追場景。"},
        {true, {}, "Ray tracing off.", "光追已關閉。"},
        {true, {{"status", "Active"}}, "Ray tracing off.", "光追已關閉。"},
    };
    for (const Case& c : cases) {
        // The last argument picks English when true and Chinese when false.
        EXPECT_EQ(ruvo::rayTracingStatusText(c.available, c.status, true), QString::fromUtf8(c.english));
        EXPECT_EQ(ruvo::rayTracingStatusText(c.available, c.status, false), QString::fromUtf8(c.chinese));
    }
}

TEST(LightingPresets, PresetsStartFromNaturalDaylightAndNeverAccumulate)
{
    varno::render::Settings s;
    s.volumetrics = true;
    s.hdrEnvironment = 1;
    ruvo::applySunPreset(s, 3);
    EXPECT_FLOAT_EQ(s.sunAzimuth, 120.0f);
    EXPECT_FLOAT_EQ(s.sunTemperature, 3000.0f);
    // Preset 4 follows preset 3 on the same record: the azimuth goes from 120 back to 35, so the
    // earlier direction does not linger.
    ruvo::applySunPreset(s, 4);
    EXPECT_FLOAT_EQ(s.sunAzimuth, 35.0f);
    EXPECT_FLOAT_EQ(s.sunElevation, 60.0f);
    EXPECT_FLOAT_EQ(s.shadowStrength, 0.25f);
    EXPECT_FLOAT_EQ(s.exposure, 1.2f);
    // Fields outside the table keep their values.
    EXPECT_TRUE(s.volumetrics);
    EXPECT_EQ(s.hdrEnvironment, 1);
    const varno::render::Settings before = s;
    // Index 0 leaves the whole record as it was, which the copy taken just before proves.
    ruvo::applySunPreset(s, 0);
    EXPECT_EQ(s, before);
}

TEST(LightingPresets, WindowLightKeepsTheAzimuthAndResetIsACompleteManualRecord)
{
    varno::render::Settings s;
    s.sunAzimuth = -42.0f;
    s.exposure = 2.0f;
    ruvo::applyNaturalWindowLight(s);
    EXPECT_FLOAT_EQ(s.sunAzimuth, -42.0f);
    EXPECT_FLOAT_EQ(s.exposure, 2.0f);
    EXPECT_FLOAT_EQ(s.sunElevation, 30.0f);
    EXPECT_EQ(s.volumeSteps, 48);
    EXPECT_TRUE(s.volumetrics);
    // The reset takes no settings in, so the volumetrics switched on above cannot carry over.
    const varno::render::Settings reset = ruvo::resetLightingSettings();
    EXPECT_FALSE(reset.volumetrics);
    EXPECT_FALSE(reset.autoExposure);
    EXPECT_FALSE(reset.autoWhiteBalance);
    EXPECT_TRUE(reset.sunEnabled && reset.shadows && reset.localShadows && reset.ground && reset.contactShadows
                && reset.screenReflections && reset.panelGrain);
    EXPECT_EQ(reset.hdrEnvironment, 0);
    EXPECT_EQ(reset.shadowSize, 2048);
}

TEST(LightingPresets, TheProfileLineIsChineseOnly)
{
    // The first flag chooses between automatic and manual, the second between an indoor outline
    // and an open or uncertain one.
    EXPECT_EQ(ruvo::renderProfileStatusText(true, true, 1.2f, 6500.0f),
              QStringLiteral("自動配置 · 室內輪廓 · 曝光 1.20 · 白平衡 6500 K"));
    // Numbers are rounded, not cut: 0.556 shows as 0.56 and 4299.6 as 4300.
    EXPECT_EQ(ruvo::renderProfileStatusText(false, false, 0.556f, 4299.6f),
              QStringLiteral("手動配置已保留 · 開放／未確定 · 曝光 0.56 · 白平衡 4300 K"));
}

} // namespace
