// vellum-cli table: print the records or the fields of a table file.
#include "cli/commands.h"
#include "cli/table_argument.h"

#include "engine/ascii/ascii_dataset.h"
#include "engine/ascii/ascii_table_driver.h"
#include "engine/dataset.h"
#include "engine/dbf/dbf_dataset.h"
#include "engine/error.h"
#include "engine/file_io.h"
#include "engine/paradox/paradox_dataset.h"
#include "engine/text/delimited_text_dataset.h"
#include "engine/text/fixed_width_text_dataset.h"

#include <iostream>
#include <memory>
#include <sstream>

namespace vellum::cli {

namespace {

struct TableOptions {
    std::string path;
    std::string type; // csv (delimited text) or sdf (fixed-width text)
    std::string separator = ",";
    std::string schemaFile;
    bool noHeader = false;
    bool trim = false;
    int codePage = engine::kCodePageAuto;
    std::string filter;
    bool caseInsensitive = false;
    bool noPartialCompare = false;
    std::string order;
    long long limit = -1;
};

std::vector<std::string> ReadSchema(const std::string &file)
{
    std::vector<std::string> lines;
    if (file.empty())
        return lines;
    std::istringstream in(engine::ReadWholeFile(file));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Opens the table that the options name: a table of an SQL alias through its connection, a
// file by its type. Further drivers add their types here.
std::unique_ptr<engine::Dataset> OpenTable(const TableOptions &given)
{
    const TableArgument table = ResolveTableArgument(given.path);
    TableOptions o = given;
    o.path = table.path;
    std::unique_ptr<engine::Dataset> dataset;
    if (table.IsSql())
        dataset = OpenSqlTable(table);
    const bool dbfName = o.path.size() > 4 && (o.path.substr(o.path.size() - 4) == ".dbf" ||
                                               o.path.substr(o.path.size() - 4) == ".DBF");
    if (dataset) {
        // opened by its connection
    } else if (o.type == "dbf" || (o.type.empty() && dbfName)) {
        auto t = std::make_unique<engine::DbfDataset>();
        t->SetFileName(o.path);
        if (o.codePage > 0)
            t->SetDefaultCodePage(o.codePage);
        dataset = std::move(t);
    } else if (o.type == "db" || (o.type.empty() && IsParadoxTablePath(o.path))) {
        auto t = std::make_unique<engine::ParadoxDataset>();
        t->SetFileName(o.path);
        if (o.codePage > 0)
            t->SetDefaultCodePage(o.codePage);
        dataset = std::move(t);
    } else if (o.type == "ascii" || (o.type.empty() && engine::IsAsciiTablePath(o.path))) {
        auto t = std::make_unique<engine::AsciiDataset>();
        t->SetFileName(o.path);
        dataset = std::move(t);
    } else if (o.type == "sdf") {
        auto t = std::make_unique<engine::TFixedFormatDataSet>();
        t->SetFileName(o.path);
        t->SetSchema(ReadSchema(o.schemaFile));
        t->SetTrimSpace(o.trim);
        t->SetCodePage(o.codePage);
        dataset = std::move(t);
    } else {
        auto t = std::make_unique<engine::TSdfDataSet>();
        t->SetFileName(o.path);
        t->SetDelimiter(engine::SdfSeparatorFromText(o.separator));
        t->SetSchema(ReadSchema(o.schemaFile));
        t->SetFirstLineAsSchema(!o.noHeader);
        t->SetCodePage(o.codePage);
        dataset = std::move(t);
    }
    if (!dataset->Active()) {
        dataset->SetReadOnly(true);
        dataset->Open();
    }
    if (!o.order.empty()) {
        // "A;-B": a leading "-" orders that field descending.
        std::vector<engine::OrderField> order;
        std::string name;
        std::istringstream in(o.order);
        while (std::getline(in, name, ';')) {
            std::istringstream parts(name);
            std::string piece;
            while (std::getline(parts, piece, ',')) {
                if (piece.empty())
                    continue;
                engine::OrderField f;
                f.descending = piece.front() == '-';
                f.name = f.descending ? piece.substr(1) : piece;
                f.caseInsensitive = o.caseInsensitive;
                order.push_back(f);
            }
        }
        dataset->SetOrder(order);
    }
    if (!o.filter.empty()) {
        dataset->SetFilterOptions({o.caseInsensitive, o.noPartialCompare});
        dataset->SetFilter(o.filter);
        dataset->SetFiltered(true);
    }
    return dataset;
}

void AppendCsvField(std::string &out, const std::string &text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void AddTableOptions(CLI::App *cmd, TableOptions &o)
{
    cmd->add_option("PATH", o.path, "Table file, or ALIAS:TABLE")->required();
    cmd->add_option("--type", o.type,
                    "csv: delimited text (default), sdf: fixed-width text, dbf: dBASE/FoxPro "
                    "(default for .dbf files), db: Paradox (default for .db), ascii: .txt with a "
                    ".sch schema (default for such files)")
        ->check(CLI::IsMember({"csv", "sdf", "dbf", "db", "ascii"}));
    cmd->add_option("--sep", o.separator,
                    "Separator of delimited text: a character, or tab, space, esc (default ,)");
    cmd->add_option("--schema", o.schemaFile,
                    "Schema file of name=length lines (field widths of fixed-width text)");
    cmd->add_flag("--no-header", o.noHeader,
                  "Delimited text: the first line is a record; names come from the schema");
    cmd->add_flag("--trim", o.trim, "Fixed-width text: remove blanks around values");
    cmd->add_option("--codepage", o.codePage,
                    "Code page of the file: 0 automatic (default), 65001 UTF-8, or e.g. 1250");
}

} // namespace

void RegisterTableCommands(CLI::App &app)
{
    auto opts = std::make_shared<TableOptions>();
    CLI::App *group = app.add_subcommand("table", "Look into table files");
    group->require_subcommand(1);

    CLI::App *dump = group->add_subcommand("dump", "Print the records as CSV with a header line");
    AddTableOptions(dump, *opts);
    dump->add_option("--filter", opts->filter, "Filter expression, e.g. \"CITY = 'Par*'\"");
    dump->add_flag("--case-insensitive,-i", opts->caseInsensitive,
                   "Filter and order compare texts ignoring case");
    dump->add_flag("--no-partial", opts->noPartialCompare,
                   "A trailing * in a filter constant is an ordinary character");
    dump->add_option("--order", opts->order, "Fields to order by: A;B (-B: descending)");
    dump->add_option("--limit", opts->limit, "Print at most N records");
    dump->callback([opts] {
        std::unique_ptr<engine::Dataset> d = OpenTable(*opts);
        std::string out;
        for (int i = 0; i < d->FieldCount(); ++i) {
            if (i > 0)
                out += ',';
            AppendCsvField(out, d->FieldAt(i).FieldName());
        }
        out += '\n';
        std::string text;
        long long printed = 0;
        for (d->First(); !d->Eof() && (opts->limit < 0 || printed < opts->limit); d->Next()) {
            for (int i = 0; i < d->FieldCount(); ++i) {
                if (i > 0)
                    out += ',';
                d->FieldAt(i).GetText(text);
                AppendCsvField(out, text);
            }
            out += '\n';
            ++printed;
            if (out.size() > 65536) {
                std::cout << out;
                out.clear();
            }
        }
        std::cout << out << std::flush;
    });

    CLI::App *fields = group->add_subcommand(
        "fields", "List the fields: number, name, type ordinal, type, size, flags");
    AddTableOptions(fields, *opts);
    fields->callback([opts] {
        std::unique_ptr<engine::Dataset> d = OpenTable(*opts);
        std::cout << "No\tName\tType\tTypeName\tSize\tFlags\n";
        for (int i = 0; i < d->FieldCount(); ++i) {
            const engine::Field &f = d->FieldAt(i);
            std::string flags;
            if (f.Required())
                flags += "required";
            if (f.ReadOnly() || f.Def().readOnly)
                flags += flags.empty() ? "readonly" : ",readonly";
            std::cout << f.FieldNo() << '\t' << f.FieldName() << '\t' << f.FieldTypeOrdinal()
                      << '\t' << engine::FieldTypeIdentifier(f.FieldTypeOrdinal()) << '\t'
                      << f.Size() << '\t' << (flags.empty() ? "-" : flags) << '\n';
        }
    });

    CLI::App *indexes =
        group->add_subcommand("indexes", "List the indexes: name, key fields, expression, flags");
    AddTableOptions(indexes, *opts);
    indexes->callback([opts] {
        std::unique_ptr<engine::Dataset> d = OpenTable(*opts);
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
}

} // namespace vellum::cli
