// vellum-cli table replace and table dedupe: replacing text in fields and removing duplicate
// records of any table the other table commands take, through the core's find and replace
// component and duplicate removal.
#include "cli/commands.h"
#include "cli/table_options.h"

#include "core/datasources/duplicate_removal.h"
#include "core/grids/find_repl_fields.h"
#include "core/string_helpers.h"
#include "engine/error.h"

#include <iostream>
#include <memory>

namespace vellum::cli {

namespace {

// Shared by replace and dedupe. fields, finds and replacements are parallel lists paired by
// position; keys is the raw --key text.
struct EditOptions {
    std::string path;
    core::TableOpenOptions open;
    std::vector<std::string> fields, finds, replacements;
    std::string keys;
    bool caseSensitive = false, whole = false, pack = false, yes = false;
};

// The table is opened read-only unless write is set.
std::unique_ptr<engine::Dataset> OpenForEdit(const EditOptions &o, bool write)
{
    core::TableAccess access;
    access.readOnly = !write;
    return OpenCliTable(TableReferenceOf(o.path, o.open), access);
}

void Replace(const EditOptions &o)
{
    // Each --field needs its own --find and --replace: "--field A --field B --find x --replace y"
    // gives sizes 2, 1 and 1 and is refused.
    if (o.fields.empty() || o.fields.size() != o.finds.size() ||
        o.fields.size() != o.replacements.size())
        throw CLI::ValidationError("--field",
                                   "give each --field its own --find and --replace, in order");
    // Without --yes the table is opened read-only, since only matches are counted.
    const std::unique_ptr<engine::Dataset> table = OpenForEdit(o, o.yes);
    core::TDBFindReplFields replace;
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < o.fields.size(); ++i)
        entries.push_back(o.fields[i] + "|" + o.finds[i] + "|" + o.replacements[i]);
    replace.SetFindNames(entries);
    replace.SetDataset(table.get());
    replace.Find_CaseInsensitive = !o.caseSensitive;
    // Partial matching is on unless --whole asks for the whole field value to match.
    replace.Find_PartialKey = !o.whole;
    replace.Replace_MatchingOnly = true;
    bool fieldMissing = false;
    // A missing field sets a flag that ends the command with an error exit. Texts that become too
    // long are reported as "refused", everything else as "error".
    replace.OnError = [&](int code, const std::string &text) {
        if (code == core::kFrFieldNotFound)
            fieldMissing = true;
        std::cerr << (code == core::kFrTextTooLong ? "refused: " : "error: ") << text << '\n';
    };
    // Dry run: the matches are counted and printed, the question goes to stderr, and the exit code
    // is an error because nothing was changed.
    if (!o.yes) {
        const std::int64_t matching = replace.CountMatches();
        if (fieldMissing)
            return SetExitCode(kExitError);
        std::cout << "Matching records: " << matching << '\n';
        std::cerr << "Replace in the matching records of \"" << o.path
                  << "\"? Nothing was changed (confirm with --yes)\n";
        return SetExitCode(kExitError);
    }
    // The exit code becomes an error when a field is missing or when any record was refused.
    const core::ReplaceAllResult result = replace.ReplaceAll();
    if (fieldMissing)
        return SetExitCode(kExitError);
    std::cout << "Records changed: " << result.changed << '\n'
              << "Records refused: " << result.refused.size() << '\n';
    if (!result.refused.empty())
        SetExitCode(kExitError);
}

void Dedupe(const EditOptions &o)
{
    // The keys are split on ';', blank parts are dropped and the rest trimmed: " F ; ;G" gives
    // {"F","G"}.
    std::vector<std::string> keys;
    for (const std::string &k : core::SplitText(o.keys, ';'))
        if (!core::IsBlank(k))
            keys.emplace_back(core::Trim(k));
    if (keys.empty())
        throw CLI::ValidationError("--key", "name one or more key fields: F or \"F;G\"");
    // Confirmation is checked before the table is opened, so without --yes the file is never
    // opened for writing.
    if (!o.yes) {
        std::cerr << "Remove the records of \"" << o.path
                  << "\" whose key fields repeat? (confirm with --yes)\n";
        return SetExitCode(kExitError);
    }
    const std::unique_ptr<engine::Dataset> table = OpenForEdit(o, true);
    const std::int64_t removed =
        core::RemoveDuplicateRecords(*table, keys, {o.caseSensitive, o.pack});
    std::cout << "Duplicate records removed: " << removed << '\n';
}

} // namespace

void RegisterTableEditCommands(CLI::App &tableGroup)
{
    auto o = std::make_shared<EditOptions>();
    // The lambda captures the shared_ptr by reference and runs only during registration; it adds
    // TABLE, the table options, --case-sensitive and --yes to each command it builds.
    auto command = [&](const char *name, const char *help) {
        CLI::App *cmd = tableGroup.add_subcommand(name, help);
        cmd->add_option("TABLE", o->path, "Table file, ALIAS:TABLE or FILE.sqlite:TABLE")
            ->required();
        AddTableOptions(*cmd, o->open);
        cmd->add_flag("--case-sensitive", o->caseSensitive,
                      "Compare texts exactly (default: ignoring case)");
        cmd->add_flag("--yes,-y", o->yes, "Make the change (without it nothing is changed)");
        return cmd;
    };

    CLI::App *replace = command(
        "replace", "Replace text in fields of the records that match every --field/--find pair");
    // allow_extra_args(false) makes each --field take a single value, so repeated options keep
    // their pairing with --find and --replace by order.
    replace->add_option("--field", o->fields, "A field to search and change (repeatable)")
        ->required()
        ->allow_extra_args(false);
    replace->add_option("--find", o->finds, "The text to find in the --field of the same place")
        ->required()
        ->allow_extra_args(false);
    replace
        ->add_option("--replace", o->replacements,
                     "The text that replaces every occurrence of that --find")
        ->required()
        ->allow_extra_args(false);
    replace->add_flag("--whole", o->whole,
                      "A field matches only when its whole value is the --find text");
    replace->callback([o] { Replace(*o); });

    CLI::App *dedupe = command(
        "dedupe", "Remove the records whose key fields repeat, keeping the first of each key");
    // The key text is split on ';' later in Dedupe, so one option can name several fields.
    dedupe->add_option("--key", o->keys, "The key fields, \"F\" or \"F;G\"")->required();
    dedupe->add_flag("--pack", o->pack, "dBASE/FoxPro: pack the table afterwards");
    dedupe->callback([o] { Dedupe(*o); });
}

} // namespace vellum::cli
