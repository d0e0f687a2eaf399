/*
 * Checks the sizing rules of the geometry pool and how batches run on it. A batch goes through the
 * pool in windows of limited length, waits for the jobs of a window and returns results in item
 * order. It runs serially on the calling thread when it is small, when one thread is configured or
 * when the caller is itself a pool thread. Pool statistics are shared state that outlives a batch,
 * so the tests compare them with values read beforehand.
 */
#include "viewport/display/geometry_pool.h"

#include "viewport_test_support.h"

#include <QThread>

#include <atomic>
#include <numeric>
#include <stdexcept>

namespace {

class GeometryPoolTest : public vt::PipelineTest {};

TEST_F(GeometryPoolTest, ThreadCountRule)
{
    struct Case {
        int setting;
        int processors;
        int expected;
    };
    // The cases fit this rule: a positive setting is limited to the processor count and to 64,
    // while zero or a negative one means processors minus 2, at most 8. The result is at least 1.
    // So 11 processors give 9, cut to 8, and 2 give 0, raised to 1.
    const Case cases[] = {
        {100, 16, 16}, {0, 16, 8}, {0, 11, 8}, {0, 10, 8}, {0, 6, 4}, {0, 3, 1}, {0, 2, 1}, {0, 1, 1},
        {-3, 6, 4},    {1, 16, 1}, {5, 4, 4},  {200, 128, 64}, {3, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ruvo::geometryThreadCount(c.setting, c.processors), c.expected)
            << c.setting << " on " << c.processors;
}

TEST_F(GeometryPoolTest, IdleSecondsAndWindowAreClamped)
{
    struct Case {
        int idle;
        int idleExpected;
    };
    // Idle time is held between 5 and 300 seconds, both ends included.
    for (const Case c : {Case{1, 5}, Case{5, 5}, Case{6, 6}, Case{1000, 300}, Case{45, 45}}) {
        set("performance/workerIdleSeconds", c.idle);
        EXPECT_EQ(ruvo::workerIdleSeconds(), c.idleExpected) << c.idle;
    }
    set("performance/geometryThreads", 4);
    // The setting of 4 is still limited by this machine's processors, so the expected window is
    // computed from the actual count.
    const int threads = ruvo::geometryThreadCount();
    set("performance/geometryQueueWindow", 0);
    // A window of 0 means automatic, two jobs per thread.
    EXPECT_EQ(ruvo::geometryQueueWindow(), 2 * threads);
    set("performance/geometryQueueWindow", 1000);
    EXPECT_EQ(ruvo::geometryQueueWindow(), 256);
    set("performance/geometryQueueWindow", 7);
    EXPECT_EQ(ruvo::geometryQueueWindow(), 7);
}

TEST_F(GeometryPoolTest, ParallelBatchKeepsItemOrderInWindows)
{
    // The thread count never exceeds the processor count, so one processor would make the batch
    // serial and the checks below meaningless.
    if (QThread::idealThreadCount() < 2)
        GTEST_SKIP() << "one processor: every batch is serial";
    set("performance/geometryThreads", 2);
    set("performance/geometryQueueWindow", 8);
    auto& stats = ruvo::geometryPoolStatistics();
    const auto activeBefore = stats.activeWorkers.load();
    const auto completedBefore = stats.completedJobs.load();
    // With a window of 8, the 20 items go out as 8, 8 and 4.
    std::vector<int> items(20);
    std::iota(items.begin(), items.end(), 0);
    std::atomic<int> inFlightMax{0};
    std::atomic<int> inFlight{0};
    const auto results = ruvo::geometryBatch(
        items,
        [&](int i) {
            const int now = ++inFlight;
            int seen = inFlightMax.load();
            // Raises the maximum without a lock. A failed exchange reloads `seen`, so the loop
            // ends once another thread has stored a value at least as large.
            while (seen < now && !inFlightMax.compare_exchange_weak(seen, now)) {
            }
            EXPECT_TRUE(ruvo::insideGeometryJob);
            // The pause lets jobs overlap; without it, more than two at once might go unnoticed.
            QThread::usleep(500);
            --inFlight;
            return i * 10;
        },
        2);
    ASSERT_EQ(results.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(results[static_cast<std::size_t>(i)], i * 10);
    // At most as many jobs at once as configured threads, even though a window holds eight.
    EXPECT_LE(inFlightMax.load(), 2);
    EXPECT_EQ(stats.activeWorkers.load(), activeBefore);
    EXPECT_EQ(stats.completedJobs.load(), completedBefore + 20);
    EXPECT_EQ(stats.lastBatchWorkers.load(), 2);
    EXPECT_EQ(stats.lastBatchQueueWindow.load(), 8);
    EXPECT_EQ(vt::counter("parallel_geometry_jobs"), 20.0);
    EXPECT_EQ(vt::counter("parallel_geometry_queue_window"), 8.0);
    EXPECT_GE(vt::counter("parallel_geometry_peak_workers"), 1.0);
    // The flag is set while a job runs and must not be left set on the caller.
    EXPECT_FALSE(ruvo::insideGeometryJob);
    const QJsonObject report = ruvo::geometryPoolStatusReport();
    EXPECT_EQ(report["last_batch_queue_window"].toInt(), 8);
    EXPECT_EQ(report["completed_jobs"].toDouble(), static_cast<double>(stats.completedJobs.load()));
}

TEST_F(GeometryPoolTest, SmallOrSingleThreadBatchesRunOnTheCaller)
{
    auto& stats = ruvo::geometryPoolStatistics();
    const auto jobsBefore = stats.parallelJobs.load();
    const auto nestedBefore = stats.nestedSerialBatches.load();
    QThread* caller = QThread::currentThread();
    auto onCaller = [caller](int i) {
        EXPECT_EQ(QThread::currentThread(), caller);
        EXPECT_FALSE(ruvo::insideGeometryJob);
        return i + 1;
    };
    set("performance/geometryThreads", 4);
    // The last argument is the smallest batch worth running in parallel: 7 items stay below 8.
    EXPECT_EQ(ruvo::geometryBatch(std::vector<int>(7, 1), onCaller, 8), std::vector<int>(7, 2));
    EXPECT_TRUE(ruvo::geometryBatch(std::vector<int>{}, onCaller, 0).empty());
    set("performance/geometryThreads", 1);
    // Thirty items pass the limit of 2, but a single thread keeps the batch on the caller.
    EXPECT_EQ(ruvo::geometryBatch(std::vector<int>(30, 2), onCaller, 2), std::vector<int>(30, 3));
    EXPECT_EQ(stats.parallelJobs.load(), jobsBefore);
    // Running serially for size or thread count is not counted as nesting.
    EXPECT_EQ(stats.nestedSerialBatches.load(), nestedBefore);
    EXPECT_EQ(vt::counter("parallel_geometry_jobs"), 0.0);
}

TEST_F(GeometryPoolTest, NestedBatchesRunSeriallyOnThePoolThread)
{
    if (QThread::idealThreadCount() < 2)
        GTEST_SKIP() << "one processor: every batch is serial";
    set("performance/geometryThreads", 2);
    auto& stats = ruvo::geometryPoolStatistics();
    const auto nestedBefore = stats.nestedSerialBatches.load();
    const auto jobsBefore = stats.parallelJobs.load();
    const auto sums = ruvo::geometryBatch(
        std::vector<int>{1, 2, 3, 4},
        [](int n) {
            QThread* self = QThread::currentThread();
            // A limit of 1 would allow every inner batch to go parallel, so being inside a job is
            // what keeps it serial. If inner batches queued and waited while both workers held
            // outer jobs, no thread would be left to run them.
            const auto inner = ruvo::geometryBatch(
                std::vector<int>(static_cast<std::size_t>(n), n),
                [self](int v) {
                    EXPECT_EQ(QThread::currentThread(), self);
                    return v;
                },
                1);
            return std::accumulate(inner.begin(), inner.end(), 0);
        },
        2);
    // Each inner batch adds n copies of n, for example 3 + 3 + 3 = 9.
    EXPECT_EQ(sums, (std::vector<int>{1, 4, 9, 16}));
    EXPECT_EQ(stats.nestedSerialBatches.load(), nestedBefore + 4);
    // Just the four outer items count as parallel jobs; the 1 + 2 + 3 + 4 = 10 inner ones do not.
    EXPECT_EQ(stats.parallelJobs.load(), jobsBefore + 4);
    EXPECT_EQ(vt::counter("parallel_geometry_nested_serial_batches"), 4.0);

    // A batch from a pool thread outside any job is nested too.
    std::atomic<bool> ran{false};
    // Started directly on the pool, this code is in no batch job, so the thread itself has to be
    // recognised.
    ruvo::geometryPool().start([&] {
        const auto r = ruvo::geometryBatch(std::vector<int>(3, 1), [](int v) { return v; }, 1);
        ran = r.size() == 3;
    });
    // Must come before the check and before `ran` goes out of scope, since the job writes to it by
    // reference.
    ruvo::geometryPool().waitForDone();
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(stats.nestedSerialBatches.load(), nestedBefore + 5);
}

TEST_F(GeometryPoolTest, FailureInSecondWindowWaitsForItsJobsAndSkipsTheRest)
{
    if (QThread::idealThreadCount() < 2)
        GTEST_SKIP() << "one processor: every batch is serial";
    set("performance/geometryThreads", 2);
    set("performance/geometryQueueWindow", 4);
    auto& stats = ruvo::geometryPoolStatistics();
    const auto activeBefore = stats.activeWorkers.load();
    std::vector<int> items(12);
    std::iota(items.begin(), items.end(), 0);
    // Sized at construction because atomics can be neither copied nor moved; all start at zero.
    std::vector<std::atomic<int>> finished(12);
    try {
        ruvo::geometryBatch(
            items,
            [&](int i) {
                // Windows of 4 put item 5 in the second one, together with 4, 6 and 7.
                if (i == 5)
                    throw std::runtime_error("job five failed");
                // Keeps neighbours of item 5 busy when it throws. The batch has to wait for them
                // before passing the exception on, as they still write to `finished`.
                QThread::usleep(2000);
                finished[static_cast<std::size_t>(i)] = 1;
                return i;
            },
            2);
        FAIL() << "the failure did not reach the caller";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "job five failed");
    }
    for (int i : {0, 1, 2, 3, 4, 6, 7})
        EXPECT_EQ(finished[static_cast<std::size_t>(i)].load(), 1) << i;
    // The third window is never started.
    for (int i = 8; i < 12; ++i)
        EXPECT_EQ(finished[static_cast<std::size_t>(i)].load(), 0) << i;
    EXPECT_EQ(stats.activeWorkers.load(), activeBefore);
    // Two windows of 4 were submitted, and the failed job counts too.
    EXPECT_EQ(vt::counter("parallel_geometry_jobs"), 8.0);
    // The peak is not logged for a batch that ends in an exception.
    EXPECT_EQ(vt::counter("parallel_geometry_peak_workers"), 0.0);
}

TEST_F(GeometryPoolTest, SerialFailureStopsAtTheFailingItem)
{
    set("performance/geometryThreads", 1);
    // Needs no lock, since one thread runs all items in turn on the caller.
    std::vector<int> seen;
    EXPECT_THROW(ruvo::geometryBatch(
                     std::vector<int>{0, 1, 2, 3},
                     [&](int i) {
                         seen.push_back(i);
                         if (i == 1)
                             throw std::runtime_error("stop");
                         return i;
                     },
                     2),
                 std::runtime_error);
    // Items 2 and 3 are never reached; a serial batch has no window to finish.
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
}

} // namespace
