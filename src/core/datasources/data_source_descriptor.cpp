// Applying, describing and connecting data source descriptors.
#include "core/datasources/data_source_descriptor.h"

#include "core/abort.h"
#include "core/error.h"
#include "core/string_helpers.h"
#include "engine/error.h"
#include "engine/unicode.h"

#include <charconv>

namespace vellum::core {

namespace {

// Parses the key's text as a whole decimal int after Trim. The default goes to ReadString as its
// decimal text, so a missing key comes back through the same parse. A present but empty value,
// trailing text ("12a"), a leading '+' (which from_chars does not accept) or a number outside
// int's range throws core::Error quoting the trimmed text.
int ReadInt(const TStringHolder &holder, const std::string &section, const char *key,
            int defaultValue)
{
    const std::string text(Trim(holder.ReadString(section, key, std::to_string(defaultValue))));
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check is what rejects "12a": from_chars stops at 'a' with no error code, and only
    // end != text end catches it.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw Error("'" + text + "' is not a valid integer value");
    return value;
}

// A missing key reads as "0", which is false.
bool ReadBool(const TStringHolder &holder, const std::string &section, const char *key)
{
    return StrToBool(holder.ReadString(section, key, "0"));
}

std::vector<std::string> SectionLines(const TStringHolder &holder, const std::string &section)
{
    std::vector<std::string> lines;
    holder.ReadSection(section, lines);
    return lines;
}

// Codes outside 0..2 (for example 5) leave the mode as it was before the call, rather than raising
// an error.
void ReadUpdateMode(int code, engine::UpdateMode &mode)
{
    if (code >= 0 && code <= 2)
        mode = static_cast<engine::UpdateMode>(code);
}

// Only the exact value 1 turns an option on; 0, 2 or any other integer leaves it off. A non-number
// throws through ReadInt.
engine::FilterOptions ReadFilterOptions(const TStringHolder &holder, const std::string &n,
                                        const char *mode1, const char *mode2)
{
    engine::FilterOptions o;
    o.caseInsensitive = ReadInt(holder, n, mode1, 0) == 1;
    o.noPartialCompare = ReadInt(holder, n, mode2, 0) == 1;
    return o;
}

std::string UpdateModeCode(engine::UpdateMode mode)
{
    return std::to_string(static_cast<int>(mode));
}

// The codes match the TableType enum, so Paradox is 4 and dBASE is 1. An open dataset whose driver
// is not one of the four known names writes 2.
const char *TableTypeCode(const TableSource &table)
{
    // The type of the open table's driver when known, else the setting.
    if (const engine::Dataset *d = table.Get(); d && d->Active()) {
        const std::string driver = d->DriverName();
        if (driver == "PARADOX")
            return "4";
        if (driver == "DBASE")
            return "1";
        if (driver == "FOXPRO")
            return "3";
        if (driver == "ASCII")
            return "0";
        return "2";
    }
    // A closed table writes its setting's enum value. ApplyTableDescriptor only stores types 0..4,
    // which are the five entries here.
    static const char *const codes[] = {"0", "1", "2", "3", "4"};
    return codes[static_cast<int>(table.Settings().tableType)];
}

// Both keys are first written as "0", so each key exists even when its option is off. An option
// that is on then overwrites its key's value with "1".
void WriteFilterModes(TStringHolder &holder, const std::string &n, const char *mode1,
                      const char *mode2, engine::FilterOptions options)
{
    holder.WriteString(n, mode1, "0");
    holder.WriteString(n, mode2, "0");
    if (options.caseInsensitive)
        holder.WriteString(n, mode1, "1");
    if (options.noPartialCompare)
        holder.WriteString(n, mode2, "1");
}

} // namespace

// The project names "DbSource" and "DBSource" both give SDBLOGIN; "DbDest" and any other name give
// DDBLOGIN.
std::string LoginSectionName(const std::string &descriptor)
{
    return engine::EqualsAsciiNoCase(descriptor, "dbsource") ? SDBLOGIN : DDBLOGIN;
}

// Loops one step past the end with a '\n' sentinel, so the last line is flushed without a separate
// tail case. The pushes go to the end of the holder's strings, which is why the target section
// must be the last one.
void AppendSectionText(TStringHolder &holder, const std::string &text)
{
    std::string line;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : '\n';
        // A CR directly before an LF is skipped, so CR LF ends one line and not two. A lone CR
        // also ends a line.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (c == '\n' || c == '\r') {
            // A line break inside the text always pushes, even for an empty line. The sentinel
            // only pushes a non-empty remainder. So "a\r\nb" gives "a","b"; "a\n" gives only "a";
            // "\n\n" gives two empty lines; "" adds nothing.
            if (i < text.size() || !line.empty())
                holder.Strings().push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
}

// Puts CR LF after every line, including the last. AppendSectionText turns the result back into
// the same lines: "a","b" becomes "a\r\nb\r\n", which becomes "a","b" again.
std::string ReadSectionText(const TStringHolder &holder, const std::string &section)
{
    std::string text;
    for (const std::string &line : SectionLines(holder, section))
        text += line + "\r\n";
    return text;
}

SourceKind ReadSourceKind(const TStringHolder &holder, const std::string &descriptor)
{
    // A missing key reads as -1, so it maps to None, as does an out-of-range value such as 3.
    const int kind = ReadInt(holder, descriptor, DBS_DBTYPE, -1);
    return kind >= 0 && kind <= 2 ? static_cast<SourceKind>(kind) : SourceKind::None;
}

void ApplyTextDescriptor(const TStringHolder &holder, const std::string &n,
                         engine::TSdfDataSet &dataset)
{
    // The dataset is closed before its settings change, and it is left closed.
    dataset.Close();
    dataset.SetFileName(holder.ReadString(n, DBS_TCSVFILENAME, ""));
    dataset.SetDelimiter(engine::SdfSeparatorFromText(holder.ReadString(n, DBS_TCSVSEPCHAR, "")));
    // The field sizes are in their own section, named by appending the key to the descriptor name
    // (for example "DbSourceDBS_TCSVFLDSIZE").
    dataset.SetSchema(SectionLines(holder, n + DBS_TCSVFLDSIZE));
    dataset.SetFileMustExist(true);
    dataset.SetFirstLineAsSchema(true);
}

void ApplyTableDescriptor(const TStringHolder &holder, const std::string &n, TableSource &table)
{
    // The table is closed first and left closed for the caller to open with the new settings.
    table.Close();
    TableSettings &s = table.Settings();
    s.databaseName = holder.ReadString(n, DBS_BDETALIAS, "");
    s.autoRefresh = ReadBool(holder, n, DBS_BDETAUREFRE);
    s.exclusive = ReadBool(holder, n, DBS_BDETEXCL);
    s.indexName = holder.ReadString(n, DBS_BDETNDXNAME, "");
    s.tableName = holder.ReadString(n, DBS_BDETNAME, "");
    // A type outside 0..4 keeps the table's previous type.
    if (const int type = ReadInt(holder, n, DBS_BDETTYPE, 2); type >= 0 && type <= 4)
        s.tableType = static_cast<TableType>(type);
    ReadUpdateMode(ReadInt(holder, n, DBS_BDETUPDMODE, 0), s.updateMode);
    s.filter = ReadSectionText(holder, n + DBS_BDETFILTER);
    // A filter section holding only empty lines reads back as CR LF text; the blank check turns
    // that into no filter at all.
    if (IsBlank(s.filter))
        s.filter.clear();
    s.filterOptions = ReadFilterOptions(holder, n, DBS_BDETFLTMODE1, DBS_BDETFLTMODE2);
}

void ApplyQueryDescriptor(const TStringHolder &holder, const std::string &n, QuerySource &query)
{
    // The query is closed first and left closed, matching ApplyTableDescriptor.
    query.Close();
    QuerySettings &s = query.Settings();
    s.databaseName = holder.ReadString(n, DBS_BDEQALIAS, "");
    s.autoRefresh = ReadBool(holder, n, DBS_BDEQAUREFRE);
    ReadUpdateMode(ReadInt(holder, n, DBS_BDEQUPDMODE, 0), s.updateMode);
    s.filter = ReadSectionText(holder, n + DBS_BDEQFILTER);
    if (IsBlank(s.filter))
        s.filter.clear();
    // The SQL is kept line by line, not joined as the filter is.
    s.sql = SectionLines(holder, n + DBS_BDEQSQL);
    s.filterOptions = ReadFilterOptions(holder, n, DBS_BDEQFLTMODE1, DBS_BDEQFLTMODE2);
    s.requestLive = ReadBool(holder, n, DBS_BDEQREQLIVE);
}

void DescribeDataSet(TStringHolder &holder, const std::string &n,
                     const engine::TSdfDataSet &dataset)
{
    // The descriptor section is cleared and its keys written in a fixed order; the grids take
    // their rows from that order.
    holder.ClearSection(n);
    holder.WriteString(n, DBS_DBTYPE, "0");
    holder.WriteString(n, DBS_TCSVFILENAME, dataset.FileName());
    holder.WriteString(n, DBS_TCSVSEPCHAR, engine::SdfSeparatorText(dataset.Delimiter()));
    // The schema lines are pushed to the end of the holder's strings. That works only because
    // ClearSection has just made this section the last one.
    holder.ClearSection(n + DBS_TCSVFLDSIZE);
    for (const std::string &line : dataset.Schema())
        holder.Strings().push_back(line);
}

void DescribeDataSet(TStringHolder &holder, const std::string &n, const TableSource &table)
{
    const TableSettings &s = table.Settings();
    holder.ClearSection(n);
    holder.WriteString(n, DBS_DBTYPE, "1");
    holder.WriteString(n, DBS_BDETALIAS, s.databaseName);
    holder.WriteString(n, DBS_BDETNAME, s.tableName);
    holder.WriteString(n, DBS_BDETNDXNAME, s.indexName);
    holder.WriteString(n, DBS_BDETTYPE, TableTypeCode(table));
    holder.WriteString(n, DBS_BDETUPDMODE, UpdateModeCode(s.updateMode));
    holder.WriteString(n, DBS_BDETAUREFRE, BoolToStr(s.autoRefresh));
    holder.WriteString(n, DBS_BDETEXCL, BoolToStr(s.exclusive));
    // The filter key holds the name of the filter's own section (descriptor name plus key), not
    // the filter text.
    holder.WriteString(n, DBS_BDETFILTER, n + DBS_BDETFILTER);
    WriteFilterModes(holder, n, DBS_BDETFLTMODE1, DBS_BDETFLTMODE2, s.filterOptions);
    // The filter section is cleared just before AppendSectionText, so the appended lines land in
    // it as the last section.
    holder.ClearSection(n + DBS_BDETFILTER);
    AppendSectionText(holder, s.filter);
}

void DescribeDataSet(TStringHolder &holder, const std::string &n, const QuerySource &query)
{
    const QuerySettings &s = query.Settings();
    holder.ClearSection(n);
    holder.WriteString(n, DBS_DBTYPE, "2");
    holder.WriteString(n, DBS_BDEQALIAS, s.databaseName);
    // Like the filter key, the SQL key names the section where the SQL lines are stored.
    holder.WriteString(n, DBS_BDEQSQL, n + DBS_BDEQSQL);
    holder.WriteString(n, DBS_BDEQUPDMODE, UpdateModeCode(s.updateMode));
    holder.WriteString(n, DBS_BDEQAUREFRE, BoolToStr(s.autoRefresh));
    holder.WriteString(n, DBS_BDEQREQLIVE, BoolToStr(s.requestLive));
    holder.WriteString(n, DBS_BDEQFILTER, n + DBS_BDEQFILTER);
    WriteFilterModes(holder, n, DBS_BDEQFLTMODE1, DBS_BDEQFLTMODE2, s.filterOptions);
    // The filter section is written before the SQL section. Each section is cleared right before
    // its lines are appended, so the appends land in it.
    holder.ClearSection(n + DBS_BDEQFILTER);
    AppendSectionText(holder, s.filter);
    holder.ClearSection(n + DBS_BDEQSQL);
    // Each SQL line goes through AppendSectionText, so a line holding line breaks becomes several
    // lines and an empty line adds none.
    for (const std::string &line : s.sql)
        AppendSectionText(holder, line);
}

engine::SqlConnection *FindConnection(const engine::Session &session, const std::string &alias)
{
    return session.FindConnection(alias);
}

engine::SqlConnection &ConnectAlias(TStringHolder &holder, const std::string &n, SourceKind kind,
                                    engine::Session &session, SecretStore &secrets,
                                    Interaction &interaction)
{
    // A Query descriptor reads the query alias key; every other kind, Text included, reads the
    // table alias key.
    const std::string alias =
        holder.ReadString(n, kind == SourceKind::Query ? DBS_BDEQALIAS : DBS_BDETALIAS, "");
    const std::string login = LoginSectionName(n);
    engine::SqlConnection *c = FindConnection(session, alias);
    // The session already has a live connection and the descriptor has no stored user. The
    // connection's user is copied into the login section, but only when the secret store holds a
    // password for that alias and user.
    if (c && c->Connected() && IsBlank(holder.ReadString(login, USER_NAME, ""))) {
        // Logged in elsewhere (the data source dialog's lists) with "Save variables": the
        // descriptor keeps the user name, as it does after a login of its own.
        const std::string user = c->Param(engine::kParamUserName);
        if (!IsBlank(user) && secrets.Lookup(alias, user)) {
            holder.ClearSection(login);
            holder.WriteString(login, USER_NAME, user);
        }
    }
    // With no shared connection, a new one is created from the stored login. The legacy PASSWORD
    // key wins; otherwise the secret store is asked when a user name is stored. With neither, the
    // password is empty.
    if (!c) {
        const std::string user = holder.ReadString(login, USER_NAME, "");
        std::string password = holder.ReadString(login, PASSWORD, "");
        if (IsBlank(password) && !IsBlank(user))
            password = secrets.Lookup(alias, user).value_or(std::string());
        c = &session.GetConnection(alias, user, password);
    }
    // The first pass connects with the current parameters and no dialog. Every later pass asks for
    // a login first. A connection that is already live skips the loop entirely.
    for (int attempt = 1; !c->Connected(); ++attempt) {
        if (attempt > 1) {
            LoginRequest request;
            request.databaseName = alias;
            request.userName = holder.ReadString(login, USER_NAME, "");
            // The dialog is pre-filled with the stored user name, which a "Save variables" answer
            // in an earlier pass may already have replaced.
            const std::optional<LoginAnswer> answer = interaction.AskLogin(request);
            if (!answer)
                throw Abort();
            c->SetParam(engine::kParamUserName, answer->userName);
            c->SetParam(engine::kParamPassword, answer->password);
            // The password goes only to the secret store and never to the PASSWORD key. The login
            // section is cleared, so it holds only USER_NAME.
            if (answer->saveVariables) {
                holder.ClearSection(login);
                holder.WriteString(login, USER_NAME, answer->userName);
                secrets.Store(alias, answer->userName, answer->password);
            }
        }
        try {
            c->Connect();
        } catch (const engine::Error &e) {
            interaction.ShowError(e.what());
        }
    }
    return *c;
}

} // namespace vellum::core
