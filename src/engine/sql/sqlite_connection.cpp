// The SQLite driver: statements, cursors with cached blocks of rows, tables, bulk inserts.
#include "engine/sql/sqlite_connection.h"

#include "engine/sql/sqlite_statement_cache.h"

#include "engine/date_time.h"
#include "engine/error.h"
#include "engine/sql/sql_compare.h"
#include "engine/sql/sql_text.h"
#include "engine/unicode.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <map>

namespace vellum::engine {

namespace {

// Rows per cached block: row r lives in block r / 256 at index r % 256, so row 600 is entry 88 of
// block 2.
constexpr std::int64_t kBlockRows = 256;
// At most this many blocks stay cached per cursor, so a cursor holds up to 64 × 256 = 16384 rows;
// when a new block would pass the limit, the least recently used one is dropped first.
constexpr std::size_t kCachedBlocks = 64;
// Reads through a memory map: a count or seek in a large file costs no read() per page.
constexpr std::int64_t kMmapBytes = std::int64_t{1} << 30;

// The collation kNoCaseCollation: texts as the client compares them ignoring case.
int CompareNoCase(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    // SQLite hands the collation byte lengths and texts that need not end in a NUL, so each text
    // is wrapped as a view of exactly its given length.
    return CompareTextNoCase(
        std::string_view(static_cast<const char *>(a), static_cast<std::size_t>(lengthA)),
        std::string_view(static_cast<const char *>(b), static_cast<std::size_t>(lengthB)));
}

// Upper-cases ASCII letters only; every other byte, including UTF-8 sequences, passes through
// unchanged.
std::string Upper(std::string t)
{
    for (char &c : t)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return t;
}

// A plain substring test, so "INT" also matches inside "BIGINT" or "POINT"; SqliteFieldDef depends
// on the order of its checks for this reason.
bool Has(const std::string &text, const char *word)
{
    return text.find(word) != std::string::npos;
}

// The numbers in "(20)" or "(10,2)" of a declared type.
void SizeOf(const std::string &type, int &size, int &precision)
{
    // Without a parenthesis, size and precision keep whatever the caller set, which SqliteFieldDef
    // sets to zero.
    const std::size_t open = type.find('(');
    if (open == std::string::npos)
        return;
    // atoi stops at the first non-digit: "VARCHAR(20)" gives size 20, and "NUMERIC(10,2)" gives 10
    // here and precision 2 below.
    size = std::atoi(type.c_str() + open + 1);
    const std::size_t comma = type.find(',', open);
    if (comma != std::string::npos)
        precision = std::atoi(type.c_str() + comma + 1);
}

// How the values of a column are read: as SQLite holds them, or converted for a declared
// Boolean, date/time or money column.
enum class ReadAs : std::uint8_t { Stored, Boolean, DateTime, Currency };

// A declared Boolean or Currency type gets its own reading, any date/time type reads as DateTime,
// and every other type reads values as they are stored.
ReadAs ReadAsOf(FieldType type)
{
    if (type == FieldType::ftBoolean)
        return ReadAs::Boolean;
    if (type == FieldType::ftCurrency)
        return ReadAs::Currency;
    return IsDateTimeType(type) ? ReadAs::DateTime : ReadAs::Stored;
}

// Reads column i of the current row as the field's kind of value. The column's value is
// taken once and read through (each column call would look the column up again); reading an
// unprotected value is safe here since a connection is never used by two threads at once
// (it is opened without its own mutex).
void ReadColumn(sqlite3_stmt *stmt, int i, ReadAs as, Value &out)
{
    // Each column call below reads from this one value handle, so the column is looked up once per
    // cell.
    sqlite3_value *value = sqlite3_column_value(stmt, i);
    const int kind = sqlite3_value_type(value);
    auto text = [value] {
        const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(value));
        return std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(value)));
    };
    // This switch only converts. A case returns when the stored kind fits the conversion, and
    // otherwise breaks to the second switch, which reads the value as stored: a Boolean column
    // holding the text 'yes' is read as text.
    switch (as) {
    case ReadAs::Stored:
        break;
    case ReadAs::Boolean:
        if (kind == SQLITE_INTEGER) {
            out.SetBool(sqlite3_value_int64(value) != 0);
            return;
        }
        break;
    case ReadAs::DateTime:
        // Date/time text that does not parse is kept as text rather than turned into null.
        if (kind == SQLITE_TEXT) {
            const std::string_view t = text();
            if (const auto d = ParseDateTime(t))
                out.SetDateTime(*d);
            else
                out.SetText(t);
            return;
        }
        break;
    case ReadAs::Currency:
        if (kind == SQLITE_INTEGER || kind == SQLITE_FLOAT) {
            // Integer and real money values both go through a double before becoming a Currency.
            out.SetCurrency(Currency::FromDouble(sqlite3_value_double(value)));
            return;
        }
        break;
    }
    switch (kind) {
    case SQLITE_NULL:
        out.SetNull();
        return;
    case SQLITE_INTEGER:
        out.SetInt(sqlite3_value_int64(value));
        return;
    case SQLITE_FLOAT:
        out.SetFloat(sqlite3_value_double(value));
        return;
    // A blob is carried in a text value byte for byte; BindParams binds text that is not valid
    // UTF-8 as a blob again.
    case SQLITE_BLOB: {
        const void *p = sqlite3_value_blob(value);
        const auto n = static_cast<std::size_t>(sqlite3_value_bytes(value));
        out.SetText(std::string_view(static_cast<const char *>(p), n));
        return;
    }
    // SQLITE_TEXT, the only kind not handled above.
    default:
        out.SetText(text());
        return;
    }
}

// Owns one prepared statement and finalizes it on destruction or reset; release hands the
// statement out without finalizing it. sqlite3_finalize on a null pointer does nothing, so an
// empty or released holder is destroyed without effect.
class Statement {
public:
    explicit Statement(sqlite3_stmt *s = nullptr) : m_stmt(s) {}
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    sqlite3_stmt *get() const { return m_stmt; }
    void reset(sqlite3_stmt *s)
    {
        sqlite3_finalize(m_stmt);
        m_stmt = s;
    }
    sqlite3_stmt *release()
    {
        sqlite3_stmt *s = m_stmt;
        m_stmt = nullptr;
        return s;
    }

private:
    sqlite3_stmt *m_stmt;
};

// A result set: one prepared statement stepped forward, blocks of rows cached, reset and
// stepped again to reach a row behind it.
class SqliteCursor final : public SqlCursor {
public:
    // The statement goes back to the cache (when given) for the next cursor of its text.
    SqliteCursor(sqlite3 *db, sqlite3_stmt *stmt, std::string countSql, std::vector<Value> params,
                 std::shared_ptr<SqliteStatementCache> cache, std::string sql)
        : m_db(db), m_stmt(stmt), m_cache(std::move(cache)), m_sql(std::move(sql)),
          m_generation(m_cache ? m_cache->Generation() : 0)
    {
        // Records how many times SQLite has re-planned the statement so far; Step compares against
        // it after the first step to see whether the columns must be read again.
        m_prepares = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
        // The columns are described before any step; Step describes them again if the first step
        // re-planned the statement.
        DescribeColumns();
        m_countSql = std::move(countSql);
        m_params = std::move(params);
    }

    ~SqliteCursor() override
    {
        // The statement goes back together with the cache generation read at construction; release
        // keeps the Statement holder from finalizing it.
        if (m_cache)
            m_cache->Give(std::move(m_sql), m_stmt.release(), m_generation);
    }
    SqliteCursor(const SqliteCursor &) = delete;
    SqliteCursor &operator=(const SqliteCursor &) = delete;

    const std::vector<FieldDef> &Fields() const override
    {
        // Asking for the fields may rewind, step and describe the columns again, all of which
        // change the cursor, so the const is cast away.
        auto *self = const_cast<SqliteCursor *>(this);
        // The columns are those of the schema as it is once the statement has run (a schema
        // changed by another connection makes the first step plan the statement again).
        if (!m_stepped) {
            // Leaves the statement one row in (m_next is 1 when a row exists); later reads rewind
            // as needed because m_next says where the statement stands.
            self->Rewind();
            self->Step();
        }
        // Columns without a declared type (expressions) take the type of their first value,
        // found when the fields are first asked for: reading a value needs no type for them.
        if (m_untyped) {
            m_untyped = false;
            self->InferTypes();
        }
        return m_fields;
    }

    std::int64_t RowCount() override
    {
        // -1 means not counted yet. The count is computed once and kept, so rows added later to
        // the table do not change it for this cursor.
        if (m_count >= 0)
            return m_count;
        // CountByCounter is asked first; a negative answer means it could not tell, and the count
        // statement or stepping takes over.
        if ((m_count = CountByCounter()) >= 0)
            return m_count;
        if (!m_countSql.empty()) {
            sqlite3_stmt *s = nullptr;
            // The count statement is prepared fresh on the connection, not taken from the cache,
            // and the Statement holder finalizes it on every path out of this block.
            if (sqlite3_prepare_v2(m_db, m_countSql.c_str(), -1, &s, nullptr) == SQLITE_OK && s) {
                Statement count(s);
                // Binds the cursor's own parameters, since the count text wraps the same SQL with
                // the same markers.
                SqliteBindParams(s, m_params);
                if (sqlite3_step(s) == SQLITE_ROW) {
                    m_count = sqlite3_column_int64(s, 0);
                    return m_count;
                }
            }
        }
        // Statements that cannot be counted as a subquery are counted by stepping.
        Rewind();
        // Stepping to the end sets m_atEnd, and the next Block call rewinds because its first row
        // lies behind m_next.
        std::int64_t n = 0;
        while (Step())
            ++n;
        m_count = n;
        return m_count;
    }

    void ReadRow(std::int64_t row, std::vector<Value> &out) override
    {
        // RowCount may step through the whole result once before any row is read.
        if (row < 0 || row >= RowCount())
            throw Error(kErrGeneral, "Row " + std::to_string(row) + " is outside the result");
        // Row 600 reads block 2 at index 88; Block may rewind and step the statement to fill that
        // block.
        const std::vector<std::vector<Value>> &block = Block(row / kBlockRows);
        const auto i = static_cast<std::size_t>(row % kBlockRows);
        // A block shorter than the count allows means the result has fewer rows now than when it
        // was counted.
        if (i >= block.size())
            throw Error(kErrGeneral, "The result changed while it was read");
        out = block[i];
    }

    bool TryReadRow(std::int64_t row, std::vector<Value> &out) override
    {
        // Unlike ReadRow, this never forces a count: only a count already known bounds the row,
        // and otherwise a short or empty block shows that the row lies past the end.
        if (row < 0 || (m_count >= 0 && row >= m_count))
            return false;
        const std::vector<std::vector<Value>> &block = Block(row / kBlockRows);
        const auto i = static_cast<std::size_t>(row % kBlockRows);
        if (i >= block.size())
            return false;
        out = block[i];
        return true;
    }

    bool TryReadSparse(std::int64_t row, std::vector<Value> &out,
                       std::size_t columns = kAllColumns) override
    {
        // A row already stepped past is read through the block cache, which rewinds if its block
        // is not cached.
        if (row < m_next) {
            if (!TryReadRow(row, out))
                return false;
            if (out.size() > columns)
                out.resize(columns);
            return true;
        }
        // Rows before the wanted one are skipped unread and nothing read here is cached. With
        // m_next at 10 and row 12, two steps skip rows 10 and 11, the step below yields 12, and
        // m_next ends at 13.
        while (m_next < row)
            if (!Step())
                return false;
        if (!Step())
            return false;
        // Every value is set below: the values already there keep their text buffers.
        out.resize(std::min(columns, m_fields.size()));
        // Columns past the result's width are never read: out is already cut to at most the field
        // count.
        for (std::size_t i = 0; i < out.size(); ++i)
            ReadColumn(m_stmt.get(), static_cast<int>(i), m_readAs[i], out[i]);
        return true;
    }

private:
    void DescribeColumns()
    {
        // Runs at construction and again when a step finds the statement re-planned; m_fields,
        // m_readAs and m_typed stay parallel, one entry per column.
        m_fields.clear();
        m_readAs.clear();
        m_typed.clear();
        sqlite3_stmt *stmt = m_stmt.get();
        const int n = sqlite3_column_count(stmt);
        for (int i = 0; i < n; ++i) {
            const char *decl = sqlite3_column_decltype(stmt, i);
            // A column without a declared type passes an empty string and so starts as ftBlob,
            // until InferTypes gives it a type.
            FieldDef def = SqliteFieldDef(sqlite3_column_name(stmt, i), decl ? decl : "");
            // Only a column taken straight from a table column has a table and origin name;
            // expressions get no origin.
            if (const char *table = sqlite3_column_table_name(stmt, i))
                if (const char *col = sqlite3_column_origin_name(stmt, i))
                    def.origin = std::string(table) + "." + col;
            m_readAs.push_back(ReadAsOf(def.type));
            m_fields.push_back(def);
            // An empty declared type also counts as untyped, matching the empty string given to
            // SqliteFieldDef above.
            m_typed.push_back(decl != nullptr && *decl != '\0');
        }
        m_untyped = std::find(m_typed.begin(), m_typed.end(), false) != m_typed.end();
    }

    void InferTypes()
    {
        // Sampling moves the statement; m_next keeps track of it so that later reads rewind or
        // step as needed.
        Rewind();
        std::vector<bool> done(m_fields.size(), false);
        // At most the first 64 rows are looked at, and the first non-null value of a column
        // decides its type.
        for (int r = 0; r < 64 && Step(); ++r)
            for (std::size_t i = 0; i < m_fields.size(); ++i) {
                if (m_typed[i] || done[i])
                    continue;
                const int kind = sqlite3_column_type(m_stmt.get(), static_cast<int>(i));
                if (kind == SQLITE_NULL)
                    continue;
                done[i] = true;
                m_fields[i].type = kind == SQLITE_INTEGER ? FieldType::ftLargeint
                                   : kind == SQLITE_FLOAT ? FieldType::ftFloat
                                   : kind == SQLITE_BLOB  ? FieldType::ftBlob
                                                          : FieldType::ftString;
                // A declared size means nothing for an inferred type, so it is cleared.
                m_fields[i].size = 0;
            }
        // Columns that were null in every sampled row, or in a result with no rows, fall back to
        // string.
        for (std::size_t i = 0; i < m_fields.size(); ++i)
            if (!m_typed[i] && !done[i])
                m_fields[i].type = FieldType::ftString;
    }

    void Rewind()
    {
        // sqlite3_reset keeps the bound parameters, so stepping again runs the same query with the
        // same values.
        sqlite3_reset(m_stmt.get());
        m_next = 0;
        m_atEnd = false;
    }

    bool Step()
    {
        // A step after the end would start the statement again: the end stays the end.
        if (m_atEnd)
            return false;
        const int rc = sqlite3_step(m_stmt.get());
        // Only the first successful step checks for a re-plan; m_stepped then stays set for the
        // cursor's life, even across rewinds.
        if (!m_stepped && (rc == SQLITE_ROW || rc == SQLITE_DONE)) {
            m_stepped = true;
            // A differing count means SQLite prepared the statement again, for example after a
            // schema change, so the column list may now differ.
            if (sqlite3_stmt_status(m_stmt.get(), SQLITE_STMTSTATUS_REPREPARE, 0) != m_prepares)
                DescribeColumns();
        }
        if (rc == SQLITE_ROW) {
            ++m_next;
            return true;
        }
        if (rc == SQLITE_DONE) {
            m_atEnd = true;
            return false;
        }
        // Any other result code throws with the connection's message and leaves m_next and m_atEnd
        // unchanged.
        throw Error(kErrSql, sqlite3_errmsg(m_db));
    }

    const std::vector<std::vector<Value>> &Block(std::int64_t b)
    {
        const auto it = m_blocks.find(b);
        if (it != m_blocks.end()) {
            // list::remove walks the whole list, which holds at most 64 entries.
            m_lru.remove(b);
            m_lru.push_front(b);
            return it->second;
        }
        const std::int64_t first = b * kBlockRows;
        // A statement only moves forward, so a block behind the current row needs a rewind and a
        // walk from row 0: block 1 with m_next at 600 rewinds, skips rows 0 to 255, then reads
        // rows 256 to 511.
        if (first < m_next)
            Rewind();
        // If the result ends before the block's first row, the block comes back empty, which
        // ReadRow and TryReadRow take as past the end.
        while (m_next < first)
            if (!Step())
                break;
        std::vector<std::vector<Value>> rows;
        const auto fieldCount = m_fields.size();
        while (static_cast<std::int64_t>(rows.size()) < kBlockRows && Step()) {
            std::vector<Value> row(fieldCount);
            for (std::size_t i = 0; i < fieldCount; ++i)
                ReadColumn(m_stmt.get(), static_cast<int>(i), m_readAs[i], row[i]);
            rows.push_back(std::move(row));
        }
        // Eviction happens before the new block goes in, so the cache never holds more than
        // kCachedBlocks blocks.
        if (m_blocks.size() >= kCachedBlocks) {
            m_blocks.erase(m_lru.back());
            m_lru.pop_back();
        }
        m_lru.push_front(b);
        // The returned reference stays valid until that block is evicted, since std::map keeps its
        // elements in place when other keys are added.
        return m_blocks[b] = std::move(rows);
    }

    sqlite3 *m_db;
    Statement m_stmt;
    std::shared_ptr<SqliteStatementCache> m_cache;
    std::string m_sql;
    // The cache generation at construction, handed back with the statement in the destructor.
    std::size_t m_generation;
    std::vector<FieldDef> m_fields;
    // Whether each column had a declared type; untyped columns get the types InferTypes finds.
    std::vector<bool> m_typed;
    std::vector<ReadAs> m_readAs;   // by column, from the declared type
    mutable bool m_untyped = false; // types of untyped columns not yet inferred
    int m_prepares = 0;             // the statement's plannings when the columns were read
    bool m_stepped = false;         // the columns were checked after a first step
    // Empty when the SQL does not start with SELECT, WITH or VALUES; RowCount then counts by
    // stepping.
    std::string m_countSql;
    // Kept so that the count statement can be bound with the same values.
    std::vector<Value> m_params;
    std::int64_t m_count = -1;
    std::int64_t m_next = 0; // the row the next step produces
    bool m_atEnd = false;    // the last step found the end
    // Cached rows by block number, each block holding up to kBlockRows rows.
    std::map<std::int64_t, std::vector<std::vector<Value>>> m_blocks;
    // Block numbers, most recently used at the front; the back is evicted first.
    std::list<std::int64_t> m_lru;
};

// Declared here so that the inserter can bind rows with SQLITE_STATIC; it is defined further down.
void BindParams(sqlite3_stmt *stmt, const std::vector<Value> &params, sqlite3_destructor_type keep);

// A prepared INSERT stepped once per row, in a transaction of its own or, when one is open
// already, under a savepoint of it.
class SqliteBulkInserter final : public BulkInserter {
public:
    // Takes ownership of the prepared INSERT; BeginBulkInsert has already opened the transaction
    // or savepoint that savepoint names.
    SqliteBulkInserter(SqliteConnection &c, sqlite3_stmt *stmt, bool savepoint)
        : m_connection(c), m_stmt(stmt), m_savepoint(savepoint)
    {
    }
    // An inserter destroyed without Finish undoes every row it added: the whole transaction, or
    // only the work since its savepoint.
    ~SqliteBulkInserter() override
    {
        if (m_finished)
            return;
        // The statement is finalized first, so that nothing of this inserter is still prepared
        // when the rollback runs.
        m_stmt.reset(nullptr);
        // Errors are swallowed because a destructor must not throw.
        try {
            if (!m_savepoint)
                m_connection.Rollback();
            else if (m_connection.InTransaction())
                m_connection.Execute("ROLLBACK TO " + std::string(kSavepoint) + "; RELEASE " +
                                     kSavepoint);
        } catch (...) {
        }
    }
    void Add(const std::vector<Value> &row) override
    {
        sqlite3_stmt *s = m_stmt.get();
        // The row's texts stay put until the step below is done with them.
        BindParams(s, row, SQLITE_STATIC);
        // An INSERT yields no rows, so anything but SQLITE_DONE, such as a constraint failure,
        // refuses the row.
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE) {
            // Reset at once, so that a refused row leaves no statement running behind it.
            const std::string message = sqlite3_errmsg(m_connection.Handle());
            sqlite3_reset(s);
            throw Error(kErrSql, message);
        }
        sqlite3_reset(s);
        // Only rows that were inserted are counted.
        ++m_count;
    }
    void Finish() override
    {
        // The statement is finalized before the commit or release runs.
        m_stmt.reset(nullptr);
        if (!m_savepoint)
            m_connection.Commit();
        else if (m_connection.InTransaction())
            m_connection.Execute("RELEASE " + std::string(kSavepoint));
        // Set only once the commit or release has succeeded; if either throws, the destructor
        // rolls back.
        m_finished = true;
    }
    std::int64_t Count() const override { return m_count; }

    // The one name used to open, release and roll back the inserter's savepoint.
    static constexpr const char *kSavepoint = "vlm_bulk_insert";

private:
    SqliteConnection &m_connection;
    Statement m_stmt;
    bool m_savepoint;
    std::int64_t m_count = 0;
    bool m_finished = false;
};

} // namespace

// Maps a declared type to a field type by substring, first match wins, so order matters: "BIGINT"
// is checked before "INT", and "DATETIME" before "DATE" and "TIME".
FieldDef SqliteFieldDef(const std::string &name, const std::string &declaredType)
{
    FieldDef def;
    def.name = name;
    const std::string t = Upper(declaredType);
    int size = 0, precision = 0;
    SizeOf(t, size, precision);
    // No declared type maps to ftBlob; for a cursor column, InferTypes replaces it.
    if (t.empty()) {
        def.type = FieldType::ftBlob;
    } else if (Has(t, "BIGINT") || Has(t, "INT8") || t == "INTEGER") {
        def.type = FieldType::ftLargeint;
    } else if (Has(t, "SMALLINT") || Has(t, "TINYINT") || Has(t, "INT2")) {
        def.type = FieldType::ftSmallint;
    } else if (Has(t, "INT")) {
        def.type = FieldType::ftInteger;
    } else if (Has(t, "BOOL")) {
        def.type = FieldType::ftBoolean;
    } else if (Has(t, "CLOB") || Has(t, "MEMO")) {
        def.type = FieldType::ftMemo;
    } else if (Has(t, "CHAR") || Has(t, "TEXT") || Has(t, "STRING")) {
        // Only string types take a size: "VARCHAR(20)" becomes ftString of size 20.
        def.type = FieldType::ftString;
        def.size = size;
    } else if (Has(t, "BLOB") || Has(t, "BINARY")) {
        def.type = FieldType::ftBlob;
    } else if (Has(t, "REAL") || Has(t, "FLOA") || Has(t, "DOUB")) {
        def.type = FieldType::ftFloat;
    } else if (Has(t, "MONEY") || Has(t, "CURRENCY")) {
        def.type = FieldType::ftCurrency;
    } else if (Has(t, "DATETIME") || Has(t, "TIMESTAMP")) {
        def.type = FieldType::ftDateTime;
    } else if (Has(t, "DATE")) {
        def.type = FieldType::ftDate;
    } else if (Has(t, "TIME")) {
        def.type = FieldType::ftTime;
    } else if (Has(t, "NUMERIC") || Has(t, "DECIMAL")) {
        // "NUMERIC(10,2)" has a precision and becomes ftFloat; "NUMERIC(10)" becomes ftLargeint;
        // bare "NUMERIC" has size 0 and becomes ftFloat.
        def.type = precision > 0 || size == 0 ? FieldType::ftFloat : FieldType::ftLargeint;
        def.size = size;
        def.precision = precision;
    } else {
        // Any type name matching none of the words above is read as a string.
        def.type = FieldType::ftString;
    }
    return def;
}

namespace {

// Binds the values; texts are copied (SQLITE_TRANSIENT) or, when the statement runs before
// the values change (SQLITE_STATIC), read where they are.
void BindParams(sqlite3_stmt *stmt, const std::vector<Value> &params, sqlite3_destructor_type keep)
{
    // The counts must match exactly: a statement with two markers given three values throws before
    // anything is bound.
    const int wanted = sqlite3_bind_parameter_count(stmt);
    if (wanted != static_cast<int>(params.size()))
        throw Error(kErrSql, "The statement has " + std::to_string(wanted) + " parameter(s) but " +
                                 std::to_string(params.size()) + " value(s) were given");
    for (int i = 0; i < wanted; ++i) {
        const Value &v = params[static_cast<std::size_t>(i)];
        // SQLite numbers parameters from 1.
        const int n = i + 1;
        int rc = SQLITE_OK;
        switch (v.kind()) {
        case ValueKind::Null:
            rc = sqlite3_bind_null(stmt, n);
            break;
        case ValueKind::Boolean:
        // A Boolean is stored as the integer its intValue gives.
        case ValueKind::Integer:
            rc = sqlite3_bind_int64(stmt, n, v.intValue());
            break;
        case ValueKind::Float:
            rc = sqlite3_bind_double(stmt, n, v.floatValue());
            break;
        case ValueKind::Currency:
            rc = sqlite3_bind_double(stmt, n, v.currencyValue().ToDouble());
            break;
        case ValueKind::DateTime: {
            // The text is a local that dies at the end of this case, so SQLite must copy it.
            const std::string text = v.ToText();
            rc = sqlite3_bind_text(stmt, n, text.data(), static_cast<int>(text.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        case ValueKind::Text: {
            const std::string &text = v.textValue();
            // Text that is not valid UTF-8 is bound as a blob so that its bytes are kept as they
            // are.
            rc = IsValidUtf8(text)
                     ? sqlite3_bind_text(stmt, n, text.data(), static_cast<int>(text.size()), keep)
                     : sqlite3_bind_blob(stmt, n, text.data(), static_cast<int>(text.size()), keep);
            break;
        }
        }
        // A failed bind throws at once; parameters already bound keep their values.
        if (rc != SQLITE_OK)
            throw Error(kErrSql, sqlite3_errmsg(sqlite3_db_handle(stmt)));
    }
}

} // namespace

void SqliteBindParams(sqlite3_stmt *stmt, const std::vector<Value> &params)
{
    // Always copies texts, since a caller's values may change before the statement is stepped.
    BindParams(stmt, params, SQLITE_TRANSIENT);
}

SqliteConnection::SqliteConnection(Alias alias) : SqlConnection(std::move(alias)) {}

SqliteConnection::~SqliteConnection()
{
    // The qualified call runs this class's Disconnect directly; a virtual call made during
    // destruction would not reach a derived override anyway.
    SqliteConnection::Disconnect();
}

std::string SqliteConnection::DatabasePath() const
{
    return GetAlias().Param(kParamDatabase);
}

void SqliteConnection::Connect()
{
    // Connecting again while connected does nothing.
    if (m_db)
        return;
    const std::string path = DatabasePath();
    if (path.empty())
        throw Error(kErrConnect, Name() + ": the alias names no DATABASE file");
    sqlite3 *db = nullptr;
    const int rc =
        sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw Error(kErrConnect, path + ": " + message);
    }
    // A locked database is retried for up to 5000 ms before a step returns busy.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_extended_result_codes(db, 1);
    // Registered before any statement is prepared, so SQL on this connection can name the
    // collation.
    sqlite3_create_collation_v2(db, kNoCaseCollation, SQLITE_UTF8, nullptr, CompareNoCase, nullptr);
    m_db = db;
    // Each open gets a new, empty statement cache.
    m_statements = std::make_shared<SqliteStatementCache>();
    try {
        // If this or AfterConnect fails, the connection is closed again, so no half-set-up handle
        // is left in m_db.
        Execute("PRAGMA mmap_size = " + std::to_string(kMmapBytes));
        AfterConnect();
    } catch (...) {
        Disconnect();
        throw;
    }
}

void SqliteConnection::Disconnect()
{
    if (!m_db)
        return;
    // The cache is closed before the handle; sqlite3_close_v2 then leaves the handle open until
    // every statement still prepared on it is finalized.
    if (m_statements) {
        m_statements->Close();
        m_statements.reset();
    }
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void SqliteConnection::ThrowError(const std::string &context) const
{
    // Without an open handle there is no SQLite message to report.
    const std::string message = m_db ? sqlite3_errmsg(m_db) : "not connected";
    throw Error(kErrSql, context.empty() ? message : context + ": " + message);
}

// offset is read and written: it says where in sql to start and returns where the next statement
// begins.
sqlite3_stmt *SqliteConnection::Prepare(const std::string &sql, std::size_t &offset)
{
    if (!m_db)
        Connect();
    // Each retry follows a missing table that ResolveMissingTable reports handled; the attempts
    // stop at 64.
    for (int attempt = 0; attempt < 64; ++attempt) {
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        const char *start = sql.c_str() + offset;
        const int rc =
            sqlite3_prepare_v2(m_db, start, static_cast<int>(sql.size() - offset), &stmt, &tail);
        if (rc == SQLITE_OK) {
            // tail points just past the prepared statement, so offset now marks the start of the
            // next one.
            offset = static_cast<std::size_t>(tail - sql.c_str());
            // Text holding only whitespace or comments prepares with SQLITE_OK but no statement,
            // and the whole rest of the text counts as used.
            if (!stmt) {
                offset = sql.size();
                return nullptr;
            }
            return stmt;
        }
        const std::string message = sqlite3_errmsg(m_db);
        const std::string prefix = "no such table: ";
        // rfind with position 0 only matches at the start, so this tests whether the message
        // begins with the prefix.
        if (message.rfind(prefix, 0) == 0 && ResolveMissingTable(message.substr(prefix.size())))
            continue;
        throw Error(kErrSql, message);
    }
    // Reached only after 64 attempts that each resolved the missing table and still failed to
    // prepare.
    ThrowError("");
}

std::vector<std::string> SqliteConnection::TableNames(bool systemTables)
{
    std::string sql = "SELECT name FROM sqlite_master WHERE type IN ('table','view')";
    // The ESCAPE makes "_" literal, so the filter drops only names that begin with "sqlite_".
    if (!systemTables)
        sql += " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'";
    sql += " ORDER BY name";
    std::vector<std::string> names;
    auto cursor = OpenCursor(sql);
    std::vector<Value> row;
    // RowCount counts once; each ReadRow goes through the cursor's block cache.
    for (std::int64_t i = 0; i < cursor->RowCount(); ++i) {
        cursor->ReadRow(i, row);
        names.push_back(row[0].ToText());
    }
    if (systemTables)
        names.insert(names.begin(), "sqlite_master");
    return names;
}

TableInfo SqliteConnection::DescribeTable(const std::string &table)
{
    TableInfo info;
    info.name = table;
    // Pairs of a key column's position in the primary key and its name.
    std::vector<std::pair<int, std::string>> pk;
    {
        // The table name is bound as a parameter rather than spliced into the SQL.
        auto cursor =
            OpenCursor("SELECT name, type, \"notnull\", pk, dflt_value FROM pragma_table_info(?)",
                       {Value::Str(table)});
        std::vector<Value> row;
        for (std::int64_t i = 0; i < cursor->RowCount(); ++i) {
            cursor->ReadRow(i, row);
            FieldDef def = SqliteFieldDef(row[0].ToText(), row[1].ToText());
            def.required = row[2].ToInt() != 0;
            // pk is the column's 1-based position in the primary key, and 0 for columns outside
            // it.
            if (row[3].ToInt() > 0)
                pk.emplace_back(static_cast<int>(row[3].ToInt()), def.name);
            if (!row[4].IsNull())
                info.defaultColumns.push_back(def.name);
            info.columns.push_back(std::move(def));
        }
    }
    if (info.columns.empty())
        throw Error(kErrSql, "Table '" + table + "' does not exist");
    // Sorting by position puts the key columns in key order: positions 2 and 1 give the column at
    // 1 first.
    std::sort(pk.begin(), pk.end());
    for (const auto &p : pk)
        info.primaryKey.push_back(p.second);
    bool pkIndex = false;
    auto list = OpenCursor("SELECT name, \"unique\", origin FROM pragma_index_list(?)",
                           {Value::Str(table)});
    std::vector<Value> row, col;
    for (std::int64_t i = 0; i < list->RowCount(); ++i) {
        list->ReadRow(i, row);
        IndexDef idx;
        idx.name = row[0].ToText();
        idx.unique = row[1].ToInt() != 0;
        idx.primary = row[2].ToText() == "pk";
        pkIndex = pkIndex || idx.primary;
        // key = 1 keeps only the index's own key columns and leaves out the row reference SQLite
        // adds to every index; seqno keeps their order.
        auto cols = OpenCursor("SELECT name, \"desc\", upper(coll) = 'NOCASE' "
                               "FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno",
                               {Value::Str(idx.name)});
        for (std::int64_t j = 0; j < cols->RowCount(); ++j) {
            cols->ReadRow(j, col);
            // An expression column has no name; the index is marked as holding an expression and
            // the column is not listed.
            if (col[0].IsNull()) {
                idx.expression = "(expression)";
                continue;
            }
            idx.fields.push_back(
                OrderField{col[0].ToText(), col[1].ToInt() != 0, col[2].ToInt() != 0});
        }
        info.indexes.push_back(std::move(idx));
    }
    // An INTEGER PRIMARY KEY is the rowid itself and has no index of its own: show it as one.
    if (!pkIndex && !info.primaryKey.empty()) {
        IndexDef idx;
        idx.name = "PRIMARY";
        idx.primary = idx.unique = true;
        for (const std::string &k : info.primaryKey)
            idx.fields.push_back(OrderField{k, false, false});
        info.indexes.insert(info.indexes.begin(), std::move(idx));
    }
    return info;
}

std::int64_t SqliteConnection::Execute(const std::string &sql, const std::vector<Value> &params)
{
    // A statement run here may change the schema that kept statements were planned for.
    if (m_statements)
        m_statements->Clear();
    std::size_t offset = 0;
    std::int64_t changed = 0;
    // Runs each statement of the text in turn; Prepare moves offset past each one.
    while (offset < sql.size()) {
        Statement stmt(Prepare(sql, offset));
        if (!stmt.get())
            break;
        // Values go to every statement that has markers, and each such statement must take exactly
        // all of them, since BindParams demands equal counts.
        if (!params.empty() || sqlite3_bind_parameter_count(stmt.get()) > 0)
            SqliteBindParams(stmt.get(), params);
        // A statement that InterceptStatement handles is not stepped here.
        if (InterceptStatement(stmt.get(), changed))
            continue;
        const auto before = sqlite3_total_changes64(m_db);
        int rc;
        // Rows a statement returns are stepped through and dropped.
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            ThrowError("");
        // Read-only statements are left out of the changed-row total.
        if (!sqlite3_stmt_readonly(stmt.get()))
            changed += sqlite3_total_changes64(m_db) - before;
    }
    return changed;
}

std::unique_ptr<SqlCursor> SqliteConnection::OpenCursor(const std::string &sql,
                                                        const std::vector<Value> &params)
{
    // The cache is looked up by the exact SQL text.
    sqlite3_stmt *stmt = m_statements ? m_statements->Take(sql) : nullptr;
    if (!stmt) {
        std::size_t offset = 0;
        // Only the first statement of the text is prepared; the offset it returns is not used.
        stmt = Prepare(sql, offset);
        if (!stmt)
            throw Error(kErrSql, "The SQL text holds no statement");
    }
    try {
        SqliteBindParams(stmt, params);
    } catch (...) {
        // A statement whose binding fails is finalized, not returned to the cache.
        sqlite3_finalize(stmt);
        throw;
    }
    // Counting through a subquery lets SQLite skip reading the rows; statements that cannot
    // stand in a subquery (PRAGMA, several statements) are counted by stepping.
    std::string countSql;
    const std::string body = StatementWithoutEnd(sql);
    // Only the first 16 characters are examined, upper-cased; leading whitespace and "(" are
    // skipped, so "(SELECT ..." still counts as a query.
    const std::string head = Upper(body.substr(0, std::min<std::size_t>(body.size(), 16)));
    const std::size_t firstWord = head.find_first_not_of(" \t\r\n(");
    if (firstWord != std::string::npos &&
        (head.compare(firstWord, 6, "SELECT") == 0 || head.compare(firstWord, 4, "WITH") == 0 ||
         head.compare(firstWord, 6, "VALUES") == 0))
        countSql = "SELECT COUNT(*) FROM (" + body + "\n)";
    return std::make_unique<SqliteCursor>(m_db, stmt, std::move(countSql), params, m_statements,
                                          sql);
}

std::int64_t SqliteConnection::LastInsertRowId() const
{
    // Returns -1 when no database is open.
    return m_db ? sqlite3_last_insert_rowid(m_db) : -1;
}

void SqliteConnection::StartTransaction()
{
    Execute("BEGIN");
}

void SqliteConnection::Commit()
{
    Execute("COMMIT");
}

void SqliteConnection::Rollback()
{
    // Rolling back outside a transaction does nothing, so failure paths can call it freely.
    if (InTransaction())
        Execute("ROLLBACK");
}

bool SqliteConnection::InTransaction() const
{
    // sqlite3_get_autocommit returns 0 while a transaction is open.
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

std::unique_ptr<BulkInserter>
SqliteConnection::BeginBulkInsert(const std::string &table, const std::vector<std::string> &columns)
{
    if (columns.empty())
        throw Error(kErrGeneral, "A bulk insert needs at least one column");
    // For columns a and b this builds INSERT INTO t (a, b) VALUES (?, ?), with the names quoted by
    // the helpers.
    std::string sql = "INSERT INTO " + QuoteTableName(table) + " (";
    std::string marks;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        sql += (i ? ", " : "") + QuoteIdentifier(columns[i]);
        marks += i ? ", ?" : "?";
    }
    sql += ") VALUES (" + marks + ")";
    // Decided before anything is opened; the inserter gets the same flag to choose between commit
    // and release, or rollback and rollback-to.
    const bool savepoint = InTransaction();
    if (savepoint)
        Execute("SAVEPOINT " + std::string(SqliteBulkInserter::kSavepoint));
    else
        StartTransaction();
    try {
        std::size_t offset = 0;
        sqlite3_stmt *stmt = Prepare(sql, offset);
        return std::make_unique<SqliteBulkInserter>(*this, stmt, savepoint);
    } catch (...) {
        // A failed prepare undoes what was just opened: the whole transaction, or only the
        // savepoint inside an enclosing one.
        if (!savepoint)
            Rollback();
        else if (InTransaction())
            Execute("ROLLBACK TO " + std::string(SqliteBulkInserter::kSavepoint) + "; RELEASE " +
                    SqliteBulkInserter::kSavepoint);
        throw;
    }
}

} // namespace vellum::engine
