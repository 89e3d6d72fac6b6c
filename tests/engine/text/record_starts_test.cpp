// Record starts kept in 4 bytes each, past 4 GiB too.
#include "engine/text/record_starts.h"

#include <gtest/gtest.h>

using namespace vellum::engine;

// The offsets rise across 2^32, then jump by 2·2^32 − 8. Each must read back exactly, high bits
// included.
TEST(RecordStarts, KeepsOffsetsBelowAndPast4GiB)
{
    constexpr std::uint64_t kGiB4 = std::uint64_t{1} << 32;
    const std::vector<std::uint64_t> offsets = {0,
                                                5,
                                                kGiB4 - 1,
                                                kGiB4 + 3,
                                                kGiB4 + 9,
                                                3 * kGiB4 + 1 /* a record longer than 4 GiB */,
                                                3 * kGiB4 + 70};
    RecordStarts starts;
    for (const std::uint64_t at : offsets)
        starts.Add(at);
    ASSERT_EQ(starts.size(), offsets.size());
    for (std::size_t i = 0; i < offsets.size(); ++i)
        EXPECT_EQ(starts[i], offsets[i]) << i;
    // After Clear, the next Add is index 0 again.
    starts.Clear();
    EXPECT_EQ(starts.size(), 0u);
    starts.Add(7);
    EXPECT_EQ(starts[0], 7u);
}
