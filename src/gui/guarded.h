// Runs a command of a window under the application's error handler: a user's cancel shows
// nothing, any other error beeps and shows its message.
#pragma once

#include "core/interaction.h"

#include <functional>

namespace vellum::gui {

// True when the command ran to its end; false after an error or a cancel.
bool RunGuarded(core::Interaction &interaction, const std::function<void()> &command);

} // namespace vellum::gui
