// The one kept observation scene: its key, what a request may reuse, and
// the size above which nothing is kept.
#include "mcp/observation/observation_cache.h"

#include <gtest/gtest.h>

using namespace ruvo;
using namespace ruvo::mcp_observation;

namespace {

// The scene can stay empty because the tests compare pointers, not contents: getting the same
// pointer back proves that the entry was reused.
std::shared_ptr<const model_observation::Scene> scene()
{
    return std::make_shared<const model_observation::Scene>();
}

// The triangle budget is the same in every request, so only edges and normals can make two
// requests differ.
model_observation::SceneOptions drawn(bool edges, bool normals)
{
    model_observation::SceneOptions options;
    options.edges = edges;
    options.normals = normals;
    options.triangleBudget = 1'500'000;
    return options;
}

} // namespace

TEST(McpObservationCache, ReusesOnlyUnderTheSameKeyWithWhatTheRequestDraws)
{
    const CacheKey key{"p", "7", "", {"a", "b"}, true};
    std::shared_ptr<Cache> holder;
    const auto kept = scene();
    storeScene(holder, key, drawn(false, false), kept);
    EXPECT_EQ(reusableScene(holder, key, drawn(false, false)), kept);

    // Wanting edges the entry lacks builds afresh but keeps the entry until then.
    EXPECT_EQ(reusableScene(holder, key, drawn(true, false)), nullptr);
    // A lack of normals is treated like a lack of edges: no scene is returned, but the entry stays
    // in the holder.
    EXPECT_EQ(reusableScene(holder, key, drawn(false, true)), nullptr);
    ASSERT_TRUE(holder);

    // Any part of the key that differs drops the entry at once.
    const CacheKey others[] = {{"q", "7", "", {"a", "b"}, true},
                               {"p", "8", "", {"a", "b"}, true},
                               {"p", "7", "group", {"a", "b"}, true},
                               {"p", "7", "", {"b", "a"}, true},
                               {"p", "7", "", {"a", "b"}, false}};
    // The fourth key has the same ids in another order, and that already counts as a different
    // key.
    for (const CacheKey& other : others) {
        // Each mismatch empties the holder, so the entry is stored again every round. It has edges
        // and normals and the request wants neither, so only the key can be the cause of a miss.
        storeScene(holder, key, drawn(true, true), kept);
        EXPECT_EQ(reusableScene(holder, other, drawn(false, false)), nullptr);
        EXPECT_FALSE(holder) << other.projectId.toStdString() << other.revision.toStdString();
    }
}

TEST(McpObservationCache, KeepsAScene64MiBLargeButNotOneByteMore)
{
    // Reserve the scene's lists so that its estimate is the limit exactly.
    model_observation::Scene exact;
    bool found = false;
    const std::uint64_t objectBytes = sizeof(model_observation::SceneObject);
    const std::uint64_t edgeBytes = sizeof(model_observation::SceneEdge);
    // The search tries up to 299 objects with triangle counts from the limit / 300 = 223,696
    // downwards, until the bytes left over are a whole number of edges. Checking used against the
    // limit first keeps the unsigned subtraction from wrapping round.
    for (std::uint64_t objects = 0; objects < 300 && !found; ++objects) {
        for (std::uint64_t triangles = maxCachedSceneBytes / 300; triangles + 300 > maxCachedSceneBytes / 300; --triangles) {
            const std::uint64_t used = objects * objectBytes + 300 * triangles;
            if (used <= maxCachedSceneBytes && (maxCachedSceneBytes - used) % edgeBytes == 0) {
                // Reserving is enough, because the estimate goes by the capacity of the lists and
                // not by their length. The check after the loop confirms that the sum is exactly
                // the limit.
                exact.objects.reserve(objects);
                exact.triangles.reserve(triangles);
                exact.edges.reserve((maxCachedSceneBytes - used) / edgeBytes);
                found = true;
                break;
            }
        }
    }
    ASSERT_TRUE(found);
    ASSERT_EQ(sceneMemoryEstimate(exact), 67'108'864u);
    const CacheKey key{"p", "1", "", {"a"}, true};
    std::shared_ptr<Cache> holder;
    // The scene has to be moved: that hands over the reserved storage, while a copy of empty lists
    // need not keep any.
    storeScene(holder, key, drawn(false, false), std::make_shared<const model_observation::Scene>(std::move(exact)));
    ASSERT_TRUE(holder);

    model_observation::Scene larger;
    // One triangle more than fits makes 223,697 × 300 = 67,109,100 bytes, 236 above the limit.
    larger.triangles.reserve(maxCachedSceneBytes / 300 + 1);
    ASSERT_GT(sceneMemoryEstimate(larger), 67'108'864u);
    storeScene(holder, key, drawn(false, false), std::make_shared<const model_observation::Scene>(std::move(larger)));
    // The scene that is too large isn't kept, and the smaller one stored before it under the same
    // key is gone as well.
    EXPECT_FALSE(holder);
}
