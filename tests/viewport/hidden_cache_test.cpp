/*
 * Checks the memory budget for hidden display objects and how the preview renderer trims its
 * hidden cache to a budget. The budget comes from a setting or from physical memory, and turns to
 * zero when retaining is switched off. Trimming goes from the highest generation to the lowest,
 * keeps what still fits and counts the rest as evictions.
 */
#include "viewport/display/preview_renderer.h"

#include "viewport_test_support.h"

namespace {

class HiddenCacheTest : public vt::PipelineTest {};

TEST_F(HiddenCacheTest, AutomaticBudgetFollowsPhysicalMemory)
{
    constexpr std::uint64_t mib = 1048576;
    struct Case {
        std::uint64_t memory;
        std::int64_t expected;
    };
    // The cases fit a sixteenth of memory held between 64 and 2048 MiB: 8192 / 16 = 512, while 512
    // / 16 = 32 is raised to 64. Zero memory gives a fixed 256.
    const Case cases[] = {
        {0, 256},                       // the system could not tell
        {512 * mib, 64},
        {1024 * mib, 64},
        {8192 * mib, 512},
        {65536 * mib, 2048},
        {32768 * mib + 16 * mib, 2048}, // the cap starts here
        {32768 * mib, 2048},
        {4096 * mib, 256},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ruvo::automaticHiddenCacheMiB(c.memory), c.expected) << c.memory / mib;
}

TEST_F(HiddenCacheTest, BudgetSettings)
{
    constexpr std::int64_t mib = 1048576;
    set("performance/hiddenCacheMiB", 10);
    EXPECT_EQ(ruvo::hiddenCacheBudgetBytes(), 64 * mib);
    set("performance/hiddenCacheMiB", 100000);
    EXPECT_EQ(ruvo::hiddenCacheBudgetBytes(), 65536 * mib);
    set("performance/hiddenCacheMiB", 300);
    EXPECT_EQ(ruvo::hiddenCacheBudgetBytes(), 300 * mib);
    set("performance/hiddenCacheMiB", "lots");
    // Text that is no number falls back to the automatic budget, which depends on the machine, so
    // just its range is checked.
    const std::int64_t automatic = ruvo::hiddenCacheBudgetBytes();
    EXPECT_GE(automatic, 64 * mib);
    EXPECT_LE(automatic, 2048 * mib);
    set("performance/retainHiddenGeometry", false);
    // Switching retention off overrides whatever size is set.
    EXPECT_EQ(ruvo::hiddenCacheBudgetBytes(), 0);
}

class TrimTest : public vt::PipelineTest {
protected:
    // Four hidden objects of growing size and generation 1, 4, 2, 3.
    void SetUp() override
    {
        vt::PipelineTest::SetUp();
        const std::int64_t generations[] = {1, 4, 2, 3};
        for (int i = 0; i < 4; ++i) {
            ruvo::DisplayObject o = ruvo::buildDisplayObject(vt::box(QStringLiteral("h%1").arg(i), 0, 0, 0), nullptr,
                                                             nullptr);
            // Reserved but unused room is enough to make the sizes differ, because the estimate
            // counts capacity.
            o.mesh.vertices.reserve(o.mesh.vertices.size() + static_cast<std::size_t>(i) * 1000);
            o.generation = generations[i];
            // Moved rather than copied, as a copied vector need not keep the reserved capacity.
            renderer.hiddenCache.push_back(std::move(o));
        }
    }
    QStringList ids() const
    {
        QStringList list;
        for (const auto& o : renderer.hiddenCache)
            list << o.id;
        return list;
    }
    ruvo::PreviewRenderer renderer;
};

TEST_F(TrimTest, EverythingFitsKeepsOrder)
{
    // A budget exactly equal to the use evicts nothing and leaves the order untouched, although it
    // is not by generation.
    renderer.trimHiddenCache(renderer.memoryBytes());
    EXPECT_EQ(ids(), (QStringList{"h0", "h1", "h2", "h3"}));
    EXPECT_EQ(vt::counter("hidden_mesh_cache_evictions"), 0.0);
}

TEST_F(TrimTest, NewestFirstAndSmallerOlderObjectsStillFit)
{
    const std::uint64_t h1 = renderer.hiddenCache[1].memoryBytes();
    const std::uint64_t h0 = renderer.hiddenCache[0].memoryBytes();
    const std::uint64_t h3 = renderer.hiddenCache[3].memoryBytes();
    // After h1, just h0 bytes remain, so h3 and the larger h2 must each exceed h0 for the test to
    // mean anything.
    ASSERT_LT(h0, h3);
    // Room for the newest (h1) and h0, but not for h3 or h2 in between.
    renderer.trimHiddenCache(h1 + h0);
    // Survivors come out newest first, generation 4 before 1, not in their old order.
    EXPECT_EQ(ids(), (QStringList{"h1", "h0"}));
    EXPECT_EQ(vt::counter("hidden_mesh_cache_evictions"), 2.0);
    EXPECT_LE(renderer.memoryBytes(), h1 + h0);
}

TEST_F(TrimTest, BudgetJustAboveTheNewestKeepsOnlyIt)
{
    const std::uint64_t newest = renderer.hiddenCache[1].memoryBytes();
    // The spare 100 bytes are too few for any other object.
    renderer.trimHiddenCache(newest + 100);
    EXPECT_EQ(ids(), (QStringList{"h1"}));
    EXPECT_EQ(vt::counter("hidden_mesh_cache_evictions"), 3.0);
}

TEST_F(TrimTest, ZeroBudgetReleasesEverything)
{
    renderer.trimHiddenCache(0);
    EXPECT_TRUE(renderer.hiddenCache.empty());
    // The array itself must be released too; clearing a vector would keep its capacity.
    EXPECT_EQ(renderer.hiddenCache.capacity(), 0u);
    EXPECT_EQ(renderer.objectCount(), 0u);
    EXPECT_EQ(vt::counter("hidden_mesh_cache_evictions"), 4.0);
}

} // namespace
