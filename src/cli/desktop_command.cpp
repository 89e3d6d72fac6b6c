// vellum-cli desktop install|remove: registers the desktop program as the opener of Vellum's
// files for the current user, or takes that registration away.
#include "cli/commands.h"

#include "core/error.h"
#include "core/shell/desktop_integration.h"

#include <filesystem>
#include <iostream>
#include <memory>

namespace vellum::cli {

namespace {

// The desktop program installed beside vellum-cli.
std::string DesktopProgramBesideThis()
{
    // /proc/self/exe links to the running binary. If it cannot be read, this is an error rather
    // than a guessed path.
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        throw core::Error("cannot find where vellum-cli is: " + ec.message());
    // For example, /usr/bin/vellum-cli gives /usr/bin/vellum.
    return (self.parent_path() / "vellum").string();
}

void Print(const std::vector<std::string> &report)
{
    for (const std::string &line : report)
        std::cout << line << '\n';
}

} // namespace

void RegisterDesktopCommands(CLI::App &app)
{
    CLI::App *desktop = app.add_subcommand(
        "desktop", "Register Vellum with the desktop of the current user, or unregister it");
    // Exactly one of install or remove must be given.
    desktop->require_subcommand(1);

    // Held by shared_ptr so the install callback, which runs after this function returns, can
    // still read the bound option.
    auto program = std::make_shared<std::string>();
    CLI::App *install = desktop->add_subcommand(
        "install", "Install the desktop entry and file types, and open projects with Vellum");
    install->add_option("--program", *program,
                        "The desktop program to open files with (default: vellum beside "
                        "vellum-cli)");
    install->callback([program] {
        // A given --program is used as written; the program beside vellum-cli is only the default
        // when the option is empty.
        const std::string path = program->empty() ? DesktopProgramBesideThis() : *program;
        // The check comes before anything is installed, and it tests only that the path exists.
        if (!std::filesystem::exists(path))
            throw core::Error("\"" + path + "\": no such program");
        Print(core::InstallDesktopIntegration(path));
    });

    CLI::App *remove = desktop->add_subcommand(
        "remove", "Remove the desktop entry, file types and project default installed before");
    // remove takes no options. It prints each report line of the removal, one per line on stdout.
    remove->callback([] { Print(core::RemoveDesktopIntegration()); });
}

} // namespace vellum::cli
