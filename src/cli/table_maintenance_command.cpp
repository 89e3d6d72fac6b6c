// vellum-cli table maintenance: info, pack, zap, reindex, sort, recall, create, rename, delete
// and remove-index-flag on dBASE/FoxPro tables, Paradox and ASCII tables where they apply, and
// the statements that do the same on tables of SQL databases.
#include "cli/commands.h"
#include "cli/table_options.h"

#include "core/datasources/db_info.h"
#include "core/error.h"
#include "core/string_helpers.h"
#include "engine/ascii/ascii_schema.h"
#include "engine/ascii/ascii_table_driver.h"
#include "engine/codepage.h"
#include "engine/dbf/dbf_dataset.h"
#include "engine/dbf/dbf_maintenance.h"
#include "engine/error.h"
#include "engine/field_type.h"
#include "engine/file_io.h"
#include "engine/paradox/paradox_maintenance.h"
#include "engine/sql/sql_text.h"
#include "engine/unicode.h"

#include <iostream>
#include <memory>

namespace vellum::cli {

namespace {

// One options object serves every maintenance subcommand. path is overwritten by the resolved file
// path once parsing is done. formatGiven tells an explicit --format from the "dbase3" default.
// recNo is used by recall, blockSize by Paradox create.
struct DbfOptions {
    std::string path, like, newName, format = "dbase3";
    std::vector<std::string> fields;
    core::TableOpenOptions open; // the shared table options
    bool yes = false, caseInsensitive = false, removeDuplicates = false, formatGiven = false;
    bool createTable = false; // info --create-table
    std::int64_t recNo = 0;
    core::TableReference table; // the PATH argument resolved
    int blockSize = 0;
};

// The code page of --codepage, or the default of tables whose language driver byte is 0.
int CodePageOf(const DbfOptions &o)
{
    // Any code page of 0 or below falls back to kDefaultAnsiCodePage.
    return o.open.codePage > 0 ? o.open.codePage : engine::kDefaultAnsiCodePage;
}

// The commands that also serve tables of SQL databases; the others refuse them.
bool ServesSqlTables(const std::string &command)
{
    // The parse callback refuses SQL tables for any command missing from this list.
    for (const char *name : {"info", "zap", "reindex", "rename", "delete"})
        if (command == name)
            return true;
    return false;
}

// The commands that work on dBASE and FoxPro table files only (and SQL tables where said).
bool DbaseOnly(const std::string &command)
{
    // For these commands a Paradox or ASCII path is refused before anything is opened.
    for (const char *name : {"zap", "reindex", "sort", "recall", "remove-index-flag"})
        if (command == name)
            return true;
    return false;
}

// A Paradox or ASCII table given to a dBASE-only command is refused as such, not read as a
// damaged dBASE file.
void RefuseOtherFileTables(const std::string &path, const std::string &command)
{
    // Only Paradox and ASCII paths are refused; every other path passes and is treated as
    // dBASE/FoxPro.
    const char *kind = IsParadoxTablePath(path)         ? "Paradox"
                       : engine::IsAsciiTablePath(path) ? "ASCII"
                                                        : nullptr;
    if (kind)
        throw core::Error("table " + command + " is not supported for " + kind +
                          " tables (only dBASE and FoxPro tables): " + path);
}

// The statement on a table of an SQL database (its name quoted).
void ExecuteOnSqlTable(const DbfOptions &o, const std::string &before,
                       const std::string &after = {})
{
    // The connection quotes the table name for its own dialect: before "DELETE FROM " gives
    // "DELETE FROM " plus the quoted name.
    engine::SqlConnection &c = SqlConnectionOf(o.table);
    c.Execute(before + c.QuoteTableName(o.table.table) + after);
}

// Without --yes a question is not answered: the command does nothing and fails.
bool Confirmed(const DbfOptions &o, const std::string &question)
{
    // A refusal sets the error exit code and returns false; callers then return without changing
    // anything.
    if (o.yes)
        return true;
    std::cerr << question << " (confirm with --yes)\n";
    SetExitCode(kExitError);
    return false;
}

// Order matters: the file name, the fallback code page and read-only mode are set before Open.
// Warnings gathered while opening then go to stderr.
void OpenDataset(engine::DbfDataset &ds, const DbfOptions &o, bool readOnly)
{
    ds.SetFileName(o.path);
    ds.SetDefaultCodePage(CodePageOf(o));
    ds.SetReadOnly(readOnly);
    ds.Open();
    for (const std::string &w : ds.Warnings())
        std::cerr << "warning: " << o.path << ": " << w << '\n';
}

engine::DbfFlavor FlavorOf(const std::string &name)
{
    // Names match exactly and are case sensitive: "DBase3" is unknown and throws.
    static const std::pair<const char *, engine::DbfFlavor> kNames[] = {
        {"dbase3", engine::DbfFlavor::DBase3},
        {"dbase4", engine::DbfFlavor::DBase4},
        {"dbase7", engine::DbfFlavor::DBase7},
        {"foxpro", engine::DbfFlavor::FoxPro},
        {"vfp", engine::DbfFlavor::VisualFoxPro}};
    for (const auto &[n, f] : kNames)
        if (name == n)
            return f;
    throw engine::Error("Unknown table format \"" + name +
                        "\" (dbase3, dbase4, dbase7, foxpro, vfp)");
}

// NAME:TYPE[:LENGTH[:DECIMALS]], e.g. NAME:C:30, SALARY:N:12:2, BORN:D.
engine::DbfFieldSpec ParseFieldSpec(const std::string &text)
{
    // "SALARY:N:12:2" gives the parts {SALARY, N, 12, 2}: type 'N', length 12, decimals 2. There
    // must be two to four parts and a one-letter type; parts left out keep DbfFieldSpec's
    // defaults.
    const std::vector<std::string> parts = core::SplitText(text, ':');
    if (parts.size() < 2 || parts.size() > 4 || parts[1].size() != 1)
        throw engine::Error("Field \"" + text + "\": write NAME:TYPE[:LENGTH[:DECIMALS]]");
    engine::DbfFieldSpec fieldDef;
    fieldDef.name = parts[0];
    fieldDef.type = parts[1][0];
    try {
        if (parts.size() > 2)
            fieldDef.length = std::stoi(parts[2]);
        if (parts.size() > 3)
            fieldDef.decimals = std::stoi(parts[3]);
    } catch (const std::exception &) {
        throw engine::Error("Field \"" + text + "\": the length and decimals are numbers");
    }
    return fieldDef;
}

bool IsTxtPath(const std::string &path)
{
    // The suffix is compared ignoring case, and the name must be longer than ".txt" itself, so
    // "A.TXT" matches and ".txt" does not.
    return path.size() > 4 && engine::EqualsAsciiNoCase(path.substr(path.size() - 4), ".txt");
}

// The dataset field of a NAME:TYPE:LENGTH:DECIMALS definition (for tables other than dBASE).
engine::FieldDef FieldDefOfSpec(const engine::DbfFieldSpec &fieldSpec)
{
    using engine::FieldType;
    // Size and precision are copied first; each case then only picks the type, except 'C', which
    // also replaces a length of 0 or less with 10.
    engine::FieldDef d;
    d.name = fieldSpec.name;
    d.size = fieldSpec.length;
    d.precision = fieldSpec.decimals;
    switch (fieldSpec.type) {
    case 'C':
        d.type = FieldType::ftString;
        d.size = fieldSpec.length > 0 ? fieldSpec.length : 10;
        break;
    case 'N':
        // N:12:2 becomes a float and N:5 an integer, decided only by whether there are decimals.
        d.type = fieldSpec.decimals > 0 ? FieldType::ftFloat : FieldType::ftInteger;
        break;
    case 'F':
    case 'B':
        d.type = FieldType::ftFloat;
        break;
    case 'I':
        d.type = FieldType::ftInteger;
        break;
    case 'Y':
        d.type = FieldType::ftCurrency;
        break;
    case 'L':
        d.type = FieldType::ftBoolean;
        break;
    case 'D':
        d.type = FieldType::ftDate;
        break;
    case 'T':
    case '@':
        d.type = FieldType::ftDateTime;
        break;
    default:
        d.type = FieldType::ftMemo; // refused by tables without memos
        break;
    }
    return d;
}

// An ASCII table (.txt with a .sch schema): --type fixed or varying (default), the fields of
// --field and of the --like table.
void CreateAsciiTable(const DbfOptions &o)
{
    // The fields of the --like table come first, then the --field definitions in order.
    std::vector<engine::FieldDef> defs;
    if (!o.like.empty()) {
        const std::unique_ptr<engine::Dataset> source = OpenCliTable(TableReferenceOf(o.like));
        for (int i = 0; i < source->FieldCount(); ++i)
            defs.push_back(source->FieldAt(i).Def());
    }
    for (const std::string &f : o.fields)
        defs.push_back(FieldDefOfSpec(ParseFieldSpec(f)));
    // The format is checked only when given, so the "dbase3" default never reaches this test and
    // means varying.
    if (o.formatGiven && o.format != "fixed" && o.format != "varying")
        throw engine::Error("An ASCII table is of the format fixed or varying");
    engine::AsciiCreateOptions options;
    options.fixed = o.formatGiven && o.format == "fixed";
    options.codePage = CodePageOf(o);
    // The question is asked only when the file exists.
    if (engine::FileExists(o.path) && !Confirmed(o, "Table \"" + o.path + "\" exists. Replace it?"))
        return;
    for (const engine::FieldDef &d : defs)
        engine::AsciiFieldSpecOf(d); // a field that cannot be held fails before any deletion
    if (engine::FileExists(o.path))
        engine::DeleteAsciiTable(o.path);
    engine::CreateAsciiTable(o.path, defs, options);
    if (!o.like.empty())
        std::cout << "Table clone is done!\n";
}

void Info(const DbfOptions &o)
{
    // --create-table opens any kind of table, dBASE, other file tables or SQL, through
    // OpenCliTable.
    if (o.createTable) {
        const std::unique_ptr<engine::Dataset> d = OpenCliTable(o.table);
        for (const std::string &line : core::CreateTableLines(*d))
            std::cout << line << '\n';
        return;
    }
    // SQL tables and tables of a driver other than DBASE get the generic summary. An empty driver
    // goes on to the dBASE header below.
    if (o.table.IsSql() || (!o.table.driver.empty() && o.table.driver != "DBASE")) {
        // Tables other than dBASE/FoxPro: what every dataset tells.
        const std::unique_ptr<engine::Dataset> d = OpenCliTable(o.table);
        std::cout << "Type: " << d->DriverName()
                  << (o.table.IsSql() ? " table of the alias " + o.table.database : " table file")
                  << '\n'
                  << "Table: " << (o.table.IsSql() ? o.table.table : o.table.path) << '\n'
                  << "Records: " << d->RecordCount() << '\n'
                  << "Fields: " << d->FieldCount() << '\n'
                  << "Indexes: " << d->IndexDefs().size() << '\n';
        return;
    }
    engine::DbfDataset ds;
    // The dBASE path opens the file read-only and reads the header of the table itself.
    OpenDataset(ds, o, true);
    const engine::DbfTable &t = ds.Table();
    const engine::DbfHeader &h = t.header();
    // The version byte is printed in hex; std::dec switches back before the counts that follow.
    std::cout << "Type: " << engine::DbfFlavorName(h.flavor) << " (version byte 0x" << std::hex
              << static_cast<int>(h.version) << std::dec << ")\n"
              << "Records: " << t.RecordCount() << '\n'
              << "Header length: " << h.headerLength << '\n'
              << "Record length: " << h.recordLength << '\n'
              << "Last update: " << h.year << '-' << h.month << '-' << h.day << '\n'
              << "Code page: " << t.codePage() << '\n'
              << "Production index: " << (h.HasProductionIndex() ? "attached" : "none") << '\n'
              << "Memo file: " << (t.memoFile() ? t.memoFile()->path() : std::string("none"))
              << '\n';
}

} // namespace

void RegisterTableMaintenanceCommands(CLI::App &tableGroup)
{
    // The table lambda captures o and group by reference and is used only here; each command
    // callback holds its own copy of the shared_ptr.
    auto o = std::make_shared<DbfOptions>();
    CLI::App *group = &tableGroup;
    auto table = [&](const char *name, const char *help) {
        CLI::App *cmd = group->add_subcommand(name, help);
        cmd->add_option("TABLE", o->path,
                        "Table file, ALIAS:TABLE or FILE.sqlite:TABLE: dBASE or FoxPro (.dbf); "
                        "info, pack, create, rename and delete also take Paradox (.db) and "
                        "ASCII tables (.txt with .sch)")
            ->required();
        // This runs after the subcommand is parsed and before its callback. The path is resolved
        // first, and the checks depend on it: SQL tables are refused unless ServesSqlTables, and
        // Paradox/ASCII paths unless the command serves them.
        cmd->parse_complete_callback([o, cmd] {
            o->table = TableReferenceOf(o->path, o->open);
            o->path = o->table.path;
            if (o->table.IsSql() && !ServesSqlTables(cmd->get_name()))
                RefuseSqlTable(o->table, "table " + cmd->get_name());
            if (!o->table.IsSql() && DbaseOnly(cmd->get_name()))
                RefuseOtherFileTables(o->path, cmd->get_name());
        });
        AddTableOptions(*cmd, o->open);
        return cmd;
    };
    auto yes = [&](CLI::App *cmd) {
        cmd->add_flag("--yes,-y", o->yes, "Answer the question with yes");
    };

    CLI::App *info = table("info", "Print the table's header");
    info->add_flag("--create-table", o->createTable,
                   "Print a CREATE TABLE text that re-creates the table's fields and key");
    info->callback([o] { Info(*o); });

    CLI::App *pack = table("pack", "Remove deleted records and unused memos");
    yes(pack);
    // Confirm first, then dispatch by path: Paradox, then ASCII, else dBASE/FoxPro.
    pack->callback([o] {
        if (!Confirmed(*o, "Pack the table \"" + o->path + "\"?"))
            return;
        if (IsParadoxTablePath(o->path))
            return PackParadoxTableCommand(o->path);
        if (engine::IsAsciiTablePath(o->path)) {
            engine::PackAsciiTable(o->path);
            std::cout << "The ASCII table is packed.\n";
            return;
        }
        engine::PackDbfTable(o->path);
        std::cout << "Pack DBASE table is succesful!\n";
    });

    CLI::App *zap = table("zap", "Remove every record");
    yes(zap);
    zap->callback([o] {
        // The question names the table by its reference text, which also serves tables of SQL
        // databases.
        if (!Confirmed(*o, "Delete all records of the table \"" + o->table.text + "\"?"))
            return;
        if (o->table.IsSql())
            ExecuteOnSqlTable(*o, "DELETE FROM ");
        else
            engine::ZapDbfTable(o->path);
        std::cout << "The table is empty!\n";
    });

    table("reindex", "Rebuild the production index file of the table")->callback([o] {
        if (o->table.IsSql()) {
            // PostgreSQL gets "REINDEX TABLE name", other SQL dialects "REINDEX name".
            ExecuteOnSqlTable(*o, SqlConnectionOf(o->table).PostgresDialect() ? "REINDEX TABLE "
                                                                              : "REINDEX ");
            std::cout << "Regenerate all out-of-date indexes is succesful!\n";
            return;
        }
        engine::RegenerateDbfIndexes(o->path);
        std::cout << "Regenerate all out-of-date indexes is succesful!\n";
    });

    CLI::App *sort = table("sort", "Sort the records in place by up to five fields");
    sort->add_option("FIELDS", o->fields, "NAME or NAME:desc, in order")->required();
    AddCaseInsensitiveFlag(*sort, o->caseInsensitive);
    sort->add_flag("--remove-duplicates", o->removeDuplicates,
                   "Keep one record of each run of equal keys");
    yes(sort);
    sort->callback([o] {
        // "NAME" sorts ascending, "NAME:asc" likewise, "NAME:desc" descending; any other suffix
        // throws, e.g. "NAME:down".
        std::vector<engine::DbfSortField> sortFields;
        for (const std::string &f : o->fields) {
            engine::DbfSortField s;
            const auto colon = f.find(':');
            s.name = f.substr(0, colon);
            if (colon != std::string::npos) {
                const std::string dir = f.substr(colon + 1);
                if (dir != "desc" && dir != "asc")
                    throw engine::Error("Sort field \"" + f + "\": the direction is asc or desc");
                s.descending = dir == "desc";
            }
            // --case-insensitive applies to every sort field alike.
            s.caseInsensitive = o->caseInsensitive;
            sortFields.push_back(std::move(s));
        }
        // The number of sort fields is checked against kDbfMaxSortFields before any question is
        // asked.
        if (sortFields.size() > engine::kDbfMaxSortFields)
            throw engine::Error("Too much fields!");
        if (!Confirmed(*o, "Sort the table \"" + o->path + "\" in place?"))
            return;
        const std::uint32_t dropped =
            engine::SortDbfTable(o->path, sortFields, o->removeDuplicates);
        // SortDbfTable's count is reported only when --remove-duplicates was given.
        if (o->removeDuplicates)
            std::cout << dropped << " duplicate records removed\n";
    });

    CLI::App *recall = table("recall", "Take back the deletion of a record");
    recall->add_option("RECNO", o->recNo, "Record number in the file, from 1")->required();
    recall->callback([o] {
        // Recall opens the file writable directly and asks nothing. RECNO counts from 1: RECNO 5
        // clears the deletion of index 4, and anything outside 1..RecordCount throws.
        engine::DbfTable t;
        engine::DbfOpenOptions options;
        options.readOnly = false;
        t.Open(o->path, options);
        if (o->recNo < 1 || o->recNo > t.RecordCount())
            throw engine::Error("Table \"" + o->path + "\" has no record " +
                                std::to_string(o->recNo));
        t.SetDeleted(static_cast<std::uint32_t>(o->recNo - 1), false);
    });

    CLI::App *create = table("create", "Create an empty table from field definitions");
    create
        ->add_option("--format", o->format,
                     "dbase3 (default), dbase4, dbase7, foxpro or vfp; for .db files paradox7 "
                     "(default), paradox5, paradox4, paradox35 or paradox3; for .txt (ASCII "
                     "tables): varying (default) or fixed")
        ->each([o](const std::string &) { o->formatGiven = true; });
    create->add_option("--field,-f", o->fields,
                       "NAME:TYPE[:LENGTH[:DECIMALS]]; for .db files NAME:TYPE[*][:SIZE[:DEC]] "
                       "with a Paradox type letter, * marking the key fields (first)");
    create->add_option("--block-size", o->blockSize, "Paradox tables: block size in bytes");
    create->add_option("--like", o->like, "Take the fields of this table (clone)");
    yes(create);
    create->callback([o] {
        // Dispatch by path: .db to Paradox, .txt to ASCII, anything else to dBASE/FoxPro. Paradox
        // gets an empty format when none was given, so "dbase3" never reaches it.
        if (IsParadoxTablePath(o->path)) {
            if (engine::FileExists(o->path) &&
                !Confirmed(*o, "Table \"" + o->path + "\" exists. Replace it?"))
                return;
            return CreateParadoxTableCommand(o->path, o->fields, o->like,
                                             o->formatGiven ? o->format : "", CodePageOf(*o),
                                             o->blockSize);
        }
        if (IsTxtPath(o->path))
            return CreateAsciiTable(*o);
        std::vector<engine::DbfFieldSpec> specs;
        // The format is validated even with --like, so a bad --format fails before the source
        // table is opened.
        engine::DbfFlavor flavor = FlavorOf(o->format);
        int codePage = CodePageOf(*o);
        if (!o->like.empty()) {
            // The --like table is resolved and SQL tables are refused. o->like then holds the file
            // path, so it stays non-empty for the clone message.
            const core::TableReference like = TableReferenceOf(o->like);
            if (like.IsSql())
                RefuseSqlTable(like, "table create --like");
            o->like = like.path;
            engine::DbfTable source;
            source.Open(o->like);
            // The source's flavor applies only without --format, but its code page always replaces
            // the --codepage value.
            if (!o->formatGiven)
                flavor = source.header().flavor;
            codePage = source.codePage();
            // visibleFields yields indexes into fields(); each field's name, type, length,
            // decimals, nullable and binary flags are copied in order.
            for (const int i : source.visibleFields()) {
                const engine::DbfFieldDescriptor &f = source.fields()[static_cast<std::size_t>(i)];
                specs.push_back(
                    {f.name, f.type, f.length, f.decimals, f.IsNullable(), f.IsBinary()});
            }
        }
        // --field definitions are appended after the cloned fields, and a malformed one throws
        // before the existence question.
        for (const std::string &f : o->fields)
            specs.push_back(ParseFieldSpec(f));
        if (engine::FileExists(o->path) &&
            !Confirmed(*o, "Table \"" + o->path + "\" exists. Replace it?"))
            return;
        // The file is created only after every spec has parsed and any replacement was confirmed.
        engine::DbfTable::Create(o->path, flavor, specs, codePage);
        if (!o->like.empty())
            std::cout << "Table clone is done!\n";
    });

    CLI::App *rename = table("rename", "Rename the table and its memo and index files");
    rename->add_option("NEWNAME", o->newName, "New name or path")->required();
    rename->callback([o] {
        // SQL tables are renamed with "ALTER TABLE old RENAME TO new"; the old name is quoted by
        // the connection, the new one by QuoteIdentifier.
        if (o->table.IsSql())
            ExecuteOnSqlTable(*o, "ALTER TABLE ",
                              " RENAME TO " + engine::QuoteIdentifier(o->newName));
        else if (IsParadoxTablePath(o->path))
            engine::RenameParadoxTable(o->path, o->newName);
        else if (engine::IsAsciiTablePath(o->path))
            engine::RenameAsciiTable(o->path, o->newName);
        else
            engine::RenameDbfTable(o->path, o->newName);
        std::cout << "Table is succesfully renamed!\n";
    });

    CLI::App *del = table("delete", "Delete the table and its memo and index files");
    yes(del);
    del->callback([o] {
        if (!Confirmed(*o, "Delete the table \"" + o->table.text + "\"?"))
            return;
        // Paradox returns through its own command, so this success line is printed for SQL, ASCII
        // and dBASE tables only.
        if (o->table.IsSql())
            ExecuteOnSqlTable(*o, "DROP TABLE ");
        else if (IsParadoxTablePath(o->path))
            return DeleteParadoxTableCommand(o->path);
        else if (engine::IsAsciiTablePath(o->path))
            engine::DeleteAsciiTable(o->path);
        else
            engine::DeleteDbfTable(o->path);
        std::cout << "Table is succesfully deleted!\n";
    });

    CLI::App *removeFlag =
        table("remove-index-flag", "Detach the production index (header byte 28)");
    yes(removeFlag); // accepted like the other maintenance commands; nothing is asked
    removeFlag->callback([o] {
        // No confirmation is asked; the flag is removed as soon as the command runs.
        engine::RemoveDbfIndexFlag(o->path);
        std::cout << "Flag removed!\n";
    });
}

} // namespace vellum::cli
