// vellum-cli table export and table import: records of a table to CSV, Excel (.xls and .xlsx)
// and XML files, and records of a ";"-separated file into a table.
#include "cli/commands.h"
#include "cli/table_options.h"
#include "core/datasources/record_transfer.h"

#include <iostream>
#include <memory>
#include <string>

namespace vellum::cli {

namespace {

// Shared by export and import: format and out belong to export, csv to import.
struct TableIoOptions {
    std::string path;
    core::TableOpenOptions open;
    std::string format;
    std::string out;
    std::string csv;
};

void AddTableArgument(CLI::App *cmd, TableIoOptions &o)
{
    // TABLE and the table options write into the shared struct; only the subcommand that runs
    // reads them.
    cmd->add_option("TABLE", o.path, "Table file, ALIAS:TABLE or FILE.sqlite:TABLE")->required();
    AddTableOptions(*cmd, o.open);
}

} // namespace

void RegisterTableIoCommands(CLI::App &tableGroup)
{
    auto opts = std::make_shared<TableIoOptions>();

    CLI::App *exp = tableGroup.add_subcommand("export", "Write a table's records to a file");
    AddTableArgument(exp, *opts);
    // IsMember rejects any other format at parse time, so the final else branch below always means
    // xml.
    exp->add_option("--format", opts->format, "csv, xls, xlsx or xml")
        ->required()
        ->check(CLI::IsMember({"csv", "xls", "xlsx", "xml"}));
    exp->add_option("--out", opts->out, "The file to write")->required();
    exp->callback([opts] {
        std::unique_ptr<engine::Dataset> d = OpenCliTable(TableReferenceOf(opts->path, opts->open));
        if (opts->format == "csv")
            core::ExportCSVFile(*d, {}, opts->out);
        else if (opts->format == "xls")
            core::ExportExcelFile(*d, {}, opts->out);
        else if (opts->format == "xlsx")
            core::ExportXLSXFile(*d, {}, opts->out);
        else
            core::ExportXMLFile(*d, {}, opts->out);
        // The count printed is the dataset's RecordCount, not a count kept by the export.
        std::cout << d->RecordCount() << " records written to " << opts->out << '\n';
    });

    CLI::App *imp = tableGroup.add_subcommand("import", "Append the records of a CSV file");
    AddTableArgument(imp, *opts);
    imp->add_option("--csv", opts->csv,
                    "A \";\"-separated file; its first line is skipped, fields go in order")
        ->required();
    imp->callback([opts] {
        // Import opens the table writable and exclusive, so the records are appended to the table
        // alone.
        core::TableAccess access;
        access.readOnly = false;
        access.exclusive = true;
        std::unique_ptr<engine::Dataset> d =
            OpenCliTable(TableReferenceOf(opts->path, opts->open), access);
        // The number imported is the difference: 120 records before and 150 after prints 30.
        const std::int64_t before = d->RecordCount();
        core::ImportCSVFile(*d, opts->csv);
        std::cout << d->RecordCount() - before << " records imported into " << opts->path << '\n';
    });
}

} // namespace vellum::cli
