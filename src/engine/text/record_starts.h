// RecordStarts: the byte offsets where the records of a text file begin, 4 bytes each.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellum::engine {

// Offsets are added in increasing order. Each keeps its low 32 bits; for every 4 GiB of text
// the index of the first record at or past it is kept too (files below 4 GiB have none).
class RecordStarts {
public:
    void Add(std::uint64_t start)
    {
        while ((start >> 32) > m_steps.size())
            m_steps.push_back(m_lows.size());
        m_lows.push_back(static_cast<std::uint32_t>(start));
    }
    std::uint64_t operator[](std::size_t i) const
    {
        const auto high = static_cast<std::uint64_t>(
            std::upper_bound(m_steps.begin(), m_steps.end(), i) - m_steps.begin());
        return high << 32 | m_lows[i];
    }
    std::size_t size() const { return m_lows.size(); }
    // Room for n starts; capacity never touched costs address space only.
    void Reserve(std::size_t n) { m_lows.reserve(n); }
    void Clear()
    {
        m_lows.clear();
        m_lows.shrink_to_fit();
        m_steps.clear();
    }

private:
    std::vector<std::uint32_t> m_lows;
    std::vector<std::size_t> m_steps; // m_steps[k]: the first record at or past (k + 1) * 4 GiB
};

} // namespace vellum::engine
