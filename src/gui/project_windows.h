// Which window class shows a project of each type. The project modules register their own
// windows at start-up; a type without one is an error.
#pragma once

#include <functional>

namespace vellum::gui {

class TFAlt_MainForm;
class TFInh_MDIChildForm;

using ProjectWindowCreator = std::function<TFInh_MDIChildForm *(TFAlt_MainForm &)>;

// Registers the window of a project type (0 to 3).
void RegisterProjectWindow(int pt, ProjectWindowCreator creator);

// Throws core::Error naming every project type without a registered window (checked at
// start-up, so that a missing window never shows up as an empty one later).
void CheckProjectWindows();

// A new, not yet shown window of the type; nullptr for a type outside 0 to 3. A type without
// a registered window throws core::Error.
TFInh_MDIChildForm *CreateProjectWindow(TFAlt_MainForm &mainForm, int pt);

} // namespace vellum::gui
