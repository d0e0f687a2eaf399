#pragma once

#include "viewport/display/performance_count.h"

#include <QJsonObject>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <utility>
#include <vector>

namespace ruvo {

// Worker threads of the geometry pool: "performance/geometryThreads", or automatic.
std::int32_t geometryThreadCount();
// The rule behind it: a set count capped by the processors and 64; 0 or less automatic.
std::int32_t geometryThreadCount(std::int32_t setting, std::int32_t logicalProcessors);
// Idle expiry of pool threads in seconds, 5 .. 300.
std::int32_t workerIdleSeconds();
// Jobs queued at once by a parallel batch.
std::int32_t geometryQueueWindow();

// The process-wide pool shared by every batch; created on first use.
QThreadPool& geometryPool();

// Process-wide pool statistics for the performance report; never reset.
struct GeometryPoolStatistics {
    std::atomic<std::int32_t> activeWorkers{0};
    std::atomic<std::int32_t> peakWorkers{0};
    std::atomic<std::int32_t> lastBatchWorkers{0};
    std::atomic<std::int32_t> lastBatchQueueWindow{0};
    std::atomic<std::uint64_t> parallelJobs{0};
    std::atomic<std::uint64_t> completedJobs{0};
    std::atomic<std::uint64_t> nestedSerialBatches{0};
};

GeometryPoolStatistics& geometryPoolStatistics();

// The statistics under the keys of the viewport's pool status report.
QJsonObject geometryPoolStatusReport();

// True on a pool thread while it runs a job of a parallel batch.
inline thread_local bool insideGeometryJob = false;

namespace detail {

inline void raiseTo(std::atomic<std::int32_t>& peak, std::int32_t value)
{
    std::int32_t seen = peak.load();
    while (seen < value && !peak.compare_exchange_weak(seen, value)) {
    }
}

} // namespace detail

// Runs job(item) for every item and returns the results in item order. Runs on
// the calling thread when the pool has one thread, when there are fewer items
// than minParallelItems, or when called from a geometry job or a pool thread;
// otherwise in windows of queued jobs, each waited for before the next.
template <typename T, typename Job>
auto geometryBatch(const std::vector<T>& items, const Job& job, std::uint64_t minParallelItems)
    -> std::vector<decltype(job(std::declval<const T&>()))>
{
    using R = decltype(job(std::declval<const T&>()));
    const std::size_t n = items.size();
    std::vector<R> results(n);
    QThreadPool& pool = geometryPool();
    const bool nested = insideGeometryJob || pool.contains(QThread::currentThread());
    GeometryPoolStatistics& stats = geometryPoolStatistics();
    // The setting is read only for a batch that could go parallel: a
    // one-object update should not open the settings file.
    const bool serial = n < minParallelItems || nested;
    const std::int32_t threads = serial ? 1 : geometryThreadCount();

    if (serial || threads == 1) {
        if (nested && n > 0) {
            ++stats.nestedSerialBatches;
            addPerformanceCount("parallel_geometry_nested_serial_batches", 1.0);
        }
        for (std::size_t i = 0; i < n; ++i)
            results[i] = job(items[i]);
        return results;
    }

    pool.setMaxThreadCount(threads);
    pool.setExpiryTimeout(workerIdleSeconds() * 1000);
    const std::size_t window = std::min<std::size_t>(n, static_cast<std::size_t>(geometryQueueWindow()));
    stats.lastBatchWorkers.store(threads);
    stats.lastBatchQueueWindow.store(static_cast<std::int32_t>(window));
    auto batchActive = std::make_shared<std::atomic<std::int32_t>>(0);
    auto batchPeak = std::make_shared<std::atomic<std::int32_t>>(0);
    addPerformanceCount("parallel_geometry_queue_window", static_cast<double>(window));

    for (std::size_t start = 0; start < n; start += window) {
        const std::size_t stop = std::min(start + window, n);
        std::vector<std::future<R>> futures;
        futures.reserve(window);
        std::exception_ptr failure;
        for (std::size_t i = start; i < stop; ++i) {
            try {
                auto task = std::make_shared<std::packaged_task<R()>>(
                    [item = items[i], job, batchActive, batchPeak, &stats]() -> R {
                        detail::raiseTo(*batchPeak, ++*batchActive);
                        detail::raiseTo(stats.peakWorkers, ++stats.activeWorkers);
                        const bool wasInside = insideGeometryJob;
                        insideGeometryJob = true;
                        ++stats.parallelJobs;
                        struct Leave {
                            GeometryPoolStatistics& stats;
                            std::atomic<std::int32_t>& batchActive;
                            bool wasInside;
                            ~Leave()
                            {
                                --stats.activeWorkers;
                                ++stats.completedJobs;
                                insideGeometryJob = wasInside;
                                --batchActive;
                            }
                        } leave{stats, *batchActive, wasInside};
                        addPerformanceCount("parallel_geometry_jobs", 1.0);
                        return job(item);
                    });
                futures.push_back(task->get_future());
                pool.start(QRunnable::create([task] { (*task)(); }), 0);
            } catch (...) {
                failure = std::current_exception();
                break;
            }
        }
        for (std::size_t k = 0; k < futures.size(); ++k) {
            try {
                results[start + k] = futures[k].get();
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        if (failure)
            std::rethrow_exception(failure);
    }
    addPerformanceCount("parallel_geometry_peak_workers", static_cast<double>(batchPeak->load()));
    return results;
}

} // namespace ruvo
