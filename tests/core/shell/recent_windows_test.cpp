/*
 * RecentWindowList keeps kSize window ids with the newest at index 0, and Push moves the older
 * ones down. The cases show five slots, empty slots reading 0, the oldest id dropped when the list
 * is full, and a repeated id pushed again rather than moved. At past the end also reads 0.
 */
#include "core/shell/recent_windows.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vellum::core;

namespace {

std::vector<std::uint64_t> Ids(const RecentWindowList &list)
{
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < RecentWindowList::kSize; ++i)
        ids.push_back(list.At(i));
    return ids;
}

} // namespace

TEST(RecentWindows, PushCases)
{
    struct Case {
        std::vector<std::uint64_t> pushed;
        std::vector<std::uint64_t> expected;
    };
    const Case cases[] = {
        {{}, {0, 0, 0, 0, 0}},
        {{1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2}},
        {{1, 2, 1}, {1, 2, 1, 0, 0}},
    };
    for (const Case &c : cases) {
        RecentWindowList list;
        for (auto id : c.pushed)
            list.Push(id);
        EXPECT_EQ(Ids(list), c.expected);
    }
    EXPECT_EQ(RecentWindowList().At(5), 0u);
}
