// Which window class shows a project of each type. The project modules register their own
// windows; a type without one opens as a plain project window with the type's caption.
#pragma once

#include <functional>

namespace vellum::gui {

class TFAlt_MainForm;
class TFInh_MDIChildForm;

using ProjectWindowCreator = std::function<TFInh_MDIChildForm *(TFAlt_MainForm &)>;

// Registers the window of a project type (0 to 3).
void RegisterProjectWindow(int pt, ProjectWindowCreator creator);

// A new, not yet shown window of the type; nullptr for a type outside 0 to 3.
TFInh_MDIChildForm *CreateProjectWindow(TFAlt_MainForm &mainForm, int pt);

} // namespace vellum::gui
