/*
 * Checks how recorded timings become a JSON report, how that report reaches disk and how it turns
 * into overlay text. The fixture tests fill the process-wide log, build a report from it and read
 * values back by key. The overlay test skips the log and feeds hand-written JSON to the formatter,
 * so its expected strings follow from fixed inputs. As the log is shared state, each fixture test
 * starts from a reset log.
 */
#include "viewport/widget/performance_report.h"

#include "model/records/performance_log.h"
#include "tests/support/disk_limits.h"
#include "tests/support/error_text.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The log is a singleton that outlives each test, so the fixture remembers whether it was enabled
// and puts that back afterwards.
struct LogFixture : ::testing::Test {
    ruvo::PerformanceLog& log = ruvo::PerformanceLog::instance();
    bool wasEnabled = false;
    void SetUp() override
    {
        wasEnabled = log.isEnabled();
        log.setEnabled(true);
        log.reset();
        // An empty provider keeps resource_runtime out of the report, which ReportShapeAndMeans
        // expects before it installs its own.
        log.setResourceProvider({});
    }
    void TearDown() override
    {
        log.reset();
        log.setEnabled(wasEnabled);
    }
    // Builds a fresh report on each call. An unknown name gives an empty object, so its fields
    // read as 0 and fail the comparison instead of crashing.
    QJsonObject timing(const char* name) const
    {
        return ruvo::performanceReport(log)["timings"].toObject()[QLatin1String(name)].toObject();
    }
};

// Lower empirical quantiles s[floor(p·(n−1))] over the newest 4096 samples.
TEST_F(LogFixture, QuantilesFollowTheLowerEmpiricalRule)
{
    struct Case {
        const char* name;
        int first;
        int last;
        double p50, p95, p99, windowMax, windowMean, count, retained;
    };
    // 5000 samples keep 905..5000: index 2047 is 2952, 3890 is 4795, 4054 is 4959.
    const Case cases[] = {
        {"hundred", 1, 100, 50, 95, 99, 100, 50.5, 100, 100},
        {"single", 7, 7, 7, 7, 7, 7, 7, 1, 1},
        {"window", 1, 5000, 2952, 4795, 4959, 5000, (905.0 + 5000.0) / 2.0, 5000, 4096},
    };
    for (const Case& c : cases) {
        // The small cases arrive in descending order so the report must sort;
        // the window case ascending, so the newest samples are the largest.
        const bool ascending = c.retained < c.count;
        for (int i = 0; i <= c.last - c.first; ++i)
            log.record(QLatin1String(c.name), ascending ? c.first + i : c.last - i);
    }
    // Reading starts only after every case is recorded, so samples leaking from one name into
    // another would show.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject t = timing(c.name);
        EXPECT_DOUBLE_EQ(t["p50_ms"].toDouble(), c.p50);
        EXPECT_DOUBLE_EQ(t["p95_ms"].toDouble(), c.p95);
        EXPECT_DOUBLE_EQ(t["p99_ms"].toDouble(), c.p99);
        EXPECT_DOUBLE_EQ(t["window_max_ms"].toDouble(), c.windowMax);
        // For the window case this is 2952.5, while the mean of all 5000 samples would be 2500.5;
        // the check therefore tells the two means apart.
        EXPECT_DOUBLE_EQ(t["window_mean_ms"].toDouble(), c.windowMean);
        EXPECT_DOUBLE_EQ(t["count"].toDouble(), c.count);
        EXPECT_EQ(t["retained_samples"].toInt(), c.retained);
        EXPECT_DOUBLE_EQ(t["max_ms"].toDouble(), c.last);
    }
}

TEST_F(LogFixture, ReportShapeAndMeans)
{
    QJsonObject report = ruvo::performanceReport(log);
    EXPECT_TRUE(report["timings"].toObject().isEmpty());
    EXPECT_TRUE(report["counters"].toObject().isEmpty());
    EXPECT_FALSE(report.contains("resource_runtime"));
    EXPECT_EQ(report["quantile_method"].toString(), "lower empirical quantile floor(p*(n-1)), recent <=4096 samples");
    EXPECT_GT(report["memory_mb"].toDouble(), 0.0);

    log.setResourceProvider([] { return QJsonObject{{"geometry_workers", ruvo::geometryPoolStatus()}}; });
    // The report is a value built at the time of the call, so it has to be built again to pick up
    // the provider.
    report = ruvo::performanceReport(log);
    const QJsonObject workers = report["resource_runtime"].toObject()["geometry_workers"].toObject();
    for (const char* key : {"active_workers", "peak_workers", "completed_jobs", "parallel_jobs", "nested_serial_batches",
                            "last_batch_workers", "last_batch_queue_window"})
        EXPECT_TRUE(workers.contains(QLatin1String(key))) << key;

    // "a" has both means and the windowed one wins; "b" has only mean_ms, which is the fallback;
    // an absent name gives 0.
    const QJsonObject timings{{"a", QJsonObject{{"mean_ms", 3.0}, {"window_mean_ms", 2.0}}},
                              {"b", QJsonObject{{"mean_ms", 4.0}}}};
    EXPECT_EQ(ruvo::timingMean(timings, "a"), 2.0);
    EXPECT_EQ(ruvo::timingMean(timings, "b"), 4.0);
    EXPECT_EQ(ruvo::timingMean(timings, "missing"), 0.0);
}

TEST_F(LogFixture, SavedReportIsIndentedJsonAndFailuresCarryTheirReason)
{
    log.record("frame_interval", 16.0);
    QTemporaryDir dir;
    const QString path = dir.filePath("perf.json");
    ruvo::savePerformanceReport(log, path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // These bytes are also the reference for the failed overwrite below.
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("\n    \"counters\""));
    EXPECT_EQ(QJsonDocument::fromJson(bytes).object()["timings"].toObject()["frame_interval"].toObject()["count"].toInt(), 1);

    // A folder below a regular file cannot be made, even by root.
    const QString blocked = path + "/below/perf.json";
    const std::string error = varno_test::errorOf([&] { ruvo::savePerformanceReport(log, blocked); });
    EXPECT_NE(error.find("Cannot write performance log"), std::string::npos) << error;
    EXPECT_NE(error.find(blocked.toStdString()), std::string::npos) << error;
    // The good file stays as it was.
    EXPECT_TRUE(QFile::exists(path));

    // A report smaller than Qt's write buffer stopped by the file-size limit:
    // the reason is told and the earlier report is whole.
    log.record("frame_interval", 20.0);
    std::string limited;
    {
        // The inner block ends the limit's lifetime before the checks run, while the message
        // survives in the string declared outside.
        const varno_test::FileSizeLimit limit(256);
        limited = varno_test::errorOf([&] { ruvo::savePerformanceReport(log, path); });
    }
    EXPECT_TRUE(limited.ends_with("File too large")) << limited;
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The log now holds two samples, so a report written over the old one would differ from these
    // bytes.
    EXPECT_EQ(kept.readAll(), bytes);
    // Hidden files are listed too, so a temporary file left behind by the failed save would be
    // noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"perf.json"});
}

TEST(PerformanceOverlayText, LinesBeforeAnyFrame)
{
    // No frame_interval is present, so FPS must read 0.0 rather than divide by zero. The timer is
    // supported but has no render_gpu samples, hence "pending".
    const QJsonObject report{{"timings", QJsonObject{}}, {"counters", QJsonObject{}}, {"memory_mb", 123.456}};
    const QJsonObject info{{"build", "1.0.0"}, {"gpu_timer_supported", true}, {"gl_renderer", "llvmpipe"},
                           {"graphics_acceleration", "software"}};
    const QStringList lines = ruvo::performanceOverlayText(report, info, 0.0).split('\n');
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], "Developer Performance · 1.0.0");
    EXPECT_EQ(lines[1], "FPS 0.0 · Frame 0.00 ms (active frames)");
    EXPECT_EQ(lines[2], "CPU 0.0% (one core = 100%) · Memory 123.5 MiB");
    EXPECT_EQ(lines[3], "GPU 3D pass N/A (pending) · GPU utilization N/A");
    EXPECT_EQ(lines[6], "Geometry draws/frame 0 · Upload/frame 0.0 KiB");
    EXPECT_EQ(lines[7], "llvmpipe · software");

    // Counters are totals over 10 frames: 124 draws give 12.4, shown as 12, and 10240 + 5120 bytes
    // give 1536 per frame, or 1.5 KiB. A mean interval of 20 ms gives 1000 / 20 = 50 FPS.
    const QJsonObject busy{
        {"timings", QJsonObject{{"frame_interval", QJsonObject{{"window_mean_ms", 20.0}}},
                                {"render_gpu", QJsonObject{{"count", 3}, {"window_mean_ms", 1.5}}}}},
        {"counters", QJsonObject{{"frames", 10.0}, {"draw_calls", 124.0}, {"gpu_upload_bytes", 10240.0},
                                 {"selection_gpu_upload_bytes", 5120.0}}}};
    // Existing GPU samples are shown even though the timer is flagged as unsupported.
    const QStringList busyLines =
        ruvo::performanceOverlayText(busy, QJsonObject{{"gpu_timer_supported", false}}, 150.0).split('\n');
    EXPECT_EQ(busyLines[1], "FPS 50.0 · Frame 20.00 ms (active frames)");
    EXPECT_EQ(busyLines[2].left(10), "CPU 150.0%");
    EXPECT_EQ(busyLines[3], "GPU 3D pass 1.50 ms · GPU utilization N/A");
    EXPECT_EQ(busyLines[6], "Geometry draws/frame 12 · Upload/frame 1.5 KiB");
    EXPECT_EQ(ruvo::performanceOverlayText(QJsonObject{}, QJsonObject{}, 0.0).split('\n')[3],
              "GPU 3D pass N/A (unsupported) · GPU utilization N/A");
    // One busy core over one second reads 100.
    EXPECT_DOUBLE_EQ(ruvo::cpuPercentBetween(3.0, 2.0, 2000.0, 1000.0), 100.0);
    // Earlier readings of zero give 0, not the 150 that 3 s of CPU time over 2000 ms would make.
    EXPECT_DOUBLE_EQ(ruvo::cpuPercentBetween(3.0, 0.0, 2000.0, 0.0), 0.0);
}

} // namespace
