// Frame, client area and painting of the advanced panel.
#include "gui/advanced_panel.h"

#include "gui/panel_geometry.h"
#include "gui/panel_painter.h"

#include <QPainter>

#include <algorithm>

namespace vellum::gui {

namespace {

// A bevel is clamped to a depth of at least 1, with neither space below 0.
panels::TPanelBevel Checked(panels::TPanelBevel bevel)
{
    bevel.Depth = std::max(bevel.Depth, 1);
    bevel.SpaceOuter = std::max(bevel.SpaceOuter, 0);
    bevel.SpaceInner = std::max(bevel.SpaceInner, 0);
    return bevel;
}

} // namespace

TAdvancedPanel::TAdvancedPanel(QWidget *parent) : QWidget(parent)
{
    // The contents margins are set from the default border and bevels, before any setter runs.
    FrameChanged();
}

void TAdvancedPanel::SetAlign(panels::PanelAlign align)
{
    m_align = align;
    // Each frame setter ends in FrameChanged, so the margins and the painting follow the new
    // values.
    FrameChanged();
}

void TAdvancedPanel::SetBorder(const panels::TPanelBorder &border)
{
    m_border = border;
    FrameChanged();
}

void TAdvancedPanel::SetBevelOuter(const panels::TPanelBevel &bevel)
{
    m_bevelOuter = Checked(bevel);
    FrameChanged();
}

void TAdvancedPanel::SetBevelInner(const panels::TPanelBevel &bevel)
{
    m_bevelInner = Checked(bevel);
    FrameChanged();
}

void TAdvancedPanel::SetWallpaper(const panels::TPanelWallpaper &wallpaper)
{
    m_wallpaper = wallpaper;
    // The wallpaper is not part of the frame, so only a repaint is needed.
    update();
}

QColor TAdvancedPanel::Color() const
{
    return palette().color(QPalette::Window);
}

void TAdvancedPanel::SetColor(const QColor &color)
{
    // The color lives in the palette's Window role, which Color reads back and paintEvent passes
    // to the wallpaper.
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    update();
}

void TAdvancedPanel::FrameChanged()
{
    // The margins come from the border, both bevels and the align, so layouts place child widgets
    // inside them.
    setContentsMargins(panels::FrameMargins(m_border, m_bevelOuter, m_bevelInner, m_align));
    update();
}

void TAdvancedPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QRect r = rect();
    const QPalette &p = palette();
    // Drawing runs in a fixed order: border, outer bevel, inner bevel, wallpaper, each given the
    // same r. The OnPaint hook comes last, so it draws over all of them.
    panels::PaintBorder(painter, r, p, m_border, m_align);
    panels::PaintBevel(painter, r, p, m_bevelOuter, m_align);
    panels::PaintBevel(painter, r, p, m_bevelInner, m_align);
    panels::PaintWallpaper(painter, r, Color(), m_wallpaper);
    if (OnPaint)
        OnPaint(*this, painter);
}

} // namespace vellum::gui
