#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace ruvo {

struct TimingStats {
    std::deque<double> samples; // the newest samples, oldest first
    std::uint64_t count = 0;
    double totalMs = 0.0;
    double maxMs = 0.0;
};

// Process-wide named timings and counters. Nothing is recorded while
// disabled, so instrumented code pays one flag test in normal use.
class PerformanceLog {
public:
    static constexpr std::size_t windowSize = 4096;

    static PerformanceLog& instance();

    void record(const QString& name, double milliseconds);
    void add(const QString& name, double value = 1.0);

    void setEnabled(bool on) { enabled.store(on); }
    bool isEnabled() const { return enabled.load(); }

    // Drops timings and counters; hardware and the resource provider stay.
    void clear();
    void reset() { clear(); }

    void setResourceProvider(std::function<QJsonObject()> provider);

    QJsonObject report() const;
    // Writes the report as indented JSON, whole or not at all.
    void save(const QString& path) const;

    // Copies for inspection; each takes the mutex.
    QMap<QString, TimingStats> timingsSnapshot() const;
    QMap<QString, double> countersSnapshot() const;

    PerformanceLog(const PerformanceLog&) = delete;
    PerformanceLog& operator=(const PerformanceLog&) = delete;

private:
    PerformanceLog() = default;

    mutable std::mutex mutex;
    QMap<QString, TimingStats> timings;
    QMap<QString, double> counters;

public:
    std::atomic<std::uint64_t> generation{0};

private:
    std::function<QJsonObject()> resourceProvider;
    std::atomic<bool> enabled{false};

public:
    // Written and read on the GUI thread only.
    QJsonObject hardware;
};

} // namespace ruvo
