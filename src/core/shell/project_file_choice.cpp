#include "core/shell/project_file_choice.h"

#include "core/program_dir.h"
#include "core/shell/project_type.h"

#include <filesystem>
#include <system_error>

namespace vellum::core {

FileChoice ProjectFileChoice()
{
    FileChoice choice;
    choice.defaultExt = "vpj";
    choice.filter = kProjectFilter;
    // A folder that does not exist would make the dialog start in its parent with the
    // folder's name as the proposed file name.
    const std::string projects = ProgramDir() + "Projects";
    std::error_code ec;
    choice.initialDir = std::filesystem::is_directory(projects, ec) ? projects : ProgramDir();
    return choice;
}

FileChoice OpenFileChoice()
{
    FileChoice choice = ProjectFileChoice();
    choice.filter = "Vellum file and database files (*.vpj *.dbf *.db *.txt *.csv)|"
                    "*.vpj;*.dbf;*.db;*.txt;*.csv|" +
                    std::string(kProjectFilter);
    return choice;
}

} // namespace vellum::core
