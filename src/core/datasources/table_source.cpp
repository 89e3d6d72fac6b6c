// Opening tables and queries of aliases with a descriptor's settings.
#include "core/datasources/table_source.h"

#include "core/string_helpers.h"
#include "core/tables/table_opener.h"
#include "engine/error.h"
#include "engine/file_io.h"
#include "engine/unicode.h"

#include <algorithm>
#include <filesystem>

namespace vellum::core {

namespace fs = std::filesystem;

namespace {

// The lower-cased extension with its dot, so "Cust.DBF" gives ".dbf" and a name without one gives
// ""; AliasTableNames compares it against kTableExtensions.
std::string Extension(const std::string &path)
{
    return engine::Utf8Lower(fs::path(path).extension().string());
}

// The extension that TableFilePath appends for a forced table type; dBASE and FoxPro both map to
// ".dbf". Default yields "", but TableFilePath only calls this for the other types.
const char *TypeExtension(TableType type)
{
    switch (type) {
    case TableType::Ascii:
        return ".txt";
    case TableType::DBase:
    case TableType::FoxPro:
        return ".dbf";
    case TableType::Paradox:
        return ".db";
    case TableType::Default:
        break;
    }
    return "";
}

// The table type that a descriptor's table type forces; the others go by the extension.
const char *TypeOfTable(TableType type)
{
    switch (type) {
    case TableType::DBase:
    case TableType::FoxPro:
        return "dbf";
    case TableType::Paradox:
        return "db";
    case TableType::Ascii:
    case TableType::Default:
        break;
    }
    return "";
}

// A blank filter is stored as the empty text and turns filtering off, so whitespace never reaches
// the dataset as a filter expression. Both Open methods call this before opening.
void ApplyCommon(engine::Dataset &d, bool readOnly, const std::string &filter,
                 engine::FilterOptions options)
{
    d.SetReadOnly(readOnly);
    d.SetFilterOptions(options);
    d.SetFilter(IsBlank(filter) ? std::string() : filter);
    d.SetFiltered(!IsBlank(filter));
}

} // namespace

namespace {

// The order sets the search order in TableFilePath when no type is forced: for a bare name "cust",
// "cust.dbf" wins over "cust.db", "cust.txt" and "cust.csv". AliasTableNames lists only files with
// these extensions.
const char *const kTableExtensions[] = {".dbf", ".db", ".txt", ".csv"};

// The existing file of the folder whose name equals name ignoring case, or "".
std::string FindFileNoCase(const fs::path &folder, const std::string &name)
{
    // With the error_code overload, a missing or unreadable folder ends the loop without throwing,
    // and the function returns "".
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(folder, ec))
        if (engine::EqualsNoCase(entry.path().filename().string(), name))
            return entry.path().string();
    return {};
}

} // namespace

// Trace with folder "/data/", name "cust", type Default and no such file: there is no exact or
// case-insensitive match and no extension, so cust.dbf, cust.db, cust.txt and cust.csv are
// searched ignoring case, and "/data/cust.dbf" comes back when none exists. The folder is joined
// by plain concatenation, so it must end in "/", as AliasFolder supplies.
std::string TableFilePath(const std::string &folder, const std::string &tableName, TableType type)
{
    const fs::path name(tableName);
    const std::string path = name.is_absolute() ? tableName : folder + tableName;
    if (engine::FileExists(path))
        return path;
    const fs::path dir = fs::path(path).parent_path();
    const std::string base = fs::path(path).filename().string();
    if (std::string found = FindFileNoCase(dir, base); !found.empty())
        return found;
    // A name with an extension that matches no file is returned unchanged, so a table that does
    // not yet exist keeps the extension it was given.
    if (name.has_extension())
        return path;
    if (type != TableType::Default) {
        std::string found = FindFileNoCase(dir, base + TypeExtension(type));
        // With a forced type, the type's extension is tried ignoring case; a missing Paradox table
        // "cust" comes back as "cust.db".
        return found.empty() ? path + TypeExtension(type) : found;
    }
    for (const char *ext : kTableExtensions)
        if (std::string found = FindFileNoCase(dir, base + ext); !found.empty())
            return found;
    return path + ".dbf";
}

std::vector<std::string> AliasTableNames(engine::Session &session, const std::string &databaseName)
{
    const std::string folder = AliasFolder(session, databaseName);
    if (folder.empty())
        return session.ConnectAlias(databaseName).TableNames();
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(folder, ec)) {
        const std::string ext = Extension(entry.path().string());
        // The regular-file check keeps out folders whose names happen to end in a table extension.
        if (entry.is_regular_file(ec) &&
            std::find(std::begin(kTableExtensions), std::end(kTableExtensions), ext) !=
                std::end(kTableExtensions))
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        return engine::CompareTextNoCase(a, b) < 0;
    });
    return names;
}

std::string AliasFolder(const engine::Session &session, const std::string &databaseName)
{
    const auto alias = session.Aliases().Resolve(databaseName);
    if (!alias)
        throw engine::Error(engine::kErrConnect, "Unknown database alias '" + databaseName + "'");
    // Only aliases of the standard driver have a folder; every other driver counts as SQL and
    // gives "".
    if (!engine::EqualsAsciiNoCase(alias->Driver(), engine::kDriverStandard))
        return {};
    std::string folder = alias->Param(engine::kParamPath);
    // The trailing "/" lets TableFilePath append the table name directly; an empty path parameter
    // stays "".
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::unique_ptr<engine::Dataset> OpenAliasTable(engine::Session &session,
                                                const TableSettings &settings)
{
    TableOpenOptions options;
    // TypeOfTable gives "" for Ascii and Default, which leaves the choice to the file extension.
    options.type = TypeOfTable(settings.tableType);
    const TableReference ref =
        AliasTableReference(settings.databaseName, settings.tableName, session.Aliases(), options);
    TableAccess access;
    access.exclusive = settings.exclusive;
    std::unique_ptr<engine::Dataset> table = MakeTable(session, ref, access);
    // Only query datasets take an update mode; for file tables the cast yields null and the
    // setting is not used.
    if (auto *query = dynamic_cast<engine::QueryDataset *>(table.get()))
        query->SetUpdateMode(settings.updateMode);
    return table;
}

void TableSource::Open()
{
    // An active table is left as it is; a dataset that exists but is closed is replaced by a new
    // one.
    if (Active())
        return;
    m_dataset = OpenAliasTable(*m_session, m_settings);
    engine::Dataset &d = *m_dataset;
    // Read-only, filter options and filter go on before opening; the index name is set only after
    // Open, and only when one is given.
    ApplyCommon(d, m_settings.readOnly, m_settings.filter, m_settings.filterOptions);
    d.Open();
    if (!m_settings.indexName.empty())
        d.SetIndexName(m_settings.indexName);
}

void TableSource::Close()
{
    // The dataset is reset after Close, so Get returns null and Dataset throws until the next
    // Open.
    if (m_dataset)
        m_dataset->Close();
    m_dataset.reset();
}

engine::Dataset &TableSource::Dataset() const
{
    if (!m_dataset)
        throw engine::Error(engine::kErrState, "Table " + m_settings.tableName + " is not open");
    return *m_dataset;
}

std::string TableSource::FilePath() const
{
    // Throws through AliasFolder for an unknown alias; SQL aliases give "".
    const std::string folder = AliasFolder(*m_session, m_settings.databaseName);
    if (folder.empty())
        return {};
    return TableFilePath(folder, m_settings.tableName, m_settings.tableType);
}

void QuerySource::Prepare()
{
    // Each Prepare builds a new query object over the alias's connection and drops any earlier
    // one.
    engine::SqlConnection &c = m_session->ConnectAlias(m_settings.databaseName);
    m_query = std::make_unique<engine::QueryDataset>(c);
    m_query->SetSQL(m_settings.sql);
    m_query->SetRequestLive(m_settings.requestLive);
    m_query->SetUpdateMode(m_settings.updateMode);
}

void QuerySource::Open()
{
    if (Active())
        return;
    Prepare();
    // Queries are never opened read-only here; only the filter settings are applied.
    ApplyCommon(*m_query, false, m_settings.filter, m_settings.filterOptions);
    m_query->Open();
}

void QuerySource::Close()
{
    if (m_query)
        m_query->Close();
    m_query.reset();
}

engine::QueryDataset &QuerySource::Dataset() const
{
    if (!m_query)
        throw engine::Error(engine::kErrState, "The query is not open");
    return *m_query;
}

std::int64_t QuerySource::ExecSQL()
{
    // The open result set is closed and the query is rebuilt from the settings before running, so
    // the source is left with a prepared but unopened query.
    Close();
    Prepare();
    return m_query->ExecSQL();
}

} // namespace vellum::core
