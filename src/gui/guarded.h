// Runs a command of a window under the application's error handler: a user's cancel shows
// nothing, any other error beeps and shows its message. And the hourglass of long commands.
#pragma once

#include "core/interaction.h"

#include <functional>

class QEventLoop;
class QWidget;

namespace vellum::gui {

// True when the command ran to its end; false after an error or a cancel.
bool RunGuarded(core::Interaction &interaction, const std::function<void()> &command);

// The hourglass for the lifetime of the object, also when the work fails.
// Shows the window application-modal and runs an event loop until the window's close handler
// quits `loop`, which points at the running loop meanwhile.
void ExecWindowModal(QWidget &window, QEventLoop *&loop);

class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace vellum::gui
