/*
 * Turns the performance log into JSON, a file and the overlay's text. The overlay works from a
 * finished report, not from the log, so its formatting depends only on its arguments. Averages go
 * through timingMean, which gives 0 for a missing timing, so an empty report still yields every
 * line.
 */
#include "viewport/widget/performance_report.h"

#include "model/document/project_file.h"
#include "model/records/performance_log.h"
#include "platform/atomic_write.h"
#include "viewport/display/geometry_pool.h"

#include <QJsonDocument>
#include <QStringList>

#include <algorithm>

namespace ruvo {

QJsonObject performanceReport(const PerformanceLog& log)
{
    return log.report();
}

void savePerformanceReport(const PerformanceLog& log, const QString& path)
{
    const QByteArray bytes = QJsonDocument(performanceReport(log)).toJson(QJsonDocument::Indented);
    if (QString error; !writeFileAtomically(path, bytes, error))
        throwFileError(QStringLiteral("Cannot write performance log"), path, error);
}

double timingMean(const QJsonObject& timings, const char* name)
{
    const auto found = timings.constFind(QLatin1String(name));
    if (found == timings.constEnd())
        return 0.0;
    const QJsonObject entry = found->toObject();
    if (entry.contains(QStringLiteral("window_mean_ms")))
        return entry.value(QStringLiteral("window_mean_ms")).toDouble();
    return entry.value(QStringLiteral("mean_ms")).toDouble();
}

QJsonObject geometryPoolStatus()
{
    return geometryPoolStatusReport();
}

double cpuPercentBetween(double cpuSeconds, double previousCpuSeconds, double nowMs, double previousMs)
{
    // A previous time of 0 marks the first sample. The second test keeps a clock that has not
    // advanced from dividing by zero or giving a negative share.
    if (previousMs == 0.0 || nowMs <= previousMs)
        return 0.0;
    // The factor joins seconds to percent (100) and milliseconds to seconds (1000): 0.5 s of CPU
    // time over 250 ms gives 200, two full cores.
    return (cpuSeconds - previousCpuSeconds) * 100000.0 / (nowMs - previousMs);
}

QString performanceOverlayText(const QJsonObject& report, const QJsonObject& graphicsInfo, double cpuPercent)
{
    const QJsonObject timings = report.value(QStringLiteral("timings")).toObject();
    const QJsonObject counters = report.value(QStringLiteral("counters")).toObject();
    auto fixed = [](double value, int decimals) { return QString::number(value, 'f', decimals); };
    auto mean = [&](const char* name) { return fixed(timingMean(timings, name), 2); };
    auto counter = [&](const char* name) { return counters.value(QLatin1String(name)).toDouble(); };
    auto info = [&](const char* key) { return graphicsInfo.value(QLatin1String(key)).toVariant().toString(); };

    const double frameMs = timingMean(timings, "frame_interval");
    // No measured frame shows as 0 FPS instead of a division by zero; a mean of 20 ms gives 50.
    const double fps = frameMs == 0.0 ? 0.0 : 1000.0 / frameMs;

    QString gpu;
    const QJsonObject gpuEntry = timings.value(QStringLiteral("render_gpu")).toObject();
    // A measured GPU time wins; without one, the text tells a timer that has no samples yet from
    // one the context does not support.
    if (gpuEntry.value(QStringLiteral("count")).toDouble() > 0.0)
        gpu = QString::number(timingMean(timings, "render_gpu"), 'f', 2) + QStringLiteral(" ms");
    else if (graphicsInfo.value(QStringLiteral("gpu_timer_supported")).toBool())
        gpu = QStringLiteral("N/A (pending)");
    else
        gpu = QStringLiteral("N/A (unsupported)");

    // At least 1, so the per-frame figures stay finite before the first frame: 1200 draw calls
    // over 60 frames show as 20.
    const double frames = std::max(counter("frames"), 1.0);
    const double uploadBytes =
        counter("gpu_upload_bytes") + counter("selection_gpu_upload_bytes") + counter("subselection_gpu_upload_bytes");

    QStringList lines;
    lines << QStringLiteral("Developer Performance · %1").arg(info("build"));
    lines << QStringLiteral("FPS %1 · Frame %2 ms (active frames)").arg(fixed(fps, 1), fixed(frameMs, 2));
    lines << QStringLiteral("CPU %1% (one core = 100%) · Memory %2 MiB")
                 .arg(fixed(cpuPercent, 1), fixed(report.value(QStringLiteral("memory_mb")).toDouble(), 1));
    lines << QStringLiteral("GPU 3D pass %1 · GPU utilization N/A").arg(gpu);
    lines << QStringLiteral("Pick %1 · Snap %2 · Geometry %3 ms").arg(mean("picking"), mean("snap"), mean("geometry_update"));
    lines << QStringLiteral("Render CPU %1 · Input→Present %2 ms").arg(mean("render_cpu"), mean("event_to_present"));
    lines << QStringLiteral("Geometry draws/frame %1 · Upload/frame %2 KiB")
                 .arg(fixed(counter("draw_calls") / frames, 0), fixed(uploadBytes / frames / 1024.0, 1));
    // Both texts go into one arg call, so a percent sign followed by a digit in the renderer name
    // is not taken for a placeholder.
    lines << QStringLiteral("%1 · %2").arg(info("gl_renderer"), info("graphics_acceleration"));
    return lines.join(QLatin1Char('\n'));
}

} // namespace ruvo
