// Query results as datasets: rows on demand from a cursor, live changes written back by key.
#include "engine/sql/query_dataset.h"

#include "engine/error.h"
#include "engine/sql/keyset_cursor.h"
#include "engine/sql/ordered_keyset_cursor.h"
#include "engine/sql/sql_text.h"
#include "engine/unicode.h"

#include <algorithm>

namespace vellum::engine {

namespace {

// Lowercases ASCII only and turns CR, LF and tab into spaces, so that word searches padded with
// spaces also match across line breaks: "SELECT *\nFROM t" becomes "select * from t".
std::string Lower(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (char &c : text)
        if (c == '\r' || c == '\n' || c == '\t')
            c = ' ';
    return text;
}

// A query that reads more than one table, groups or combines rows cannot be written back.
bool ReadsOneTableOnly(const std::string &sqlText, const std::string &tableWord)
{
    // The padding with spaces lets a keyword at the very start or end still match " join "; any
    // joining, grouping or set keyword makes the result not writable.
    const std::string lower = " " + Lower(sqlText) + " ";
    for (const char *word :
         {" join ", " union ", " group by ", " distinct ", " intersect ", " except ", " having "})
        if (lower.find(word) != std::string::npos)
            return false;
    // The table word is looked for after the first "from"; a comma right after it, as in "from t,
    // u", means a second table.
    const std::size_t from = lower.find("from");
    if (from == std::string::npos)
        return false;
    std::size_t pos = lower.find(Lower(tableWord), from);
    if (pos == std::string::npos)
        return false;
    pos += tableWord.size();
    while (pos < lower.size() && lower[pos] == ' ')
        ++pos;
    return pos >= lower.size() || lower[pos] != ',';
}

// Key values as one text, for looking up the bookmark of a key.
std::string KeyText(const std::vector<Value> &key)
{
    // Each value adds its kind as a digit, its text and a NUL, so the integer 1 and the text "1"
    // give different keys, and ("a","b") differs from ("ab","").
    std::string text;
    for (const Value &v : key) {
        text += static_cast<char>('0' + static_cast<int>(v.kind()));
        v.AppendText(text);
        text += '\0';
    }
    return text;
}

} // namespace

// The life token lets Connection() notice that the connection was closed after this dataset was
// made.
QueryDataset::QueryDataset(SqlConnection &connection)
    : m_connection(&connection), m_connectionLife(connection.LifeToken()),
      m_driverName(connection.DriverName())
{
}

// Every use of the connection goes through here, so a closed connection raises a state error
// instead of being reached.
SqlConnection &QueryDataset::Connection() const
{
    if (m_connectionLife.expired())
        throw Error(kErrState, "The database connection of this query has been closed");
    return *m_connection;
}

// Close can run statements (it finishes a bulk append), and a destructor must not throw, so any
// error is dropped.
QueryDataset::~QueryDataset()
{
    try {
        Close();
    } catch (...) {
    }
}

std::string QueryDataset::TableName() const
{
    if (!m_table.empty())
        return m_table;
    return UnquoteIdentifier(TableNameFromSQL(m_sql));
}

void QueryDataset::SetSQL(std::vector<std::string> lines)
{
    Close();
    m_sql = std::move(lines);
    m_table.clear();
}

// Splits on '\n', strips a trailing '\r' and drops trailing empty lines: "a\r\nb\n" gives "a" and
// "b". The loop runs while start <= size so that a last line with no newline is kept.
void QueryDataset::SetSQLText(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    SetSQL(std::move(lines));
}

std::string QueryDataset::SQLText() const
{
    std::string text;
    for (const std::string &line : m_sql) {
        text += line;
        text += '\n';
    }
    return text;
}

void QueryDataset::SetParams(std::vector<Value> params)
{
    Close();
    m_params = std::move(params);
}

void QueryDataset::SetPushDown(bool on)
{
    Close();
    m_pushDown = on;
}

// The SQL becomes SELECT * over the quoted name, and m_table set here is what TableName returns
// first.
void QueryDataset::SetTable(const std::string &table)
{
    Close();
    m_table = table;
    m_sql = {"SELECT * FROM " + Connection().QuoteTableName(table)};
}

std::int64_t QueryDataset::ExecSQL()
{
    Close();
    if (!Connection().Connected())
        Connection().Connect();
    return Connection().Execute(SQLText(), m_params);
}

// The table is described and its key found before the result opens, because the key decides which
// cursor OpenResult uses. Fields stay read-only unless the result is live and the field maps to a
// table column; a mapped field with no origin gets "table.column".
void QueryDataset::OpenTable(std::vector<FieldDef> &defs)
{
    if (!Connection().Connected())
        Connection().Connect();
    m_info = TableInfo{};
    if (!m_table.empty()) {
        m_info = Connection().DescribeTable(m_table);
        FindTableKey();
    }
    OpenResult(PlainView());
    defs = m_cursor->Fields();
    m_live = false;
    m_columnOf.assign(defs.size(), std::string());
    m_keyFields.clear();
    if (m_requestLive || !m_table.empty())
        DetectLive();
    for (std::size_t i = 0; i < defs.size(); ++i) {
        if (!m_live || m_columnOf[i].empty())
            defs[i].readOnly = true;
        if (defs[i].origin.empty() && !m_columnOf[i].empty())
            defs[i].origin = m_info.name + "." + m_columnOf[i];
    }
}

// A query is writable only when it names one table, has no join, grouping or set keyword, and that
// name is a table the connection can describe.
void QueryDataset::DetectLive()
{
    const std::vector<FieldDef> &fields = m_cursor->Fields();
    if (m_table.empty()) {
        const std::string word = TableNameFromSQL(m_sql);
        if (word.empty() || !ReadsOneTableOnly(SQLText(), word))
            return;
        try {
            m_info = Connection().DescribeTable(UnquoteIdentifier(word));
        } catch (const Error &) {
            return; // not a table (a view, a function): the result stays read-only
        }
    }
    bool any = false;
    // Result fields match table columns by name with case ignored; a field with no such column
    // stays unmapped and read-only.
    for (std::size_t i = 0; i < fields.size(); ++i)
        for (const FieldDef &col : m_info.columns)
            if (EqualsNoCase(col.name, fields[i].name)) {
                // A column named twice in the result is written through its first field only.
                bool taken = false;
                for (std::size_t j = 0; j < i; ++j)
                    taken = taken || EqualsNoCase(m_columnOf[j], col.name);
                if (!taken) {
                    m_columnOf[i] = col.name;
                    any = true;
                }
                break;
            }
    // With no mapped field the result stays read-only.
    if (!any)
        return;
    // The key: the primary key, else the first unique index, when the result holds its columns.
    std::vector<std::vector<std::string>> candidates{m_info.primaryKey};
    // Unique indexes follow the primary key as candidates; an index of expressions only gives an
    // empty candidate, which is skipped.
    for (const IndexDef &idx : m_info.indexes)
        if (idx.unique) {
            std::vector<std::string> names;
            for (const OrderField &f : idx.fields)
                names.push_back(f.name);
            candidates.push_back(std::move(names));
        }
    for (const auto &key : candidates) {
        if (key.empty())
            continue;
        std::vector<int> found;
        for (const std::string &k : key)
            for (std::size_t i = 0; i < m_columnOf.size(); ++i)
                if (EqualsNoCase(m_columnOf[i], k)) {
                    found.push_back(static_cast<int>(i));
                    break;
                }
        // A candidate is used only when every one of its columns is in the result; otherwise the
        // next is tried. With none found the result is still live, and changes find their row by
        // every mapped column in AppendWhere.
        if (found.size() == key.size()) {
            m_keyFields = std::move(found);
            break;
        }
    }
    m_live = true;
}

void QueryDataset::CloseTable()
{
    // Records of an unfinished bulk append are written, not dropped.
    std::unique_ptr<BulkInserter> bulk = std::move(m_bulk);
    // The inserter is taken out before the state is reset, so it finishes after the cursor is
    // released and a failing Finish still leaves the dataset closed.
    m_cursor.reset();
    m_view = SqlView{};
    m_storageOrder = false;
    m_changed.clear();
    m_deleted.clear();
    m_recordOfBookmark.clear();
    m_appended = 0;
    m_live = false;
    if (bulk)
        bulk->Finish();
}

// Bulk appends need an open, browsing, live table result and a connection whose bulk insert checks
// each row; otherwise false is returned and appends go one INSERT at a time.
bool QueryDataset::BeginBulkAppend()
{
    if (m_bulk || !Active() || State() != DatasetState::Browse || !m_live || m_info.name.empty() ||
        !Connection().BulkInsertChecksEachRow())
        return false;
    std::vector<std::string> columns;
    std::vector<std::size_t> fields;
    // Flags, per field, a mapped column that has a DEFAULT; AddBulkRow reads these flags.
    m_hasDefault.assign(m_columnOf.size(), 0);
    for (std::size_t i = 0; i < m_columnOf.size(); ++i) {
        if (m_columnOf[i].empty())
            continue;
        columns.push_back(m_columnOf[i]);
        fields.push_back(i);
        for (const std::string &d : m_info.defaultColumns)
            if (EqualsNoCase(d, m_columnOf[i]))
                m_hasDefault[i] = 1;
    }
    if (columns.empty())
        return false;
    CloseStreamBeforeWrite();
    m_bulk = Connection().BeginBulkInsert(m_info.name, columns);
    // When every field maps to a column, rows go to the inserter as they are; otherwise
    // m_bulkFields picks the mapped ones in field order, the order of the COPY's column list.
    m_bulkAllFields = fields.size() == m_columnOf.size();
    m_bulkFields = std::move(fields);
    m_bulkRow.assign(m_bulkFields.size(), Value());
    return true;
}

void QueryDataset::EndBulkAppend()
{
    if (!m_bulk)
        return;
    // When Finish fails the inserter rolls its records back as it goes.
    std::unique_ptr<BulkInserter> bulk = std::move(m_bulk);
    // Refresh reads the result again so that the rows sent in bulk appear.
    bulk->Finish();
    bulk.reset();
    Refresh();
}

void QueryDataset::AddBulkRow(const RecordBuffer &buf)
{
    // A null in a column with a DEFAULT takes the default as in a plain append: such a
    // record is inserted without its null columns.
    for (const std::size_t i : m_bulkFields)
        if (m_hasDefault[i] && buf.values[i].IsNull()) {
            InsertRow(buf);
            return;
        }
    if (m_bulkAllFields) {
        m_bulk->Add(buf.values);
        return;
    }
    // Example: with fields 0 and 2 of three mapped, the row sent is {values[0], values[2]}.
    for (std::size_t j = 0; j < m_bulkFields.size(); ++j)
        m_bulkRow[j] = buf.values[m_bulkFields[j]];
    m_bulk->Add(m_bulkRow);
}

// Records appended since the result opened are numbered after the cursor's rows: with 100 rows and
// 2 appends they are records 100 and 101.
RecordId QueryDataset::PhysicalRecordCount() const
{
    return static_cast<RecordId>(m_cursor->RowCount()) + m_appended;
}

bool QueryDataset::IsRecordDeleted(RecordId id) const
{
    return m_deleted.count(id) != 0;
}

// The key SQL is the quoted primary key; m_keyIsPrimary tells FindRecordByKey and
// PreferStorageOrder whether there is one.
void QueryDataset::FindTableKey()
{
    m_keySql.clear();
    m_keyIsPrimary = !m_info.primaryKey.empty();
    for (const std::string &k : m_info.primaryKey)
        m_keySql.push_back(QuoteIdentifier(k));
    if (m_keyIsPrimary)
        return;
    // A table without a primary key: SQLite's rowid where it has one, the row address (ctid)
    // of a plain PostgreSQL table (a view has neither; the rows of a partitioned table share
    // addresses), so that rows of equal order keys come in the order of a plain read.
    try {
        // Any error in this lookup is swallowed and leaves the table without a key, so OpenResult
        // reads it through a plain cursor.
        const std::string table = Connection().QuoteTableName(m_table);
        if (Connection().PostgresDialect()) {
            // Looked up in the catalogue: a failed statement would end a running transaction.
            if (QueryScalar(Connection(),
                            "SELECT relkind FROM pg_class WHERE oid = to_regclass($1)",
                            {Value::Str(table)})
                    .ToText() == "r")
                m_keySql.push_back("ctid");
        } else if (QueryScalar(Connection(), "SELECT typeof(rowid) FROM " + table + " LIMIT 1", {})
                       .ToText() == "integer") {
            m_keySql.push_back("rowid");
        }
    } catch (const Error &) {
    }
}

// In table mode the statement is built here with no placeholders of its own, so m_params are
// passed only for a query.
SqlView QueryDataset::PlainView() const
{
    SqlView view;
    if (!IsTable())
        view.params = m_params;
    return view;
}

bool QueryDataset::CanWrapQuery() const
{
    if (IsTable())
        return true;
    // A query must pass StatementIsSubquery before it can be wrapped as a subquery under a WHERE.
    if (!StatementIsSubquery(SQLText()))
        return false;
    // The wrapping query names the result's columns: they must be told apart.
    const std::vector<FieldDef> &fields = m_cursor->Fields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (EqualsNoCase(fields[i].name, fields[j].name))
                return false;
    return true;
}

std::vector<SqlColumn> QueryDataset::Columns() const
{
    std::vector<SqlColumn> columns;
    for (const FieldDef &def : m_cursor->Fields())
        columns.push_back(SqlColumn{def.name, def.type});
    return columns;
}

// Picks the reader: an unordered table through KeysetCursor by its single key or rowid, an ordered
// table with a key through OrderedKeysetCursor, any other table through a plain cursor, and a
// query as it is or wrapped under the view's WHERE. Row numbers change with the reader, so pending
// changes, deletions and cached bookmark records are dropped.
void QueryDataset::OpenResult(SqlView view)
{
    std::unique_ptr<SqlCursor> cursor;
    if (IsTable()) {
        const std::string table = Connection().QuoteTableName(m_table);
        const std::string where = view.where.empty() ? "" : " WHERE " + view.where;
        if (view.orderBy.empty() && (m_storageOrder || m_keySql.size() == 1)) {
            cursor = std::make_unique<KeysetCursor>(Connection(), table,
                                                    m_storageOrder ? "rowid" : m_keySql[0],
                                                    view.where, view.params);
        } else if (!view.orderBy.empty() && !m_keySql.empty()) {
            cursor = std::make_unique<OrderedKeysetCursor>(Connection(), table, m_keySql, view);
        } else {
            // The key last, so that rows of equal order keys come in one order.
            std::string order = view.orderBy;
            for (const std::string &k : m_keySql)
                order += (order.empty() ? "" : ", ") + k;
            cursor = Connection().OpenCursor("SELECT * FROM " + table + where +
                                                 (order.empty() ? "" : " ORDER BY " + order),
                                             view.params);
            // Counted without the ORDER BY, which a count over the statement would run.
            SqlConnection &connection = Connection();
            cursor->SetRowCounter(
                [&connection, sql = "SELECT COUNT(*) FROM " + table + where, params = view.params] {
                    return QueryScalar(connection, sql, params).ToInt();
                });
        }
    } else if (view.where.empty()) {
        cursor = Connection().OpenCursor(SQLText(), m_params);
    } else {
        // The wrapped statement runs with view.params, not with m_params.
        cursor = Connection().OpenCursor("SELECT * FROM (\n" + StatementWithoutEnd(SQLText()) +
                                             "\n) vlm_query WHERE " + view.where,
                                         view.params);
    }
    m_cursor = std::move(cursor);
    m_cursor->SetStreaming(SequentialReading());
    m_view = std::move(view);
    m_changed.clear();
    m_deleted.clear();
    m_recordOfBookmark.clear();
    m_appended = 0;
}

ViewPushDown QueryDataset::PushDownView(const ViewRequest &request)
{
    // An empty ViewPushDown means nothing is done in the database and the client applies the whole
    // view.
    if (!m_pushDown || m_bulk || !CanWrapQuery())
        return {};
    const SqlView plain = PlainView();
    SqlView view;
    try {
        view = ViewToSql(request, Columns(), IsTable(), Connection(), plain.params);
    } catch (const Error &) {
        view = plain; // a filter the translator cannot read: all of it on the client
    }
    // An unchanged view keeps the open result and its row numbers; only a different WHERE, ORDER
    // BY or parameter list reopens.
    if (view.where == m_view.where && view.orderBy == m_view.orderBy &&
        view.params == m_view.params)
        return view.done;
    const ViewPushDown done = view.done;
    try {
        OpenResult(std::move(view));
    } catch (const Error &) {
        // The database refused the statement (a type that has no such comparison): the
        // client does the view over the plain result.
        OpenResult(plain);
        return {};
    }
    return done;
}

// Returns whether the requested mode holds afterwards: true at once when nothing changes, false
// when storage order cannot be used.
bool QueryDataset::PreferStorageOrder(bool on)
{
    if (on == m_storageOrder)
        return true;
    if (on) {
        // Only a table whose order would otherwise be its primary key's gains by it; a table
        // without a primary key is read by row id already.
        if (!IsTable() || !m_keyIsPrimary || m_bulk || Connection().PostgresDialect())
            return false;
        try {
            const std::string table = Connection().QuoteTableName(m_table);
            // A table whose rows have no integer rowid (typeof gives another text, or the query
            // fails) cannot be read in rowid order.
            if (QueryScalar(Connection(), "SELECT typeof(rowid) FROM " + table + " LIMIT 1", {})
                    .ToText() != "integer")
                return false;
        } catch (const Error &) {
            return false; // a table without row ids
        }
    }
    if (Active())
        CheckBrowseMode();
    m_storageOrder = on;
    // Only an unordered view reads in storage order, so an ordered one stays open as it is.
    if (Active() && m_view.orderBy.empty()) {
        // The rows are numbered anew: the walk starts again at the first.
        OpenResult(m_view);
        InternalApplyView();
        InternalFirst();
        NotifyDataChanged();
    }
    return true;
}

void QueryDataset::AddCapabilities(DatasetCapabilities &caps) const
{
    caps.cheapCount = true;
    caps.sortInDriver = m_pushDown && IsTable();
    caps.filterInDriver = m_pushDown && Active() && CanWrapQuery();
}

// With a key, a bookmark is the index of the record's key in m_bookmarkKeys, so a row keeps its
// bookmark across reopenings with other orders or filters; without one, the record number is the
// bookmark. Example: the first key asked for gets 0, the next new key 1, and the first key asked
// again gives 0.
std::uint64_t QueryDataset::BookmarkOfRecord(RecordId id) const
{
    if (m_keyFields.empty())
        return id;
    std::vector<Value> values, key;
    OldValues(id, values);
    for (const int k : m_keyFields)
        key.push_back(values[static_cast<std::size_t>(k)]);
    const auto [it, added] = m_bookmarkOfKey.try_emplace(KeyText(key), m_bookmarkKeys.size());
    if (added)
        m_bookmarkKeys.push_back(std::move(key));
    m_recordOfBookmark[it->second] = id;
    return it->second;
}

// The record number cached for a bookmark is used while it lasts; OpenResult clears that cache,
// after which the key is searched for again. Unknown bookmarks and deleted records give kNoRecord.
RecordId QueryDataset::RecordOfBookmark(std::uint64_t bookmark) const
{
    if (m_keyFields.empty())
        return RecordDataset::RecordOfBookmark(bookmark);
    if (bookmark >= m_bookmarkKeys.size())
        return kNoRecord;
    const auto it = m_recordOfBookmark.find(bookmark);
    const RecordId id = it != m_recordOfBookmark.end()
                            ? it->second
                            : FindRecordByKey(m_bookmarkKeys[static_cast<std::size_t>(bookmark)]);
    if (id == kNoRecord || IsRecordDeleted(id))
        return kNoRecord;
    m_recordOfBookmark[bookmark] = id;
    return id;
}

RecordId QueryDataset::FindRecordByKey(const std::vector<Value> &key) const
{
    std::vector<Value> values;
    auto matches = [&](RecordId id) {
        OldValues(id, values);
        for (std::size_t i = 0; i < m_keyFields.size(); ++i)
            if (!(values[static_cast<std::size_t>(m_keyFields[i])] == key[i]))
                return false;
        return true;
    };
    // Appended records, numbered from the cursor's row count, exist only in m_changed, so they are
    // checked first.
    for (const auto &[id, changed] : m_changed)
        if (id >= static_cast<RecordId>(m_cursor->RowCount()) && matches(id))
            return id;
    // A table read in an order ending in its key: the record's row is the number of rows
    // before it.
    if (IsTable() && m_keyIsPrimary && m_keySql.size() == m_keyFields.size()) {
        const std::string table = Connection().QuoteTableName(m_table);
        const std::string where = m_view.where.empty() ? "" : m_view.where + " AND ";
        // The record is in the result when a row of the view has its key.
        std::vector<Value> params = m_view.params, row;
        std::string keyIs;
        for (std::size_t i = 0; i < m_keySql.size(); ++i) {
            params.push_back(key[i]);
            keyIs += (i ? " AND " : "") + m_keySql[i] + " = " +
                     Connection().Placeholder(static_cast<int>(params.size()));
        }
        // In rowid order the row's rowid is read, and the rows before it are those with a smaller
        // rowid.
        const bool byRowId = m_storageOrder && m_view.orderBy.empty();
        auto found = Connection().OpenCursor(std::string(byRowId ? "SELECT rowid" : "SELECT *") +
                                                 " FROM " + table + " WHERE " + where + keyIs,
                                             params);
        // No row of the view has this key, so the record is not in the result.
        if (found->RowCount() < 1)
            return kNoRecord;
        found->ReadRow(0, row);
        params = m_view.params;
        std::string before;
        if (byRowId) {
            params.push_back(row[0]);
            before = "rowid < " + Connection().Placeholder(static_cast<int>(params.size()));
        } else {
            before = RowsBefore(m_view.order, Columns(), row, m_keySql, key, Connection(), params);
        }
        // The number of view rows before the record is its record number: 41 rows before it means
        // record 41. A number not below the row count counts as not found.
        const std::int64_t position =
            QueryScalar(Connection(), "SELECT COUNT(*) FROM " + table + " WHERE " + where + before,
                        params)
                .ToInt();
        return position < m_cursor->RowCount() ? static_cast<RecordId>(position) : kNoRecord;
    }
    // Any other result: looked for row by row.
    const RecordId n = PhysicalRecordCount();
    for (RecordId id = 0; id < n; ++id)
        if (matches(id))
            return id;
    return kNoRecord;
}

// Changed and appended records are read from m_changed, so they show what was written; all others
// come from the cursor.
void QueryDataset::ReadRecord(RecordId id, RecordBuffer &buf) const
{
    const auto it = m_changed.empty() ? m_changed.end() : m_changed.find(id);
    if (it != m_changed.end())
        buf.values = it->second;
    else
        m_cursor->ReadRow(id, buf.values);
    buf.MarkAllDecoded();
}

// The values the database holds as far as this dataset knows, used to find the row in a WHERE.
void QueryDataset::OldValues(RecordId id, std::vector<Value> &out) const
{
    const auto it = m_changed.find(id);
    if (it != m_changed.end())
        out = it->second;
    else
        m_cursor->ReadRow(id, out);
}

void QueryDataset::AppendWhere(std::string &sql, std::vector<Value> &params,
                               const std::vector<Value> &old,
                               const std::vector<Value> *changed) const
{
    std::vector<int> where;
    // With a key and any mode but WhereAll the row is found by its key; WhereChanged also compares
    // each changed column with its old value, so a change by someone else to the same column makes
    // the statement match nothing. Without a key every mapped column is compared.
    const bool byKey = !m_keyFields.empty() && m_updateMode != UpdateMode::WhereAll;
    if (byKey) {
        where = m_keyFields;
        if (m_updateMode == UpdateMode::WhereChanged && changed)
            for (std::size_t i = 0; i < m_columnOf.size(); ++i)
                if (!m_columnOf[i].empty() && !((*changed)[i] == old[i]) &&
                    std::find(where.begin(), where.end(), static_cast<int>(i)) == where.end())
                    where.push_back(static_cast<int>(i));
    } else {
        for (std::size_t i = 0; i < m_columnOf.size(); ++i)
            if (!m_columnOf[i].empty())
                where.push_back(static_cast<int>(i));
    }
    sql += " WHERE ";
    bool first = true;
    for (const int i : where) {
        const auto idx = static_cast<std::size_t>(i);
        if (!first)
            sql += " AND ";
        first = false;
        sql += QuoteIdentifier(m_columnOf[idx]);
        // A null is matched with IS NULL, since "= NULL" is never true, and adds no parameter.
        if (old[idx].IsNull()) {
            sql += " IS NULL";
        } else {
            params.push_back(old[idx]);
            // Placeholders continue from the parameters already in params, so after one SET value
            // the first key column gets $2 on PostgreSQL.
            sql += " = " + Connection().Placeholder(static_cast<int>(params.size()));
        }
    }
}

void QueryDataset::InternalSequentialRead(bool on)
{
    if (m_cursor)
        m_cursor->SetStreaming(on);
}

void QueryDataset::CloseStreamBeforeWrite()
{
    if (m_cursor)
        m_cursor->SetStreaming(SequentialReading());
}

// With mustHitOne the statement runs in its own transaction, or in a savepoint inside the
// caller's, so that a count other than 1 is undone without ending the caller's transaction;
// without it the statement runs as is.
std::int64_t QueryDataset::RunChange(const std::string &sql, const std::vector<Value> &params,
                                     bool mustHitOne)
{
    CloseStreamBeforeWrite();
    if (!mustHitOne)
        return Connection().Execute(sql, params);
    // The change must find exactly its record; anything else is undone.
    const bool ownTransaction = !Connection().InTransaction();
    if (ownTransaction)
        Connection().StartTransaction();
    else
        Connection().Execute("SAVEPOINT vlm_live_row");
    std::int64_t n = 0;
    try {
        n = Connection().Execute(sql, params);
    } catch (...) {
        if (ownTransaction)
            Connection().Rollback();
        else
            Connection().Execute("ROLLBACK TO SAVEPOINT vlm_live_row");
        throw;
    }
    // 0 rows means the row was changed or deleted, and 3 rows means it matches two others; both
    // are undone and reported as a changed record.
    if (n != 1) {
        if (ownTransaction) {
            Connection().Rollback();
        } else {
            Connection().Execute("ROLLBACK TO SAVEPOINT vlm_live_row");
            // The savepoint is released after rolling back to it, leaving the caller's transaction
            // as it was before.
            Connection().Execute("RELEASE SAVEPOINT vlm_live_row");
        }
        Fail(kErrRecordChanged,
             n == 0 ? "The record was changed or deleted by another user"
                    : "The record cannot be told apart from " + std::to_string(n - 1) +
                          " other record(s) with the same values: nothing was changed");
    }
    if (ownTransaction)
        Connection().Commit();
    else
        Connection().Execute("RELEASE SAVEPOINT vlm_live_row");
    return n;
}

// Only mapped columns whose value differs are set: changing column b of a row keyed by id gives
// UPDATE t SET "b" = $1 WHERE "id" = $2. With no difference no statement is sent, though the
// values are still stored as changed.
void QueryDataset::WriteRecord(RecordId id, const RecordBuffer &buf)
{
    std::vector<Value> old;
    OldValues(id, old);
    std::string sql = "UPDATE " + Connection().QuoteTableName(m_info.name) + " SET ";
    std::vector<Value> params;
    bool any = false;
    for (std::size_t i = 0; i < m_columnOf.size(); ++i) {
        if (m_columnOf[i].empty() || buf.values[i] == old[i])
            continue;
        if (any)
            sql += ", ";
        any = true;
        params.push_back(buf.values[i]);
        sql += QuoteIdentifier(m_columnOf[i]) + " = " +
               Connection().Placeholder(static_cast<int>(params.size()));
    }
    if (any) {
        AppendWhere(sql, params, old, &buf.values);
        RunChange(sql, params, true);
    }
    m_changed[id] = buf.values;
}

// Null and unmapped fields are left out so that column defaults apply; with nothing left, DEFAULT
// VALUES inserts a row of defaults.
void QueryDataset::InsertRow(const RecordBuffer &buf)
{
    CloseStreamBeforeWrite();
    std::string cols, marks;
    std::vector<Value> params;
    for (std::size_t i = 0; i < m_columnOf.size(); ++i) {
        if (m_columnOf[i].empty() || buf.values[i].IsNull())
            continue;
        if (!cols.empty()) {
            cols += ", ";
            marks += ", ";
        }
        params.push_back(buf.values[i]);
        cols += QuoteIdentifier(m_columnOf[i]);
        marks += Connection().Placeholder(static_cast<int>(params.size()));
    }
    const std::string table = Connection().QuoteTableName(m_info.name);
    if (cols.empty())
        Connection().Execute("INSERT INTO " + table + " DEFAULT VALUES");
    else
        Connection().Execute("INSERT INTO " + table + " (" + cols + ") VALUES (" + marks + ")",
                             params);
}

// During a bulk append the record goes to the inserter and gets no record number; it appears once
// EndBulkAppend refreshes.
RecordId QueryDataset::AppendRecord(const RecordBuffer &buf)
{
    if (m_bulk) {
        AddBulkRow(buf);
        return kNoRecord;
    }
    InsertRow(buf);
    std::vector<Value> values = buf.values;
    // An INTEGER PRIMARY KEY left empty is the rowid that the database gave the row: keep it,
    // so that the new row can be changed and deleted by its key.
    if (m_info.primaryKey.size() == 1 && m_keyFields.size() == 1) {
        const auto k = static_cast<std::size_t>(m_keyFields[0]);
        const std::int64_t rowId = Connection().LastInsertRowId();
        // The id is kept only when the key was left null, an id is known (not negative) and the
        // key field is a large integer.
        if (values[k].IsNull() && rowId >= 0 && FieldDefs()[k].type == FieldType::ftLargeint)
            values[k] = Value::Int(rowId);
    }
    // The new record takes the next number after the cursor's rows and earlier appends, and its
    // values live in m_changed.
    const RecordId id = PhysicalRecordCount();
    ++m_appended;
    m_changed[id] = std::move(values);
    return id;
}

void QueryDataset::DeleteRecord(RecordId id)
{
    std::vector<Value> old;
    OldValues(id, old);
    std::string sql = "DELETE FROM " + Connection().QuoteTableName(m_info.name);
    std::vector<Value> params;
    AppendWhere(sql, params, old, nullptr);
    RunChange(sql, params, true);
    // The record is marked deleted and its pending values dropped, so reads and bookmark lookups
    // skip it.
    m_deleted.insert(id);
    m_changed.erase(id);
}

} // namespace vellum::engine
