// Local SQL: an SQLite virtual table module over RecordDataset drivers, the lookup of table
// files by name, and CREATE TABLE / DROP TABLE on table files.
#include "engine/sql/local_sql_connection.h"

#include "engine/date_time.h"
#include "engine/error.h"
#include "engine/file_io.h"
#include "engine/sql/sql_text.h"
#include "engine/unicode.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vellum::engine {

namespace {

namespace fs = std::filesystem;

// Gives the column type declared to SQLite for a field type, which sets the column's affinity.
// Booleans are declared INTEGER. A memo is a blob type but falls through to TEXT with every other
// type no branch takes.
std::string SqliteTypeOf(FieldType t)
{
    if (IsIntegerType(t) || t == FieldType::ftBoolean)
        return "INTEGER";
    if (IsFloatType(t))
        return "REAL";
    if (IsDateTimeType(t))
        return t == FieldType::ftDate ? "DATE" : t == FieldType::ftTime ? "TIME" : "DATETIME";
    if (IsBlobType(t) && !IsMemoType(t))
        return "BLOB";
    return "TEXT";
}

// Sets the result of one column read for SQLite. Currency is handed over as a double, and a date
// or time as its text form. Text is passed with SQLITE_TRANSIENT, so SQLite copies it before the
// string goes away on return.
void ResultValue(sqlite3_context *ctx, const Value &v)
{
    switch (v.kind()) {
    case ValueKind::Null:
        sqlite3_result_null(ctx);
        return;
    case ValueKind::Boolean:
    case ValueKind::Integer:
        sqlite3_result_int64(ctx, v.intValue());
        return;
    case ValueKind::Float:
        sqlite3_result_double(ctx, v.floatValue());
        return;
    case ValueKind::Currency:
        sqlite3_result_double(ctx, v.currencyValue().ToDouble());
        return;
    case ValueKind::DateTime: {
        const std::string text = v.ToText();
        sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return;
    }
    case ValueKind::Text:
        sqlite3_result_text(ctx, v.textValue().data(), static_cast<int>(v.textValue().size()),
                            SQLITE_TRANSIENT);
        return;
    }
}

// Turns an argument of an INSERT or UPDATE back into a Value. A blob becomes a text value of the
// same bytes. NULL, and any type not listed, becomes a default Value.
Value FromSqlite(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return Value::Int(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return Value::Float(sqlite3_value_double(v));
    case SQLITE_TEXT:
        return Value::Str(std::string_view(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                           static_cast<std::size_t>(sqlite3_value_bytes(v))));
    case SQLITE_BLOB:
        return Value::Str(std::string_view(static_cast<const char *>(sqlite3_value_blob(v)),
                                           static_cast<std::size_t>(sqlite3_value_bytes(v))));
    default:
        return Value();
    }
}

// One table file as a virtual table: the driver's dataset, opened for the table's life.
struct FileVTab {
    // This must stay the first member: SQLite hands back only this pointer, and VTab casts it
    // straight to FileVTab.
    sqlite3_vtab base{};
    LocalSqlConnection *connection = nullptr;
    const FileTableDriver *driver = nullptr;
    std::string path;
    std::unique_ptr<RecordDataset> dataset;
    // Set by the first Update of a transaction and cleared by EndBatch. While it is set, scans
    // skip the check for outside changes.
    bool inBatch = false;
    fs::file_time_type stamp; // of the file as read, to see changes made by others
    std::uintmax_t size = 0;
};

void TakeStamp(FileVTab &vtab)
{
    std::error_code ec;
    vtab.stamp = fs::last_write_time(vtab.path, ec);
    vtab.size = fs::file_size(vtab.path, ec);
}

// A file that another program changed since it was read is read again before a scan.
void RefreshWhenChanged(FileVTab &vtab)
{
    if (vtab.inBatch)
        return;
    std::error_code ec;
    const auto stamp = fs::last_write_time(vtab.path, ec);
    const auto size = fs::file_size(vtab.path, ec);
    if (ec || (stamp == vtab.stamp && size == vtab.size))
        return;
    vtab.dataset->Refresh();
    TakeStamp(vtab);
}

// Holds only a 0-based position in the view. The dataset itself belongs to the FileVTab and is
// shared by every cursor on the table.
struct FileCursor {
    sqlite3_vtab_cursor base{};
    std::int64_t row = 0;
};

FileVTab *VTab(sqlite3_vtab *v)
{
    return reinterpret_cast<FileVTab *>(v);
}

// Replaces any earlier error text of the table, which is where SQLite reads a module's error
// message. Returning SQLITE_ERROR lets callers write "return Fail(...)".
int Fail(sqlite3_vtab *v, const std::exception &e)
{
    sqlite3_free(v->zErrMsg);
    v->zErrMsg = sqlite3_mprintf("%s", e.what());
    return SQLITE_ERROR;
}

// Serves both CREATE VIRTUAL TABLE and the reopening of a table. argv[2] is the SQL table name and
// argv[3] the first module argument, exactly as written in USING vellum_file(...). A quoted
// argument is unquoted and each doubled quote collapsed: 'O''Hara.dbf' becomes O'Hara.dbf, because
// at the first quote of the pair i skips the second one.
int Connect(sqlite3 *db, void *aux, int argc, const char *const *argv, sqlite3_vtab **out,
            char **err)
{
    auto *connection = static_cast<LocalSqlConnection *>(aux);
    if (argc < 4) {
        *err = sqlite3_mprintf("vellum_file needs the path of a table file");
        return SQLITE_ERROR;
    }
    // Owned here, so every error return frees it. Ownership passes to SQLite only at the final
    // release.
    auto vtab = std::make_unique<FileVTab>();
    std::string arg = argv[3];
    if (arg.size() >= 2 && arg.front() == '\'' && arg.back() == '\'') {
        std::string path;
        for (std::size_t i = 1; i + 1 < arg.size(); ++i) {
            path += arg[i];
            if (arg[i] == '\'' && arg[i + 1] == '\'')
                ++i;
        }
        arg = path;
    }
    vtab->path = arg;
    vtab->driver = connection->Drivers().ForPath(vtab->path);
    try {
        if (!vtab->driver)
            throw Error(kErrNotSupported, vtab->path + ": no driver reads this kind of file");
        vtab->dataset = vtab->driver->open(vtab->path);
        vtab->dataset->Open();
        TakeStamp(*vtab);
        vtab->connection = connection;
        // Registered under its SQL name, so dropping another name of the same file can find it and
        // orphan it.
        connection->RegisterFileTable(vtab->path, argv[2], vtab->dataset.get());
        // SQLite ignores the table name in a declared schema. The columns follow the field order,
        // so column i in Column and argument i + 2 in SetFields both mean field i.
        std::string schema = "CREATE TABLE x(";
        for (int i = 0; i < vtab->dataset->FieldCount(); ++i) {
            const Field &f = vtab->dataset->FieldAt(i);
            schema +=
                (i ? ", " : "") + QuoteIdentifier(f.FieldName()) + " " + SqliteTypeOf(f.DataType());
        }
        schema += ")";
        const int rc = sqlite3_declare_vtab(db, schema.c_str());
        if (rc != SQLITE_OK)
            throw Error(kErrSql, vtab->path + ": " + sqlite3_errmsg(db));
    } catch (const std::exception &e) {
        *err = sqlite3_mprintf("%s", e.what());
        return SQLITE_ERROR;
    }
    *out = &vtab.release()->base;
    return SQLITE_OK;
}

int Disconnect(sqlite3_vtab *v)
{
    // Takes ownership back, so the FileVTab is deleted when this returns. An error while closing
    // is swallowed and the disconnect still succeeds.
    std::unique_ptr<FileVTab> vtab(VTab(v));
    vtab->connection->UnregisterFileTable(vtab->dataset.get());
    try {
        vtab->dataset->Close();
    } catch (...) {
    }
    return SQLITE_OK;
}

// DROP TABLE: the table's files are deleted.
int Destroy(sqlite3_vtab *v)
{
    // The dataset is closed before its file is deleted. An orphan's file was already deleted when
    // another name of it was dropped, so only its entry is removed.
    FileVTab *vtab = VTab(v);
    try {
        vtab->dataset->Close();
        if (vtab->connection->IsOrphanFileTable(vtab->dataset.get())) {
            vtab->connection->UnregisterFileTable(vtab->dataset.get());
            delete vtab;
            return SQLITE_OK; // the file went with another name of the table
        }
        // Every other name of the same path closes its dataset first, so the file is not deleted
        // while it is open. Execute later drops those names.
        vtab->connection->OrphanOtherFileTables(vtab->path, vtab->dataset.get());
        if (vtab->driver->remove) {
            vtab->driver->remove(vtab->path);
        } else {
            std::error_code ec;
            // If the file is already gone, remove returns false without an error code, so the drop
            // still succeeds. On any failure the FileVTab is kept and SQLite gets the error.
            if (!fs::remove(vtab->path, ec) && ec)
                throw Error(kErrGeneral, vtab->path + ": cannot delete: " + ec.message());
        }
    } catch (const std::exception &e) {
        return Fail(v, e);
    }
    vtab->connection->UnregisterFileTable(vtab->dataset.get());
    delete vtab;
    return SQLITE_OK;
}

// No constraint is taken, so every query becomes a full scan that SQLite filters itself. The cost
// is the row count plus one, so an empty table still costs 1.
int BestIndex(sqlite3_vtab *v, sqlite3_index_info *info)
{
    const FileVTab *vtab = VTab(v);
    const double rows = static_cast<double>(vtab->dataset->ViewSize());
    info->estimatedCost = rows + 1;
    info->estimatedRows = static_cast<sqlite3_int64>(rows);
    return SQLITE_OK;
}

int Open(sqlite3_vtab *, sqlite3_vtab_cursor **out)
{
    auto *c = new FileCursor();
    *out = &c->base;
    return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor *c)
{
    delete reinterpret_cast<FileCursor *>(c);
    return SQLITE_OK;
}

// Starts a scan at row 0 and ignores the index arguments, since BestIndex chose none. It first
// reloads the file if another program changed it.
int Filter(sqlite3_vtab_cursor *c, int, const char *, int, sqlite3_value **)
{
    reinterpret_cast<FileCursor *>(c)->row = 0;
    try {
        RefreshWhenChanged(*VTab(c->pVtab));
    } catch (const std::exception &e) {
        return Fail(c->pVtab, e);
    }
    return SQLITE_OK;
}

int Next(sqlite3_vtab_cursor *c)
{
    ++reinterpret_cast<FileCursor *>(c)->row;
    return SQLITE_OK;
}

// Compared against the dataset's current view size on each call, so rows added by a refresh are
// seen.
int Eof(sqlite3_vtab_cursor *c)
{
    const auto *cur = reinterpret_cast<FileCursor *>(c);
    return cur->row >= VTab(c->pVtab)->dataset->ViewSize();
}

// Dataset record numbers start at 1, so cursor row 0 is record 1. An error becomes the SQL error
// of this value, and the call itself still returns SQLITE_OK.
int Column(sqlite3_vtab_cursor *c, sqlite3_context *ctx, int i)
{
    const auto *cur = reinterpret_cast<FileCursor *>(c);
    RecordDataset &ds = *VTab(c->pVtab)->dataset;
    try {
        // Several cursors (a self-join) share the dataset: each sets its row before reading.
        if (ds.RecNo() != cur->row + 1)
            ds.SetRecNo(cur->row + 1);
        ResultValue(ctx, ds.FieldValue(i));
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
    return SQLITE_OK;
}

// The rowid is the view's id of the row. Update passes rowids back to GotoBookmark as bookmarks.
int RowId(sqlite3_vtab_cursor *c, sqlite3_int64 *out)
{
    const auto *cur = reinterpret_cast<FileCursor *>(c);
    *out = VTab(c->pVtab)->dataset->ViewId(cur->row);
    return SQLITE_OK;
}

// In xUpdate, argv[0] and argv[1] are the old and new rowid, and argv[2] onward are the columns in
// declared order. The loop stops at whichever runs out first, the arguments or the fields.
void SetFields(RecordDataset &ds, int argc, sqlite3_value **argv)
{
    for (int i = 2; i < argc && i - 2 < ds.FieldCount(); ++i)
        ds.FieldAt(i - 2).SetValue(FromSqlite(argv[i]));
}

// One argument means a DELETE, and a NULL old rowid means an INSERT. Anything else is an UPDATE of
// the row that old rowid names. The first write of a transaction opens the driver's batch, and
// EndBatch closes it. On error, Cancel drops the pending Append or Edit, while the batch stays
// open.
int Update(sqlite3_vtab *v, int argc, sqlite3_value **argv, sqlite3_int64 *rowId)
{
    FileVTab *vtab = VTab(v);
    RecordDataset &ds = *vtab->dataset;
    try {
        if (!vtab->inBatch) {
            ds.BeginBatch();
            vtab->inBatch = true;
        }
        if (argc == 1) {
            ds.GotoBookmark(Bookmark{static_cast<std::uint64_t>(sqlite3_value_int64(argv[0]))});
            ds.Delete();
        } else if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            ds.Append();
            SetFields(ds, argc, argv);
            ds.Post();
            *rowId = ds.CurrentId();
        } else {
            // An UPDATE that sets rowid to a new value gives different old and new rowids, and is
            // refused.
            if (sqlite3_value_int64(argv[0]) != sqlite3_value_int64(argv[1]))
                throw Error::notSupported("Changing the rowid of a table file record");
            ds.GotoBookmark(Bookmark{static_cast<std::uint64_t>(sqlite3_value_int64(argv[0]))});
            ds.Edit();
            SetFields(ds, argc, argv);
            ds.Post();
        }
    } catch (const std::exception &e) {
        ds.Cancel();
        return Fail(v, e);
    }
    return SQLITE_OK;
}

// Changes are kept in the driver's batch and written when the statement's transaction ends.
// Table files have no rollback: what a failing statement changed before the failure stays.
int EndBatch(sqlite3_vtab *v)
{
    // Installed as xSync, xCommit and xRollback, so the first of these calls writes the batch and
    // the rest find inBatch false. A rollback writes too. The flag is cleared before writing, so a
    // failed write is not tried again by the next call. TakeStamp then records this table's own
    // write, so the next scan does not reload it as an outside change.
    FileVTab *vtab = VTab(v);
    if (!vtab->inBatch)
        return SQLITE_OK;
    vtab->inBatch = false;
    try {
        vtab->dataset->EndBatch();
        TakeStamp(*vtab);
    } catch (const std::exception &e) {
        return Fail(v, e);
    }
    return SQLITE_OK;
}

// Nothing to do here: Update opens the batch at the first write.
int Begin(sqlite3_vtab *)
{
    return SQLITE_OK;
}

// Refuses ALTER TABLE ... RENAME on a table file.
int Rename(sqlite3_vtab *v, const char *)
{
    return Fail(v, Error::notSupported("Renaming a table file through SQL"));
}

// Version 1 has no savepoint callbacks. xCreate is the same as xConnect, so CREATE VIRTUAL TABLE
// opens an existing file and never makes one. CREATE TABLE files are made in CreateTableFile
// instead.
sqlite3_module MakeModule()
{
    sqlite3_module m{};
    m.iVersion = 1;
    m.xCreate = Connect;
    m.xConnect = Connect;
    m.xBestIndex = BestIndex;
    m.xDisconnect = Disconnect;
    m.xDestroy = Destroy;
    m.xOpen = Open;
    m.xClose = Close;
    m.xFilter = Filter;
    m.xNext = Next;
    m.xEof = Eof;
    m.xColumn = Column;
    m.xRowid = RowId;
    m.xUpdate = Update;
    m.xBegin = Begin;
    m.xSync = EndBatch;
    m.xCommit = EndBatch;
    m.xRollback = EndBatch;
    m.xRename = Rename;
    return m;
}

// A single static module, registered with a null destructor, so it stays valid as long as any
// database holds it.
const sqlite3_module kFileModule = MakeModule();

// True when the text begins with these keywords, ignoring ASCII case. Any bytes up to the space
// character may come before each word, and the word must not run on into a letter, digit or
// underscore. "create  table t(a)" matches CREATE TABLE. "CREATE TABLESPACE" does not, because S
// follows TABLE.
bool StartsWithWords(std::string_view text, std::initializer_list<std::string_view> words)
{
    std::size_t pos = 0;
    for (const std::string_view w : words) {
        while (pos < text.size() && static_cast<unsigned char>(text[pos]) <= ' ')
            ++pos;
        if (text.size() - pos < w.size() || !EqualsAsciiNoCase(text.substr(pos, w.size()), w))
            return false;
        pos += w.size();
        if (pos < text.size() &&
            (std::isalnum(static_cast<unsigned char>(text[pos])) || text[pos] == '_'))
            return false;
    }
    return true;
}

} // namespace

LocalSqlConnection::LocalSqlConnection(Alias alias, FileTableDrivers drivers)
    : SqliteConnection(std::move(alias)), m_drivers(std::move(drivers))
{
    m_folder = GetAlias().Param(kParamPath);
    // An empty PATH stays empty, and AfterConnect then refuses it.
    if (!m_folder.empty() && m_folder.back() != '/')
        m_folder += '/';
}

LocalSqlConnection::~LocalSqlConnection()
{
    Disconnect();
}

void LocalSqlConnection::AfterConnect()
{
    std::error_code ec;
    if (m_folder.empty() || !fs::is_directory(m_folder, ec))
        throw Error(kErrConnect, Name() + ": the folder '" + m_folder + "' does not exist");
    // This connection is the module's aux pointer, which Connect receives to find drivers and
    // register tables. There is no destructor, because the module is static.
    if (sqlite3_create_module_v2(Handle(), "vellum_file", &kFileModule, this, nullptr) != SQLITE_OK)
        ThrowError("vellum_file");
}

std::string LocalSqlConnection::FindTableFile(const std::string &table) const
{
    // A name with '/' could reach outside the folder, so it finds nothing.
    if (table.empty() || table.find('/') != std::string::npos)
        return {};
    std::error_code ec;
    std::string found;
    // A file whose full name matches (ignoring case) returns at once. The first stem match in
    // directory order is kept only as a fallback. With orders.dbf in the folder, "orders.dbf" and
    // "orders" both find it. Files no driver reads are skipped. An error while listing ends the
    // search with what was found so far.
    for (const auto &entry : fs::directory_iterator(m_folder, ec)) {
        if (!entry.is_regular_file(ec))
            continue;
        const std::string name = entry.path().filename().string();
        if (!m_drivers.ForPath(name))
            continue;
        if (EqualsNoCase(name, table))
            return m_folder + name; // the name with its extension wins
        const std::string stem = entry.path().stem().string();
        if (found.empty() && EqualsNoCase(stem, table))
            found = m_folder + name;
    }
    return found;
}

std::unique_ptr<RecordDataset> LocalSqlConnection::OpenFileTable(const std::string &table) const
{
    std::string path = FindTableFile(table);
    if (path.empty())
        throw Error(kErrGeneral, "Table '" + table + "' not found in " + m_folder);
    return m_drivers.ForPath(path)->open(path);
}

void LocalSqlConnection::RegisterFileTable(const std::string &path, const std::string &name,
                                           RecordDataset *dataset)
{
    // Entries stay until UnregisterFileTable. Orphaning only marks them.
    m_fileTables.push_back({path, name, dataset, false});
}

void LocalSqlConnection::UnregisterFileTable(RecordDataset *dataset)
{
    std::erase_if(m_fileTables, [dataset](const FileTable &t) { return t.dataset == dataset; });
}

void LocalSqlConnection::OrphanOtherFileTables(const std::string &path, RecordDataset *dropped)
{
    // The entries of the other names remain, marked, so their own Destroy later deletes no file.
    for (FileTable &t : m_fileTables)
        if (t.path == path && t.dataset != dropped) {
            t.dataset->Close();
            t.orphan = true;
        }
}

// A dataset that is not registered counts as no orphan.
bool LocalSqlConnection::IsOrphanFileTable(RecordDataset *dataset) const
{
    for (const FileTable &t : m_fileTables)
        if (t.dataset == dataset)
            return t.orphan;
    return false;
}

// Orphaned names are dropped after the statements, even when they throw. Their files are gone, so
// each drop reaches Destroy's orphan branch. The names are copied first because each DROP
// unregisters its entry and changes m_fileTables. Drop errors are ignored.
std::int64_t LocalSqlConnection::Execute(const std::string &sql, const std::vector<Value> &params)
{
    auto dropOrphans = [this] {
        std::vector<std::string> names;
        for (const FileTable &t : m_fileTables)
            if (t.orphan)
                names.push_back(t.name);
        for (const std::string &name : names)
            sqlite3_exec(Handle(), ("DROP TABLE main." + QuoteIdentifier(name)).c_str(), nullptr,
                         nullptr, nullptr);
    };
    try {
        const std::int64_t changed = SqliteConnection::Execute(sql, params);
        dropOrphans();
        return changed;
    } catch (...) {
        dropOrphans();
        throw;
    }
}

// The argument is ignored. Each name keeps its extension, and the list is sorted ignoring case.
std::vector<std::string> LocalSqlConnection::TableNames(bool)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(m_folder, ec))
        if (entry.is_regular_file(ec) && m_drivers.ForPath(entry.path().filename().string()))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        return CompareTextNoCase(a, b) < 0;
    });
    return names;
}

// Strips a "main." prefix, so "main.orders" looks for "orders". A found file becomes a virtual
// table under that name. The path is quoted with QuoteString, and Connect undoes the quoting.
// Returns false when no file matches.
bool LocalSqlConnection::ResolveMissingTable(const std::string &name)
{
    std::string table = name;
    if (table.rfind("main.", 0) == 0)
        table = table.substr(5);
    const std::string path = FindTableFile(table);
    if (path.empty())
        return false;
    const std::string sql = "CREATE VIRTUAL TABLE main." + QuoteIdentifier(table) +
                            " USING vellum_file(" + QuoteString(path) + ")";
    char *err = nullptr;
    if (sqlite3_exec(Handle(), sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string message = err ? err : "cannot open the table";
        sqlite3_free(err);
        throw Error(kErrSql, message);
    }
    return true;
}

TableInfo LocalSqlConnection::DescribeTable(const std::string &table)
{
    if (!Connected())
        Connect();
    sqlite3_stmt *probe = nullptr;
    const std::string sql = "SELECT 1 FROM " + QuoteIdentifier(table);
    std::size_t offset = 0;
    // Preparing a statement that names the table is enough to create its virtual table. The
    // statement is never run, and the base class then describes the table as it would any other.
    probe = Prepare(sql, offset); // makes the virtual table when the file exists
    sqlite3_finalize(probe);
    return SqliteConnection::DescribeTable(table);
}

bool LocalSqlConnection::InterceptStatement(sqlite3_stmt *stmt, std::int64_t &changed)
{
    const char *text = sqlite3_sql(stmt);
    // Only a statement starting with the two words CREATE TABLE is taken over. CREATE VIRTUAL
    // TABLE and CREATE TEMP TABLE fail the second word and run in SQLite. The statement is not run
    // in the database, so no table appears until a later statement names the new file.
    if (!text || !StartsWithWords(text, {"CREATE", "TABLE"}))
        return false;
    CreateTableFile(text);
    (void)changed; // making a table file changes no rows
    return true;
}

// The statement is checked and read by SQLite itself in a scratch database; its table name
// and columns then make the file of the default driver.
void LocalSqlConnection::CreateTableFile(const std::string &createSql)
{
    sqlite3 *scratch = nullptr;
    // Even a failed open can give a handle, which must be closed.
    if (sqlite3_open(":memory:", &scratch) != SQLITE_OK) {
        sqlite3_close(scratch);
        throw Error(kErrSql, "Cannot open a scratch database");
    }
    std::unique_ptr<sqlite3, int (*)(sqlite3 *)> guard(scratch, sqlite3_close);
    char *err = nullptr;
    // Running the statement in the empty scratch database lets SQLite check it and record the
    // table's columns.
    if (sqlite3_exec(scratch, createSql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string message = err ? err : "bad CREATE TABLE";
        sqlite3_free(err);
        throw Error(kErrSql, message);
    }
    std::string table;
    std::vector<FieldDef> fields;
    {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(scratch, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &s,
                           nullptr);
        // The scratch database was empty, so the first table row found is the new table.
        if (s && sqlite3_step(s) == SQLITE_ROW)
            table = reinterpret_cast<const char *>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        s = nullptr;
        sqlite3_prepare_v2(scratch, "SELECT name, type FROM pragma_table_info(?)", -1, &s, nullptr);
        if (s) {
            sqlite3_bind_text(s, 1, table.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(s) == SQLITE_ROW)
                fields.push_back(
                    SqliteFieldDef(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)),
                                   reinterpret_cast<const char *>(sqlite3_column_text(s, 1))));
        }
        sqlite3_finalize(s);
    }
    if (table.empty())
        return; // CREATE TABLE IF NOT EXISTS of nothing new cannot happen in a fresh database
    // The name becomes a file name in the folder, so a path separator or a dot name would point
    // elsewhere.
    if (table.find('/') != std::string::npos || table == "." || table == "..")
        throw Error(kErrSql, "The table name '" + table + "' is not a file name");
    const std::string existing = FindTableFile(table);
    // The scratch database accepts any IF NOT EXISTS, so the clause is read from the leading words
    // to decide about a file that already exists.
    const bool ifNotExists = StartsWithWords(createSql, {"CREATE", "TABLE", "IF", "NOT", "EXISTS"});
    if (!existing.empty()) {
        if (ifNotExists)
            return;
        throw Error(kErrSql, "Table '" + table + "' already exists (" + existing + ")");
    }
    const std::string wanted = GetAlias().Param(kParamDefaultDriver);
    // A name with a driver's extension makes that driver's file (of the default kind when the
    // default driver is the same one: FOXPRO for "t.dbf").
    const FileTableDriver *driver = m_drivers.ForPath(table);
    // With DEFAULT DRIVER blank, the name is "DELIMITED". A name like "t.dbf" picks the driver of
    // its extension. If the default driver is a different one, that driver's first name is used
    // instead. A name with no known extension takes the default driver.
    std::string driverName = wanted.empty() ? std::string("DELIMITED") : wanted;
    if (driver && driver != m_drivers.ByName(driverName))
        driverName = driver->names.front();
    if (!driver)
        driver = m_drivers.ByName(driverName);
    if (!driver || (!driver->create && !driver->createAs))
        throw Error::notSupported("Creating " + (wanted.empty() ? std::string("table") : wanted) +
                                  " files");
    std::string path = m_folder + table;
    // "t" made by a driver gets that driver's first extension appended. "t.dbf" already has a
    // known extension and keeps its name.
    if (!m_drivers.ForPath(table))
        path += driver->extensions.front();
    // createAs receives the chosen driver name, so one driver can make the kind that the name asks
    // for.
    if (driver->createAs)
        driver->createAs(path, fields, driverName);
    else
        driver->create(path, fields);
}

} // namespace vellum::engine
