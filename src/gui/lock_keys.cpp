// Lock key states through the X keyboard extension.
#include "gui/lock_keys.h"

#include <QGuiApplication>

#ifdef VELLUM_HAVE_X11
#include <QtGui/qguiapplication_platform.h>

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#endif

namespace vellum::gui {

#if defined(VELLUM_HAVE_X11) && QT_CONFIG(xcb)

namespace {

Display *X11Display()
{
    // Yields null when there is no application object or when the platform is not X11, so callers
    // fall back to "unknown".
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// Looks up the indicator by its atom name. A failed lookup counts as off, so a missing indicator
// never reads as on.
bool Indicator(Display *display, const char *name)
{
    int on = 0;
    const Atom atom = XInternAtom(display, name, False);
    if (!XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr))
        return false;
    return on != 0;
}

} // namespace

std::optional<LockKeyState> ReadLockKeys()
{
    Display *display = X11Display();
    if (!display)
        return std::nullopt;
    return LockKeyState{Indicator(display, "Caps Lock"), Indicator(display, "Num Lock"),
                        Indicator(display, "Scroll Lock")};
}

bool ToggleLockKey(LockKey key)
{
    Display *display = X11Display();
    // Both the display and the current state are needed, because the new lock state is the
    // opposite of the one read here.
    const auto state = ReadLockKeys();
    if (!display || !state)
        return false;
    unsigned mask = 0;
    bool on = false;
    switch (key) {
    case LockKey::Caps:
        mask = LockMask;
        on = state->caps;
        break;
    case LockKey::Num:
        // The modifier bit for Num Lock is whatever the keymap binds to that keysym. It is 0 when
        // nothing is bound, which the check below turns into false.
        mask = XkbKeysymToModifiers(display, XK_Num_Lock);
        on = state->num;
        break;
    case LockKey::Scroll:
        return false; // no modifier stands for scroll lock
    }
    if (mask == 0)
        return false;
    // Sets the masked bits to 0 when the key is on and to the mask when it is off, inverting the
    // lock. XFlush sends the request immediately.
    XkbLockModifiers(display, XkbUseCoreKbd, mask, on ? 0 : mask);
    XFlush(display);
    return true;
}

#else

std::optional<LockKeyState> ReadLockKeys()
{
    return std::nullopt;
}

bool ToggleLockKey(LockKey)
{
    return false;
}

#endif

} // namespace vellum::gui
