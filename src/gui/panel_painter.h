// Painting of panel frames and wallpapers: border and bevel rings in the palette's 3D colours,
// the wallpaper's picture, plain colour or gradient.
#pragma once

#include "gui/panel_types.h"

#include <QPalette>
#include <QRect>

class QPainter;

namespace vellum::gui::panels {

// Each draws on the effective sides of the alignment only and takes its width off `rect` there.
// The 3D colours: button face is QPalette::Button, button highlight Light, 3D light Midlight,
// button shadow Dark, 3D dark shadow Shadow.
void PaintBorder(QPainter &painter, QRect &rect, const QPalette &palette,
                 const TPanelBorder &border, PanelAlign align);
void PaintBevel(QPainter &painter, QRect &rect, const QPalette &palette, const TPanelBevel &bevel,
                PanelAlign align);

// Fills `area` with the wallpaper over the base colour.
void PaintWallpaper(QPainter &painter, const QRect &area, const QColor &base,
                    const TPanelWallpaper &wallpaper);

} // namespace vellum::gui::panels
