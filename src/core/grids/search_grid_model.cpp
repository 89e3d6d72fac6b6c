// The search grid's state machine: typing, filters, orders, origin and past states.
#include "core/grids/search_grid_model.h"

#include "core/grids/query_rewrite.h"
#include "engine/field_type.h"
#include "engine/sql/query_dataset.h"
#include "engine/unicode.h"

#include <exception>

namespace vellum::core {

namespace {

// Fields are compared pairwise in position, by name, direction and case flag, so two orders with
// the same fields in another sequence differ. Callers use this to skip a SetOrder when the dataset
// already has the wanted order.
bool SameOrder(const std::vector<engine::OrderField> &a, const std::vector<engine::OrderField> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].descending != b[i].descending ||
            a[i].caseInsensitive != b[i].caseInsensitive)
            return false;
    return true;
}

// A field name as the filter language reads it: plain when it is a plain name, else between
// brackets (or double quotes for a name with "]").
std::string FilterFieldName(const std::string &name)
{
    // A name is plain only if it is non-empty, does not start with a digit, holds only letters,
    // digits and "_", and is no keyword in any case. For example, "Cust_No" stays as it is, "2nd"
    // becomes "[2nd]", "And" becomes "[And]" and "a]b" becomes "\"a]b\"".
    bool plain = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
    for (const char c : name)
        plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    static const char *const kKeywords[] = {"and",  "or",   "xor",   "not",
                                            "null", "true", "false", "is"};
    for (const char *keyword : kKeywords)
        plain = plain && engine::Utf8Lower(name) != keyword;
    if (plain)
        return name;
    return name.find(']') == std::string::npos ? "[" + name + "]" : "\"" + name + "\"";
}

// A text as a string constant of the filter language, with a trailing "*" for a comparison
// of the beginning.
std::string FilterPrefixConstant(const std::string &text)
{
    // Each single quote is doubled, so O'Brien becomes 'O''Brien*'; an empty text gives '*'.
    std::string out = "'";
    for (const char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "*'";
}

// The source column of a query field: the last two parts of its origin, else the field name.
std::string SqlColumnName(const engine::Field &field)
{
    // A three-part origin keeps its last two parts: "db.orders.cust" gives "orders.cust". Two
    // parts ("orders.cust") or one part come back whole. The dot > 0 test keeps dot - 1 from
    // underflowing: ".cust" gives "cust".
    const std::string &origin = field.Origin();
    if (origin.empty())
        return field.FieldName();
    std::size_t dot = origin.rfind('.');
    if (dot != std::string::npos && dot > 0)
        dot = origin.rfind('.', dot - 1);
    return dot == std::string::npos ? origin : origin.substr(dot + 1);
}

// Bytes are dropped from the end through the first one that is not a UTF-8 continuation byte
// (10xxxxxx), so a two-byte "é" goes in one call. Empty text is left as is.
void PopLastCharacter(std::string &text)
{
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((c & 0xC0) != 0x80)
            break; // the first byte of the character
    }
}

} // namespace

bool SearchGridModel::TableView::operator==(const TableView &other) const
{
    return SameOrder(order, other.order) && indexName == other.indexName &&
           filter == other.filter && filtered == other.filtered;
}

// Switching or detaching the dataset drops the origin, pending order picks, the search timer and
// the typed text. The state is set to browse directly, so OnGridStateChange is not told;
// ClearPastStates still tells OnPastStatesChanged.
void SearchGridModel::SetDataset(engine::Dataset *dataset)
{
    m_dataset = dataset;
    m_originSaved = false;
    m_orderColumns.clear();
    m_timerRunning = false;
    ClearPastStates();
    m_state = TLxGridState::AgsBrowse;
    m_text.clear();
}

bool SearchGridModel::SearchActive() const
{
    return m_gridReadOnly && m_dataset && m_dataset->Active();
}

// Query() accepts only a QueryDataset that is not IsTable, so a query dataset in a table's role is
// treated as a Table.
SearchGridModel::Kind SearchGridModel::KindOf() const
{
    if (!m_dataset || !m_dataset->Active())
        return Kind::None;
    return Query() ? Kind::Query : Kind::Table;
}

engine::QueryDataset *SearchGridModel::Query() const
{
    auto *query = dynamic_cast<engine::QueryDataset *>(m_dataset);
    return query && !query->IsTable() ? query : nullptr;
}

// Without a saved origin, InOrigin is false, so browsing an open dataset is reported as
// AgsNotOrigin until SaveOrigin runs.
void SearchGridModel::SetGridState(TLxGridState state)
{
    if (!m_gridReadOnly)
        return;
    if (state == TLxGridState::AgsBrowse && m_dataset && m_dataset->Active() && !InOrigin())
        state = TLxGridState::AgsNotOrigin;
    m_state = state;
    if (OnGridStateChange)
        OnGridStateChange(m_state);
}

// Every mode change starts with an empty text and no pending search, and tells the widget the
// emptied text.
void SearchGridModel::SetMode(TLxGridState state)
{
    SetGridState(state);
    m_text.clear();
    m_timerRunning = false;
    TellText();
}

void SearchGridModel::TellText()
{
    if (OnSearchTextChanged)
        OnSearchTextChanged(m_text);
}

void SearchGridModel::TellError(const std::exception &error)
{
    if (OnError)
        OnError(error.what());
}

void SearchGridModel::SetSearchMode(bool on)
{
    // Clearing m_originSaved makes SaveOrigin take the current state afresh. RestoreOrigin(true)
    // then empties the past states that SaveOrigin just filled and leaves a single " Origin"
    // entry.
    if (on) {
        m_originSaved = false;
        SaveOrigin();
        RestoreOrigin(true);
    } else {
        if (m_originSaved)
            RestoreOrigin(false);
        ClearPastStates();
        m_originSaved = false;
        m_state = TLxGridState::AgsBrowse;
        m_text.clear();
        m_timerRunning = false;
        if (OnColumnsMenuChanged)
            OnColumnsMenuChanged();
    }
}

void SearchGridModel::SelectSearchColumn(int columnIndex, const engine::Field &field)
{
    m_column.columnIndex = columnIndex;
    m_column.fieldName = field.FieldName();
    m_column.displayLabel = field.DisplayLabel();
    m_column.sqlColumnName = SqlColumnName(field);
    m_columnOrigin = field.Origin();
    // Memo fields count as text here for search and filter rewrites, while ToggleOrderColumn
    // passes IsTextType alone.
    m_columnIsText = engine::IsTextType(field.DataType()) || engine::IsMemoType(field.DataType());
}

void SearchGridModel::ColumnEntered()
{
    // m_ordering is set only inside Search and CtrlReleased, so a column change reported while
    // they reorder does not reset the typing mode.
    if (!m_ordering && SearchActive())
        SetMode(TLxGridState::AgsBrowse);
}

void SearchGridModel::KeyPress(char32_t key, std::int64_t nowMs)
{
    if (!SearchActive())
        return;
    constexpr char32_t kBackspace = 8, kEscape = 27;
    // Escape while not in origin returns to the origin and adds a fresh " Origin" past state.
    if (m_state == TLxGridState::AgsNotOrigin && key == kEscape) {
        RestoreOrigin(true);
        TellText();
        return;
    }
    // A printable key in browse starts search typing from an empty text. The key itself is
    // appended below.
    if (key >= 32 && (m_state == TLxGridState::AgsBrowse || m_state == TLxGridState::AgsNotOrigin))
        SetMode(TLxGridState::AgsSearch);
    if (m_state == TLxGridState::AgsSearch) {
        // For the first key the pause is 0 ms, so it only starts the timer. Keys at 0 ms and 1500
        // ms: 1500 > 1000, so the second key searches at once if no tick ran it earlier.
        if (m_text.empty())
            m_lastKeyMs = nowMs;
        if (key == kBackspace) {
            PopLastCharacter(m_text);
        } else if (key == kEscape) {
            SetMode(TLxGridState::AgsBrowse);
        } else {
            // Control keys other than Backspace and Escape add nothing but still trigger the
            // search or the timer.
            if (key >= 32)
                engine::AppendUtf8(m_text, key);
            if (nowMs - m_lastKeyMs > kSearchPauseMs)
                Search();
            else
                m_timerRunning = true;
        }
        // Backspace also moves the key time, which delays a pending search without starting one.
        m_lastKeyMs = nowMs;
    } else if (m_state == TLxGridState::AgsFilter) {
        if (key == kBackspace)
            PopLastCharacter(m_text);
        else if (key == kEscape)
            SetMode(TLxGridState::AgsBrowse);
        else if (key >= 32)
            engine::AppendUtf8(m_text, key);
    }
    TellText();
}

void SearchGridModel::Tick(std::int64_t nowMs)
{
    if (!m_timerRunning)
        return;
    if (!SearchActive() || m_state != TLxGridState::AgsSearch) {
        m_timerRunning = false;
        return;
    }
    // The pause must be strictly longer than kSearchPauseMs; at exactly 1000 ms the search waits
    // for the next tick.
    if (nowMs - m_lastKeyMs > kSearchPauseMs) {
        m_timerRunning = false;
        Search();
    }
}

void SearchGridModel::Search()
{
    m_timerRunning = false;
    if (!SearchActive() || m_state != TLxGridState::AgsSearch || m_column.fieldName.empty())
        return;
    m_ordering = true;
    try {
        if (KindOf() == Kind::Table) {
            // The column's own order, which databases and index tags serve; the case-blind
            // locate below seeks in it.
            const std::vector<engine::OrderField> order{{m_column.fieldName, false, false}};
            // SetOrder is skipped only when the dataset already orders by this column alone and
            // has no index name, so repeated searches leave the order alone.
            if (!SameOrder(m_dataset->Order(), order) || !m_dataset->IndexName().empty())
                m_dataset->SetOrder(order);
        } else if (engine::QueryDataset *query = Query()) {
            QueryRewrite rewrite(query->SQL());
            const std::string column =
                rewrite.PrepareColumn({m_column.fieldName, m_columnOrigin, m_columnIsText});
            // The SQL is rewritten and a past state recorded only when the ORDER BY line differs.
            // Searching the same column again adds no entry.
            if (rewrite.OrderByLine() != "ORDER BY " + column) {
                rewrite.SetOrderBy(column);
                ApplyQuerySql(rewrite.Lines());
                AddPastState(" Search: " + m_column.displayLabel);
            }
        }
    } catch (const std::exception &e) {
        TellError(e);
    }
    // The locate still runs after a failed ordering, once reported. It is skipped for texts of 32
    // or more characters or a dataset that closed.
    m_ordering = false;
    if (engine::Utf8Length(m_text) >= kMaxSearchLength || !m_dataset->Active())
        return;
    try {
        m_dataset->Locate(m_column.fieldName, engine::Value::Str(m_text),
                          engine::LocateOptions{true, true});
    } catch (const std::exception &e) {
        TellError(e);
    }
}

bool SearchGridModel::CtrlS()
{
    if (!SearchActive())
        return false;
    // In search typing, Ctrl+S is not consumed and returns false.
    if (m_state == TLxGridState::AgsBrowse || m_state == TLxGridState::AgsNotOrigin) {
        SetMode(TLxGridState::AgsFilter);
        return true;
    }
    if (m_state == TLxGridState::AgsFilter) {
        ApplyFilter();
        return true;
    }
    return false;
}

void SearchGridModel::ApplyFilter()
{
    if (m_column.fieldName.empty())
        return;
    // A range is two values joined by the last "-".
    const std::size_t dash = m_text.rfind('-');
    const bool range = dash != std::string::npos;
    const std::string low = range ? m_text.substr(0, dash) : m_text;
    const std::string high = range ? m_text.substr(dash + 1) : std::string();
    const std::string entry = " Filter: " + m_column.displayLabel + " (" + m_text + ")";
    try {
        if (KindOf() == Kind::Table) {
            const std::string name = FilterFieldName(m_column.fieldName);
            // A new condition is joined to any existing filter with "and", so each filter narrows
            // the one before it.
            std::string condition = m_dataset->Filter().empty() ? "(" : " and (";
            if (range)
                condition += name + ">=" + FilterPrefixConstant(low) + " and " + name +
                             "<=" + FilterPrefixConstant(high) + ")";
            else
                condition += name + "=" + FilterPrefixConstant(low) + ")";
            m_dataset->SetFilter(m_dataset->Filter() + condition);
            m_dataset->SetFiltered(true);
            AddPastState(entry);
        } else if (engine::QueryDataset *query = Query()) {
            QueryRewrite rewrite(query->SQL());
            const QueryColumn column{m_column.fieldName, m_columnOrigin, m_columnIsText};
            if (range)
                rewrite.AddRangeFilter(column, low, high);
            else
                rewrite.AddPrefixFilter(column, low);
            ApplyQuerySql(rewrite.Lines());
            AddPastState(entry);
        }
    } catch (const std::exception &e) {
        TellError(e);
    }
    // The typed text stays shown under the column.
    SetGridState(TLxGridState::AgsBrowse);
}

void SearchGridModel::TitleClick()
{
    if (!SearchActive())
        return;
    // SetMode empties the text first, so a title click chiefly applies the column's order.
    SetMode(TLxGridState::AgsSearch);
    Search();
}

OrderMark SearchGridModel::ToggleOrderColumn(int columnIndex, const engine::Field &field)
{
    if (!SearchActive())
        return OrderMark::None;
    // A column not yet picked is appended ascending; an ascending one turns descending; a
    // descending one is removed. The other picks keep their click order.
    for (auto it = m_orderColumns.begin(); it != m_orderColumns.end(); ++it) {
        if (it->columnIndex != columnIndex)
            continue;
        if (!it->descending) {
            it->descending = true;
            return OrderMark::Descending;
        }
        m_orderColumns.erase(it);
        return OrderMark::None;
    }
    m_orderColumns.push_back({columnIndex, field.FieldName(), field.DisplayLabel(), field.Origin(),
                              engine::IsTextType(field.DataType()), false});
    return OrderMark::Ascending;
}

void SearchGridModel::CtrlReleased()
{
    if (m_orderColumns.empty())
        return;
    // The picks are taken out first, so a failing order still leaves an empty pick list. Example
    // caption: " Search: Name(+), Date(-)".
    const std::vector<OrderColumn> columns = std::move(m_orderColumns);
    m_orderColumns.clear();
    std::string caption = " Search: ";
    for (std::size_t i = 0; i < columns.size(); ++i)
        caption += (i ? ", " : "") + columns[i].label + (columns[i].descending ? "(-)" : "(+)");
    m_ordering = true;
    try {
        if (KindOf() == Kind::Table) {
            std::vector<engine::OrderField> order;
            for (const OrderColumn &c : columns)
                order.push_back({c.fieldName, c.descending, false});
            m_dataset->SetOrder(order);
            AddPastState(caption);
        } else if (engine::QueryDataset *query = Query()) {
            QueryRewrite rewrite(query->SQL());
            // Preparing may wrap the query; the names are taken once it stands as it will.
            for (const OrderColumn &c : columns)
                rewrite.PrepareColumn({c.fieldName, c.origin, c.text});
            std::string items;
            // Example items: "name ASC,date DESC", with the names returned by the second
            // PrepareColumn pass.
            for (const OrderColumn &c : columns)
                items += (items.empty() ? "" : ",") +
                         rewrite.PrepareColumn({c.fieldName, c.origin, c.text}) +
                         (c.descending ? " DESC" : " ASC");
            rewrite.SetOrderBy(items);
            ApplyQuerySql(rewrite.Lines());
            AddPastState(caption);
        }
    } catch (const std::exception &e) {
        TellError(e);
    }
    m_ordering = false;
}

SearchGridModel::TableView SearchGridModel::CurrentTableView() const
{
    return {m_dataset->Order(), m_dataset->IndexName(), m_dataset->Filter(), m_dataset->Filtered()};
}

void SearchGridModel::ApplyTableView(const TableView &view)
{
    // An unchanged view is not applied again, so the dataset does not refetch.
    if (CurrentTableView() == view)
        return;
    // Switching the filter off first (or setting its text first) applies each view once.
    if (!view.filtered) {
        m_dataset->SetFiltered(false);
        m_dataset->SetFilter(view.filter);
    }
    // An index name is applied in place of the order fields. Otherwise the order is set only when
    // it differs or an index name is present.
    if (!view.indexName.empty())
        m_dataset->SetIndexName(view.indexName);
    else if (!SameOrder(m_dataset->Order(), view.order) || !m_dataset->IndexName().empty())
        m_dataset->SetOrder(view.order);
    if (view.filtered) {
        m_dataset->SetFilter(view.filter);
        m_dataset->SetFiltered(true);
    }
}

void SearchGridModel::ApplyQuerySql(const std::vector<std::string> &lines)
{
    engine::QueryDataset &query = *Query();
    const std::vector<std::string> before = query.SQL();
    // m_reopen stays set once a query was active or an origin was saved, so later rewrites reopen
    // it.
    m_reopen = m_reopen || query.Active();
    query.SetSQL(lines);
    if (m_reopen) {
        try {
            query.Open();
        } catch (...) {
            // A grid is never left closed by a rewrite the database refuses.
            query.SetSQL(before);
            query.Open();
            if (OnSelectColumn)
                OnSelectColumn(m_column.fieldName);
            // The error is rethrown after the old SQL is reopened, so the caller reports it with
            // the dataset as before.
            throw;
        }
    }
    // A reopened query has new field objects, so the widget reselects the search column's field.
    if (OnSelectColumn)
        OnSelectColumn(m_column.fieldName);
}

void SearchGridModel::SaveOrigin()
{
    const Kind kind = KindOf();
    // The origin is taken only once until m_originSaved is cleared.
    if (kind == Kind::None || m_originSaved)
        return;
    if (kind == Kind::Query) {
        m_origin = {{}, Query()->SQL()};
        // Setting m_reopen means restoring the origin's SQL reopens the query.
        m_reopen = true;
    } else {
        m_origin = {CurrentTableView(), {}};
    }
    m_originSaved = true;
    AddPastState(" Origin");
    if (OnColumnsMenuChanged)
        OnColumnsMenuChanged();
    SetMode(TLxGridState::AgsBrowse);
}

bool SearchGridModel::InOrigin() const
{
    if (!m_originSaved)
        return false;
    switch (KindOf()) {
    case Kind::Query:
        // Query origins compare the SQL lines exactly; table origins compare order, index, filter
        // text and filter flag.
        return Query()->SQL() == m_origin.sql;
    case Kind::Table:
        return CurrentTableView() == m_origin.table;
    default:
        return false;
    }
}

void SearchGridModel::RestoreOrigin(bool withEntry)
{
    ClearPastStates();
    try {
        // The past states are emptied even when the origin is kept. A failed restore is reported,
        // and the grid still ends in browse.
        if (m_originSaved && !InOrigin()) {
            if (Query())
                ApplyQuerySql(m_origin.sql);
            else if (KindOf() == Kind::Table)
                ApplyTableView(m_origin.table);
        }
    } catch (const std::exception &e) {
        TellError(e);
    }
    if (withEntry) {
        AddPastState(" Origin");
        if (OnColumnsMenuChanged)
            OnColumnsMenuChanged();
    }
    SetMode(TLxGridState::AgsBrowse);
}

void SearchGridModel::AddPastState(const std::string &caption)
{
    const Kind kind = KindOf();
    if (kind == Kind::None)
        return;
    PastState state;
    if (kind == Kind::Query) {
        state.sql = Query()->SQL();
        // A query with empty SQL records nothing.
        if (state.sql.empty())
            return;
    } else {
        state.table = CurrentTableView();
    }
    // Entries are named by position ("LxDBGrEvM0", "LxDBGrEvM1", …), and the newest is checked.
    m_pastItems.push_back({kPastStatePrefix + std::to_string(m_pastItems.size()), caption});
    m_pastStates.push_back(std::move(state));
    m_checkedPast = static_cast<int>(m_pastItems.size()) - 1;
    if (OnPastStatesChanged)
        OnPastStatesChanged();
    // Re-entering plain browse recomputes AgsNotOrigin for the new state. In search or filter
    // typing the text is kept.
    if (m_state == TLxGridState::AgsBrowse)
        SetMode(TLxGridState::AgsBrowse);
}

void SearchGridModel::ClearPastStates()
{
    m_pastItems.clear();
    m_pastStates.clear();
    m_checkedPast = -1;
    if (OnPastStatesChanged)
        OnPastStatesChanged();
}

void SearchGridModel::ChoosePastState(int index)
{
    if (index < 0 || index >= static_cast<int>(m_pastStates.size()) || KindOf() == Kind::None)
        return;
    // Choosing does not drop later entries; only the checked index moves.
    m_checkedPast = index;
    const PastState state = m_pastStates[static_cast<std::size_t>(index)];
    try {
        if (Query())
            ApplyQuerySql(state.sql);
        else
            ApplyTableView(state.table);
    } catch (const std::exception &e) {
        TellError(e);
    }
    if (OnPastStatesChanged)
        OnPastStatesChanged();
    // Search and filter typing keep their text; browse states are recomputed against the origin.
    if (m_state == TLxGridState::AgsBrowse || m_state == TLxGridState::AgsNotOrigin)
        SetMode(TLxGridState::AgsBrowse);
}

ColumnMenuItem SearchGridModel::ColumnMenuItemOf(const engine::Field &field)
{
    std::string name;
    // Each code point outside a–z and "_" becomes one "_", digits included, so "Order Nr2" gives
    // "order_nr_" and "Größe" gives "gr__e". The result is cut to 30 bytes.
    const std::string lower = engine::Utf8Lower(field.FieldName());
    for (std::size_t pos = 0; pos < lower.size();) {
        const char32_t c = engine::NextCodePoint(lower, pos);
        name += (c >= 'a' && c <= 'z') || c == '_' ? static_cast<char>(c) : '_';
    }
    if (name.size() > 30)
        name.resize(30);
    return {kColumnItemPrefix + name, field.DisplayLabel() + " visible"};
}

} // namespace vellum::core
