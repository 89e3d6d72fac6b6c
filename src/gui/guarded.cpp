// Commands under the application's error handler.
#include "gui/guarded.h"

namespace vellum::gui {

bool RunGuarded(core::Interaction &interaction, const std::function<void()> &command)
{
    try {
        command();
        return true;
    } catch (...) {
        core::ReportException(interaction, std::current_exception());
        return false;
    }
}

} // namespace vellum::gui
