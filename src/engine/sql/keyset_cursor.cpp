// Keyset paging over a table: windows of rows found by a seek on the key.
#include "engine/sql/keyset_cursor.h"

#include "engine/error.h"

namespace vellum::engine {

KeysetCursor::KeysetCursor(SqlConnection &connection, std::string table, std::string key,
                           std::string condition, std::vector<Value> params)
    : m_connection(connection), m_table(std::move(table)), m_key(std::move(key)),
      m_condition(std::move(condition)), m_params(std::move(params))
{
    // The fields as the first window's statement gives them, without the key read last.
    WindowFor(0);
}

std::int64_t KeysetCursor::RowCount()
{
    if (m_count < 0) {
        const std::string where = m_condition.empty() ? "" : " WHERE " + m_condition;
        m_count =
            QueryScalar(m_connection, "SELECT COUNT(*) FROM " + m_table + where, m_params).ToInt();
    }
    return m_count;
}

void KeysetCursor::ReadRow(std::int64_t row, std::vector<Value> &out)
{
    if (row < 0 || row >= RowCount())
        throw Error(kErrGeneral, "Row " + std::to_string(row) + " is outside the result");
    const Window &w = WindowFor(row);
    const auto i = static_cast<std::size_t>(row - w.first);
    if (i >= w.rows.size())
        throw Error(kErrGeneral, "The result changed while it was read");
    out = w.rows[i];
}

std::optional<Value> KeysetCursor::StartKey(std::int64_t index, bool &after)
{
    after = false;
    if (index == 0)
        return std::nullopt;
    if (!m_denseChecked) {
        m_denseChecked = true;
        if (m_condition.empty()) {
            const Value low =
                QueryScalar(m_connection, "SELECT MIN(" + m_key + ") FROM " + m_table, {});
            const Value high =
                QueryScalar(m_connection, "SELECT MAX(" + m_key + ") FROM " + m_table, {});
            if (low.kind() == ValueKind::Integer && high.kind() == ValueKind::Integer &&
                high.intValue() - low.intValue() + 1 == RowCount())
                m_denseMin = low.intValue();
        }
    }
    if (m_denseMin)
        return Value::Int(*m_denseMin + index * kWindowRows);
    if (m_sample.empty())
        ReadSample();
    if (static_cast<std::size_t>(index) >= m_sample.size())
        throw Error(kErrGeneral, "The result changed while it was read");
    return m_sample[static_cast<std::size_t>(index)];
}

void KeysetCursor::ReadSample()
{
    const std::string where = m_condition.empty() ? "" : " WHERE " + m_condition;
    auto keys = m_connection.OpenCursor(
        "SELECT " + m_key + " FROM " + m_table + where + " ORDER BY " + m_key, m_params);
    std::vector<Value> row;
    const std::int64_t n = keys->RowCount();
    for (std::int64_t r = 0; r < n; r += kWindowRows) {
        keys->ReadRow(r, row);
        m_sample.push_back(row[0]);
    }
}

const KeysetCursor::Window &KeysetCursor::WindowFor(std::int64_t row)
{
    if (m_lastUsed < m_windows.size()) {
        const Window &w = m_windows[m_lastUsed];
        if (w.first <= row && row < w.first + static_cast<std::int64_t>(w.rows.size()))
            return w;
    }
    const Window *before = nullptr; // a full window that ends right before the row
    for (std::size_t k = 0; k < m_windows.size(); ++k) {
        const Window &w = m_windows[k];
        const auto end = w.first + static_cast<std::int64_t>(w.rows.size());
        if (w.first <= row && row < end) {
            m_lastUsed = k;
            return w;
        }
        if (end == row && !w.rows.empty() && static_cast<std::int64_t>(w.rows.size()) == w.limit)
            before = &w;
    }
    const auto columns = std::max<std::int64_t>(1, static_cast<std::int64_t>(m_fields.size()));
    std::int64_t first = row - row % kWindowRows;
    std::int64_t limit = kWindowRows;
    bool after = false;
    std::optional<Value> start;
    if (before != nullptr) {
        // Reading on: the keys after the last one before, in a window twice as large.
        first = row;
        limit = std::max(kWindowRows,
                         std::min({before->limit * 2, kMaxWindowRows, kMaxWindowValues / columns}));
        start = before->lastKey;
        after = true;
    } else {
        start = StartKey(first / kWindowRows, after);
    }
    std::vector<Value> params = m_params;
    std::string where = m_condition;
    if (start) {
        params.push_back(*start);
        where += (where.empty() ? "" : " AND ") + m_key + (after ? " > " : " >= ") +
                 m_connection.Placeholder(static_cast<int>(params.size()));
    }
    auto cursor = m_connection.OpenCursor(
        "SELECT *, " + m_key + " FROM " + m_table + (where.empty() ? "" : " WHERE " + where) +
            " ORDER BY " + m_key + " LIMIT " + std::to_string(limit),
        params);
    if (m_fields.empty()) {
        m_fields = cursor->Fields();
        m_fields.pop_back();
    }
    if (m_windows.size() < kCachedWindows)
        m_windows.emplace_back();
    m_lastUsed = m_nextWindow++ % m_windows.size();
    Window &w = m_windows[m_lastUsed];
    w.first = first;
    w.limit = limit;
    // Read once forward: stepped straight, neither counted nor cached by the statement's
    // cursor, into the rows of the window this one replaces. Only the last row a full window
    // can have is read with its key, after which the next window starts.
    std::size_t n = 0;
    for (;; ++n) {
        if (n == w.rows.size())
            w.rows.emplace_back();
        const bool last = static_cast<std::int64_t>(n) + 1 == limit;
        std::vector<Value> &values = w.rows[n];
        if (!cursor->TryReadSparse(static_cast<std::int64_t>(n), values,
                                   last ? SqlCursor::kAllColumns : m_fields.size()))
            break;
        if (last) {
            w.lastKey = std::move(values.back());
            values.pop_back();
        }
    }
    w.rows.resize(n);
    return w;
}

} // namespace vellum::engine
