// The recent window list.
#include "core/shell/recent_windows.h"

#include <algorithm>

namespace vellum::core {

void RecentWindowList::Push(std::uint64_t id)
{
    // shift_right leaves position 0 unspecified until the next line writes it; the id at position
    // 4 is lost.
    std::shift_right(m_ids.begin(), m_ids.end(), 1);
    m_ids[0] = id;
}

std::uint64_t RecentWindowList::At(int position) const
{
    // Out-of-range positions give 0, the same as an empty slot.
    return position >= 0 && position < kSize ? m_ids[static_cast<std::size_t>(position)] : 0;
}

} // namespace vellum::core
