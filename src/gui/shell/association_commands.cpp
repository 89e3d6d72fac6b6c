// The association commands of the preferences dialog.
#include "gui/shell/association_commands.h"

#include "core/shell/desktop_integration.h"
#include "gui/guarded.h"
#include "gui/options_form.h"
#include "gui/shell/assoc_files_form.h"

namespace vellum::gui {

void InstallAssociationCommands(TFPar_Options &options, core::Interaction &interaction,
                                const std::string &programPath)
{
    // programPath is copied into each command because the commands run after this function
    // returns; interaction and options are held by reference and must outlive the dialog's
    // commands.
    auto projects = [&interaction, programPath] {
        // Declining ends the command with no change and no message.
        if (!interaction.Confirm("Make Vellum the program that opens *.vpj project files for "
                                 "this user?"))
            return;
        RunGuarded(interaction, [&] {
            std::string text;
            // Each line that InstallDesktopIntegration reports becomes one line of the message.
            for (const std::string &line : core::InstallDesktopIntegration(programPath))
                text += (text.empty() ? "" : "\n") + line;
            interaction.ShowMessage(text);
        });
    };
    auto others = [&options, &interaction, programPath] {
        // Parented to the options dialog and destroyed when exec returns.
        TFAlt_AssocFiles dialog(interaction, programPath, &options);
        options.ApplyTo(dialog);
        dialog.exec();
    };
    options.SetAssociationCommands(projects, others);
}

} // namespace vellum::gui
