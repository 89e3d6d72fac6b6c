// SqlRunLog: the log of the SQL manager's runs, one line a list entry: the statement, its time
// or its error, each entry closed by a line of dashes. It is cleared whenever it holds more
// than kMaxLines lines before a new entry is written, so it never grows without bound.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vellum::core {

class SqlRunLog {
public:
    static constexpr std::size_t kMaxLines = 1000;
    static constexpr std::string_view kDashes = "--------------------";

    // The texts of the entries (the window gives the language's translation); "%d" stands for
    // a line number, "%*.*f" for the seconds.
    std::string timingFormat = "Execute time %d. row : %*.*f sec.";
    std::string errorFormat = "Error SQL in line: %d";

    const std::vector<std::string> &Lines() const { return m_lines; }
    void Clear() { m_lines.clear(); }

    // A statement that ran: its first line, then the timing line with lineStart (from 0) and
    // the seconds with three decimals, then the dashes.
    void AddTiming(std::string_view statement, int lineStart, double seconds);
    // A statement that failed: the error line with its line (from 1), the statement's first
    // line, the database's message (one log line per line of it), then the dashes.
    void AddError(std::string_view statement, int line, std::string_view message);
    // A line of its own (a note such as a stopped run), without dashes.
    void AddNote(std::string_view text);

    // The timing and error lines as written, for tests and the command line.
    std::string TimingLine(int lineStart, double seconds) const;
    std::string ErrorLine(int line) const;

private:
    void MakeRoom();

    std::vector<std::string> m_lines;
};

} // namespace vellum::core
