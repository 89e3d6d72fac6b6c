// The PostgreSQL driver: connection with login, statements with text parameters, scrollable
// cursors fetched in blocks, table descriptions from the catalogue, COPY for bulk inserts.
#include "engine/sql/postgres_connection.h"

#include "engine/date_time.h"
#include "engine/error.h"
#include "engine/sql/sql_text.h"
#include "engine/unicode.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>

namespace vellum::engine {

// The libpq connection sits behind a shared handle so that cursors and bulk inserters made from it
// can tell it is gone once Disconnect sets conn to null.
struct PgHandle {
    PGconn *conn = nullptr;
};

namespace {

// Rows per FETCH of a server cursor; with kCachedBlocks a cursor holds at most 40 × 500 = 20000
// rows in memory.
constexpr std::int64_t kBlockRows = 500;
constexpr std::size_t kCachedBlocks = 40;

// Type OIDs of the built-in types.
enum : unsigned int {
    kBool = 16,
    kBytea = 17,
    kChar1 = 18,
    kName = 19,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kMoney = 790,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kTime = 1083,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kTimeTz = 1266,
    kNumeric = 1700,
    kUuid = 2950,
};

// libpq messages end in a newline; trailing newlines and spaces are cut so the text fits in one
// error line. A null message gives an empty text.
std::string TrimMessage(const char *message)
{
    std::string m = message ? message : "";
    while (!m.empty() && (m.back() == '\n' || m.back() == ' '))
        m.pop_back();
    return m;
}

using Result = std::unique_ptr<PGresult, void (*)(PGresult *)>;

// Every result is owned by a Result, so PQclear runs on each path out, thrown errors included.
Result Wrap(PGresult *r)
{
    return Result(r, PQclear);
}

// Throws instead of handing libpq a null connection, both for a handle never made and for one that
// Disconnect has closed.
PGconn *Conn(const std::shared_ptr<PgHandle> &h)
{
    if (!h || !h->conn)
        throw Error(kErrSql, "The PostgreSQL connection is closed");
    return h->conn;
}

// Throws the server's message when the result is not a success.
void Check(PGconn *conn, const Result &r)
{
    // A null result (libpq could not make one) counts as a failure, and its message then comes
    // from the connection instead of the result; PGRES_COPY_IN counts as success, so a statement
    // that enters COPY mode passes.
    const ExecStatusType s = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_COPY_IN ||
        s == PGRES_EMPTY_QUERY)
        return;
    throw Error(kErrSql, TrimMessage(r ? PQresultErrorMessage(r.get()) : PQerrorMessage(conn)));
}

// The text form of a parameter as PostgreSQL reads it: booleans as true/false, floats with 17
// significant digits so that the double read back is the one sent (0.1 goes as
// 0.10000000000000001), anything else as its ToText.
std::string ParamText(const Value &v)
{
    switch (v.kind()) {
    case ValueKind::Boolean:
        return v.boolValue() ? "true" : "false";
    case ValueKind::Float: {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", v.floatValue());
        return buf;
    }
    default:
        break;
    }
    std::string text = v.ToText();
    // libpq takes parameter values as C strings, so a NUL would cut the value short; it is refused
    // instead.
    if (text.find('\0') != std::string::npos)
        throw Error(kErrSql, "A text parameter must not contain a NUL character");
    return text;
}

Result Run(PGconn *conn, const std::string &sql, const std::vector<Value> &params)
{
    if (params.empty())
        return Wrap(PQexec(conn, sql.c_str()));
    // All texts are built before any pointer is taken, so no pointer into texts can move while the
    // vector grows.
    std::vector<std::string> texts;
    std::vector<const char *> values;
    texts.reserve(params.size());
    for (const Value &v : params)
        texts.push_back(v.IsNull() ? std::string() : ParamText(v));
    for (std::size_t i = 0; i < params.size(); ++i)
        values.push_back(params[i].IsNull() ? nullptr : texts[i].c_str());
    // No parameter types are given, so the server infers each from its use in the statement; the
    // final 0 asks for results in text form.
    return Wrap(PQexecParams(conn, sql.c_str(), static_cast<int>(params.size()), nullptr,
                             values.data(), nullptr, nullptr, 0));
}

// A date, time or timestamp in ISO form; fractions beyond milliseconds and zones are dropped.
void ReadDateTime(std::string_view text, Value &out)
{
    // Example: "12:34:56.789123+02" keeps three fraction digits, giving "12:34:56.789+02", and
    // then the zone from '+' on is cut, giving "12:34:56.789". Both searches start at the first
    // ':' so that a date's '-' is not taken for a zone. Text that ParseDateTime does not accept is
    // kept as text.
    std::string t(text);
    const std::size_t dot = t.find('.', t.find(':') == std::string::npos ? t.size() : t.find(':'));
    if (dot != std::string::npos) {
        std::size_t end = dot + 1;
        while (end < t.size() && t[end] >= '0' && t[end] <= '9')
            ++end;
        t = t.substr(0, std::min(end, dot + 4)) + t.substr(end);
    }
    const std::size_t zone =
        t.find_first_of("+-", t.find(':') == std::string::npos ? t.size() : t.find(':'));
    if (zone != std::string::npos)
        t.resize(zone);
    if (const auto d = ParseDateTime(t))
        out.SetDateTime(*d);
    else
        out.SetText(text);
}

// Every value arrives as text, and the field type chosen by PostgresFieldDef decides how it is
// read; SQL NULL is told apart from an empty text by PQgetisnull, not by the text.
void ReadValue(const PGresult *r, int row, int col, unsigned int oid, FieldType type, Value &out)
{
    if (PQgetisnull(r, row, col)) {
        out.SetNull();
        return;
    }
    const char *p = PQgetvalue(r, row, col);
    const std::string_view text(p, static_cast<std::size_t>(PQgetlength(r, row, col)));
    if (type == FieldType::ftBoolean) {
        // PostgreSQL sends booleans as "t" or "f"; "true" is accepted too.
        out.SetBool(text == "t" || text == "true");
    } else if (IsIntegerType(type)) {
        out.SetInt(std::strtoll(p, nullptr, 10));
    } else if (type == FieldType::ftCurrency) {
        // money text carries a currency sign and group separators; only digits, '.' and '-' are
        // kept, so "-1,234.50" is read as -1234.50.
        std::string digits;
        for (const char c : text)
            if ((c >= '0' && c <= '9') || c == '.' || c == '-')
                digits += c;
        out.SetCurrency(Currency::FromDouble(std::strtod(digits.c_str(), nullptr)));
    } else if (IsFloatType(type)) {
        out.SetFloat(std::strtod(p, nullptr));
    } else if (IsDateTimeType(type)) {
        ReadDateTime(text, out);
    } else if (oid == kBytea && text.size() >= 2 && text[0] == '\\' && text[1] == 'x') {
        std::string bytes;
        for (std::size_t i = 2; i + 1 < text.size(); i += 2)
            bytes += static_cast<char>(HexDigit(text[i]) * 16 + HexDigit(text[i + 1]));
        out.SetText(bytes);
    } else {
        out.SetText(text);
    }
}

// Tells statements that return rows and can be declared as a cursor from all others (commands,
// INSERT ... RETURNING, SHOW), which run whole. Leading whitespace and opening parentheses are
// skipped, so "(SELECT 1)" counts; the keyword must be followed by a space or control character,
// so "select*" does not.
bool IsRowQuery(const std::string &sql)
{
    std::size_t pos = 0;
    while (pos < sql.size() && (static_cast<unsigned char>(sql[pos]) <= ' ' || sql[pos] == '('))
        ++pos;
    const std::string_view rest = std::string_view(sql).substr(pos);
    for (const std::string_view w : {"select", "with", "values", "table"})
        if (rest.size() > w.size() && EqualsAsciiNoCase(rest.substr(0, w.size()), w) &&
            static_cast<unsigned char>(rest[w.size()]) <= ' ')
            return true;
    return false;
}

// The OIDs are kept beside the fields, index for index, because ReadValue needs them to recognise
// bytea.
std::vector<FieldDef> FieldsOf(const PGresult *r, std::vector<unsigned int> &oids)
{
    std::vector<FieldDef> fields;
    oids.clear();
    for (int i = 0; i < PQnfields(r); ++i) {
        oids.push_back(PQftype(r, i));
        fields.push_back(PostgresFieldDef(PQfname(r, i), PQftype(r, i), PQfmod(r, i)));
    }
    return fields;
}

// A result read through a scrollable cursor that the server keeps (WITH HOLD, so it lives
// outside transactions); blocks of rows are fetched when asked for and cached.
class PgCursor final : public SqlCursor {
public:
    // The DECLARE has already run when this is built; the count statement must take the same
    // parameters as the declared statement.
    PgCursor(std::shared_ptr<PgHandle> handle, std::string name, std::string countSql,
             std::vector<Value> params)
        : m_handle(std::move(handle)), m_name(std::move(name)), m_countSql(std::move(countSql)),
          m_params(std::move(params))
    {
        PGconn *conn = Conn(m_handle);
        // FETCH ABSOLUTE 0 moves before the first row and returns no rows, yet its result
        // describes the columns, so the fields are known without reading data.
        Result r = Wrap(PQexec(conn, ("FETCH ABSOLUTE 0 FROM " + m_name).c_str()));
        Check(conn, r);
        m_fields = FieldsOf(r.get(), m_oids);
    }
    ~PgCursor() override
    {
        // Closes the server cursor only while the connection is open; the result and any error are
        // dropped, since a destructor cannot report them.
        if (m_handle && m_handle->conn)
            PQclear(PQexec(m_handle->conn, ("CLOSE " + m_name).c_str()));
    }
    const std::vector<FieldDef> &Fields() const override { return m_fields; }
    // The count is taken once and kept; CountByCounter is tried first, and only a negative answer
    // leads to the COUNT statement.
    std::int64_t RowCount() override
    {
        if (m_count < 0)
            m_count = CountByCounter();
        if (m_count < 0) {
            // One COUNT(*) lets the server skip producing the rows.
            PGconn *conn = Conn(m_handle);
            Result r = Run(conn, m_countSql, m_params);
            Check(conn, r);
            m_count = std::strtoll(PQgetvalue(r.get(), 0, 0), nullptr, 10);
        }
        return m_count;
    }
    void ReadRow(std::int64_t row, std::vector<Value> &out) override
    {
        if (row < 0 || row >= RowCount())
            throw Error(kErrGeneral, "Row " + std::to_string(row) + " is outside the result");
        // Example: row 1234 lies in block 2; MOVE ABSOLUTE 1000 puts the cursor on the 1000th row,
        // so FETCH FORWARD 500 returns rows 1000..1499 counted from 0, and the row is entry 234 of
        // that block. Block 0 moves before the first row and fetches rows 0..499.
        const std::int64_t b = row / kBlockRows;
        auto it = m_blocks.find(b);
        if (it == m_blocks.end()) {
            PGconn *conn = Conn(m_handle);
            Result move = Wrap(PQexec(
                conn,
                ("MOVE ABSOLUTE " + std::to_string(b * kBlockRows) + " IN " + m_name).c_str()));
            Check(conn, move);
            Result r = Wrap(PQexec(
                conn, ("FETCH FORWARD " + std::to_string(kBlockRows) + " FROM " + m_name).c_str()));
            Check(conn, r);
            // With 40 blocks held, the block pushed longest ago (the back of m_lru) is dropped
            // before the new one is added.
            if (m_blocks.size() >= kCachedBlocks) {
                m_blocks.erase(m_lru.back());
                m_lru.pop_back();
            }
            it = m_blocks.emplace(b, std::move(r)).first;
            m_lru.push_front(b);
        }
        const PGresult *r = it->second.get();
        const int i = static_cast<int>(row % kBlockRows);
        // A short block means the server's rows no longer match the count taken before, so reading
        // past the fetched rows is refused.
        if (i >= PQntuples(r))
            throw Error(kErrGeneral, "The result changed while it was read");
        out.resize(m_fields.size());
        for (std::size_t c = 0; c < m_fields.size(); ++c)
            ReadValue(r, i, static_cast<int>(c), m_oids[c], m_fields[c].type, out[c]);
    }

private:
    std::shared_ptr<PgHandle> m_handle;
    std::string m_name;
    std::string m_countSql;
    std::vector<Value> m_params;
    std::vector<FieldDef> m_fields;
    std::vector<unsigned int> m_oids;
    std::int64_t m_count = -1;
    std::map<std::int64_t, Result> m_blocks;
    std::list<std::int64_t> m_lru;
};

// A result that the server sent whole (statements that cannot run in a cursor).
class PgResultCursor final : public SqlCursor {
public:
    // The whole result is already in client memory; rows are read straight from it and the count
    // is its number of rows.
    explicit PgResultCursor(Result r) : m_result(std::move(r))
    {
        m_fields = FieldsOf(m_result.get(), m_oids);
    }
    const std::vector<FieldDef> &Fields() const override { return m_fields; }
    std::int64_t RowCount() override { return PQntuples(m_result.get()); }
    void ReadRow(std::int64_t row, std::vector<Value> &out) override
    {
        if (row < 0 || row >= RowCount())
            throw Error(kErrGeneral, "Row " + std::to_string(row) + " is outside the result");
        out.resize(m_fields.size());
        for (std::size_t c = 0; c < m_fields.size(); ++c)
            ReadValue(m_result.get(), static_cast<int>(row), static_cast<int>(c), m_oids[c],
                      m_fields[c].type, out[c]);
    }

private:
    Result m_result;
    std::vector<FieldDef> m_fields;
    std::vector<unsigned int> m_oids;
};

// COPY ... FROM STDIN in text format inside one transaction.
class PgBulkInserter final : public BulkInserter {
public:
    // Made by BeginBulkInsert after it has started a transaction and the COPY; rows collect in
    // m_buffer and are sent in chunks.
    PgBulkInserter(std::shared_ptr<PgHandle> handle, std::size_t columns)
        : m_handle(std::move(handle)), m_columns(columns)
    {
    }
    // An inserter dropped without Finish ends the COPY with an error message, which makes the
    // server fail it, reads the remaining results so the connection is usable again, and rolls
    // back the transaction that BeginBulkInsert began.
    ~PgBulkInserter() override
    {
        if (m_finished || !m_handle || !m_handle->conn)
            return;
        PGconn *conn = m_handle->conn;
        PQputCopyEnd(conn, "cancelled");
        while (PGresult *r = PQgetResult(conn))
            PQclear(r);
        PQclear(PQexec(conn, "ROLLBACK"));
    }
    // Rows are written in COPY text format: a tab between values, a newline after the row, and \N
    // for null.
    void Add(const std::vector<Value> &row) override
    {
        if (row.size() != m_columns)
            throw Error(kErrGeneral, "A bulk insert row has " + std::to_string(row.size()) +
                                         " values for " + std::to_string(m_columns) + " columns");
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i)
                m_buffer += '\t';
            if (row[i].IsNull()) {
                m_buffer += "\\N";
                continue;
            }
            // Backslash, tab, newline and carriage return are escaped so that none is read as a
            // separator: a value with a tab inside goes as a backslash followed by t.
            for (const char c : ParamText(row[i])) {
                switch (c) {
                case '\\':
                    m_buffer += "\\\\";
                    break;
                case '\t':
                    m_buffer += "\\t";
                    break;
                case '\n':
                    m_buffer += "\\n";
                    break;
                case '\r':
                    m_buffer += "\\r";
                    break;
                default:
                    m_buffer += c;
                }
            }
        }
        m_buffer += '\n';
        ++m_count;
        // The buffer is sent once it reaches 65536 bytes, so memory stays bounded however many
        // rows are added.
        if (m_buffer.size() >= 1 << 16)
            Send();
    }
    // The order matters: the rest of the buffer is sent, the COPY is ended, and every result is
    // read before another statement can run on the connection.
    void Finish() override
    {
        Send();
        PGconn *conn = Conn(m_handle);
        if (PQputCopyEnd(conn, nullptr) != 1)
            throw Error(kErrSql, TrimMessage(PQerrorMessage(conn)));
        Result r = Wrap(PQgetResult(conn));
        while (PGresult *extra = PQgetResult(conn))
            PQclear(extra);
        // Set before the check so that on the failing path the destructor does not end the COPY or
        // roll back a second time.
        m_finished = true;
        try {
            Check(conn, r);
        } catch (...) {
            // A failed COPY leaves the transaction aborted, so it is rolled back before the error
            // goes on.
            PQclear(PQexec(conn, "ROLLBACK"));
            throw;
        }
        Result c = Wrap(PQexec(conn, "COMMIT"));
        Check(conn, c);
    }
    // Rows given to Add so far, including those still waiting in the buffer.
    std::int64_t Count() const override { return m_count; }

private:
    // Hands the buffer to libpq; on failure it throws and the buffer stays as it was.
    void Send()
    {
        if (m_buffer.empty())
            return;
        PGconn *conn = Conn(m_handle);
        if (PQputCopyData(conn, m_buffer.data(), static_cast<int>(m_buffer.size())) != 1)
            throw Error(kErrSql, TrimMessage(PQerrorMessage(conn)));
        m_buffer.clear();
    }

    std::shared_ptr<PgHandle> m_handle;
    std::size_t m_columns;
    std::string m_buffer;
    std::int64_t m_count = 0;
    bool m_finished = false;
};

} // namespace

// Maps a column's type OID to a field type; the type modifier (atttypmod or PQfmod, -1 when unset)
// carries the lengths.
FieldDef PostgresFieldDef(const std::string &name, unsigned int typeOid, int typeMod)
{
    FieldDef def;
    def.name = name;
    switch (typeOid) {
    case kBool:
        def.type = FieldType::ftBoolean;
        break;
    case kInt2:
        def.type = FieldType::ftSmallint;
        break;
    case kInt4:
    case kOid:
        def.type = FieldType::ftInteger;
        break;
    case kInt8:
        def.type = FieldType::ftLargeint;
        break;
    case kFloat4:
    case kFloat8:
        def.type = FieldType::ftFloat;
        break;
    case kMoney:
        def.type = FieldType::ftCurrency;
        break;
    case kNumeric:
        def.type = FieldType::ftFMTBcd;
        // numeric(p,s) has the modifier ((p << 16) | s) + 4: numeric(10,2) has 655366, giving size
        // 10 and precision 2. A plain numeric has -1 and keeps no sizes.
        if (typeMod >= 4) {
            def.size = ((typeMod - 4) >> 16) & 0xffff;
            def.precision = (typeMod - 4) & 0xffff;
        }
        break;
    case kBpchar:
        def.type = FieldType::ftFixedChar;
        // char(n) and varchar(n) store n + 4: varchar(20) has 24 and gives size 20, while an
        // unbounded column has -1 and gives size 0.
        def.size = typeMod >= 4 ? typeMod - 4 : 0;
        break;
    case kVarchar:
        def.type = FieldType::ftString;
        def.size = typeMod >= 4 ? typeMod - 4 : 0;
        break;
    case kText:
    case kName:
    case kChar1:
        def.type = FieldType::ftString;
        break;
    case kUuid:
        def.type = FieldType::ftGuid;
        def.size = 38;
        break;
    case kDate:
        def.type = FieldType::ftDate;
        break;
    case kTime:
    case kTimeTz:
        def.type = FieldType::ftTime;
        break;
    case kTimestamp:
    case kTimestampTz:
        def.type = FieldType::ftDateTime;
        break;
    case kBytea:
        def.type = FieldType::ftBlob;
        break;
    default:
        def.type = FieldType::ftString; // other types read as their text form
        break;
    }
    return def;
}

PostgresConnection::PostgresConnection(Alias alias) : SqlConnection(std::move(alias)) {}

PostgresConnection::~PostgresConnection()
{
    PostgresConnection::Disconnect();
}

bool PostgresConnection::Connected() const
{
    return m_handle && m_handle->conn;
}

void PostgresConnection::Connect()
{
    if (Connected())
        return;
    // Parameters go to libpq as separate values, never pasted into a connection string.
    const std::string host = Param(kParamServerName), port = Param(kParamPort),
                      db = Param(kParamDatabaseName), user = Param(kParamUserName),
                      password = Param(kParamPassword);
    // Empty parameters are left out so that libpq uses its defaults for them; both arrays end with
    // a null entry, as PQconnectdbParams needs.
    std::vector<const char *> keys, values;
    const auto add = [&](const char *k, const std::string &v) {
        if (!v.empty()) {
            keys.push_back(k);
            values.push_back(v.c_str());
        }
    };
    add("host", host);
    add("port", port);
    add("dbname", db);
    add("user", user);
    add("password", password);
    // The session is fixed to UTF-8, a connect timeout of 10 seconds and ISO dates, the form
    // ReadDateTime parses.
    const std::string encoding = "UTF8", timeout = "10", app = "vellum",
                      options = "-c DateStyle=ISO,YMD -c IntervalStyle=iso_8601";
    add("client_encoding", encoding);
    add("connect_timeout", timeout);
    add("application_name", app);
    add("options", options);
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // With expand_dbname 0 the database name is taken only as a name, never parsed as a connection
    // string. The value pointers stay valid because the strings live until the call returns.
    PGconn *conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        // A failed connection object is still freed before the error is thrown.
        const std::string message = conn ? TrimMessage(PQerrorMessage(conn)) : "out of memory";
        PQfinish(conn);
        throw Error(kErrConnect, message);
    }
    // Server notices ("table does not exist, skipping") are not errors; they are not printed.
    PQsetNoticeProcessor(
        conn, [](void *, const char *) {}, nullptr);
    m_handle = std::make_shared<PgHandle>();
    m_handle->conn = conn;
}

void PostgresConnection::Disconnect()
{
    if (!m_handle)
        return;
    if (m_handle->conn)
        PQfinish(m_handle->conn);
    m_handle->conn = nullptr; // cursors still holding the handle see it closed
    m_handle.reset();
}

// One dot splits the name into schema and table, each quoted separately, so "sales.orders" gives
// two quoted parts joined by a dot; no dot, or more than one, quotes the whole text as one
// identifier.
std::string PostgresConnection::QuoteTableName(const std::string &table) const
{
    const std::size_t dot = table.find('.');
    if (dot == std::string::npos || table.find('.', dot + 1) != std::string::npos)
        return QuoteIdentifier(table);
    return QuoteIdentifier(table.substr(0, dot)) + "." + QuoteIdentifier(table.substr(dot + 1));
}

// Returns the rows touched as PQcmdTuples reports them; a statement that reports none (an empty
// text) gives 0.
std::int64_t PostgresConnection::Execute(const std::string &sql, const std::vector<Value> &params)
{
    if (!Connected())
        Connect();
    PGconn *conn = Conn(m_handle);
    Result r = Run(conn, sql, params);
    Check(conn, r);
    const char *n = PQcmdTuples(r.get());
    return n && *n ? std::strtoll(n, nullptr, 10) : 0;
}

std::unique_ptr<SqlCursor> PostgresConnection::OpenCursor(const std::string &sql,
                                                          const std::vector<Value> &params)
{
    if (!Connected())
        Connect();
    PGconn *conn = Conn(m_handle);
    // Statements that cannot be declared as a cursor run at once, and their whole result is held.
    if (!IsRowQuery(sql)) {
        Result r = Run(conn, sql, params);
        Check(conn, r);
        return std::make_unique<PgResultCursor>(std::move(r));
    }
    // The serial makes each cursor name unique on this connection. WITH HOLD keeps the cursor open
    // after the transaction that declared it ends; the count statement wraps the same body as a
    // subquery and takes the same parameters.
    const std::string name = "vlm_cursor_" + std::to_string(++m_cursorSerial);
    const std::string body = StatementWithoutEnd(sql);
    Result r = Run(conn, "DECLARE " + name + " SCROLL CURSOR WITH HOLD FOR " + body, params);
    Check(conn, r);
    return std::make_unique<PgCursor>(m_handle, name,
                                      "SELECT COUNT(*) FROM (" + body + "\n) vlm_count", params);
}

// Tables of the public schema are named plainly and others as schema.table, which QuoteTableName
// splits again; the system schemas are left out unless asked for.
std::vector<std::string> PostgresConnection::TableNames(bool systemTables)
{
    std::string sql = "SELECT CASE WHEN table_schema = 'public' THEN table_name "
                      "ELSE table_schema || '.' || table_name END FROM information_schema.tables";
    if (!systemTables)
        sql += " WHERE table_schema NOT IN ('pg_catalog', 'information_schema')";
    sql += " ORDER BY 1";
    auto cursor = OpenCursor(sql);
    std::vector<std::string> names;
    std::vector<Value> row;
    for (std::int64_t i = 0; i < cursor->RowCount(); ++i) {
        cursor->ReadRow(i, row);
        names.push_back(row[0].ToText());
    }
    return names;
}

TableInfo PostgresConnection::DescribeTable(const std::string &table)
{
    if (!Connected())
        Connect();
    PGconn *conn = Conn(m_handle);
    TableInfo info;
    info.name = table;
    // The quoted name is cast to regclass by the server, so an unknown table makes the statement
    // fail and Check throw.
    const std::vector<Value> param{Value::Str(QuoteTableName(table))};
    {
        // attnum > 0 leaves out system columns and NOT attisdropped leaves out dropped ones;
        // ordering by attnum gives the table's column order.
        Result r = Run(conn,
                       "SELECT a.attname, a.atttypid, a.atttypmod, a.attnotnull, a.atthasdef "
                       "FROM pg_attribute a "
                       "WHERE a.attrelid = $1::regclass AND a.attnum > 0 AND NOT a.attisdropped "
                       "ORDER BY a.attnum",
                       param);
        Check(conn, r);
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            FieldDef def = PostgresFieldDef(
                PQgetvalue(r.get(), i, 0),
                static_cast<unsigned int>(std::strtoul(PQgetvalue(r.get(), i, 1), nullptr, 10)),
                std::atoi(PQgetvalue(r.get(), i, 2)));
            def.required = PQgetvalue(r.get(), i, 3)[0] == 't';
            if (PQgetvalue(r.get(), i, 4)[0] == 't')
                info.defaultColumns.push_back(def.name);
            info.columns.push_back(std::move(def));
        }
    }
    // One row per index column, with its position (ord) and whether the lowest bit of its
    // indoption (descending) is set; an expression column has no attribute, so its attname is
    // null. The primary key's index comes first, then the others by name.
    Result r = Run(conn,
                   "SELECT c.relname, x.indisprimary, x.indisunique, a.attname, "
                   "(x.indoption[k.ord - 1] & 1) = 1 "
                   "FROM pg_index x JOIN pg_class c ON c.oid = x.indexrelid "
                   "CROSS JOIN LATERAL unnest(x.indkey) WITH ORDINALITY AS k(attnum, ord) "
                   "LEFT JOIN pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.attnum "
                   "WHERE x.indrelid = $1::regclass ORDER BY x.indisprimary DESC, c.relname, k.ord",
                   param);
    Check(conn, r);
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        const std::string name = PQgetvalue(r.get(), i, 0);
        // Rows of one index are consecutive, so a new name starts a new IndexDef.
        if (info.indexes.empty() || info.indexes.back().name != name) {
            IndexDef idx;
            idx.name = name;
            idx.primary = PQgetvalue(r.get(), i, 1)[0] == 't';
            idx.unique = PQgetvalue(r.get(), i, 2)[0] == 't';
            info.indexes.push_back(std::move(idx));
        }
        IndexDef &idx = info.indexes.back();
        if (PQgetisnull(r.get(), i, 3))
            idx.expression = "(expression)";
        else
            idx.fields.push_back(
                OrderField{PQgetvalue(r.get(), i, 3), PQgetvalue(r.get(), i, 4)[0] == 't', false});
        // Primary key columns are gathered in index order, which is the key's column order.
        if (idx.primary && !PQgetisnull(r.get(), i, 3))
            info.primaryKey.push_back(PQgetvalue(r.get(), i, 3));
    }
    return info;
}

void PostgresConnection::StartTransaction()
{
    Execute("BEGIN");
}

void PostgresConnection::Commit()
{
    Execute("COMMIT");
}

void PostgresConnection::Rollback()
{
    // ROLLBACK is sent only inside a transaction, so calling Rollback with none open does nothing.
    if (InTransaction())
        Execute("ROLLBACK");
}

bool PostgresConnection::InTransaction() const
{
    // Every status other than idle, a failed transaction included, counts as being in a
    // transaction.
    return Connected() && PQtransactionStatus(m_handle->conn) != PQTRANS_IDLE;
}

std::unique_ptr<BulkInserter>
PostgresConnection::BeginBulkInsert(const std::string &table,
                                    const std::vector<std::string> &columns)
{
    if (columns.empty())
        throw Error(kErrGeneral, "A bulk insert needs at least one column");
    std::string sql = "COPY " + QuoteTableName(table) + " (";
    for (std::size_t i = 0; i < columns.size(); ++i)
        sql += (i ? ", " : "") + QuoteIdentifier(columns[i]);
    sql += ") FROM STDIN";
    // The COPY runs inside its own transaction, which stays open until the inserter commits in
    // Finish or rolls back.
    StartTransaction();
    PGconn *conn = Conn(m_handle);
    Result r = Wrap(PQexec(conn, sql.c_str()));
    // The COPY must leave the connection in COPY_IN; otherwise the transaction is rolled back and
    // the server's message is thrown.
    if (!r || PQresultStatus(r.get()) != PGRES_COPY_IN) {
        const std::string message =
            TrimMessage(r ? PQresultErrorMessage(r.get()) : PQerrorMessage(conn));
        Rollback();
        throw Error(kErrSql, message);
    }
    return std::make_unique<PgBulkInserter>(m_handle, columns.size());
}

} // namespace vellum::engine
