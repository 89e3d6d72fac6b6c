// DataSourceChooser: the model of the data source dialog. It reads one descriptor of its
// holder into the state of the three pages (separated text, table, SQL query), writes the
// state back in the descriptor's key order, and carries out the pages' buttons.
#pragma once

#include "core/datasources/chooser_texts.h"
#include "core/datasources/secret_store.h"
#include "core/interaction.h"
#include "core/string_holder.h"
#include "engine/session.h"

#include <string>
#include <vector>

namespace vellum::core {

struct ChooserState {
    int page = 0; // 0 separated text, 1 table, 2 query

    std::string textFileName;
    std::string separator = ";";
    int fieldSize = 60;              // 10 .. 255
    std::vector<std::string> fields; // the "Fields:" memo

    std::string tableAlias;
    std::string tableName;
    std::string indexName;
    int tableType = 2;
    int tableUpdateMode = 0;
    int tableAutoRefresh = 1; // index into the yes/no list
    int tableExclusive = 0;
    std::string tableFilter;
    bool tableCaseInsensitive = false;
    bool tableNoPartialCompare = false;

    std::string queryAlias;
    std::string sqlText;
    int queryUpdateMode = 0;
    int queryAutoRefresh = 1;
    int queryRequestLive = 0;
    std::string queryFilter;
    bool queryCaseInsensitive = false;
    bool queryNoPartialCompare = false;
};

class DataSourceChooser {
public:
    DataSourceChooser();

    // The caller sets the name and copies the descriptor's sections into the holder.
    std::string &DescriptorName() { return m_name; }
    TStringHolder &SaveStringHolder() { return m_holder; }
    ChooserState &State() { return m_state; }
    const ChooserState &State() const { return m_state; }
    bool Confirmed() const { return m_confirmed; }

    // Showing: clears the confirmed flag and reads the descriptor into the state.
    void Show();
    // OK: writes the state into the holder and sets the confirmed flag; an error (a missing
    // text file) propagates and the dialog stays open. Cancel clears the flag. Done writes
    // without closing.
    void Ok();
    void Cancel() { m_confirmed = false; }
    void Done() { WriteDescriptor(); }

    void ReadDescriptor();
    void WriteDescriptor();

    // The separator of the separated-text page: "tab", "space", "esc" (any case), else the
    // first character; ";" when empty.
    char SeparatorChar() const;
    // Refills the field memo from the text file's first line (stopping at the first blank
    // piece); throws core::Error naming a missing file.
    void RebuildFieldList();
    // Entering the field memo: refills it from the text file when that exists; a file not made
    // yet keeps the typed names (they are what "Create file" writes).
    void RefreshFieldList();
    // "Create file": writes the field names as the file's first line. False when the user
    // declines to overwrite.
    bool CreateFile(Interaction &interaction);
    // "File clear": keeps only the text file's first line.
    bool FileClear(Interaction &interaction);
    // "Clear table": deletes every record of the table page's table.
    bool ClearTable(engine::Session &session, Interaction &interaction);

    // Connects the table page's alias when it names an SQL database, with the session's
    // connection or else through the login dialog (core::ConnectAlias; a cancelled login throws
    // core::Abort); nothing for a folder alias. Errors propagate.
    void ConnectTableAlias(engine::Session &session, SecretStore &secrets,
                           Interaction &interaction) const;

    // Drop-down contents.
    static std::vector<std::string> AliasNames(const engine::Session &session);
    std::vector<std::string> TableNames(engine::Session &session) const;
    // The index names of the table page's table; "Table open error! ..." in an error box and
    // no names when it cannot be opened.
    std::vector<std::string> IndexNames(engine::Session &session, Interaction &interaction) const;

    // Browse buttons; false when cancelled.
    bool BrowseTable(Interaction &interaction);
    bool BrowseQuery(Interaction &interaction);
    bool BrowseText(Interaction &interaction);

    // Every page names one database file (the "Associate database" dialog): the text file,
    // the table alias (its folder) and table name, the query alias and "select *" / "from "
    // with the file name as a quoted SQL name.
    void NameFileOnEveryPage(const std::string &path);

private:
    void SetTableFile(const std::string &path);
    void SetQueryFile(const std::string &path);

    std::string m_name = "DBSource";
    TStringHolder m_holder;
    ChooserState m_state;
    bool m_confirmed = false;
};

} // namespace vellum::core
