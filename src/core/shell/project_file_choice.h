// The file choice offered when a project is opened or saved.
#pragma once

#include "core/interaction.h"

namespace vellum::core {

// Project files ("*.vpj"), starting in the program folder's "Projects" when it exists, else in
// the program folder itself, with no file name proposed.
FileChoice ProjectFileChoice();
// The choice of File > Open: projects and the database files that open as listing projects.
FileChoice OpenFileChoice();

} // namespace vellum::core
