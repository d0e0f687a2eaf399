/*
 * Exercises the process-wide PerformanceLog: timings with running totals and a bounded window of
 * samples, counters that add up, the JSON report, and the ScopedTimer that records when its scope
 * ends. The tests share one instance, so each begins by setting the enabled flag and clearing what
 * earlier tests left behind.
 */
#include "records_support.h"

#include "model/records/performance_log.h"
#include "model/records/scoped_timer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <thread>

using namespace ruvo;
using records_test::LogSession;

TEST(RecordsPerformance, DisabledLogRecordsNothing)
{
    PerformanceLog& log = PerformanceLog::instance();
    log.setEnabled(false);
    log.clear();
    log.record("nothing", 5);
    log.add("nothing", 1);
    EXPECT_TRUE(log.timingsSnapshot().isEmpty());
    EXPECT_TRUE(log.countersSnapshot().isEmpty());
}

TEST(RecordsPerformance, WindowKeepsTheLast4096)
{
    LogSession session;
    PerformanceLog& log = PerformanceLog::instance();
    double sum = 0;
    // 5000 samples pass through a window of 4096, so the first 904 drop out and 905 becomes the
    // oldest one kept. Count, total and maximum still cover all 5000.
    for (int i = 1; i <= 5000; ++i) {
        log.record("t", i);
        sum += i;
    }
    // The maximum starts at zero, so a negative sample lowers the total but leaves maxMs at 0.
    log.record("neg", -3);
    const TimingStats t = log.timingsSnapshot().value("t");
    EXPECT_EQ(t.count, 5000u);
    EXPECT_EQ(t.totalMs, sum);
    EXPECT_EQ(t.maxMs, 5000);
    ASSERT_EQ(t.samples.size(), 4096u);
    EXPECT_EQ(t.samples.front(), 905);
    EXPECT_EQ(t.samples.back(), 5000);
    const TimingStats n = log.timingsSnapshot().value("neg");
    EXPECT_EQ(n.count, 1u);
    EXPECT_EQ(n.totalMs, -3);
    EXPECT_EQ(n.maxMs, 0);

    const QJsonObject entry = log.report().value("timings").toObject().value("t").toObject();
    EXPECT_EQ(entry.value("retained_samples").toInt(), 4096);
    // The kept samples run 905, 906 and so on, so index i holds 905 + i: the p50 is 2952 and the
    // p99 4959.
    EXPECT_EQ(entry.value("p50_ms").toDouble(), 905 + 2047); // floor(p * 4095): 2047 and 4054
    EXPECT_EQ(entry.value("p99_ms").toDouble(), 905 + 4054);
    // The mean is taken over every sample recorded, 12,502,500 / 5000 = 2500.5, not over the
    // window.
    EXPECT_EQ(entry.value("mean_ms").toDouble(), sum / 5000);
}

TEST(RecordsPerformance, CountersClearAndNames)
{
    LogSession session;
    PerformanceLog& log = PerformanceLog::instance();
    log.add("shared", 2.5);
    log.add("shared", 2.5);
    // Timings and counters have separate names: this adds a timing and leaves the counter at 5.
    log.record("shared", 7);
    EXPECT_EQ(log.countersSnapshot().value("shared"), 5.0);
    EXPECT_EQ(log.timingsSnapshot().value("shared").count, 1u);

    log.hardware = QJsonObject{{"os", "test"}};
    int calls = 0;
    log.setResourceProvider([&] {
        ++calls;
        PerformanceLog::instance().add("from_provider", 1); // must not deadlock
        return QJsonObject{{"ok", true}};
    });
    const std::uint64_t generation = log.generation.load();
    // Clearing empties timings and counters and raises the generation by one, but keeps the
    // hardware data and the provider, as the report below shows.
    log.clear();
    EXPECT_EQ(log.generation.load(), generation + 1);
    EXPECT_TRUE(log.timingsSnapshot().isEmpty());
    EXPECT_TRUE(log.countersSnapshot().isEmpty());
    const QJsonObject report = log.report();
    EXPECT_EQ(report.value("hardware").toObject().value("os").toString(), "test");
    EXPECT_TRUE(report.value("resource_runtime").toObject().value("ok").toBool());
    // Neither installing the provider nor clearing runs it; the one report so far did.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(report.value("gpu_usage").toString(), "unavailable");

    QTemporaryDir dir;
    log.save(dir.filePath("perf.json"));
    QFile file(dir.filePath("perf.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QJsonDocument::fromJson(file.readAll()).object().contains("timings"));
    // perf.json is a plain file, so no path can exist beneath it. The test fails if save throws.
    log.save(dir.filePath("perf.json/below-a-file.json")); // unwritable: silently nothing

    // The provider holds a reference to the local calls, so it must leave the shared log before
    // this test returns.
    log.setResourceProvider({});
    log.hardware = QJsonObject();
}

TEST(RecordsPerformance, ScopedTimerReadsTheClockOnlyWhenEnabled)
{
    PerformanceLog& log = PerformanceLog::instance();
    log.setEnabled(false);
    log.clear();
    {
        // Created while the log is off, the timer keeps a start of 0. If it recorded anyway once
        // the log is on, the duration would be counted from zero.
        ScopedTimer timer("late");
        EXPECT_EQ(timer.startMs, 0.0);
        log.setEnabled(true);
    }
    EXPECT_FALSE(log.timingsSnapshot().contains("late"));
    {
        ScopedTimer timer("on");
        EXPECT_GT(timer.startMs, 0.0);
    }
    EXPECT_EQ(log.timingsSnapshot().value("on").count, 1u);
    {
        // Started with the log on but ended with it off, so the destructor must add nothing.
        ScopedTimer timer("switched_off");
        log.setEnabled(false);
    }
    EXPECT_FALSE(log.timingsSnapshot().contains("switched_off"));
    log.clear();
}

TEST(RecordsPerformance, ManyThreadsRecord)
{
    LogSession session;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 1000; ++i) {
                PerformanceLog::instance().record("threaded", 1);
                PerformanceLog::instance().add("threaded", 1);
            }
        });
    // The totals are read only after all four threads have finished; 4 × 1000 calls must give
    // 4000, and a lost update would show as less.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(PerformanceLog::instance().timingsSnapshot().value("threaded").count, 4000u);
    EXPECT_EQ(PerformanceLog::instance().countersSnapshot().value("threaded"), 4000.0);
}
