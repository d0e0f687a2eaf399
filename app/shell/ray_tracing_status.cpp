/*
 * Turns a JSON ray tracing status into one line of Chinese or English text. The tests run from top
 * to bottom and the first match returns, so their order is the priority: missing hardware, the
 * path-traced preview, the live preview's own status, then the remaining states.
 */
#include "app/shell/ray_tracing_status.h"

namespace ruvo {

QString rayTracingStatusText(bool hardwareAvailable, const QJsonObject& status, bool english)
{
    const auto pick = [english](const char* chinese, const char* englishText) {
        return QString::fromUtf8(english ? englishText : chinese);
    };
    if (!hardwareAvailable)
        return pick("即時預覽使用一般渲染。出圖可選 CPU 路徑追蹤。",
            "Live preview uses raster rendering. CPU path tracing is available for export.");
    const QString state = status.value(QStringLiteral("status")).toString();
    const QJsonObject live = status.value(QStringLiteral("live_path_preview")).toObject();
    const QString liveState = live.value(QStringLiteral("status")).toString();
    const QString adapter = status.value(QStringLiteral("adapter")).toString();
    // toInteger() gives 0 for a missing or non-numeric value, so an absent count fails the "> 0"
    // tests below.
    const auto number = [&status](const char* key) {
        return status.value(QLatin1String(key)).toInteger();
    };
    if (state == QStringLiteral("path_preview"))
        return pick("路徑追蹤預覽 · %1 取樣 · 已降噪", "Path-traced preview · %1 samples · denoised")
            .arg(number("live_path_samples"));
    // The live preview's status is tested before the main state, so "tracing" shows the refining
    // text even while the state is "active".
    if (liveState == QStringLiteral("tracing"))
        return pick("正在提升光追畫質…", "Refining the path-traced preview…");
    if (liveState == QStringLiteral("fallback"))
        return pick("暫用快速光追預覽：", "Using fast ray tracing preview: ") + live.value(QStringLiteral("error")).toString();
    // Camera motion outranks the counts: with reprojecting_camera true, the short interactive text
    // appears even if indirect_probes is 12.
    if (state == QStringLiteral("active")) {
        if (status.value(QStringLiteral("reprojecting_camera")).toBool() || status.value(QStringLiteral("motion_dispatch")).toBool())
            return pick("即時光追 · %1", "Interactive ray tracing · %1").arg(adapter);
        // Each arg() fills the lowest-numbered placeholder left, so the calls must follow the
        // text: depth 2 and 12 probes read "2 indirect bounces · 12 scene probes". The adapter
        // goes last, so a "%1" inside its name is not filled by a later call.
        if (number("indirect_probes") > 0)
            return pick("硬件光追 · %1 次間接光反彈 · %2 個場景探針 · %3",
                "Hardware ray tracing · %1 indirect bounces · %2 scene probes · %3")
                .arg(number("indirect_path_depth"))
                .arg(number("indirect_probes"))
                .arg(adapter);
        if (number("diffuse_bounce_samples") > 0)
            return pick("光追及間接光已套用 · %1", "Ray tracing and indirect light applied · %1").arg(adapter);
        return pick("光追結果已套用 · %1", "Ray-traced effects applied · %1").arg(adapter);
    }
    if (state == QStringLiteral("fallback"))
        return pick("光追未能套用，現用一般渲染：", "Ray tracing failed; using raster rendering: ")
            + status.value(QStringLiteral("error")).toString();
    if (state == QStringLiteral("computing"))
        return pick("正在計算光追…", "Calculating ray-traced effects…");
    if (state == QStringLiteral("waiting_for_live_render"))
        return pick("已要求光追；請開啟即時渲染。", "Ray tracing requested; enable live rendering.");
    if (state == QStringLiteral("waiting_for_scene"))
        return pick("正在準備光追場景。", "Preparing the ray-traced scene.");
    // A missing or unrecognised state also ends here and reads as off.
    return pick("光追已關閉。", "Ray tracing off.");
}

} // namespace ruvo
