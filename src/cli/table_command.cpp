// vellum-cli table: the table group, and printing the records, fields and indexes of a table.
#include "cli/commands.h"
#include "cli/csv_output.h"
#include "cli/table_options.h"

#include "engine/dataset.h"
#include "engine/dbf/dbf_dataset.h"
#include "engine/field_type.h"

#include <iostream>
#include <memory>

namespace vellum::cli {

namespace {

// The options of table dump, fields and indexes; limit stays -1 unless --limit is given.
struct TableOptions {
    std::string path;
    core::TableOpenOptions open;
    RecordViewOptions view;
    long long limit = -1;
};

// The table that the options name, with their order and filter.
std::unique_ptr<engine::Dataset> OpenTable(const TableOptions &o)
{
    // The table reference is resolved from the path and the shared open options, and the view
    // options add order and filter.
    return OpenCliTableView(TableReferenceOf(o.path, o.open), o.view);
}

void AddTableArgument(CLI::App *cmd, TableOptions &o)
{
    // Every subcommand gets the same TABLE argument and table options, written into the one shared
    // struct.
    cmd->add_option("TABLE", o.path, "Table file, ALIAS:TABLE or FILE.sqlite:TABLE")->required();
    AddTableOptions(*cmd, o.open);
}

} // namespace

CLI::App &RegisterTableCommands(CLI::App &app)
{
    // One options object serves all three subcommands; this is workable because
    // require_subcommand(1) lets exactly one of them run.
    auto opts = std::make_shared<TableOptions>();
    CLI::App *group = app.add_subcommand("table", "Look into table files");
    group->require_subcommand(1);

    CLI::App *dump = group->add_subcommand("dump", "Print the records as CSV with a header line");
    AddTableArgument(dump, *opts);
    AddRecordViewOptions(*dump, opts->view);
    dump->add_option("--limit", opts->limit, "Print at most N records");
    dump->callback([opts] {
        // Warnings are printed before any CSV so that they come first on the terminal while stdout
        // stays pure CSV.
        const std::unique_ptr<engine::Dataset> dataset = OpenTable(*opts);
        // What was read leniently goes to stderr, so that the CSV stays clean.
        for (const std::string &w : dataset->Warnings())
            std::cerr << "warning: " << opts->path << ": " << w << '\n';
        PrintCsv(*dataset, std::cout, opts->limit);
    });

    CLI::App *fields = group->add_subcommand(
        "fields", "List the fields: number, name, type ordinal, type, size, flags");
    AddTableArgument(fields, *opts);
    fields->callback([opts] {
        std::unique_ptr<engine::Dataset> d = OpenTable(*opts);
        std::cout << "No\tName\tType\tTypeName\tSize\tFlags\n";
        // One tab-separated line per field, in field order, under the header line.
        for (int i = 0; i < d->FieldCount(); ++i) {
            const engine::Field &f = d->FieldAt(i);
            std::string flags;
            if (f.Required())
                flags += "required";
            // A field counts as read-only if either the field or its definition says so. Flags are
            // joined by commas, e.g. "required,readonly", and "-" stands for none.
            if (f.ReadOnly() || f.Def().readOnly)
                flags += flags.empty() ? "readonly" : ",readonly";
            std::cout << f.FieldNo() << '\t' << f.FieldName() << '\t' << f.FieldTypeOrdinal()
                      << '\t' << engine::FieldTypeIdentifier(f.FieldTypeOrdinal()) << '\t'
                      << f.Size() << '\t' << (flags.empty() ? "-" : flags) << '\n';
        }
    });

    CLI::App *indexes =
        group->add_subcommand("indexes", "List the indexes: name, key fields, expression, flags");
    AddTableArgument(indexes, *opts);
    indexes->callback([opts] {
        std::unique_ptr<engine::Dataset> d = OpenTable(*opts);
        // dbf is null for datasets other than dBASE/FoxPro; then no tag is used and the For column
        // stays empty.
        const auto *dbf = dynamic_cast<const engine::DbfDataset *>(d.get());
        const std::vector<engine::IndexDef> defs = d->IndexDefs();
        std::cout
            << "Name\tFields\tExpression\tPrimary\tUnique\tDescending\tCaseInsensitive\tFor\n";
        for (std::size_t i = 0; i < defs.size(); ++i) {
            const engine::IndexDef &def = defs[i];
            // dBASE/FoxPro tags carry their key and FOR expressions as written in the index.
            const bool tag = dbf && i < dbf->Tags().size();
            std::cout << def.name << '\t' << def.FieldsText() << '\t'
                      << (tag ? dbf->Tags()[i].expression : def.expression) << '\t' << def.primary
                      << '\t' << def.unique << '\t' << def.descending << '\t' << def.caseInsensitive
                      << '\t' << (tag ? dbf->Tags()[i].forExpression : "") << '\n';
        }
    });
    // The group is returned so that the edit, I/O and maintenance commands can be added to it.
    return *group;
}

} // namespace vellum::cli
