// engine::Session: the shared connections of a program run, one per alias, found by the
// alias's name ignoring case, with the logins that callers supply.
#pragma once

#include "engine/alias_store.h"
#include "engine/dataset.h"
#include "engine/sql/query_dataset.h"
#include "engine/sql/sql_connection.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::engine {

class Session {
public:
    explicit Session(AliasStore aliases = {});
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    AliasStore &Aliases() { return m_aliases; }
    const AliasStore &Aliases() const { return m_aliases; }

    // The connection named alias (ignoring case), or nullptr.
    SqlConnection *FindConnection(std::string_view alias) const;
    // The alias's connection, made when there is none (an unknown alias throws). A login that
    // is not blank is set as "USER NAME" and "PASSWORD"; it takes effect at the next connect.
    SqlConnection &GetConnection(std::string_view alias, const std::string &user = {},
                                 const std::string &password = {});
    // GetConnection, then connect when not connected. A failed connect throws engine::Error
    // (kErrConnect) with the server's message; the caller may ask for another login and call
    // again, which reuses the same connection object.
    SqlConnection &ConnectAlias(std::string_view alias, const std::string &user = {},
                                const std::string &password = {});
    // Opens a table of an alias as a dataset (connecting with the login already set): a file
    // of a folder alias through its file driver (with or without extension), a table of an SQL
    // database as a live table dataset with its indexes. The session must outlive it.
    std::unique_ptr<Dataset> OpenTable(std::string_view alias, const std::string &table);
    // A query of an alias with its SQL text, not yet opened (set RequestLive, UpdateMode,
    // params and filter, then Open or ExecSQL).
    std::unique_ptr<QueryDataset> NewQuery(std::string_view alias, const std::string &sql);

    // Disconnects and frees every connection.
    void CloseAll();
    std::vector<std::string> ConnectionNames() const;

private:
    AliasStore m_aliases;
    std::vector<std::unique_ptr<SqlConnection>> m_connections;
};

} // namespace vellum::engine
