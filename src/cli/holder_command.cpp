// vellum-cli holder: look into and change sectioned text store files, plain or encrypted.
#include "cli/commands.h"

#include "core/error.h"
#include "core/holder_cipher.h"
#include "core/string_holder.h"
#include "engine/file_io.h"

#include <iostream>
#include <memory>

namespace vellum::cli {

namespace {

// One instance serves every holder subcommand. keyText starts as HolderFileKey() and --key
// overrides it. encrypted defaults to false, so files are read as plain unless -e is given.
struct HolderOptions {
    std::string file, section, key, value, defaultValue, in, out;
    bool encrypted = false;
    bool createSection = false;
    std::string keyText = core::HolderFileKey();
};

void AddCryptOptions(CLI::App *cmd, HolderOptions &o)
{
    cmd->add_flag("--encrypted,-e", o.encrypted, "The file is stored encrypted");
    cmd->add_option("--key", o.keyText, "Key text of encrypted files (default: HolderFileKey)");
}

// Returns the loaded holder by value. Any false result from LoadFromFile becomes the "File not
// found" error, which ends the command before anything is printed.
core::TStringHolder Load(const HolderOptions &o)
{
    core::TStringHolder holder;
    if (!holder.LoadFromFile(o.file, o.encrypted, o.keyText))
        throw core::Error("File not found: \"" + o.file + "\"");
    return holder;
}

} // namespace

void RegisterHolderCommands(CLI::App &app)
{
    auto opts = std::make_shared<HolderOptions>();
    CLI::App *group = app.add_subcommand("holder", "Sectioned text store files (.vpj, .ini, .sf)");
    // Exactly one of cat, get, set, encrypt or decrypt must follow holder.
    group->require_subcommand(1);

    CLI::App *cat = group->add_subcommand("cat", "Print the lines of a holder file");
    cat->add_option("FILE", opts->file, "Holder file")->required();
    AddCryptOptions(cat, *opts);
    cat->callback([opts] {
        const core::TStringHolder loaded = Load(*opts);
        for (const std::string &line : loaded.Strings())
            std::cout << line << '\n';
    });

    CLI::App *get = group->add_subcommand("get", "Print the value of a key");
    get->add_option("FILE", opts->file, "Holder file")->required();
    get->add_option("SECTION", opts->section, "Section name")->required();
    get->add_option("KEY", opts->key, "Key")->required();
    get->add_option("--default,-d", opts->defaultValue, "Value printed when the key is absent");
    AddCryptOptions(get, *opts);
    get->callback([opts] {
        // When the key is absent the --default text is printed, or an empty line if none was
        // given.
        std::cout << Load(*opts).ReadString(opts->section, opts->key, opts->defaultValue) << '\n';
    });

    CLI::App *set = group->add_subcommand("set", "Write the value of a key and save the file");
    set->add_option("FILE", opts->file, "Holder file")->required();
    set->add_option("SECTION", opts->section, "Section name")->required();
    set->add_option("KEY", opts->key, "Key")->required();
    set->add_option("VALUE", opts->value, "Value")->required();
    set->add_flag("--create-section", opts->createSection,
                  "Append the section when it is missing (and the file when it does not exist)");
    AddCryptOptions(set, *opts);
    // Unlike the other commands, set accepts a failed load when --create-section is given. It then
    // works on an empty holder, and SaveToFile writes the file anew.
    set->callback([opts] {
        core::TStringHolder holder;
        const bool loaded = holder.LoadFromFile(opts->file, opts->encrypted, opts->keyText);
        if (!loaded && !opts->createSection)
            throw core::Error("File not found: \"" + opts->file + "\"");
        if (!holder.SectionExists(opts->section)) {
            if (!opts->createSection)
                throw core::Error("Section [" + opts->section + "] not found in \"" + opts->file +
                                  "\" (use --create-section)");
            // The header is appended as the last line, so the new section starts after all
            // existing content.
            holder.Strings().push_back("[" + opts->section + "]");
        }
        holder.WriteString(opts->section, opts->key, opts->value);
        // Saved with the same encryption flag and key it was loaded with, so set never turns a
        // plain file into an encrypted one or the reverse.
        holder.SaveToFile(opts->file, opts->encrypted, opts->keyText);
    });

    CLI::App *encrypt = group->add_subcommand("encrypt", "Encrypt a plain holder file");
    CLI::App *decrypt = group->add_subcommand("decrypt", "Decrypt an encrypted holder file");
    // Both subcommands get the same options bound to the same fields. IN must name an existing
    // file, which CLI11 checks before the callback runs. They take --key but not -e.
    for (CLI::App *cmd : {encrypt, decrypt}) {
        cmd->add_option("IN", opts->in, "Input file")->required()->check(CLI::ExistingFile);
        cmd->add_option("OUT", opts->out, "Output file")->required();
        cmd->add_option("--key", opts->keyText, "Key text (default: HolderFileKey)");
    }
    // Reads the whole input and writes the transformed bytes to OUT. The --encrypted flag plays no
    // part here.
    encrypt->callback([opts] {
        const std::string bytes = engine::ReadWholeFile(opts->in);
        engine::WriteFileAtomically(opts->out, core::EncryptHolderBytes(bytes, opts->keyText));
    });
    decrypt->callback([opts] {
        const std::string bytes = engine::ReadWholeFile(opts->in);
        engine::WriteFileAtomically(opts->out, core::DecryptHolderBytes(bytes, opts->keyText));
    });
}

} // namespace vellum::cli
