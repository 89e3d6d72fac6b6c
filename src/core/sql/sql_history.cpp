#include "core/sql/sql_history.h"

#include "core/sql/sql_batch_run.h"

namespace vellum::core {

void SqlHistory::Add(std::string_view text)
{
    TSQLBatchRun cutter;
    cutter.SetSQLTextFrom(text);
    for (const std::string &line : cutter.SQLText())
        m_lines.push_back(line);
    m_lines.emplace_back(TSQLBatchRun::kSeparator);
    // The statements as the batch runner cuts them, so that a separator inside a string
    // literal does not split a recalled statement.
    for (const std::vector<std::string> &statement : cutter.Statements()) {
        std::string joined;
        for (const std::string &line : statement) {
            if (!joined.empty())
                joined += '\n';
            joined += line;
        }
        m_statements.push_back(std::move(joined));
    }
    m_position = Count();
}

std::optional<std::string> SqlHistory::Back()
{
    if (m_position <= 0)
        return std::nullopt;
    --m_position;
    return m_statements[static_cast<std::size_t>(m_position)];
}

std::string SqlHistory::Forward()
{
    if (m_position + 1 >= Count()) {
        m_position = Count();
        return {};
    }
    ++m_position;
    return m_statements[static_cast<std::size_t>(m_position)];
}

} // namespace vellum::core
