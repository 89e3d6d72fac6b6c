// The one option set of table arguments, and opening the tables they name.
#include "cli/table_options.h"

#include "cli/alias_file.h"
#include "core/string_helpers.h"
#include "core/tables/table_reference.h"
#include "engine/error.h"

#include <cstdlib>
#include <vector>

namespace vellum::cli {

void AddTableOptions(CLI::App &cmd, core::TableOpenOptions &o)
{
    // CLI::IsMember takes a container, so the kTableTypes array is copied into a vector; --type
    // then rejects any value outside that list while the command line is parsed.
    const std::vector<std::string> types(std::begin(core::kTableTypes),
                                         std::end(core::kTableTypes));
    cmd.add_option("--type", o.type,
                   "Kind of table file (default: by extension): csv delimited text, tab "
                   "TAB-delimited text, fixed fixed-width text (widths from --schema), dbf "
                   "dBASE/FoxPro, db Paradox, ascii .txt with a .sch schema")
        ->check(CLI::IsMember(types));
    cmd.add_option("--sep", o.separator,
                   "Separator of delimited text: a character, or tab, space, esc (default , "
                   "and TAB for .tab, .tsv)");
    cmd.add_option("--schema", o.schemaFile,
                   "File of name=width lines: widths of fixed-width text, names and lengths of "
                   "delimited text");
    cmd.add_option("--codepage", o.codePage,
                   "Code page of the file: 0 automatic (default), 65001 UTF-8, or e.g. 1250");
    cmd.add_flag("--no-header", o.noHeader,
                 "Delimited text: the first line is a record; names come from the schema");
    cmd.add_flag("--trim", o.trim, "Fixed-width text: remove blanks around values");
}

void AddCaseInsensitiveFlag(CLI::App &cmd, bool &caseInsensitive)
{
    cmd.add_flag("--case-insensitive,-i", caseInsensitive, "Compare texts ignoring case");
}

void AddRecordViewOptions(CLI::App &cmd, RecordViewOptions &view)
{
    cmd.add_option("--filter", view.filter, "Filter expression, e.g. \"CITY = 'Par*'\"");
    AddCaseInsensitiveFlag(cmd, view.caseInsensitive);
    // The shared flag fills view.caseInsensitive, which later reaches both the order fields and
    // the filter options.
    cmd.add_flag("--no-partial", view.noPartialCompare,
                 "A trailing * in a filter constant is an ordinary character");
    cmd.add_option("--order", view.order, "Fields to order by: A;B (-B: descending)");
}

std::vector<engine::OrderField> OrderFieldsOf(const std::string &text, bool caseInsensitive)
{
    std::vector<engine::OrderField> order;
    // Both ';' and ',' separate fields, so "A;B,-C" gives A, B and a descending C; empty pieces
    // from doubled or trailing separators are skipped.
    for (const std::string &group : core::SplitText(text, ';'))
        for (const std::string &piece : core::SplitText(group, ',')) {
            if (piece.empty())
                continue;
            engine::OrderField f;
            // Only a leading '-' is removed from the name, and every field gets the command's one
            // case setting.
            f.descending = piece.front() == '-';
            f.name = f.descending ? piece.substr(1) : piece;
            f.caseInsensitive = caseInsensitive;
            order.push_back(f);
        }
    return order;
}

std::unique_ptr<engine::Dataset> OpenCliTableView(const core::TableReference &ref,
                                                  const RecordViewOptions &view)
{
    std::unique_ptr<engine::Dataset> dataset = MakeCliTable(ref);
    // Order and filter are set on the made but unopened dataset. The filter options go in before
    // the filter text, and the view is read-only whatever the command does.
    if (!view.order.empty())
        dataset->SetOrder(OrderFieldsOf(view.order, view.caseInsensitive));
    if (!view.filter.empty()) {
        dataset->SetFilterOptions({view.caseInsensitive, view.noPartialCompare});
        dataset->SetFilter(view.filter);
        dataset->SetFiltered(true);
    }
    dataset->SetReadOnly(true);
    dataset->Open();
    return dataset;
}

engine::Session &CliSession()
{
    // This is a function-local static, so the alias file is loaded on the first call only, and
    // every later call in the run shares this session and its connections.
    static engine::Session session(engine::AliasStore::Load(AliasFilePath({})));
    return session;
}

core::TableReference TableReferenceOf(const std::string &text,
                                      const core::TableOpenOptions &options)
{
    return core::ParseTableReference(text, CliSession().Aliases(), options);
}

engine::SqlConnection &SqlConnectionOf(const core::TableReference &ref)
{
    // When the variable is unset, the password is empty rather than an error.
    const char *password = std::getenv("VELLUM_DB_PASSWORD");
    return CliSession().ConnectAlias(ref.database, {}, password ? password : "");
}

std::unique_ptr<engine::Dataset> MakeCliTable(const core::TableReference &ref,
                                              const core::TableAccess &access)
{
    // SqlConnectionOf is called only so that the alias is connected in the shared session before
    // core::MakeTable uses that session; its result is dropped.
    if (ref.IsSql())
        SqlConnectionOf(ref);
    return core::MakeTable(CliSession(), ref, access);
}

std::unique_ptr<engine::Dataset> OpenCliTable(const core::TableReference &ref,
                                              const core::TableAccess &access)
{
    std::unique_ptr<engine::Dataset> table = MakeCliTable(ref, access);
    // Read-only comes from the caller's access here, whereas OpenCliTableView always sets it.
    table->SetReadOnly(access.readOnly);
    table->Open();
    return table;
}

void RefuseSqlTable(const core::TableReference &ref, const std::string &operation)
{
    // The message names the operation, the table and the alias, e.g. "pack (table ORDERS of the
    // SQL alias SALES)".
    throw engine::Error::notSupported(operation + " (table " + ref.table + " of the SQL alias " +
                                      ref.database + ")");
}

} // namespace vellum::cli
