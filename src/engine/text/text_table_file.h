// A text table file held in memory as UTF-8, with the places where its records begin and end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::engine {

inline constexpr int kCodePageAuto = 0;     // UTF-8 when the file is valid UTF-8, else 1250
inline constexpr int kCodePageUtf8 = 65001; // invalid bytes read as U+FFFD

class TextTableFile {
public:
    // Reads the file and splits it into records: one per line, or, when quoteAware, a record
    // may run over several lines inside a field that starts with the quote character (as CSV
    // allows with '"'). Empty lines are no records. A quote that is still open at the end of the
    // file is read as an ordinary character. Throws engine::Error naming the file.
    void Load(const std::string &path, int codePage, bool quoteAware, char separator,
              char quote = '"');
    // Starts empty (a new file): no records, the given code page, CR LF line ends.
    void Reset(int codePage);

    std::size_t RecordCount() const { return m_lengths.size(); }
    std::string_view Record(std::size_t i) const
    {
        return std::string_view(m_text).substr(static_cast<std::size_t>(m_starts[i]), m_lengths[i]);
    }
    // The line number (from 1) where record i begins, for messages.
    std::size_t LineNumber(std::size_t i) const;

    // The encoding found or chosen: a code page number (65001 for UTF-8), and whether the file
    // began with a UTF-8 byte order mark.
    int CodePage() const { return m_codePage; }
    bool HasBom() const { return m_bom; }
    const std::string &LineEnd() const { return m_lineEnd; }
    // UTF-8 text in the file's encoding (with the byte order mark when the file had one).
    std::string Encode(std::string_view utf8, bool atFileStart) const;
    std::size_t MemoryBytes() const;

private:
    std::string m_text; // the whole file as UTF-8
    std::vector<std::uint64_t> m_starts;
    std::vector<std::uint32_t> m_lengths;
    int m_codePage = kCodePageUtf8;
    bool m_bom = false;
    std::string m_lineEnd = "\r\n";
};

} // namespace vellum::engine
