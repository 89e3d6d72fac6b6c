// The search grid's rules without pixels: typing to search (after a pause of a second),
// filter typing with ranges (Ctrl+S), multi-column orders by Ctrl+clicks on titles, the origin
// state and the past states a user can return to, and the names of the columns menu's items.
// The widget feeds it keys, clicks and timer ticks and shows what it tells.
//
// Tables (every dataset but an SQL query) are ordered and filtered through the dataset's order
// and filter, which the engine runs in the database or on index tags where it can; a query is
// ordered and filtered by rewriting its SQL (QueryRewrite). Typed text never becomes SQL or
// filter text as it is typed: it is written as a quoted literal.
#pragma once

#include "engine/dataset.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::engine {
class QueryDataset;
}

namespace vellum::core {

enum class TLxGridState { AgsBrowse, AgsSearch, AgsFilter, AgsNotOrigin };

// The column that searching and filtering act on.
struct TLxColSel {
    int columnIndex = -1;
    std::string sqlColumnName; // the source column as "table.column" (or the field name)
    std::string fieldName;
    std::string displayLabel;
};

// The mark of a title picked for a multi-column order.
enum class OrderMark { None, Ascending, Descending };

// An entry of the past-states menu.
struct PastStateItem {
    std::string name; // "LxDBGrEvM" + its number
    std::string caption;
};

// An item of the columns menu.
struct ColumnMenuItem {
    std::string name; // "LxDBGrModM" + the field name made a plain identifier
    std::string caption;
};

class SearchGridModel {
public:
    static constexpr std::int64_t kSearchPauseMs = 1000;
    static constexpr std::size_t kMaxSearchLength = 32; // longer texts are not searched

    // Told to the widget. None is required.
    std::function<void(TLxGridState)> OnGridStateChange;
    std::function<void(const std::string &text)> OnSearchTextChanged;
    std::function<void()> OnPastStatesChanged;
    std::function<void()> OnColumnsMenuChanged; // rebuild the columns menu
    // A query was reopened (its fields are new): select the search column's field again.
    std::function<void(const std::string &fieldName)> OnSelectColumn;
    // An ordering, filter or query rewrite failed; the dataset is as before the step.
    std::function<void(const std::string &message)> OnError;

    // The dataset (not owned; nullptr detaches). Forgets origins and past states.
    void SetDataset(engine::Dataset *dataset);
    engine::Dataset *Dataset() const { return m_dataset; }
    // The grid's read-only flag: searching works only in a read-only grid.
    void SetGridReadOnly(bool readOnly) { m_gridReadOnly = readOnly; }
    bool GridReadOnly() const { return m_gridReadOnly; }
    // The grid is read-only and its dataset is open.
    bool SearchActive() const;

    TLxGridState GridState() const { return m_state; }
    // Stores the state (only in a read-only grid); browsing a dataset that is not in its
    // origin state becomes AgsNotOrigin. Always told, also when unchanged.
    void SetGridState(TLxGridState state);
    const std::string &SearchText() const { return m_text; }
    const TLxColSel &SearchColumn() const { return m_column; }

    // Switches the facility on (the current state becomes the origin, with a fresh " Origin"
    // past state) or off (the origin is restored and both menus emptied).
    void SetSearchMode(bool on);
    // The field of the grid's current column (the column whose cell is drawn selected).
    void SelectSearchColumn(int columnIndex, const engine::Field &field);
    // The grid entered another column: browse mode, except while an order is being applied.
    void ColumnEntered();

    // A typed character (Backspace U+0008, Escape U+001B) at nowMs of a steady clock.
    void KeyPress(char32_t key, std::int64_t nowMs);
    // Ctrl+S: starts filter typing, or applies the typed filter. True when consumed.
    bool CtrlS();
    // The 10 ms timer: runs the search once the typing paused for more than a second.
    void Tick(std::int64_t nowMs);
    bool SearchPending() const { return m_timerRunning; }
    // A plain click on a title (its column already selected): orders by the column.
    void TitleClick();
    // Orders by the search column (tables and queries) and locates the first record whose
    // text begins with the search text, ignoring case. Only in AgsSearch.
    void Search();

    // Ctrl+click on a title: ascending, then descending, then out of the order.
    OrderMark ToggleOrderColumn(int columnIndex, const engine::Field &field);
    bool HasOrderColumns() const { return !m_orderColumns.empty(); }
    // Ctrl released: applies the picked columns as the order and forgets them.
    void CtrlReleased();

    void SaveOrigin();
    bool InOrigin() const;
    // Empties the past states and restores the origin; withEntry adds an " Origin" entry.
    void RestoreOrigin(bool withEntry);

    const std::vector<PastStateItem> &PastStates() const { return m_pastItems; }
    int CheckedPastState() const { return m_checkedPast; }
    // Returns to a past state.
    void ChoosePastState(int index);

    static ColumnMenuItem ColumnMenuItemOf(const engine::Field &field);
    static constexpr const char *kPastStatePrefix = "LxDBGrEvM";
    static constexpr const char *kColumnItemPrefix = "LxDBGrModM";

private:
    enum class Kind { None, Table, Query };
    // A table's order and filter.
    struct TableView {
        std::vector<engine::OrderField> order;
        std::string indexName;
        std::string filter;
        bool filtered = false;
        bool operator==(const TableView &other) const;
    };
    struct PastState {
        TableView table;
        std::vector<std::string> sql;
    };
    struct OrderColumn {
        int columnIndex;
        std::string fieldName, label, origin;
        bool text;
        bool descending;
    };

    Kind KindOf() const;
    engine::QueryDataset *Query() const;
    TableView CurrentTableView() const;
    void ApplyTableView(const TableView &view);
    // Sets the query's SQL and opens it again; on failure the SQL before is put back.
    void ApplyQuerySql(const std::vector<std::string> &lines);
    void SetMode(TLxGridState state); // browse, search or filter, with an empty text
    void AddPastState(const std::string &caption);
    void ClearPastStates();
    void ApplyFilter();
    void TellText();
    void TellError(const std::exception &error);

    engine::Dataset *m_dataset = nullptr;
    bool m_gridReadOnly = false;
    TLxGridState m_state = TLxGridState::AgsBrowse;
    TLxColSel m_column;
    std::string m_text;
    bool m_originSaved = false;
    PastState m_origin;
    bool m_reopen = false;
    std::vector<PastStateItem> m_pastItems;
    std::vector<PastState> m_pastStates;
    int m_checkedPast = -1;
    std::vector<OrderColumn> m_orderColumns;
    std::int64_t m_lastKeyMs = 0;
    bool m_timerRunning = false;
    bool m_ordering = false;
    std::string m_columnOrigin; // the search field's origin
    bool m_columnIsText = true;
};

} // namespace vellum::core
