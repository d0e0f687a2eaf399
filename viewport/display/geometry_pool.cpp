/*
 * Sizes the shared geometry pool from the settings and the processor count, and holds the pool and
 * its counters. Settings are read anew on each call, so a changed value reaches the next batch
 * that asks.
 */
#include "viewport/display/geometry_pool.h"

#include <QSettings>

namespace ruvo {

std::int32_t geometryThreadCount()
{
    return geometryThreadCount(QSettings().value(QStringLiteral("performance/geometryThreads"), 0).toInt(),
                               QThread::idealThreadCount());
}

std::int32_t geometryThreadCount(std::int32_t v, std::int32_t c)
{
    if (c < 2)
        c = 1;
    // A setting of 12 on 8 processors gives 8 threads; 100 on 128 processors gives 64.
    if (v > 0)
        return std::min(v, std::min(c, 64));
    // Automatic sizing leaves two processors free until it levels off at 8: 4 processors give 2
    // threads, 10 give 8, and 16 still give 8.
    if (c >= 11)
        return 8;
    if (c >= 3)
        return c - 2;
    return 1;
}

std::int32_t workerIdleSeconds()
{
    const int v = QSettings().value(QStringLiteral("performance/workerIdleSeconds"), 30).toInt();
    if (v < 6)
        return 5;
    if (v > 300)
        return 300;
    return v;
}

std::int32_t geometryQueueWindow()
{
    const int v = QSettings().value(QStringLiteral("performance/geometryQueueWindow"), 0).toInt();
    // With 8 threads the automatic window is 16 jobs.
    if (v < 1)
        return 2 * geometryThreadCount();
    return std::min(v, 256);
}

QThreadPool& geometryPool()
{
    static QThreadPool pool;
    return pool;
}

GeometryPoolStatistics& geometryPoolStatistics()
{
    static GeometryPoolStatistics stats;
    return stats;
}

QJsonObject geometryPoolStatusReport()
{
    // Counters are loaded one by one, so a report made during a batch can mix slightly different
    // moments.
    const GeometryPoolStatistics& s = geometryPoolStatistics();
    QJsonObject report;
    report[QStringLiteral("active_workers")] = s.activeWorkers.load();
    report[QStringLiteral("peak_workers")] = s.peakWorkers.load();
    report[QStringLiteral("last_batch_workers")] = s.lastBatchWorkers.load();
    report[QStringLiteral("last_batch_queue_window")] = s.lastBatchQueueWindow.load();
    // JSON numbers are doubles here, exact for counts up to 2^53.
    report[QStringLiteral("parallel_jobs")] = static_cast<double>(s.parallelJobs.load());
    report[QStringLiteral("completed_jobs")] = static_cast<double>(s.completedJobs.load());
    report[QStringLiteral("nested_serial_batches")] = static_cast<double>(s.nestedSerialBatches.load());
    return report;
}

} // namespace ruvo
