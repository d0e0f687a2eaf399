// Split ranges on the kept worker threads: every part once, nested ranges,
// and failures reported by part order.

#include "mesh/core/mesh_parts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

using namespace ruvo;

namespace {

// Restores the thread limit a test changed.
struct WorkerLimit {
    int kept = meshWorkerLimit();
    explicit WorkerLimit(int limit) { setMeshWorkerLimit(limit); }
    ~WorkerLimit() { setMeshWorkerLimit(kept); }
};

} // namespace

// Parts of parts: the inner ranges run from worker threads while the outer
// one is still being split, many times over, on one thread and on many.
TEST(MeshParts, NestedRangesRunEveryPartOnce)
{
    for (int threads : {1, 3, 8}) {
        const WorkerLimit limit(threads);
        for (int round = 0; round < 20; ++round) {
            std::vector<std::atomic<int>> runs(64 * 37);
            std::vector<std::size_t> begins(64, 0);
            forEachMeshPart(64 * 37, 37, [&](std::size_t part, std::size_t begin, std::size_t end) {
                begins[part] = begin;
                forEachMeshPart(end - begin, 5, [&](std::size_t, std::size_t from, std::size_t to) {
                    for (std::size_t i = begin + from; i < begin + to; ++i)
                        ++runs[i];
                });
            });
            for (std::size_t i = 0; i < runs.size(); ++i)
                ASSERT_EQ(runs[i].load(), 1) << threads << " threads, item " << i;
            for (std::size_t part = 0; part < begins.size(); ++part)
                ASSERT_EQ(begins[part], 37 * part);
        }
    }
}

// The failure of the first failing part is the one reported, after the
// parts behind it have run too; an empty range runs nothing.
TEST(MeshParts, TheFirstFailingPartIsReportedAfterAllRan)
{
    for (int threads : {1, 8}) {
        const WorkerLimit limit(threads);
        std::vector<std::atomic<int>> ran(40);
        try {
            forEachMeshPart(400, 10, [&](std::size_t part, std::size_t, std::size_t) {
                ++ran[part];
                if (part == 31 || part == 7 || part == 12)
                    throw std::runtime_error("part " + std::to_string(part));
            });
            ADD_FAILURE() << "nothing was thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "part 7") << threads;
        }
        EXPECT_EQ(std::accumulate(ran.begin(), ran.end(), 0), 40) << threads;
        bool called = false;
        forEachMeshPart(0, 10, [&](std::size_t, std::size_t, std::size_t) { called = true; });
        EXPECT_FALSE(called);
    }
}
