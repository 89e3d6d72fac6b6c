// A table reference as a user writes it: a table file, ALIAS:TABLE, or FILE.sqlite:TABLE,
// parsed against the aliases into the file to open or the database table to open.
#pragma once

#include "engine/alias_store.h"

#include <string>

namespace vellum::core {

// How to read a table file; options that do not apply to a kind of table are ignored.
struct TableOpenOptions {
    // "" (the kind follows from the file's extension) or one of kTableTypes.
    std::string type;
    // Delimited text: a character, or the words tab, space, esc ("" keeps the kind's own).
    std::string separator;
    // A file of "name=width" lines: the field widths of fixed-width text, the field names and
    // lengths of delimited text.
    std::string schemaFile;
    // 0: the file's own code page (or the kind's default); else e.g. 65001 or 1250.
    int codePage = 0;
    bool noHeader = false; // delimited text: the first line is a record (names from the schema)
    bool trim = false;     // fixed-width text: values without surrounding blanks
};

// The table types a reference may name, each the short name of one driver of the file table
// registry: csv (delimited, ","), tab (delimited, TAB), fixed (fixed-width text with a schema),
// dbf (dBASE/FoxPro), db (Paradox), ascii (.txt with a .sch schema).
inline constexpr const char *kTableTypes[] = {"csv", "tab", "fixed", "dbf", "db", "ascii"};

struct TableReference {
    std::string text;     // as written
    std::string path;     // a table file (a table of a folder alias is its file)
    std::string database; // an SQL alias or an SQLite file; table names the table in it
    std::string table;
    std::string driver; // the registry's driver of a table file, "" when unknown
    TableOpenOptions options;

    bool IsSql() const { return !database.empty(); }
};

// Parses a reference. A file that exists is a path even when its name holds ':'. Otherwise
// text before the first ':' ending in .sqlite, .sqlite3 or .db3 names an SQLite file (which
// must exist) and the rest its table; a name without '/' before the first ':' is an alias
// (or a folder) and the rest a table of it: a folder alias's table becomes its file path. Any
// other text is a path. The driver of a path comes from options.type or the extension.
// Throws core::Error for an empty reference, an empty alias or table, an SQLite file that does
// not exist, an unknown type or a type given for a database table; engine::Error for an
// unknown alias.
TableReference ParseTableReference(const std::string &text, const engine::AliasStore &aliases,
                                   const TableOpenOptions &options = {});
// The table of a database: a file of a folder alias (or folder), a table of an SQL alias or
// SQLite file. Throws engine::Error (kErrConnect) for an unknown alias.
TableReference AliasTableReference(const std::string &database, const std::string &table,
                                   const engine::AliasStore &aliases,
                                   const TableOpenOptions &options = {});

} // namespace vellum::core
