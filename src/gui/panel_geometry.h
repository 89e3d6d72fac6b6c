// What follows from a panel's stored settings: the plain sides a border or bevel is drawn on,
// the widths of the frame parts, and the bands of a wallpaper gradient.
#pragma once

#include "gui/panel_types.h"

#include <QColor>
#include <QMargins>

#include <array>

namespace vellum::gui::panels {

// The plain sides of a side set for a panel of the alignment.
Qt::Edges EffectiveSides(TPanelSides sides, PanelAlign align);

// Width of a border on each of its sides: flat 1, lowered and raised 2, round 6, none 0.
int BorderWidth(TPanelBorderStyle style);
// Width of a bevel on each of its sides: the depth (twice for groove and bump, none for no
// style) plus both spaces.
int BevelWidth(const TPanelBevel &bevel);
// The frame of a panel: border, outer and inner bevel, each on its effective sides.
QMargins FrameMargins(const TPanelBorder &border, const TPanelBevel &bevelOuter,
                      const TPanelBevel &bevelInner, PanelAlign align);

// One band of a gradient: the coordinates [begin, end) along the gradient and its colour.
struct GradientBand {
    int begin = 0;
    int end = 0;
    QRgb color = 0;
};
constexpr int kGradientBands = 256;
// The 256 bands from `from` to `to` of an area that runs from `start` to `end` (exclusive).
// The bands divide 0..end, so that pieces of one area drawn apart continue each other; a band
// never begins before `start`.
std::array<GradientBand, kGradientBands> GradientBands(int start, int end, QColor from, QColor to);

} // namespace vellum::gui::panels
