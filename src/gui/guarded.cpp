// Commands under the application's error handler.
#include "gui/guarded.h"

#include <QApplication>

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

WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    QApplication::restoreOverrideCursor();
}

} // namespace vellum::gui
