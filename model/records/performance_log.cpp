/*
 * Collects named timings and counters in one shared object and turns them into a JSON report.
 * Recording tests an atomic flag first and takes the mutex only when enabled; the same mutex
 * guards both maps and the resource provider. Each timing keeps lifetime totals next to a bounded
 * window of recent samples, and the report draws its quantiles from that window only.
 */
#include "model/records/performance_log.h"

#include "platform/atomic_write.h"
#include "platform/process_memory.h"

#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ruvo {

namespace {

// Resident and peak resident memory of this process in MiB, -1 when unknown.
void processMemoryMiB(double& current, double& peak)
{
    const ProcessMemory memory = processMemory();
    // A negative byte count means unknown and becomes exactly -1, not a small negative fraction of
    // a MiB.
    auto mib = [](std::int64_t bytes) { return bytes < 0 ? -1.0 : static_cast<double>(bytes) / (1024.0 * 1024.0); };
    current = mib(memory.residentBytes);
    peak = mib(memory.peakResidentBytes);
}

// Needs a sorted, non-empty list, since size() - 1 wraps on an empty one. With 10 samples and p =
// 0.95 the index is floor(8.55) = 8, the ninth smallest.
double quantile(const std::vector<double>& sorted, double p)
{
    const auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1));
    return sorted[index];
}

} // namespace

PerformanceLog& PerformanceLog::instance()
{
    static PerformanceLog log;
    return log;
}

void PerformanceLog::record(const QString& name, double milliseconds)
{
    if (!enabled.load())
        return;
    std::lock_guard lock(mutex);
    // The first record under a name creates its entry with zeroed totals.
    TimingStats& stats = timings[name];
    ++stats.count;
    stats.totalMs += milliseconds;
    if (milliseconds > stats.maxMs)
        stats.maxMs = milliseconds;
    stats.samples.push_back(milliseconds);
    // Only the samples are bounded. After 5000 records count is 5000 and totalMs covers them all,
    // while the deque holds the newest 4096.
    if (stats.samples.size() > windowSize)
        stats.samples.pop_front();
}

void PerformanceLog::add(const QString& name, double value)
{
    if (!enabled.load())
        return;
    std::lock_guard lock(mutex);
    counters[name] += value;
}

void PerformanceLog::clear()
{
    std::lock_guard lock(mutex);
    timings.clear();
    counters.clear();
    // Raised under the mutex with the maps already empty, so a changed value tells a reader that
    // earlier numbers are gone.
    generation.fetch_add(1);
}

void PerformanceLog::setResourceProvider(std::function<QJsonObject()> provider)
{
    std::lock_guard lock(mutex);
    resourceProvider = std::move(provider);
}

QMap<QString, TimingStats> PerformanceLog::timingsSnapshot() const
{
    std::lock_guard lock(mutex);
    return timings;
}

QMap<QString, double> PerformanceLog::countersSnapshot() const
{
    std::lock_guard lock(mutex);
    return counters;
}

QJsonObject PerformanceLog::report() const
{
    QJsonObject result;
    std::function<QJsonObject()> provider;
    {
        std::lock_guard lock(mutex);
        QJsonObject timingObject;
        for (auto it = timings.cbegin(); it != timings.cend(); ++it) {
            const TimingStats& stats = it.value();
            // Sorting works on a copy because the deque must stay in order of arrival for record
            // to drop the oldest sample.
            std::vector<double> sorted(stats.samples.begin(), stats.samples.end());
            std::sort(sorted.begin(), sorted.end());
            QJsonObject entry;
            entry[QStringLiteral("count")] = static_cast<double>(stats.count);
            // The mean and maximum here cover everything since the last clear, so they can differ
            // from the window values below, which forget old samples.
            entry[QStringLiteral("mean_ms")] = stats.count ? stats.totalMs / static_cast<double>(stats.count) : 0.0;
            entry[QStringLiteral("max_ms")] = stats.maxMs;
            entry[QStringLiteral("retained_samples")] = static_cast<qint64>(sorted.size());
            if (!sorted.empty()) {
                double sum = 0.0;
                for (double s : sorted)
                    sum += s;
                entry[QStringLiteral("p50_ms")] = quantile(sorted, 0.5);
                entry[QStringLiteral("p95_ms")] = quantile(sorted, 0.95);
                entry[QStringLiteral("p99_ms")] = quantile(sorted, 0.99);
                entry[QStringLiteral("window_mean_ms")] = sum / static_cast<double>(sorted.size());
                entry[QStringLiteral("window_max_ms")] = sorted.back();
            } else {
                for (const char* key : {"p50_ms", "p95_ms", "p99_ms", "window_mean_ms", "window_max_ms"})
                    entry[QLatin1String(key)] = 0.0;
            }
            timingObject[it.key()] = entry;
        }
        QJsonObject counterObject;
        for (auto it = counters.cbegin(); it != counters.cend(); ++it)
            counterObject[it.key()] = it.value();

        double memory = -1.0;
        double peak = -1.0;
        processMemoryMiB(memory, peak);
        result[QStringLiteral("timings")] = timingObject;
        result[QStringLiteral("counters")] = counterObject;
        result[QStringLiteral("hardware")] = hardware;
        result[QStringLiteral("memory_mb")] = memory;
        result[QStringLiteral("peak_process_rss_mb")] = peak;
        result[QStringLiteral("quantile_method")] =
            QStringLiteral("lower empirical quantile floor(p*(n-1)), recent <=4096 samples");
        result[QStringLiteral("gpu_usage")] = QStringLiteral("unavailable");
        result[QStringLiteral("cpu_usage_convention")] = QStringLiteral("process CPU, one busy core = 100%");
        // Copied while locked so that setResourceProvider can replace the original during the call
        // below.
        provider = resourceProvider;
    }
    // Outside the lock: a provider may itself record into the log.
    if (provider)
        result[QStringLiteral("resource_runtime")] = provider();
    return result;
}

void PerformanceLog::save(const QString& path) const
{
    // Going through report means the caller must not hold the mutex, and that the resource
    // provider runs on the calling thread.
    QString error;
    writeFileAtomically(path, QJsonDocument(report()).toJson(QJsonDocument::Indented), error);
}

} // namespace ruvo
