// engine::OrderedKeysetCursor: a table's rows (those passing a condition) in an order of
// columns followed by a unique, never-null key (so that the order is total), read in windows
// that start by a seek on the order's values, so that a far row is reached without stepping
// through the rows before it. A window read right after the one before it starts after that
// one's last row; any other starts at its first row as found by a sparse sample (every
// window's first row of order values and key, read once in one pass of those columns only).
#pragma once

#include "engine/sql/sql_connection.h"
#include "engine/sql/view_to_sql.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vellum::engine {

class OrderedKeysetCursor final : public SqlCursor {
public:
    // table and keyColumns are SQL text (quoted); view: its condition (may be empty) and its
    // order (fields of the table, not empty), as ViewToSql gives them.
    OrderedKeysetCursor(SqlConnection &connection, std::string table,
                        std::vector<std::string> keyColumns, SqlView view);

    const std::vector<FieldDef> &Fields() const override { return m_fields; }
    // Counted without the order, when first needed.
    std::int64_t RowCount() override;
    void ReadRow(std::int64_t row, std::vector<Value> &out) override;
    bool TryReadRow(std::int64_t row, std::vector<Value> &out) override;

    static constexpr std::int64_t kWindowRows = 256;

private:
    // A row's place in the order: its values by column (only the order's are set) and its key.
    struct Place {
        std::vector<Value> row, key;
    };
    struct Window {
        std::int64_t index = -1;
        std::vector<std::vector<Value>> rows;
        Place last;
    };
    const Window &WindowAt(std::int64_t index);
    // The row that the window at index (not the first) starts at, or (after) the row it
    // starts after; nullptr beyond the last window.
    const Place *StartOf(std::int64_t index, bool &after);
    // Appends the rows of the condition (with the view's) in the order, up to a window.
    void ReadRows(const std::string &condition, std::vector<Value> params,
                  std::vector<std::vector<Value>> &rows);
    // The order's values and the key of a row read with the key columns after the fields.
    Place PlaceOf(const std::vector<Value> &values) const;
    void ReadSample();
    // " WHERE ..." of the view's condition and the extra one (either may be empty).
    std::string Where(const std::string &extra) const;

    SqlConnection &m_connection;
    std::string m_table;
    std::vector<std::string> m_keyColumns;
    SqlView m_view;
    std::string m_orderBy; // the view's order and then the key
    std::vector<FieldDef> m_fields;
    std::vector<SqlColumn> m_columns;   // the fields as columns of the order's conditions
    std::vector<std::size_t> m_orderAt; // per order field: its field index
    std::int64_t m_count = -1;
    std::vector<Place> m_starts; // the first row of windows 0..n-1, as far as known
    bool m_sampled = false;      // m_starts holds every window's first row
    static constexpr std::size_t kCachedWindows = 16;
    std::vector<Window> m_windows; // round robin
    std::size_t m_nextWindow = 0;
};

} // namespace vellum::engine
