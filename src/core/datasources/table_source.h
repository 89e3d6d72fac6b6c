// TableSource and QuerySource: a table or an SQL query of an alias with the settings that a
// descriptor gives, opened through the shared connections; and the one place that turns an
// alias and a table name into an engine dataset.
#pragma once

#include "core/datasources/data_source_keys.h"
#include "engine/dataset.h"
#include "engine/session.h"
#include "engine/sql/query_dataset.h"

#include <memory>
#include <string>
#include <vector>

namespace vellum::core {

struct TableSettings {
    std::string databaseName; // alias, or a folder that stands for one
    std::string tableName;
    std::string indexName;
    TableType tableType = TableType::Default;
    engine::UpdateMode updateMode = engine::UpdateMode::WhereAll;
    bool autoRefresh = false;
    bool exclusive = false;
    bool readOnly = false;
    std::string filter; // active exactly when not blank
    engine::FilterOptions filterOptions;
};

struct QuerySettings {
    std::string databaseName;
    std::vector<std::string> sql;
    engine::UpdateMode updateMode = engine::UpdateMode::WhereAll;
    bool autoRefresh = false;
    bool requestLive = false;
    std::string filter;
    engine::FilterOptions filterOptions;
};

// The path of a table file: the name as given when it has a folder or an existing file,
// else with the extension of the table type (or the first existing file of the known table
// extensions for the default type).
std::string TableFilePath(const std::string &folder, const std::string &tableName, TableType type);
// The dataset of a table of an alias (not yet opened, through core::MakeTable): a file of a
// folder alias by its extension (dBASE/FoxPro and Paradox types force theirs), a table of an SQL
// database as a live table dataset over the alias's shared connection (connected with the login
// already set).
std::unique_ptr<engine::Dataset> OpenAliasTable(engine::Session &session,
                                                const TableSettings &settings);
// The tables of an alias: the table files of a folder (.dbf, .db, .txt, .csv), or the
// tables of an SQL database.
std::vector<std::string> AliasTableNames(engine::Session &session, const std::string &databaseName);
// The folder of a folder alias (with a trailing "/"), "" for SQL aliases; throws for an
// unknown alias.
std::string AliasFolder(const engine::Session &session, const std::string &databaseName);

// A table of an alias. Open makes the dataset and applies exclusive, read-only, index name
// and filter; Close frees it.
class TableSource {
public:
    explicit TableSource(engine::Session &session) : m_session(&session) {}

    TableSettings &Settings() { return m_settings; }
    const TableSettings &Settings() const { return m_settings; }
    engine::Session &GetSession() const { return *m_session; }

    void Open();
    void Close();
    bool Active() const { return m_dataset && m_dataset->Active(); }
    // The dataset while open (throws engine::Error when closed).
    engine::Dataset &Dataset() const;
    engine::Dataset *Get() const { return m_dataset.get(); }
    // The table file's path for folder aliases, "" for SQL tables.
    std::string FilePath() const;

private:
    engine::Session *m_session;
    TableSettings m_settings;
    std::unique_ptr<engine::Dataset> m_dataset;
};

// An SQL query of an alias.
class QuerySource {
public:
    explicit QuerySource(engine::Session &session) : m_session(&session) {}

    QuerySettings &Settings() { return m_settings; }
    const QuerySettings &Settings() const { return m_settings; }
    engine::Session &GetSession() const { return *m_session; }

    void Open();
    void Close();
    bool Active() const { return m_query && m_query->Active(); }
    engine::QueryDataset &Dataset() const;
    engine::QueryDataset *Get() const { return m_query.get(); }
    // Runs the SQL as a command; returns the rows changed.
    std::int64_t ExecSQL();

private:
    void Prepare();

    engine::Session *m_session;
    QuerySettings m_settings;
    std::unique_ptr<engine::QueryDataset> m_query;
};

} // namespace vellum::core
