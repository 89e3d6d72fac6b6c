// The program folder: where settings, language data, projects and temporary files live, and
// the "<VELLUM>" form in which stored folders refer to it.
#pragma once

#include <string>

namespace vellum::core {

inline constexpr const char *kProgramDirPlaceholder = "<VELLUM>";

// The program folder with a trailing "/". Set once at start-up by InitProgramDir or
// SetProgramDir; before that it is the current folder.
std::string ProgramDir();
void SetProgramDir(const std::string &folder);

// Chooses the program folder: the executable's folder when it holds a writable "System.ini"
// (portable use), otherwise $VELLUM_HOME, else $XDG_DATA_HOME/vellum (~/.local/share/vellum).
// A folder that lacks "System.ini" is filled from resourcesDir (files that already exist are
// kept). Returns the chosen folder.
std::string InitProgramDir(const std::string &executableDir, const std::string &resourcesDir);

// "<VELLUM>" + the rest of a folder inside the program folder, from the program folder's
// final "/" on; a folder outside it is returned unchanged.
std::string CollapseProgramDir(const std::string &folder);
// Program folder + the value from its tenth character on when the value begins with
// "<VELLUM>" (ASCII case ignored); any other value gives an empty path.
std::string ExpandProgramDir(const std::string &value);

// Program folder + "Temp/" and its subfolders (created when missing).
std::string TempDir();
std::string TempSubDir(const std::string &name);

} // namespace vellum::core
