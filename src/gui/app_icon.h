// The program's icon, drawn in code so that it needs no delivered file.
#pragma once

#include <QIcon>

namespace vellum::gui {

QIcon AppIcon();

// A small page with a letter on a coloured band, for commands without an icon of their own
// until an icon set is loaded.
QIcon LetterIcon(QChar letter, const QColor &colour);

} // namespace vellum::gui
