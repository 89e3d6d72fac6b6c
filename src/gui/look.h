// The chosen look on a window and every control in it: ApplyLook (fonts and palettes by the
// kind of control), ApplyScrollBars, ApplyHints, and the check for tool windows.
#pragma once

#include "core/settings/look_scheme.h"

#include <QColor>
#include <QString>

#include <optional>

class QWidget;

namespace vellum::gui {

QColor ToQColor(core::Rgb colour);
core::Rgb FromQColor(const QColor &colour);
// Each of red, green and blue plus n, capped at 255.
QColor Lighten(const QColor &colour, int n);

// What the settings give to the look: the chosen scheme (none: the platform's own look), the
// gradient colour and the wallpaper picture of panels.
struct LookSettings {
    std::optional<core::LookScheme> scheme;
    QColor gradientColor = Qt::white; // OPT_GRSTARTCOLOR
    QString wallpaper;                // OPT_Dir_Wpaper; empty for none
    bool wallpaperShown = true;       // OPT_BMP
};

// A tool window: its object name or class name, or those of its window, contain "Tool".
bool IsToolWindow(const QWidget &widget);

// Sets the scheme's fonts and colours on the window (or frame) and on every control of it by
// kind; without a scheme the window gets the platform's look back. Widgets with the dynamic
// property "ownLook" (the preferences dialog's samples) and script editors are left alone.
void ApplyLook(QWidget &window, const LookSettings &look);

// Scroll bars of the control and its children: tracking, per-pixel scrolling, the colour
// Lighten(SHM_NORMCOLOR, 64), the scheme's size (tool windows: the tool size; 0 keeps the
// platform's) and the regular or flat style.
void ApplyScrollBars(QWidget &control, const LookSettings &look, bool toolWindow);

// Tool tips of the window's controls shown or not.
void ApplyHints(QWidget &window, bool show);

} // namespace vellum::gui
