// The material texture cache's sizes, keys, budget and eviction order.
#include "viewport/presentation/material_texture_cache.h"

#include <gtest/gtest.h>

#include <vector>

namespace ruvo {
namespace {

// Only the budget and the preview quality vary here. The output quality stays at 1, so an
// exporting case differs from its preview twin through that value; a test that needs another one
// sets it afterwards.
varno::render::Settings settings(int budget, int previewQuality)
{
    varno::render::Settings s;
    s.gpuBudgetMiB = budget;
    s.previewQuality = previewQuality;
    s.outputQuality = 1;
    return s;
}

TEST(MaterialTextureCache, SidesFollowBudgetQualityAndUse)
{
    // Exports follow outputQuality and previews follow previewQuality: at 128 MiB and preview
    // quality 0 a colour map gets 1024, but 2048 when exporting. The budget caps both, so quality
    // 3 at 128 MiB still stops at 2048.
    const struct {
        int budget;
        int quality;
        bool exporting;
        int colour;
        int data;
    } cases[] = {
        {128, 3, false, 2048, 1024},
        {128, 0, false, 1024, 1024},
        {128, 0, true, 2048, 1024},
        {256, 2, false, 2048, 2048},
        {512, 3, false, 4096, 2048},
        {4096, 1, false, 2048, 2048},
        {4096, 1, true, 4096, 2048},
    };
    for (const auto& c : cases) {
        const varno::render::Settings s = settings(c.budget, c.quality);
        EXPECT_EQ(materialTextureMaxSide(s, true, c.exporting), c.colour) << c.budget << " " << c.quality;
        EXPECT_EQ(materialTextureMaxSide(s, false, c.exporting), c.data) << c.budget << " " << c.quality;
    }
    // A large budget does not override a low output quality: 4096 MiB with quality 0 gives 2048
    // where quality 1 gave 4096.
    varno::render::Settings draft = settings(4096, 1);
    draft.outputQuality = 0;
    EXPECT_EQ(materialTextureMaxSide(draft, true, true), 2048);
}

TEST(MaterialTextureCache, KeysBudgetAndSizes)
{
    EXPECT_EQ(materialTextureKey(QStringLiteral("builtin:oak"), true, 2048), "builtin:oak:srgb:2048");
    EXPECT_EQ(materialTextureKey(QStringLiteral("builtin:oak"), false, 1024), "builtin:oak:data:1024");
    // The cache gets half the budget, 64 of 128 MiB. Half of 4096 MiB is 2^31 bytes, which no
    // longer fits a signed 32-bit int.
    EXPECT_EQ(materialTextureBudget(settings(128, 0)), 67'108'864u);
    EXPECT_EQ(materialTextureBudget(settings(4096, 0)), 2'147'483'648u);
    // Four bytes a pixel plus a third for the smaller mip levels, rounded down: 16,777,216 x 4 / 3
    // = 22,369,621.
    EXPECT_EQ(materialTextureBytes(2048, 2048), 22'369'621u);
    EXPECT_EQ(materialTextureBytes(4096, 4096), 89'478'485u);
}

TEST(MaterialTextureCache, EvictsTheLeastRecentlyUsedUnprotectedEntries)
{
    const quint64 budget = materialTextureBudget(settings(128, 3));
    const quint64 each = materialTextureBytes(2048, 2048);
    QHash<QString, MaterialTextureEntry> cache;
    quint64 total = 0;
    std::vector<unsigned int> deleted;
    const auto drop = [&](const MaterialTextureEntry& e) { deleted.push_back(e.texture); };
    for (unsigned int i = 1; i <= 3; ++i) {
        // The texture number and the last use are both i, so t1 starts as the oldest entry.
        cache.insert(QStringLiteral("t%1").arg(i), {i, each, i});
        total += each;
    }
    // Three 2048 maps fit the 64 MiB of a 128 MiB budget.
    EXPECT_EQ(evictMaterialTextureEntries(cache, total, budget, {}, drop), 0);
    // One byte below the limit of 67,108,864.
    EXPECT_EQ(total, 67'108'863u);
    // A fourth pushes out the oldest, t1, unless it is protected.
    cache.insert(QStringLiteral("t4"), {4, each, 4});
    total += each;
    // This touch leaves t3 as the oldest unprotected entry: t1 is protected, t4 was used at 4 and
    // t2 now at 5.
    cache[QStringLiteral("t2")].lastUse = 5;
    EXPECT_EQ(evictMaterialTextureEntries(cache, total, budget, {QStringLiteral("t1")}, drop), 1);
    EXPECT_EQ(deleted, std::vector<unsigned int>{3});
    EXPECT_EQ(total, 3 * each);
    EXPECT_FALSE(cache.contains(QStringLiteral("t3")));
    // When everything is protected the cache stays over its budget.
    cache.insert(QStringLiteral("t5"), {5, each, 6});
    total += each;
    const QSet<QString> all{QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t4"), QStringLiteral("t5")};
    EXPECT_EQ(evictMaterialTextureEntries(cache, total, budget, all, drop), 0);
    EXPECT_EQ(total, 4 * each);
}

} // namespace
} // namespace ruvo
