// Keyset paging in an order of columns: windows of rows found by a seek on the order's values.
#include "engine/sql/ordered_keyset_cursor.h"

#include "engine/error.h"
#include "engine/sql/sql_text.h"
#include "engine/unicode.h"

namespace vellum::engine {

// Keys are appended to the ORDER BY, so rows with equal order values still have one fixed order:
// an order "name" with key id gives "name, id". Both the order and the key are required. Window 0
// is read here.
OrderedKeysetCursor::OrderedKeysetCursor(SqlConnection &connection, std::string table,
                                         std::vector<std::string> keyColumns, SqlView view)
    : m_connection(connection), m_table(std::move(table)), m_keyColumns(std::move(keyColumns)),
      m_view(std::move(view)), m_orderBy(m_view.orderBy)
{
    if (m_view.order.empty() || m_keyColumns.empty())
        throw Error(kErrGeneral, "A keyset in an order needs the order and a key");
    for (const std::string &k : m_keyColumns)
        m_orderBy += (m_orderBy.empty() ? "" : ", ") + k;
    // The fields as the first window's statement gives them, without the key read last.
    WindowAt(0);
}

// Joins the view's filter and an extra condition with AND: "a > 1" and "b = 2" give " WHERE a > 1
// AND b = 2". If both are empty, no WHERE is written.
std::string OrderedKeysetCursor::Where(const std::string &extra) const
{
    const std::string &c = m_view.where;
    if (c.empty() && extra.empty())
        return {};
    return " WHERE " + c + (c.empty() || extra.empty() ? "" : " AND ") + extra;
}

std::int64_t OrderedKeysetCursor::RowCount()
{
    // A negative count means unknown. WindowAt also sets it from a short window, which avoids this
    // query.
    if (m_count < 0)
        m_count =
            QueryScalar(m_connection, "SELECT COUNT(*) FROM " + m_table + Where({}), m_view.params)
                .ToInt();
    return m_count;
}

void OrderedKeysetCursor::ReadRow(std::int64_t row, std::vector<Value> &out)
{
    if (!TryReadRow(row, out))
        throw Error(kErrGeneral, "Row " + std::to_string(row) + " is outside the result");
}

bool OrderedKeysetCursor::TryReadRow(std::int64_t row, std::vector<Value> &out)
{
    // Answered without counting: a row beyond the result is one its window does not hold.
    if (row < 0 || (m_count >= 0 && row >= m_count))
        return false;
    // With windows of 100 rows, row 250 is row 50 of window 2.
    const Window &w = WindowAt(row / kWindowRows);
    const auto i = static_cast<std::size_t>(row % kWindowRows);
    if (i >= w.rows.size())
        return false;
    out = w.rows[i];
    return true;
}

// Keeps only the order columns, at their column positions, together with the key values read after
// the table's columns. That is all a seek needs.
OrderedKeysetCursor::Place OrderedKeysetCursor::PlaceOf(const std::vector<Value> &values) const
{
    Place place;
    place.row.resize(m_columns.size());
    for (const std::size_t i : m_orderAt)
        place.row[i] = values[i];
    place.key.assign(values.end() - static_cast<std::ptrdiff_t>(m_keyColumns.size()), values.end());
    return place;
}

// Window 0 needs no start. The start of a later window comes from m_starts, or else from just
// after the last row of a full cached window before it, with after set so the seek skips that row.
// A sample is read at most once. nullptr means the window lies beyond the result.
const OrderedKeysetCursor::Place *OrderedKeysetCursor::StartOf(std::int64_t index, bool &after)
{
    after = false;
    const auto at = static_cast<std::size_t>(index);
    if (at >= m_starts.size()) {
        // Reading on from the window before: the rows after its last.
        for (const Window &w : m_windows)
            if (w.index == index - 1 && static_cast<std::int64_t>(w.rows.size()) == kWindowRows) {
                after = true;
                return &w.last;
            }
        if (!m_sampled)
            ReadSample();
        if (at >= m_starts.size())
            return nullptr;
    }
    return &m_starts[at];
}

// Appends rows up to the window size. The LIMIT subtracts the rows already held, so a second call
// only fills the rest. The first call learns the fields without the trailing key columns, and
// finds each order column by name, ignoring case.
void OrderedKeysetCursor::ReadRows(const std::string &condition, std::vector<Value> params,
                                   std::vector<std::vector<Value>> &rows)
{
    std::string keys;
    for (const std::string &k : m_keyColumns)
        keys += ", " + k;
    auto cursor = m_connection.OpenCursor(
        "SELECT *" + keys + " FROM " + m_table + Where(condition) + " ORDER BY " + m_orderBy +
            " LIMIT " + std::to_string(kWindowRows - static_cast<std::int64_t>(rows.size())),
        params);
    if (m_fields.empty()) {
        m_fields = cursor->Fields();
        m_fields.resize(m_fields.size() - m_keyColumns.size());
        for (const FieldDef &f : m_fields)
            m_columns.push_back(SqlColumn{f.name, f.type});
        for (const OrderField &of : m_view.order) {
            std::size_t i = 0;
            while (i < m_fields.size() && !EqualsNoCase(m_fields[i].name, of.name))
                ++i;
            if (i == m_fields.size())
                throw Error(kErrGeneral, "No column " + of.name + " in the table");
            m_orderAt.push_back(i);
        }
    }
    // Read once forward: stepped straight, neither counted nor cached by the statement's cursor.
    std::vector<Value> values;
    for (std::int64_t r = 0; cursor->TryReadSparse(r, values); ++r)
        rows.push_back(std::move(values));
}

// Steps through the whole ordered result, reading every kWindowRows-th row. This gives the first
// row of each window. Each row read holds the order columns, then the keys.
void OrderedKeysetCursor::ReadSample()
{
    // Only the order's columns and the key: where an index holds them, a scan of the index.
    std::string columns;
    for (const std::size_t i : m_orderAt)
        columns += (columns.empty() ? "" : ", ") + QuoteIdentifier(m_columns[i].name);
    for (const std::string &k : m_keyColumns)
        columns += ", " + k;
    auto sample = m_connection.OpenCursor("SELECT " + columns + " FROM " + m_table + Where({}) +
                                              " ORDER BY " + m_orderBy,
                                          m_view.params);
    std::vector<Value> read;
    std::vector<Place> starts;
    for (std::int64_t r = 0; sample->TryReadSparse(r, read); r += kWindowRows) {
        Place place;
        place.row.resize(m_columns.size());
        for (std::size_t j = 0; j < m_orderAt.size(); ++j)
            place.row[m_orderAt[j]] = read[j];
        place.key.assign(read.begin() + static_cast<std::ptrdiff_t>(m_orderAt.size()), read.end());
        starts.push_back(std::move(place));
    }
    m_starts = std::move(starts);
    m_sampled = true;
}

const OrderedKeysetCursor::Window &OrderedKeysetCursor::WindowAt(std::int64_t index)
{
    // The cached windows form a ring of at most kCachedWindows entries, reused in turn.
    for (Window &w : m_windows)
        if (w.index == index)
            return w;
    std::vector<std::vector<Value>> rows;
    bool after = false;
    if (index == 0) {
        ReadRows({}, m_view.params, rows);
    } else if (const Place *start = StartOf(index, after)) {
        std::vector<Value> params = m_view.params;
        const std::string from = RowsFrom(m_view.order, m_columns, start->row, m_keyColumns,
                                          start->key, m_connection, params, after);
        ReadRows(from, std::move(params), rows);
        // The nulls of a descending first field, which the seek leaves out, come last.
        const std::string nulls = FollowingNulls(m_view.order, m_columns, start->row);
        if (!nulls.empty() && static_cast<std::int64_t>(rows.size()) < kWindowRows)
            ReadRows(nulls, m_view.params, rows);
    }
    if (m_windows.size() < kCachedWindows)
        m_windows.emplace_back();
    Window &w = m_windows[m_nextWindow++ % m_windows.size()];
    w.index = index;
    w.rows = std::move(rows);
    // Places are taken before the key columns are cut off each row below. A start is added only
    // for the next window in sequence, which keeps m_starts in window order.
    if (!w.rows.empty()) {
        if (static_cast<std::size_t>(index) == m_starts.size())
            m_starts.push_back(PlaceOf(w.rows.front()));
        w.last = PlaceOf(w.rows.back());
    }
    for (std::vector<Value> &row : w.rows)
        row.resize(m_fields.size());
    // A short window marks the end: with windows of 100 rows, 40 rows in window 3 give a count of
    // 340.
    if (w.rows.size() < static_cast<std::size_t>(kWindowRows) && m_count < 0)
        m_count = index * kWindowRows + static_cast<std::int64_t>(w.rows.size());
    return w;
}

} // namespace vellum::engine
