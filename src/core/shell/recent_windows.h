// The ids of the five most recently activated windows, position 0 the most recent. Tool
// windows walk it to find the window that the user worked in last.
#pragma once

#include <array>
#include <cstdint>

namespace vellum::core {

class RecentWindowList {
public:
    static constexpr int kSize = 5;

    // Positions 0 to 3 move to 1 to 4, the last id drops out, the new one takes position 0.
    // Duplicates stay: activating A, B, A leaves A, B, A.
    void Push(std::uint64_t id);
    // The id at position 0 to 4; 0 names no window.
    std::uint64_t At(int position) const;

private:
    std::array<std::uint64_t, kSize> m_ids{};
};

} // namespace vellum::core
