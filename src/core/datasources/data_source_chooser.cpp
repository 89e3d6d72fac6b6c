// The data source dialog's state, its reading and writing, and its buttons.
#include "core/datasources/data_source_chooser.h"

#include "engine/text/text_fields.h"

#include "core/datasources/data_source_descriptor.h"
#include "core/datasources/record_transfer.h"
#include "core/datasources/table_maintenance.h"
#include "core/datasources/table_source.h"
#include "core/error.h"
#include "core/string_helpers.h"
#include "engine/codepage.h"
#include "engine/file_io.h"
#include "engine/sql/sql_text.h"
#include "engine/unicode.h"

#include <charconv>
#include <filesystem>

namespace vellum::core {

namespace fs = std::filesystem;

namespace {

int ReadIndex(const TStringHolder &h, const std::string &n, const char *key, int defaultValue)
{
    // The default is passed as text, so a missing key parses to defaultValue. Surrounding spaces
    // are trimmed (" 3 " gives 3); an empty value or trailing characters such as "12a" throw
    // Error.
    const std::string text(Trim(h.ReadString(n, key, std::to_string(defaultValue))));
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw Error("'" + text + "' is not a valid integer value");
    return value;
}

std::string JoinLines(const std::vector<std::string> &lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\r\n" : "") + lines[i];
    return text;
}

std::vector<std::string> Section(const TStringHolder &h, const std::string &section)
{
    std::vector<std::string> lines;
    h.ReadSection(section, lines);
    return lines;
}

const char *kTableFilter = "DBase file(*.dbf)|*.dbf|Paradox file (*.db)|*.db|All files (*.*)|*.*";

} // namespace

DataSourceChooser::DataSourceChooser()
{
    // Same separator as the temporary descriptor built in ConnectTableAlias.
    m_holder.SeparateChar = '|';
}

void DataSourceChooser::Show()
{
    // m_confirmed is true only after Ok has run since the last Show.
    m_confirmed = false;
    ReadDescriptor();
}

void DataSourceChooser::Ok()
{
    // WriteDescriptor may throw (a missing text file on page 0), in which case m_confirmed stays
    // false.
    WriteDescriptor();
    m_confirmed = true;
}

void DataSourceChooser::ReadDescriptor()
{
    // The state is reset to its defaults first, so values from an earlier read or from other pages
    // do not carry over.
    m_state = ChooserState();
    ChooserState &s = m_state;
    const std::string &n = m_name;
    // DBS_DBTYPE picks the page: 0 text, 1 table, 2 query. A missing key gives -1, and any other
    // number takes the default branch, which leaves the default state. A non-numeric value throws
    // from ReadIndex.
    switch (ReadIndex(m_holder, n, DBS_DBTYPE, -1)) {
    case 0:
        s.textFileName = m_holder.ReadString(n, DBS_TCSVFILENAME, "");
        s.separator = m_holder.ReadString(n, DBS_TCSVSEPCHAR, ";");
        s.fieldSize = ReadIndex(m_holder, n, DBS_TCSVFLDSIZE, 60);
        s.page = 0;
        break;
    case 1:
        s.tableAlias = m_holder.ReadString(n, DBS_BDETALIAS, "");
        s.tableAutoRefresh = ReadIndex(m_holder, n, DBS_BDETAUREFRE, 0);
        s.tableExclusive = ReadIndex(m_holder, n, DBS_BDETEXCL, 0);
        s.indexName = m_holder.ReadString(n, DBS_BDETNDXNAME, "");
        s.tableName = m_holder.ReadString(n, DBS_BDETNAME, "");
        s.tableType = ReadIndex(m_holder, n, DBS_BDETTYPE, 0);
        s.tableUpdateMode = ReadIndex(m_holder, n, DBS_BDETUPDMODE, 0);
        // The filter flags are true only for the stored value 1; any other number reads as false.
        s.tableCaseInsensitive = ReadIndex(m_holder, n, DBS_BDETFLTMODE1, 0) == 1;
        s.tableNoPartialCompare = ReadIndex(m_holder, n, DBS_BDETFLTMODE2, 0) == 1;
        // The filter text is read from the section named n + DBS_BDETFILTER, and its lines are
        // joined with CRLF.
        s.tableFilter = JoinLines(Section(m_holder, n + DBS_BDETFILTER));
        s.page = 1;
        break;
    case 2:
        s.queryAlias = m_holder.ReadString(n, DBS_BDEQALIAS, "");
        s.queryAutoRefresh = ReadIndex(m_holder, n, DBS_BDEQAUREFRE, 0);
        s.queryUpdateMode = ReadIndex(m_holder, n, DBS_BDEQUPDMODE, 0);
        s.queryCaseInsensitive = ReadIndex(m_holder, n, DBS_BDEQFLTMODE1, 0) == 1;
        s.queryNoPartialCompare = ReadIndex(m_holder, n, DBS_BDEQFLTMODE2, 0) == 1;
        s.queryRequestLive = ReadIndex(m_holder, n, DBS_BDEQREQLIVE, 0);
        s.queryFilter = JoinLines(Section(m_holder, n + DBS_BDEQFILTER));
        s.sqlText = JoinLines(Section(m_holder, n + DBS_BDEQSQL));
        s.page = 2;
        break;
    default:
        break;
    }
}

void DataSourceChooser::WriteDescriptor()
{
    ChooserState &s = m_state;
    const std::string &n = m_name;
    if (s.page == 0)
        RebuildFieldList(); // before anything changes: a missing file leaves the holder alone
    // The whole descriptor section is cleared, so keys left over from another page disappear. The
    // page number written as DBS_DBTYPE is what ReadDescriptor switches on.
    m_holder.ClearSection(n);
    m_holder.WriteString(n, DBS_DBTYPE, std::to_string(s.page));
    const auto text = [](int v) { return std::to_string(v); };
    if (s.page == 0) {
        m_holder.WriteString(n, DBS_TCSVFILENAME, s.textFileName);
        m_holder.WriteString(n, DBS_TCSVSEPCHAR, s.separator);
        m_holder.WriteString(n, DBS_TCSVFLDSIZE, text(s.fieldSize));
        // Each non-blank field is listed as "name=size" with the one shared size, for example
        // "City=60" for a field size of 60.
        m_holder.ClearSection(n + DBS_TCSVFLDSIZE);
        for (const std::string &field : s.fields)
            if (!IsBlank(field))
                m_holder.Strings().push_back(field + "=" + text(s.fieldSize));
        // The field list is consumed by the write; RebuildFieldList fills it again the next time.
        s.fields.clear();
    } else if (s.page == 1) {
        m_holder.WriteString(n, DBS_BDETALIAS, s.tableAlias);
        m_holder.WriteString(n, DBS_BDETNAME, s.tableName);
        m_holder.WriteString(n, DBS_BDETNDXNAME, s.indexName);
        m_holder.WriteString(n, DBS_BDETTYPE, text(s.tableType));
        m_holder.WriteString(n, DBS_BDETUPDMODE, text(s.tableUpdateMode));
        m_holder.WriteString(n, DBS_BDETAUREFRE, text(s.tableAutoRefresh));
        m_holder.WriteString(n, DBS_BDETEXCL, text(s.tableExclusive));
        // The key holds the name of the section with the filter text, n + DBS_BDETFILTER, which
        // ReadDescriptor later reads back.
        m_holder.WriteString(n, DBS_BDETFILTER, n + DBS_BDETFILTER);
        m_holder.WriteString(n, DBS_BDETFLTMODE1, BoolToStr(s.tableCaseInsensitive));
        m_holder.WriteString(n, DBS_BDETFLTMODE2, BoolToStr(s.tableNoPartialCompare));
        // The section is cleared before the new text is added, so old filter lines do not remain.
        m_holder.ClearSection(n + DBS_BDETFILTER);
        AppendSectionText(m_holder, s.tableFilter);
    } else {
        // This branch handles page 2 and any page number other than 0 or 1.
        m_holder.WriteString(n, DBS_BDEQALIAS, s.queryAlias);
        // As with the filter, the key stores the name of the section holding the SQL lines.
        m_holder.WriteString(n, DBS_BDEQSQL, n + DBS_BDEQSQL);
        m_holder.WriteString(n, DBS_BDEQUPDMODE, text(s.queryUpdateMode));
        m_holder.WriteString(n, DBS_BDEQAUREFRE, text(s.queryAutoRefresh));
        m_holder.WriteString(n, DBS_BDEQREQLIVE, text(s.queryRequestLive));
        m_holder.WriteString(n, DBS_BDEQFILTER, n + DBS_BDEQFILTER);
        m_holder.WriteString(n, DBS_BDEQFLTMODE1, BoolToStr(s.queryCaseInsensitive));
        m_holder.WriteString(n, DBS_BDEQFLTMODE2, BoolToStr(s.queryNoPartialCompare));
        m_holder.ClearSection(n + DBS_BDEQFILTER);
        AppendSectionText(m_holder, s.queryFilter);
        // The SQL section is emptied before the current SQL text is added.
        m_holder.ClearSection(n + DBS_BDEQSQL);
        AppendSectionText(m_holder, s.sqlText);
    }
}

char DataSourceChooser::SeparatorChar() const
{
    const std::string &t = m_state.separator;
    // "tab", "space" and "esc" match in any ASCII case, so "TAB" gives '\t'. Any other text gives
    // its first character (",x" gives ','), and an empty text gives ';'.
    if (engine::EqualsAsciiNoCase(t, "tab"))
        return '\t';
    if (engine::EqualsAsciiNoCase(t, "space"))
        return ' ';
    if (engine::EqualsAsciiNoCase(t, "esc"))
        return 27;
    return t.empty() ? ';' : t[0];
}

void DataSourceChooser::RebuildFieldList()
{
    // The list is cleared before the file check, so a missing file throws with the field list
    // already empty.
    m_state.fields.clear();
    const std::string &file = m_state.textFileName;
    if (!engine::FileExists(file))
        throw Error("Cannot open file " + file);
    std::string text = engine::ReadWholeFile(file);
    // The same decoding as the CSV import: the byte-order mark is dropped and non-UTF-8 text is
    // converted from ANSI.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    if (!engine::IsValidUtf8(text))
        text = engine::AnsiToUtf8(text);
    // find_first_of returns npos for a file without a line break, and substr then keeps the whole
    // text.
    const std::string first = text.substr(0, text.find_first_of("\r\n"));
    for (const std::string &piece : engine::SplitDelimitedLine(first, SeparatorChar())) {
        // The first blank header cell ends the list: "a;b;;c" gives just a and b.
        if (IsBlank(piece))
            break;
        m_state.fields.push_back(piece);
    }
}

void DataSourceChooser::RefreshFieldList()
{
    // Unlike RebuildFieldList, a missing file is ignored here, and the current field list stays as
    // it is.
    if (engine::FileExists(m_state.textFileName))
        RebuildFieldList();
}

bool DataSourceChooser::CreateFile(Interaction &interaction)
{
    const std::string &file = m_state.textFileName;
    // An existing file is replaced only after the user confirms; refusing returns false with
    // nothing written.
    if (engine::FileExists(file) &&
        !interaction.Confirm("File is exists!\r\nOverwrite " + file + " it?"))
        return false;
    // Only a header line of the field names is written, joined with the chosen separator and
    // holding no records.
    std::string line;
    const char sep = SeparatorChar();
    for (std::size_t i = 0; i < m_state.fields.size(); ++i) {
        if (i > 0)
            line += sep;
        engine::AppendDelimitedField(line, m_state.fields[i], sep);
    }
    engine::WriteFileAtomically(file, line);
    interaction.ShowMessage("File created succesfully!");
    return true;
}

bool DataSourceChooser::FileClear(Interaction &interaction)
{
    // A fresh text dataset on the chosen file, separate from any source the project has open.
    engine::TSdfDataSet dataset;
    dataset.SetFileName(m_state.textFileName);
    return EmptyDataSet(dataset, interaction);
}

bool DataSourceChooser::ClearTable(engine::Session &session, Interaction &interaction)
{
    TableSource table(session);
    TableSettings &s = table.Settings();
    // Stored values 0 to 4 are cast straight to TableType; any other value falls back to Default.
    s.tableType = m_state.tableType >= 0 && m_state.tableType <= 4
                      ? static_cast<TableType>(m_state.tableType)
                      : TableType::Default;
    s.exclusive = m_state.tableExclusive == 1;
    s.databaseName = m_state.tableAlias;
    s.tableName = m_state.tableName;
    const bool done = EmptyDataSet(table, interaction);
    // Closed after emptying whether or not EmptyDataSet reported success.
    table.Close();
    return done;
}

void DataSourceChooser::ConnectTableAlias(engine::Session &session, SecretStore &secrets,
                                          Interaction &interaction) const
{
    const std::string &alias = m_state.tableAlias;
    // An alias for which AliasFolder returns a folder needs no connection step, so no login is
    // asked.
    if (!AliasFolder(session, alias).empty())
        return;
    // A descriptor of the alias alone: a login asked here is not written into the dialog's
    // descriptor (a saved password goes to the secret store).
    TStringHolder descriptor;
    descriptor.SeparateChar = '|';
    descriptor.ClearSection(m_name);
    descriptor.WriteString(m_name, DBS_BDETALIAS, alias);
    // ConnectAlias may show the login dialog; per the DataSource header, cancelling it throws
    // core::Abort.
    ConnectAlias(descriptor, m_name, SourceKind::Table, session, secrets, interaction);
}

std::vector<std::string> DataSourceChooser::AliasNames(const engine::Session &session)
{
    return session.Aliases().Names();
}

std::vector<std::string> DataSourceChooser::TableNames(engine::Session &session) const
{
    return AliasTableNames(session, m_state.tableAlias);
}

std::vector<std::string> DataSourceChooser::IndexNames(engine::Session &session,
                                                       Interaction &interaction) const
{
    TableSource table(session);
    table.Settings().databaseName = m_state.tableAlias;
    table.Settings().tableName = m_state.tableName;
    // The same 0 to 4 mapping of the table type as in ClearTable.
    table.Settings().tableType = m_state.tableType >= 0 && m_state.tableType <= 4
                                     ? static_cast<TableType>(m_state.tableType)
                                     : TableType::Default;
    std::vector<std::string> names;
    try {
        table.Open();
    } catch (const std::exception &e) {
        interaction.ShowError(std::string("Table open error! ") + e.what());
        return names;
    }
    // Index names are collected in IndexDefs order while the table is open, then the table is
    // closed.
    for (const engine::IndexDef &index : table.Dataset().IndexDefs())
        names.push_back(index.name);
    table.Close();
    return names;
}

bool DataSourceChooser::BrowseTable(Interaction &interaction)
{
    FileChoice choice;
    choice.defaultExt = "dbf";
    choice.filter = kTableFilter;
    const std::optional<std::string> file = interaction.ChooseOpenFile(choice);
    if (!file)
        return false;
    SetTableFile(*file);
    return true;
}

bool DataSourceChooser::BrowseQuery(Interaction &interaction)
{
    FileChoice choice;
    // Query browsing uses the table-file filter; the chosen file sets the query's alias and its
    // SQL through SetQueryFile.
    choice.defaultExt = "dbf";
    choice.filter = kTableFilter;
    const std::optional<std::string> file = interaction.ChooseOpenFile(choice);
    if (!file)
        return false;
    SetQueryFile(*file);
    return true;
}

bool DataSourceChooser::BrowseText(Interaction &interaction)
{
    FileChoice choice;
    choice.defaultExt = "csv";
    choice.filter =
        "Comma separated text file(*.csv)|*.csv|Text file (*.txt)|*.txt|All files (*.*)|*.*";
    const std::optional<std::string> file = interaction.ChooseOpenFile(choice);
    if (!file)
        return false;
    // Only the path is stored; the field list is rebuilt separately through RefreshFieldList or
    // RebuildFieldList.
    m_state.textFileName = *file;
    return true;
}

void DataSourceChooser::NameFileOnEveryPage(const std::string &path)
{
    // The same file is set on all three pages, so switching pages keeps it.
    m_state.textFileName = path;
    SetTableFile(path);
    SetQueryFile(path);
}

void DataSourceChooser::SetTableFile(const std::string &path)
{
    // The folder becomes the alias and the file name the table: "/data/cust.dbf" gives "/data" and
    // "cust.dbf".
    m_state.tableAlias = fs::path(path).parent_path().string();
    m_state.tableName = fs::path(path).filename().string();
}

void DataSourceChooser::SetQueryFile(const std::string &path)
{
    m_state.queryAlias = fs::path(path).parent_path().string();
    // Any previous SQL is replaced. "/data/cust.dbf" gives "select *", a CRLF, then "from "
    // followed by "cust.dbf" passed through QuoteIdentifier.
    m_state.sqlText =
        "select *\r\nfrom " + engine::QuoteIdentifier(fs::path(path).filename().string());
}

} // namespace vellum::core
