// vellum-cli alias: list, show, add and remove the database aliases of the alias file.
#include "cli/alias_file.h"
#include "cli/commands.h"

#include "engine/alias_store.h"
#include "engine/error.h"

#include <iostream>
#include <memory>

namespace vellum::cli {

namespace {

// One options object serves all four subcommands. Each subcommand binds only the fields it uses:
// list uses file, show and remove use file and name, and add uses all of them.
struct AliasOptions {
    std::string file;
    std::string name;
    std::string driver;
    std::vector<std::string> params;
};

} // namespace

void RegisterAliasCommands(CLI::App &app)
{
    // Held by shared_ptr so the callbacks, which run after this function returns, keep the options
    // alive. Sharing one object is harmless because require_subcommand(1) lets exactly one
    // subcommand run.
    auto o = std::make_shared<AliasOptions>();
    CLI::App *group = app.add_subcommand("alias", "List and change the database aliases");
    group->require_subcommand(1);
    // Declared on the group rather than on each subcommand, so one option gives the file for list,
    // show, add and remove alike.
    group->add_option("--alias-file", o->file,
                      "The alias file (default: Aliases.ini in the program folder)");

    CLI::App *list = group->add_subcommand("list", "Print the aliases: name and driver");
    list->callback([o] {
        const engine::AliasStore store = engine::AliasStore::Load(AliasFilePath(o->file));
        // Each name comes from the store itself, so Find cannot miss here and its result is used
        // unchecked.
        for (const std::string &name : store.Names())
            std::cout << name << '\t' << store.Find(name)->Driver() << '\n';
    });

    CLI::App *show = group->add_subcommand("show", "Print the parameters of an alias");
    show->add_option("NAME", o->name, "Alias name")->required();
    show->callback([o] {
        const engine::AliasStore store = engine::AliasStore::Load(AliasFilePath(o->file));
        const engine::Alias *a = store.Find(o->name);
        // An unknown name is an error rather than empty output.
        if (!a)
            throw engine::Error("No alias named '" + o->name + "'");
        for (const auto &[k, v] : a->params)
            std::cout << k << '=' << v << '\n';
    });

    CLI::App *add = group->add_subcommand("add", "Add an alias or replace one of that name");
    add->add_option("NAME", o->name, "Alias name")->required();
    add->add_option("DRIVER", o->driver, "STANDARD, SQLITE or POSTGRESQL")->required();
    add->add_option("PARAMS", o->params,
                    "Parameters as KEY=VALUE: PATH, DEFAULT DRIVER (STANDARD); DATABASE "
                    "(SQLITE); SERVER NAME, PORT, DATABASE NAME, USER NAME (POSTGRESQL)");
    // Load, change and save: the whole file is read, one alias is set and the whole file is
    // written back.
    add->callback([o] {
        const std::string file = AliasFilePath(o->file);
        engine::AliasStore store = engine::AliasStore::Load(file);
        engine::Alias a;
        a.name = o->name;
        a.SetParam(engine::kParamDriver, o->driver);
        for (const std::string &p : o->params) {
            // The split is at the first '=', so the value may itself hold '='. For example,
            // "PATH=/a=b" gives key PATH and value "/a=b", and "PATH=" gives an empty value; "=x"
            // (eq 0) and "PATH" (npos) are rejected.
            const std::size_t eq = p.find('=');
            if (eq == std::string::npos || eq == 0)
                throw CLI::ValidationError("PARAMS", "'" + p + "' is not KEY=VALUE");
            a.SetParam(p.substr(0, eq), p.substr(eq + 1));
        }
        store.Set(std::move(a));
        store.Save(file);
    });

    CLI::App *remove = group->add_subcommand("remove", "Delete an alias");
    remove->add_option("NAME", o->name, "Alias name")->required();
    remove->callback([o] {
        const std::string file = AliasFilePath(o->file);
        engine::AliasStore store = engine::AliasStore::Load(file);
        // When the name is missing, the error is thrown before Save, so the file stays untouched.
        if (!store.Remove(o->name))
            throw engine::Error("No alias named '" + o->name + "'");
        store.Save(file);
    });
}

} // namespace vellum::cli
