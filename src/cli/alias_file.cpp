// The alias file of vellum-cli.
#include "cli/alias_file.h"

#include "core/program_dir.h"

#include <cstdlib>

namespace vellum::cli {

std::string AliasFilePath(const std::string &given)
{
    if (!given.empty())
        return given;
    // An empty VELLUM_HOME counts as unset. A missing trailing slash is added, so "/opt/v" gives
    // "/opt/v/Aliases.ini".
    if (const char *home = std::getenv("VELLUM_HOME"); home && *home) {
        std::string folder = home;
        if (folder.back() != '/')
            folder += '/';
        return folder + "Aliases.ini";
    }
    return core::ProgramDir() + "Aliases.ini";
}

} // namespace vellum::cli
