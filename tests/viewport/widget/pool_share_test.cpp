// Work shared with the free pool threads: every item once, and a failure
// thrown to the caller only after every thread has let go of the work.
#include "viewport/widget/pool_share.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(PoolShare, EveryItemRunsOnceAndAFailureReachesTheCallerAfterTheOthersStop)
{
    std::vector<std::atomic<int>> runs(5000);
    ruvo::shareWithFreePoolThreads(runs.size(), [&](std::size_t i) { runs[i].fetch_add(1); });
    for (const std::atomic<int>& count : runs)
        ASSERT_EQ(count.load(), 1);

    std::atomic<int> busy{0};
    std::atomic<int> busyAfterReturn{-1};
    EXPECT_THROW(
        {
            try {
                ruvo::shareWithFreePoolThreads(2000, [&](std::size_t i) {
                    ++busy;
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                    --busy;
                    if (i == 7)
                        throw std::runtime_error("item 7");
                });
            } catch (...) {
                busyAfterReturn = busy.load();
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(busyAfterReturn.load(), 0);
}
