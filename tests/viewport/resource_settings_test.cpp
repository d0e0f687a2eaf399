/*
 * Checks how stored performance settings become effective limits and what happens to the
 * viewport's caches when those limits are applied or the caches are cleared. The first two tests
 * write settings and read back the clamped results. The other two fill a model scene and a pick
 * scene, hide objects so that they move to the hidden cache, and then check what is dropped and
 * what stays. The performance log and the validation budget outlive a single test, so changes to
 * them are undone or cleared where they matter.
 */
#include "viewport/display/resource_settings.h"

#include "geometry/exact/exact_validation.h"
#include "platform/system_memory.h"
#include "viewport/display/geometry_pool.h"

#include "viewport_test_support.h"

namespace {

class ResourceSettingsTest : public vt::PipelineTest {};

TEST_F(ResourceSettingsTest, ExactValidationBudget)
{
    constexpr std::uint64_t mib = 1048576;
    struct Case {
        QVariant setting;
        std::uint64_t expected;
    };
    // Values below 64 and text that is no number give 64, and larger ones stop at 16384: 10
    // becomes 64 MiB, 65 stays 65, 50000 becomes 16384 MiB.
    const Case cases[] = {{0, 64}, {-5, 64}, {10, 64}, {64, 64}, {65, 65}, {500, 500}, {50000, 16384}, {"x", 64}};
    for (const Case& c : cases) {
        set("performance/exactValidationCacheMiB", c.setting);
        EXPECT_EQ(ruvo::exactValidationCacheBudgetBytes(), c.expected * mib) << c.setting.toString().toStdString();
    }
}

TEST_F(ResourceSettingsTest, ReportHoldsTheEffectiveValues)
{
    set("performance/geometryThreads", 1);
    set("performance/workerIdleSeconds", 2);
    set("performance/hiddenCacheMiB", 100);
    set("performance/undoSteps", 5);
    const QJsonObject report = ruvo::resourceSettingsReport();
    // The checks below read eight fields, so a field added to the report needs a new count here
    // and a check of its own.
    EXPECT_EQ(report.size(), 8);
    EXPECT_EQ(report["geometry_workers"].toInt(), 1);
    EXPECT_EQ(report["geometry_queue_window"].toInt(), 2);
    // Values under the minimum are raised: 2 seconds become 5 here, and 5 undo steps become 10
    // below.
    EXPECT_EQ(report["worker_idle_seconds"].toInt(), 5);
    EXPECT_EQ(report["hidden_cache_budget_mib"].toDouble(), 100.0);
    EXPECT_EQ(report["exact_validation_cache_budget_mib"].toDouble(), 64.0);
    EXPECT_EQ(report["undo_steps"].toInt(), 10);
    EXPECT_EQ(report["logical_processors"].toInt(), QThread::idealThreadCount());
    // sysinfo answers on Linux.
    EXPECT_GT(ruvo::totalPhysicalMemoryBytes(), 0u);
    EXPECT_DOUBLE_EQ(report["system_ram_mib"].toDouble(),
                     static_cast<double>(ruvo::totalPhysicalMemoryBytes()) / 1048576.0);
}

TEST_F(ResourceSettingsTest, ApplyingTrimsTheHiddenCacheAndDropsThePickScene)
{
    ruvo::ViewportRenderers renderers;
    std::vector<ruvo::Entity> entities;
    for (int i = 0; i < 3; ++i)
        entities.push_back(vt::box(QStringLiteral("e%1").arg(i), i * 200.0, 0, 0));
    renderers.modelScene.rebuild(entities, {});
    renderers.pickScene.rebuild(entities, {});
    renderers.pickSceneRevision = 42;
    // This query prepares candidate data for the current version, which applying the settings must
    // then reset.
    renderers.pickScene.spatialCandidates({0, 0}, 1.0, QMatrix4x4(), {10, 10});
    for (auto& e : entities)
        e.visible = false;
    renderers.modelScene.rebuild(entities, {});
    // objectCount counts the hidden objects that are kept, not the displayed ones, so hiding the
    // three boxes gives 3.
    ASSERT_EQ(renderers.modelScene.objectCount(), 3u);

    set("performance/retainHiddenGeometry", false);
    set("performance/exactValidationCacheMiB", 128);
    renderers.applyResourceSettings();
    EXPECT_EQ(renderers.modelScene.objectCount(), 0u);
    EXPECT_TRUE(renderers.pickScene.objects.empty());
    EXPECT_EQ(renderers.pickScene.version, 0u);
    // The largest value cannot equal version 0, so the emptied tree is not taken for a current
    // one.
    EXPECT_EQ(renderers.pickScene.candidateVersion, std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE(renderers.pickScene.candidateTree.empty());
    EXPECT_EQ(renderers.pickSceneRevision, -1);
    const QJsonObject stored = ruvo::PerformanceLog::instance().hardware["resource_settings"].toObject();
    EXPECT_EQ(stored["exact_validation_cache_budget_mib"].toDouble(), 128.0);
    EXPECT_EQ(stored["hidden_cache_budget_mib"].toDouble(), 0.0);
    EXPECT_EQ(ruvo::exactValidationCacheReport().isEmpty(), false);
    ruvo::PerformanceLog::instance().hardware.remove("resource_settings");
    set("performance/exactValidationCacheMiB", 0);
    // Hands the lowest budget back to the validation cache, as 0 is raised to 64 MiB; otherwise
    // later tests in this process would run with 128.
    ruvo::setExactValidationCacheBudget(ruvo::exactValidationCacheBudgetBytes());
}

TEST_F(ResourceSettingsTest, ClearingCachesKeepsDisplayedObjects)
{
    ruvo::ViewportRenderers renderers;
    std::vector<ruvo::Entity> entities{vt::box("a", 0, 0, 0), vt::box("b", 300, 0, 0)};
    renderers.modelScene.rebuild(entities, {});
    renderers.pickScene.rebuild(entities, {});
    renderers.pickSceneRevision = 7;
    entities[1].visible = false;
    renderers.modelScene.rebuild(entities, {});
    ASSERT_EQ(renderers.modelScene.objectCount(), 1u);
    const auto serial = renderers.modelScene.objects[0].meshSerial;
    renderers.clearDisplayCache();
    EXPECT_EQ(renderers.modelScene.objectCount(), 0u);
    EXPECT_EQ(renderers.modelScene.hiddenCache.capacity(), 0u);
    ASSERT_EQ(renderers.modelScene.objects.size(), 1u);
    // An unchanged serial shows that the displayed mesh was kept and not built again.
    EXPECT_EQ(renderers.modelScene.objects[0].meshSerial, serial);
    EXPECT_TRUE(renderers.pickScene.objects.empty());
    EXPECT_EQ(renderers.pickSceneRevision, -1);
    // The next pick rebuilds the pick scene from scratch.
    ruvo::PerformanceLog::instance().clear();
    entities[1].visible = true;
    renderers.pickScene.rebuild(entities, {});
    // The log was cleared just before, so the 2 misses are the two boxes, neither of which was
    // left in the pick scene.
    EXPECT_EQ(vt::counter("mesh_cache_misses"), 2.0);
}

} // namespace
