// vellum-cli table export and table import: records of a table file to CSV, Excel (.xls and
// .xlsx) and XML files, and records of a ";"-separated file into a table.
#include "cli/commands.h"
#include "cli/table_argument.h"
#include "core/datasources/record_transfer.h"
#include "core/datasources/table_source.h"
#include "engine/text/delimited_text_dataset.h"

#include <iostream>
#include <memory>
#include <string>

namespace vellum::cli {

namespace {

struct TableIoOptions {
    std::string path;
    std::string separator = ",";
    std::string format;
    std::string out;
    std::string csv;
};

std::unique_ptr<engine::Dataset> OpenTableFile(const TableIoOptions &o, bool readOnly)
{
    const TableArgument table = ResolveTableArgument(o.path);
    if (table.IsSql())
        return OpenSqlTable(table);
    std::unique_ptr<engine::Dataset> d =
        core::MakeFileTable(table.path, core::TableType::Default, !readOnly);
    if (auto *text = dynamic_cast<engine::TSdfDataSet *>(d.get()))
        text->SetDelimiter(engine::SdfSeparatorFromText(o.separator));
    d->SetReadOnly(readOnly);
    d->Open();
    return d;
}

CLI::App *TableGroup(CLI::App &app)
{
    for (CLI::App *sub : app.get_subcommands({}))
        if (sub->get_name() == "table")
            return sub;
    CLI::App *group = app.add_subcommand("table", "Look into table files");
    group->require_subcommand(1);
    return group;
}

} // namespace

void RegisterTableIoCommands(CLI::App &app)
{
    auto opts = std::make_shared<TableIoOptions>();
    CLI::App *group = TableGroup(app);

    CLI::App *exp = group->add_subcommand("export", "Write a table's records to a file");
    exp->add_option("path", opts->path, "Table file (.dbf, .csv, .txt), or ALIAS:TABLE")
        ->required();
    exp->add_option("--format", opts->format, "csv, xls, xlsx or xml")
        ->required()
        ->check(CLI::IsMember({"csv", "xls", "xlsx", "xml"}));
    exp->add_option("--out", opts->out, "The file to write")->required();
    exp->add_option("--sep", opts->separator,
                    "Separator of a delimited table: a character, tab, space or esc");
    exp->callback([opts] {
        std::unique_ptr<engine::Dataset> d = OpenTableFile(*opts, true);
        if (opts->format == "csv")
            core::ExportCSVFile(*d, {}, opts->out);
        else if (opts->format == "xls")
            core::ExportExcelFile(*d, {}, opts->out);
        else if (opts->format == "xlsx")
            core::ExportXLSXFile(*d, {}, opts->out);
        else
            core::ExportXMLFile(*d, {}, opts->out);
        std::cout << d->RecordCount() << " records written to " << opts->out << '\n';
    });

    CLI::App *imp = group->add_subcommand("import", "Append the records of a CSV file");
    imp->add_option("path", opts->path, "Table file (.dbf, .csv, .txt), or ALIAS:TABLE")
        ->required();
    imp->add_option("--csv", opts->csv,
                    "A \";\"-separated file; its first line is skipped, fields go in order")
        ->required();
    imp->add_option("--sep", opts->separator,
                    "Separator of a delimited table: a character, tab, space or esc");
    imp->callback([opts] {
        std::unique_ptr<engine::Dataset> d = OpenTableFile(*opts, false);
        const std::int64_t before = d->RecordCount();
        core::ImportCSVFile(*d, opts->csv);
        std::cout << d->RecordCount() - before << " records imported into " << opts->path << '\n';
    });
}

} // namespace vellum::cli
