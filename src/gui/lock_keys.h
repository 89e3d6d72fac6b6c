// The lock keys of the keyboard (caps, num and scroll lock), read from and toggled through the
// X keyboard extension when the program runs on X11.
#pragma once

#include <optional>

namespace vellum::gui {

struct LockKeyState {
    bool caps = false;
    bool num = false;
    bool scroll = false;
    bool operator==(const LockKeyState &) const = default;
};

enum class LockKey { Caps, Num, Scroll };

// Nothing when the keyboard state cannot be read (no X11 display).
std::optional<LockKeyState> ReadLockKeys();
// Flips the key's lock; false when that is not possible here.
bool ToggleLockKey(LockKey key);

} // namespace vellum::gui
