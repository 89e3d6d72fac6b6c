// The window classes of the four project types.
#include "gui/project_windows.h"

#include "core/error.h"
#include "core/shell/project_type.h"

#include <array>
#include <string>

namespace vellum::gui {

namespace {

// One slot for each project type, all empty until registered.
std::array<ProjectWindowCreator, core::kProjectTypes.size()> &Creators()
{
    static std::array<ProjectWindowCreator, core::kProjectTypes.size()> creators;
    return creators;
}

std::string MissingWindowText(int pt)
{
    const auto &info = core::kProjectTypes[static_cast<std::size_t>(pt)];
    return "No window is registered for the project type " + std::to_string(pt) + " (" +
           info.windowClass + ")";
}

} // namespace

void RegisterProjectWindow(int pt, ProjectWindowCreator creator)
{
    // Types out of range are ignored silently, and a later registration replaces an earlier one.
    if (pt >= 0 && pt < static_cast<int>(Creators().size()))
        Creators()[static_cast<std::size_t>(pt)] = std::move(creator);
}

void CheckProjectWindows()
{
    std::string missing;
    // Every empty slot adds its own line, so a single Error lists all missing types.
    for (int pt = 0; pt < static_cast<int>(Creators().size()); ++pt)
        if (!Creators()[static_cast<std::size_t>(pt)])
            missing += (missing.empty() ? "" : "\n") + MissingWindowText(pt);
    if (!missing.empty())
        throw core::Error(missing);
}

TFInh_MDIChildForm *CreateProjectWindow(TFAlt_MainForm &mainForm, int pt)
{
    // A type out of range gives null, while a type in range with no creator throws.
    if (pt < 0 || pt >= static_cast<int>(Creators().size()))
        return nullptr;
    const auto &creator = Creators()[static_cast<std::size_t>(pt)];
    if (!creator)
        throw core::Error(MissingWindowText(pt));
    return creator(mainForm);
}

} // namespace vellum::gui
