// vellum-cli compare: compare two tables, or the sides of a compare project, and write the
// result file. Exit 0 when the tables are equal, 3 when differences were found.
#include "cli/commands.h"

#include "cli/cli_interaction.h"
#include "cli/table_options.h"

#include "core/compare/compare_project.h"
#include "core/datasources/data_source.h"
#include "core/datasources/secret_store.h"
#include "core/error.h"
#include "core/program_dir.h"
#include "core/string_helpers.h"
#include "engine/field_type.h"
#include "engine/session.h"
#include "engine/unicode.h"

#include <filesystem>
#include <iostream>
#include <memory>

namespace vellum::cli {

namespace {

inline constexpr int kExitDifferences = 3;

struct CompareOptions {
    std::string source, dest;
    std::vector<std::string> keys, fields;
    bool allFields = false;
    bool noOrder = false;
    core::TableOpenOptions open;
    std::string out;
};

// Result files go under the program folder's Temp/CompareDBs unless --out names a file.
void ChooseProgramDir()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
    core::InitProgramDir(ec ? std::string(".") : exe.parent_path().string(), {});
}

core::FieldPairRow PairRow(const engine::Dataset &source, const engine::Dataset &dest,
                           const std::string &entry)
{
    const std::size_t semi = entry.find(';');
    if (semi == std::string::npos)
        throw core::Error("A field pair is written SOURCE;DESTINATION: \"" + entry + "\"");
    core::FieldPairRow row;
    row.sourceName = std::string(core::Trim(entry.substr(0, semi)));
    row.destName = std::string(core::Trim(entry.substr(semi + 1)));
    row.sourceType =
        engine::FieldTypeIdentifier(source.FieldByName(row.sourceName).FieldTypeOrdinal());
    row.destType = engine::FieldTypeIdentifier(dest.FieldByName(row.destName).FieldTypeOrdinal());
    return row;
}

// Runs the comparison into the result file and reports it: path on stdout, exit code 3 when
// there were differences.
void RunCompare(core::CompareProject &project, const std::string &out)
{
    const std::string path = project.StartCompareToDataset(out);
    project.OpenResultView({});
    std::cout << path << '\n';
    std::cerr << project.ResultRows() << " difference(s)\n";
    SetExitCode(project.ResultRows() > 0 ? kExitDifferences : 0);
}

void CompareTables(const CompareOptions &o)
{
    std::unique_ptr<engine::Dataset> source = OpenCliTable(TableReferenceOf(o.source, o.open));
    std::unique_ptr<engine::Dataset> dest = OpenCliTable(TableReferenceOf(o.dest, o.open));

    core::TStringHolder holder;
    core::CompareProject project(holder);
    project.SetDataSets(source.get(), dest.get());
    for (const std::string &key : o.keys)
        project.KeyFields().Add(PairRow(*source, *dest, key));
    for (const std::string &field : o.fields)
        project.CompFields().Add(PairRow(*source, *dest, field));
    if (o.allFields) {
        // Every source field that is not a key, paired with the destination field of its name.
        for (const std::string &name : source->FieldNames()) {
            bool isKey = false;
            for (const core::FieldPairRow &k : project.KeyFields().Rows())
                isKey = isKey || engine::EqualsNoCase(k.sourceName, name);
            if (!isKey && dest->FindField(name) != nullptr)
                project.CompFields().Add(
                    PairRow(*source, *dest, name + ";" + dest->FindField(name)->FieldName()));
        }
    }
    project.Engine().SetOrderByKeys(!o.noOrder);
    if (o.out.empty())
        ChooseProgramDir();
    RunCompare(project, o.out);
}

} // namespace

void RunCompareProject(core::TStringHolder &holder, const std::string &out, bool noOrder)
{
    // Both sides open the way the desktop opens them: text files, table files of folder
    // aliases, tables and queries of SQL databases (with their logins).
    engine::Session session;
    core::MemorySecretStore secrets;
    CliInteraction interaction(false);
    core::DataSource source(session), dest(session);
    for (auto [side, name] : {std::pair{&source, "DbSource"}, std::pair{&dest, "DbDest"}}) {
        side->Load(holder, name, secrets, interaction);
        if (side->Kind() == core::SourceKind::None)
            throw core::Error("The project has no data source in section " + std::string(name));
        side->Open();
    }
    core::CompareProject project(holder);
    project.LoadPairs();
    project.SetDataSets(source.Dataset(), dest.Dataset());
    if (noOrder) // otherwise the project's own ordering option holds
        project.Engine().SetOrderByKeys(false);
    if (out.empty())
        ChooseProgramDir();
    RunCompare(project, out);
}

void RegisterCompareCommands(CLI::App &app)
{
    auto opts = std::make_shared<CompareOptions>();

    CLI::App *compare = app.add_subcommand(
        "compare", "Compare two tables by key fields and write the differences (exit 3 when "
                   "there are any)");
    compare->add_option("SRC", opts->source, "Source table: file, ALIAS:TABLE or FILE.sqlite:TABLE")
        ->required();
    compare->add_option("DST", opts->dest, "Destination table, written the same way")->required();
    compare->add_option("--key", opts->keys, "Key field pair SOURCE;DESTINATION (repeatable)")
        ->required();
    compare->add_option("--field", opts->fields,
                        "Compared field pair SOURCE;DESTINATION (repeatable)");
    compare->add_flag("--all-fields", opts->allFields,
                      "Compare every non-key source field with the destination field of its name");
    AddTableOptions(*compare, opts->open);
    compare->add_flag("--no-order", opts->noOrder,
                      "Do not order the tables by their key fields (they already are)");
    compare->add_option("--out", opts->out,
                        "Result file (default: a new file under Temp/CompareDBs)");
    compare->callback([opts] { CompareTables(*opts); });
}

} // namespace vellum::cli
