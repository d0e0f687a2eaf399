/*
 * Checks the ray tracing status sentence against a table of renderer states given as JSON text.
 * The function under test takes a hardware flag, the status object and a language flag, and the
 * first rule that fits gives the sentence, so several rows carry fields that would fit a later
 * rule as well.
 */
#include "app/shell/ray_tracing_status.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace {

// Text that does not parse becomes an empty object, which reads as "Ray tracing off."; a typing
// mistake in a row therefore shows up as that sentence.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

TEST(RayTracingStatusText, TheFirstMatchingRuleSpeaks)
{
    // Rows 3 and 8 both have an active status with an adapter, yet the tracing preview in row 3
    // wins. In the same way motion_dispatch outranks the nine probes in row 5. Status names are
    // case-sensitive, so "Active" falls through to off, and a missing adapter leaves the separator
    // with nothing after it.
    const struct {
        bool hardware;
        const char* status;
        const char* english;
    } cases[] = {
        {false, R"({"status":"active","adapter":"GPU"})",
            "Live preview uses raster rendering. CPU path tracing is available for export."},
        {true, R"({"status":"path_preview","live_path_samples":64})", "Path-traced preview · 64 samples · denoised"},
        {true, R"({"status":"active","adapter":"GPU","live_path_preview":{"status":"tracing"}})",
            "Refining the path-traced preview…"},
        {true, R"({"live_path_preview":{"status":"fallback","error":"too big"}})", "Using fast ray tracing preview: too big"},
        {true, R"({"status":"active","adapter":"GPU","indirect_probes":9,"motion_dispatch":true})",
            "Interactive ray tracing · GPU"},
        {true, R"({"status":"active","adapter":"GPU","indirect_probes":9,"indirect_path_depth":2})",
            "Hardware ray tracing · 2 indirect bounces · 9 scene probes · GPU"},
        {true, R"({"status":"active","adapter":"GPU","diffuse_bounce_samples":1})",
            "Ray tracing and indirect light applied · GPU"},
        {true, R"({"status":"active","adapter":"GPU"})", "Ray-traced effects applied · GPU"},
        {true, R"({"status":"active"})", "Ray-traced effects applied · "},
        {true, R"({"status":"fallback","error":"device lost"})", "Ray tracing failed; using raster rendering: device lost"},
        {true, R"({"status":"computing"})", "Calculating ray-traced effects…"},
        {true, R"({"status":"waiting_for_live_render"})", "Ray tracing requested; enable live rendering."},
        {true, R"({"status":"waiting_for_scene"})", "Preparing the ray-traced scene."},
        {true, R"({"status":"Active"})", "Ray tracing off."},
        {true, R"({})", "Ray tracing off."},
    };
    for (const auto& each : cases)
        EXPECT_EQ(ruvo::rayTracingStatusText(each.hardware, json(each.status), true), QString::fromUtf8(each.english))
            << each.status;
}

TEST(RayTracingStatusText, ChineseTextsUseTheFullWidthColon)
{
    EXPECT_EQ(ruvo::rayTracingStatusText(true, json(R"({"status":"fallback","error":"x"})"), false),
        QStringLiteral("光追未能套用，現用一般渲染：x"));
    EXPECT_EQ(ruvo::rayTracingStatusText(true, json(R"({})"), false), QStringLiteral("光追已關閉。"));
}

} // namespace
