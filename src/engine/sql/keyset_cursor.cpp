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
    WindowAt(0);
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
    const Window &w = WindowAt(row / kWindowRows);
    const auto i = static_cast<std::size_t>(row % kWindowRows);
    if (i >= w.rows.size())
        throw Error(kErrGeneral, "The result changed while it was read");
    out = w.rows[i];
}

void KeysetCursor::SetStreaming(bool on)
{
    m_streaming = on;
    m_stream.reset();
}

std::optional<Value> KeysetCursor::StartKey(std::int64_t index, bool &after)
{
    after = false;
    if (index == 0)
        return std::nullopt;
    // Reading on from the window before: the first key after its last.
    for (const Window &w : m_windows)
        if (w.index == index - 1 && static_cast<std::int64_t>(w.rows.size()) == kWindowRows) {
            after = true;
            return w.lastKey;
        }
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

const KeysetCursor::Window &KeysetCursor::WindowAt(std::int64_t index)
{
    if (m_lastUsed < m_windows.size() && m_windows[m_lastUsed].index == index)
        return m_windows[m_lastUsed];
    for (std::size_t k = 0; k < m_windows.size(); ++k)
        if (m_windows[k].index == index) {
            m_lastUsed = k;
            return m_windows[k];
        }
    SqlCursor *cursor = nullptr;
    std::unique_ptr<SqlCursor> single;
    if (m_stream && m_streamWindow == index) {
        cursor = m_stream.get();
    } else {
        bool after = false;
        const std::optional<Value> start = StartKey(index, after);
        std::vector<Value> params = m_params;
        std::string where = m_condition;
        if (start) {
            params.push_back(*start);
            where += (where.empty() ? "" : " AND ") + m_key + (after ? " > " : " >= ") +
                     m_connection.Placeholder(static_cast<int>(params.size()));
        }
        // A window that follows the one before it starts a stream while streaming is on.
        const bool stream = m_streaming && (index == 0 || after);
        auto opened = m_connection.OpenCursor(
            "SELECT *, " + m_key + " FROM " + m_table + (where.empty() ? "" : " WHERE " + where) +
                " ORDER BY " + m_key + (stream ? "" : " LIMIT " + std::to_string(kWindowRows)),
            params);
        if (stream) {
            m_stream = std::move(opened);
            m_streamFirstWindow = index;
            m_streamRow = 0;
            cursor = m_stream.get();
        } else {
            single = std::move(opened);
            cursor = single.get();
        }
    }
    const std::int64_t firstRow = single ? 0 : m_streamRow;
    if (!single)
        m_streamWindow = -1; // a read that fails midway leaves no stream to go on with
    if (m_fields.empty()) {
        m_fields = cursor->Fields();
        m_fields.pop_back();
    }
    if (m_windows.size() < kCachedWindows)
        m_windows.emplace_back();
    m_lastUsed = m_nextWindow++ % m_windows.size();
    Window &w = m_windows[m_lastUsed];
    w.index = -1; // until it is read whole
    // Read once forward: stepped straight, neither counted nor cached by the statement's
    // cursor, into the rows of the window this one replaces. Only the last row a full window
    // can have is read with its key, after which the next window starts.
    std::size_t n = 0;
    for (; n < static_cast<std::size_t>(kWindowRows); ++n) {
        if (n == w.rows.size())
            w.rows.emplace_back();
        const bool last = static_cast<std::int64_t>(n) + 1 == kWindowRows;
        std::vector<Value> &values = w.rows[n];
        if (!cursor->TryReadSparse(firstRow + static_cast<std::int64_t>(n), values,
                                   last ? SqlCursor::kAllColumns : m_fields.size()))
            break;
        if (last) {
            w.lastKey = std::move(values.back());
            values.pop_back();
        }
    }
    w.rows.resize(n);
    w.index = index;
    if (!single) {
        m_streamRow += static_cast<std::int64_t>(n);
        m_streamWindow = index + 1;
        if (static_cast<std::int64_t>(n) < kWindowRows ||
            m_streamWindow - m_streamFirstWindow >= kStreamWindows)
            m_stream.reset();
    }
    return w;
}

} // namespace vellum::engine
