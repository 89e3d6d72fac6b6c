/*
 * Keeps the SQL manager's run log as one list of lines. AddTiming, AddError and AddNote append
 * entries after MakeRoom has emptied the list once it passes kMaxLines. The timing and error texts
 * come from the public format strings, with their placeholders replaced as plain text.
 */
#include "core/sql/sql_run_log.h"

#include "core/string_helpers.h"

#include <cstdio>

namespace vellum::core {

namespace {

// Replaces the first occurrence of a placeholder; the formats come from language files, so
// they are never handed to printf themselves.
std::string ReplaceFirst(std::string text, std::string_view placeholder, std::string_view value)
{
    const std::size_t at = text.find(placeholder);
    // A format without the placeholder is returned unchanged.
    if (at != std::string::npos)
        text.replace(at, placeholder.size(), value);
    return text;
}

// The statement's first line that is neither blank nor a "--" comment, shortened for the log.
std::string StatementHead(std::string_view statement)
{
    constexpr std::size_t kMaxHead = 120;
    for (const std::string &line : SplitText(statement, '\n')) {
        const std::string_view trimmed = Trim(line);
        // For "-- note\n  SELECT 1" the head is "SELECT 1". A head longer than 120 characters is
        // cut to 120 and gets "...".
        if (trimmed.empty() || trimmed.starts_with("--"))
            continue;
        if (trimmed.size() <= kMaxHead)
            return std::string(trimmed);
        return std::string(trimmed.substr(0, kMaxHead)) + "...";
    }
    return {};
}

} // namespace

std::string SqlRunLog::TimingLine(int lineStart, double seconds) const
{
    char number[64];
    // Seconds always print with three decimals, whatever widths the "%*.*f" in the format names;
    // for example, 1.23456 gives "1.235".
    std::snprintf(number, sizeof number, "%.3f", seconds);
    return ReplaceFirst(ReplaceFirst(timingFormat, "%d", std::to_string(lineStart)), "%*.*f",
                        number);
}

std::string SqlRunLog::ErrorLine(int line) const
{
    return ReplaceFirst(errorFormat, "%d", std::to_string(line));
}

void SqlRunLog::MakeRoom()
{
    // The whole log is cleared before an entry is written, never partway through one, so entries
    // are not split; the list can exceed kMaxLines by one entry's lines.
    if (m_lines.size() > kMaxLines)
        m_lines.clear();
}

void SqlRunLog::AddTiming(std::string_view statement, int lineStart, double seconds)
{
    MakeRoom();
    const std::string head = StatementHead(statement);
    if (!head.empty())
        m_lines.push_back(head);
    m_lines.push_back(TimingLine(lineStart, seconds));
    m_lines.emplace_back(kDashes);
}

void SqlRunLog::AddError(std::string_view statement, int line, std::string_view message)
{
    MakeRoom();
    m_lines.push_back(ErrorLine(line));
    const std::string head = StatementHead(statement);
    if (!head.empty())
        m_lines.push_back(head);
    // Each message line is right-trimmed, and blank ones are dropped.
    for (const std::string &part : SplitText(message, '\n'))
        if (!IsBlank(part))
            m_lines.emplace_back(TrimRight(part));
    m_lines.emplace_back(kDashes);
}

void SqlRunLog::AddNote(std::string_view text)
{
    MakeRoom();
    m_lines.emplace_back(text);
}

} // namespace vellum::core
