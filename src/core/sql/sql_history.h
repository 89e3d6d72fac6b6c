// SqlHistory: the texts that the SQL manager executed or opened, kept for the running program
// as one script (each text followed by a separator line) and browsed statement by statement.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::core {

class SqlHistory {
public:
    // Appends the text and a separator line; browsing starts again behind the newest text.
    void Add(std::string_view text);

    // The whole script.
    const std::vector<std::string> &Lines() const { return m_lines; }
    // The number of statements in it.
    int Count() const { return static_cast<int>(m_statements.size()); }
    // The statement that browsing stands on (Count() while it stands behind the newest).
    int Position() const { return m_position; }

    // One statement back; nullopt when browsing stands on the oldest (nothing changes).
    std::optional<std::string> Back();
    // One statement forward; past the newest the result is empty and browsing stands behind.
    std::string Forward();

private:
    std::vector<std::string> m_lines;
    std::vector<std::string> m_statements; // each statement's lines joined by "\n"
    int m_position = 0;
};

} // namespace vellum::core
