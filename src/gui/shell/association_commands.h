// The preferences dialog's association commands, for the shell to install: "Associate *.vpj
// project files NOW" installs the desktop integration after a confirmation and shows what it
// did; "Associate other files >>" shows TFAlt_AssocFiles modally.
#pragma once

#include "core/interaction.h"

#include <string>

namespace vellum::gui {

class TFPar_Options;

// The program path goes into the desktop entry. The commands use the interaction for as long
// as the dialog lives.
void InstallAssociationCommands(TFPar_Options &options, core::Interaction &interaction,
                                const std::string &programPath);

} // namespace vellum::gui
