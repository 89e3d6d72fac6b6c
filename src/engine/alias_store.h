// engine::AliasStore: the named database aliases of a settings file (one section per alias,
// DRIVER and its parameters) and how a database name resolves to an alias.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellum::engine {

// Drivers an alias can name.
inline constexpr std::string_view kDriverStandard = "STANDARD";   // a folder of table files
inline constexpr std::string_view kDriverSqlite = "SQLITE";       // an SQLite database file
inline constexpr std::string_view kDriverPostgres = "POSTGRESQL"; // a PostgreSQL server

// Parameter names.
inline constexpr std::string_view kParamDriver = "DRIVER";
inline constexpr std::string_view kParamPath = "PATH";                    // STANDARD
inline constexpr std::string_view kParamDefaultDriver = "DEFAULT DRIVER"; // STANDARD
inline constexpr std::string_view kParamDatabase = "DATABASE";            // SQLITE
inline constexpr std::string_view kParamServerName = "SERVER NAME";       // POSTGRESQL
inline constexpr std::string_view kParamPort = "PORT";
inline constexpr std::string_view kParamDatabaseName = "DATABASE NAME";
inline constexpr std::string_view kParamUserName = "USER NAME";
inline constexpr std::string_view kParamPassword = "PASSWORD";

struct Alias {
    std::string name;
    std::vector<std::pair<std::string, std::string>> params; // in file order, DRIVER first

    // The value of a parameter (name compared ignoring ASCII case); "" when missing.
    std::string Param(std::string_view key) const;
    void SetParam(std::string_view key, std::string value); // "" removes it
    std::string Driver() const { return Param(kParamDriver); }
};

class AliasStore {
public:
    AliasStore() = default;
    // Reads the file; a missing file is an empty store. Throws engine::Error naming the file
    // for a line that is neither a section, a "KEY=VALUE" line, a comment (";" or "#") nor blank.
    static AliasStore Load(const std::string &path);
    // Writes the store through a temporary file and a rename.
    void Save(const std::string &path) const;

    const std::vector<Alias> &Aliases() const { return m_aliases; }
    std::vector<std::string> Names() const;         // sorted ignoring case
    const Alias *Find(std::string_view name) const; // ignoring case
    // Adds or replaces an alias of that name; throws for an empty or unusable name or an
    // unknown driver.
    void Set(Alias alias);
    bool Remove(std::string_view name);

    // The alias a database name stands for: a stored alias, else an existing folder (a
    // STANDARD alias of that folder), else an existing file ending in .sqlite, .sqlite3 or .db3
    // (an SQLite alias). nullopt when it is none of these.
    std::optional<Alias> Resolve(std::string_view databaseName) const;

private:
    std::vector<Alias> m_aliases;
};

} // namespace vellum::engine
