// Query results as datasets: rows on demand from a cursor, live changes written back by key.
#include "engine/sql/query_dataset.h"

#include "engine/error.h"
#include "engine/sql/sql_text.h"
#include "engine/unicode.h"

#include <algorithm>

namespace vellum::engine {

namespace {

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
    const std::string lower = " " + Lower(sqlText) + " ";
    for (const char *word :
         {" join ", " union ", " group by ", " distinct ", " intersect ", " except ", " having "})
        if (lower.find(word) != std::string::npos)
            return false;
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

} // namespace

QueryDataset::QueryDataset(SqlConnection &connection)
    : m_connection(&connection), m_connectionLife(connection.LifeToken()),
      m_driverName(connection.DriverName())
{
}

SqlConnection &QueryDataset::Connection() const
{
    if (m_connectionLife.expired())
        throw Error(kErrState, "The database connection of this query has been closed");
    return *m_connection;
}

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

void QueryDataset::OpenTable(std::vector<FieldDef> &defs)
{
    if (!Connection().Connected())
        Connection().Connect();
    m_cursor = Connection().OpenCursor(SQLText(), m_params);
    defs = m_cursor->Fields();
    m_rowCount = m_cursor->RowCount();
    m_deleted.assign(static_cast<std::size_t>(m_rowCount), 0);
    m_changed.clear();
    m_appended = 0;
    m_live = false;
    m_info = TableInfo{};
    m_columnOf.assign(defs.size(), std::string());
    m_keyFields.clear();
    if (!m_table.empty())
        m_info = Connection().DescribeTable(m_table);
    if (m_requestLive || !m_table.empty())
        DetectLive();
    for (std::size_t i = 0; i < defs.size(); ++i) {
        if (!m_live || m_columnOf[i].empty())
            defs[i].readOnly = true;
        if (defs[i].origin.empty() && !m_columnOf[i].empty())
            defs[i].origin = m_info.name + "." + m_columnOf[i];
    }
}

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
    if (!any)
        return;
    // The key: the primary key, else the first unique index, when the result holds its columns.
    std::vector<std::vector<std::string>> candidates{m_info.primaryKey};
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
    m_cursor.reset();
    m_changed.clear();
    m_deleted.clear();
    m_rowCount = 0;
    m_appended = 0;
    m_live = false;
    if (bulk)
        bulk->Finish();
}

bool QueryDataset::BeginBulkAppend()
{
    if (m_bulk || !Active() || State() != DatasetState::Browse || !m_live || m_info.name.empty() ||
        !Connection().BulkInsertChecksEachRow())
        return false;
    std::vector<std::string> columns;
    std::vector<std::size_t> fields;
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
    m_bulk = Connection().BeginBulkInsert(m_info.name, columns);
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
    for (std::size_t j = 0; j < m_bulkFields.size(); ++j)
        m_bulkRow[j] = buf.values[m_bulkFields[j]];
    m_bulk->Add(m_bulkRow);
}

RecordId QueryDataset::PhysicalRecordCount() const
{
    return static_cast<RecordId>(m_rowCount) + m_appended;
}

bool QueryDataset::IsRecordDeleted(RecordId id) const
{
    return id < m_deleted.size() && m_deleted[id] != 0;
}

void QueryDataset::NaturalOrder(std::vector<RecordId> &ids) const
{
    const RecordId n = PhysicalRecordCount();
    ids.clear();
    ids.reserve(n);
    for (RecordId id = 0; id < n; ++id)
        if (!IsRecordDeleted(id))
            ids.push_back(id);
}

void QueryDataset::ReadRecord(RecordId id, RecordBuffer &buf) const
{
    const auto it = m_changed.find(id);
    if (it != m_changed.end())
        buf.values = it->second;
    else
        m_cursor->ReadRow(id, buf.values);
    buf.MarkAllDecoded();
}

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
        if (old[idx].IsNull()) {
            sql += " IS NULL";
        } else {
            params.push_back(old[idx]);
            sql += " = " + Connection().Placeholder(static_cast<int>(params.size()));
        }
    }
}

std::int64_t QueryDataset::RunChange(const std::string &sql, const std::vector<Value> &params,
                                     bool mustHitOne)
{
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
    if (n != 1) {
        if (ownTransaction) {
            Connection().Rollback();
        } else {
            Connection().Execute("ROLLBACK TO SAVEPOINT vlm_live_row");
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

void QueryDataset::InsertRow(const RecordBuffer &buf)
{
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
        if (values[k].IsNull() && rowId >= 0 && FieldDefs()[k].type == FieldType::ftLargeint)
            values[k] = Value::Int(rowId);
    }
    const RecordId id = PhysicalRecordCount();
    ++m_appended;
    m_deleted.push_back(0);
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
    m_deleted[id] = 1;
    m_changed.erase(id);
}

} // namespace vellum::engine
