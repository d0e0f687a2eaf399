#include "platform/process_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// The figures are bytes: touching 64 MiB must show up as at least 48 MiB more.
TEST(ProcessMemoryTest, ResidentFiguresFollowTouchedMemoryInBytes)
{
    const ruvo::ProcessMemory before = ruvo::processMemory();
    ASSERT_GT(before.residentBytes, 0);
    EXPECT_GE(before.peakResidentBytes, before.residentBytes);

    constexpr std::size_t size = 64u << 20;
    auto block = std::make_unique<char[]>(size);
    std::memset(block.get(), 1, size);
    const ruvo::ProcessMemory after = ruvo::processMemory();
    EXPECT_GE(after.residentBytes - before.residentBytes, std::int64_t{48} << 20);
    EXPECT_GE(after.peakResidentBytes, after.residentBytes);
    EXPECT_EQ(block[size - 1], 1);
}

} // namespace
