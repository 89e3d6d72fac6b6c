#include "core/sql/sql_batch_run.h"

#include "core/string_helpers.h"
#include "engine/sql/query_dataset.h"
#include "engine/sql/sql_connection.h"
#include "engine/sql/sql_text.h"

#include <algorithm>
#include <array>
#include <exception>

namespace vellum::core {

namespace {

bool IsCommentLine(std::string_view line)
{
    // TrimLeft lets an indented "//" count, and substr copes with lines shorter than the mark.
    return TrimLeft(line).substr(0, TSQLBatchRun::kCommentMark.size()) ==
           TSQLBatchRun::kCommentMark;
}

// Re-enables the dataset's controls however the statement ends.
class ControlsDisabled {
public:
    explicit ControlsDisabled(engine::Dataset &dataset) : m_dataset(dataset)
    {
        m_dataset.DisableControls();
    }
    // The destructor also runs when the exception is rethrown without an OnError handler, so the
    // controls are enabled again.
    ~ControlsDisabled() { m_dataset.EnableControls(); }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    engine::Dataset &m_dataset;
};

// Whether the statement gives rows, read from its first line when that line has a word (the
// usual case, without joining the lines), else from the whole text.
bool ReturnsRows(const std::vector<std::string> &lines)
{
    // The first line decides when it holds anything besides blanks, tabs and "("; a first line of
    // just "(" joins all the lines, each followed by a newline.
    const std::string &first = lines.front();
    if (first.find_first_not_of(" \t(") != std::string::npos)
        return engine::StatementReturnsRows(first);
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return engine::StatementReturnsRows(text);
}

// The first word of a statement at depth 0 outside literals and comments, upper-cased.
std::string FirstWord(const std::vector<std::string> &lines, std::size_t first, std::size_t end)
{
    // Mostly on the first line; a statement that begins with a comment needs more lines.
    for (std::size_t last = first + 1; last <= end; last = end) {
        // last is first + 1 on the first pass and end on the second, so at most two scans run;
        // when first + 1 already equals end, the break ends the loop after one scan.
        const std::vector<std::string> part(lines.begin() + static_cast<std::ptrdiff_t>(first),
                                            lines.begin() + static_cast<std::ptrdiff_t>(last));
        const engine::SqlLineScan scan = engine::SqlLineScan::Of(part);
        if (!scan.topWords.empty())
            return scan.topWords.front().upper;
        if (last == end)
            break;
    }
    return {};
}

} // namespace

void TSQLBatchRun::SetSQLTextFrom(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A trailing break adds no empty last line, and an empty text gives no lines.
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        // CR directly followed by LF is one break, and any other CR or LF is a break on its own:
        // "a\r\n\r\nb" gives "a", "", "b".
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    m_sqlText = std::move(lines);
}

void TSQLBatchRun::Notification(const engine::Dataset *removed)
{
    // A null argument changes nothing.
    if (removed != nullptr && removed == m_dataset)
        m_dataset = nullptr;
}

std::string TSQLBatchRun::CurrentSQLText() const
{
    std::string text;
    for (const std::string &line : m_currentSQL) {
        text += line;
        text += "\r\n";
    }
    return text;
}

bool TSQLBatchRun::IsSeparatorLine(std::string_view line) const
{
    return Trim(line) == m_separator;
}

int TSQLBatchRun::ReadStatement(int from, std::vector<std::string> &out, int *firstLine) const
{
    if (firstLine)
        *firstLine = -1;
    engine::SqlLineLexer lexer;
    const int count = static_cast<int>(m_sqlText.size());
    int line = std::max(from, 0);
    for (; line < count; ++line) {
        const std::string &text = m_sqlText[static_cast<std::size_t>(line)];
        if (lexer.InCode()) {
            if (IsBlank(text) || IsCommentLine(text))
                continue;
            if (IsSeparatorLine(text))
                break;
        }
        // firstLine takes the first line actually kept, which comes after any skipped blank or
        // comment lines and so may be later than from.
        if (firstLine && out.empty())
            *firstLine = line;
        out.push_back(text);
        // The lexer is fed after the checks, so the state tested for a line is the one the lines
        // before it left.
        lexer.Feed(text);
    }
    // The separator's line, or the line count at the script's end; callers go on at the result +
    // 1.
    return line;
}

std::vector<bool> TSQLBatchRun::CuttingSeparators() const
{
    std::vector<bool> cuts(m_sqlText.size(), false);
    std::vector<std::string> ignored;
    for (int line = 0; line < static_cast<int>(m_sqlText.size());) {
        ignored.clear();
        line = ReadStatement(line, ignored);
        // Every stop short of the line count is a separator; marking it and stepping past it
        // starts the next statement.
        if (line < static_cast<int>(m_sqlText.size()))
            cuts[static_cast<std::size_t>(line++)] = true;
    }
    return cuts;
}

bool TSQLBatchRun::ReadSQL()
{
    m_currentSQL.clear();
    // The movers set LineEnd before calling; afterwards it holds the line where reading stopped.
    m_lineEnd = ReadStatement(m_lineEnd, m_currentSQL, &m_statementLine);
    // Blank lines are kept only inside a literal or comment, so a statement of them alone, or an
    // empty one, counts as not found.
    for (const std::string &line : m_currentSQL)
        if (!IsBlank(line))
            return true;
    return false;
}

bool TSQLBatchRun::ExecuteSQL(bool exec)
{
    if (BeforeExecuteSQL)
        BeforeExecuteSQL(*this);
    // Reset first, so a failed or skipped run leaves -1.
    m_lastRowsChanged = -1;
    auto *query = dynamic_cast<engine::QueryDataset *>(m_dataset);
    // With a table-mode query or another dataset nothing runs, but both events still fire.
    const bool runs = query != nullptr && !query->IsTable();
    if (runs) {
        const ControlsDisabled quiet(*query);
        try {
            query->SetSQL(m_currentSQL);
            // exec true runs even a SELECT as a command; with false, only statements that give
            // rows are opened.
            if (exec || !ReturnsRows(m_currentSQL))
                m_lastRowsChanged = query->ExecSQL();
            else
                query->Open();
        } catch (const std::exception &e) {
            // Without a handler the exception goes to the caller and AfterExecuteSQL is skipped;
            // with one, the run carries on to ProcessMessages and AfterExecuteSQL.
            if (!OnError)
                throw;
            // The range is reported from 1: LineStart 4 and LineEnd 7 reach the handler as 5 and
            // 8.
            OnError(e.what(), m_lineStart + 1, m_lineEnd + 1);
        }
        if (ProcessMessages)
            ProcessMessages();
    }
    if (AfterExecuteSQL)
        AfterExecuteSQL(*this);
    return runs;
}

bool TSQLBatchRun::FirstSQL(bool exec)
{
    // Both positions go back to 0, so reading starts at the first line whatever came before.
    m_lineEnd = 0;
    m_lineStart = 0;
    const bool found = ReadSQL();
    if (found)
        ExecuteSQL(exec);
    return found;
}

bool TSQLBatchRun::NextSQL(bool exec)
{
    const int count = static_cast<int>(m_sqlText.size());
    // Nothing is behind a statement that ran to the script's end (a last statement of
    // several lines would otherwise be read again from its last line).
    if (m_lineStart >= count - 1 || m_lineEnd >= count) {
        m_currentSQL.clear();
        m_statementLine = -1;
        return false;
    }
    m_lineStart = m_lineEnd + 1;
    // A separator on the last line would put LineStart at the line count; the clamp reads that
    // separator again, which gives an empty statement and false.
    if (m_lineStart >= count)
        m_lineStart = count - 1;
    m_lineEnd = m_lineStart;
    const bool found = ReadSQL();
    if (found)
        ExecuteSQL(exec);
    return found;
}

bool TSQLBatchRun::PriorSQL(bool exec)
{
    // LineStart 0 means the current statement is the first.
    if (m_lineStart == 0) {
        m_currentSQL.clear();
        m_statementLine = -1;
        return false;
    }
    const int count = static_cast<int>(m_sqlText.size());
    if (count > 0) {
        const std::vector<bool> cuts = CuttingSeparators();
        const auto isSeparator = [&cuts](int line) { return cuts[static_cast<std::size_t>(line)]; };
        if (m_lineEnd >= count)
            m_lineEnd = count - 1;
        else if (m_lineEnd > 0)
            --m_lineEnd;
        // The separator in front of the current statement.
        while (m_lineEnd > 0 && !isSeparator(m_lineEnd))
            --m_lineEnd;
        m_lineStart = m_lineEnd > 0 ? m_lineEnd - 1 : 0;
        if (m_lineStart >= count)
            m_lineStart = count - 1;
        // The separator in front of the previous statement: reading begins behind it.
        while (m_lineStart > 0) {
            if (isSeparator(m_lineStart)) {
                // Reading restarts right behind that separator, at the previous statement.
                m_lineEnd = m_lineStart + 1;
                break;
            }
            --m_lineStart;
        }
        if (m_lineStart == 0)
            m_lineEnd = 0;
    }
    const bool found = ReadSQL();
    if (found)
        ExecuteSQL(exec);
    return found;
}

std::vector<std::pair<int, int>> TSQLBatchRun::StatementRanges() const
{
    std::vector<std::pair<int, int>> ranges;
    std::vector<std::string> statement;
    for (int line = 0; line < static_cast<int>(m_sqlText.size());) {
        statement.clear();
        int first = -1;
        const int end = ReadStatement(line, statement, &first);
        // Statements with no non-blank line, such as the gap between two adjacent separators, give
        // no range.
        if (std::any_of(statement.begin(), statement.end(),
                        [](const std::string &l) { return !IsBlank(l); }))
            ranges.emplace_back(first, end);
        // Going on at end + 1 steps over the separator; at the line count the loop ends.
        line = end + 1;
    }
    return ranges;
}

std::vector<std::vector<std::string>> TSQLBatchRun::Statements() const
{
    std::vector<std::vector<std::string>> statements;
    for (int line = 0; line < static_cast<int>(m_sqlText.size());) {
        std::vector<std::string> statement;
        line = ReadStatement(line, statement) + 1;
        if (std::any_of(statement.begin(), statement.end(),
                        [](const std::string &l) { return !IsBlank(l); }))
            statements.push_back(std::move(statement));
    }
    return statements;
}

bool ScriptFitsOneTransaction(const TSQLBatchRun &run, const engine::SqlConnection &connection)
{
    // Any driver name other than exactly "SQLITE" gives false.
    if (connection.DriverName() != "SQLITE")
        return false;
    static constexpr std::array<std::string_view, 10> kOwnWords = {
        "BEGIN",   "COMMIT", "END",    "ROLLBACK", "SAVEPOINT",
        "RELEASE", "VACUUM", "ATTACH", "DETACH",   "PRAGMA"};
    for (const auto &[first, end] : run.StatementRanges()) {
        const std::string word = FirstWord(run.SQLText(), static_cast<std::size_t>(first),
                                           static_cast<std::size_t>(end));
        if (std::find(kOwnWords.begin(), kOwnWords.end(), word) != kOwnWords.end())
            return false;
    }
    return true;
}

} // namespace vellum::core
