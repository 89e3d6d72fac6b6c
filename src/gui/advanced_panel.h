// TAdvancedPanel: a panel with a border, an outer and an inner bevel on chosen sides and a
// wallpaper (picture, plain colour or gradient) in what the frame leaves.
#pragma once

#include "gui/panel_types.h"

#include <QWidget>

#include <functional>

namespace vellum::gui {

// The frame's widths are the panel's contents margins, so a layout on the panel places its
// children in the client area inside the border and both bevels.
class TAdvancedPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(vellum::gui::panels::PanelAlign Align READ Align WRITE SetAlign)
    Q_PROPERTY(vellum::gui::panels::TPanelBorder Border READ Border WRITE SetBorder)
    Q_PROPERTY(vellum::gui::panels::TPanelBevel BevelOuter READ BevelOuter WRITE SetBevelOuter)
    Q_PROPERTY(vellum::gui::panels::TPanelBevel BevelInner READ BevelInner WRITE SetBevelInner)
    Q_PROPERTY(vellum::gui::panels::TPanelWallpaper Wallpaper READ Wallpaper WRITE SetWallpaper)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)

public:
    explicit TAdvancedPanel(QWidget *parent = nullptr);

    // The side the panel is docked to in its parent; it turns the alignment-relative side
    // flags of the border and bevels into plain sides.
    panels::PanelAlign Align() const { return m_align; }
    void SetAlign(panels::PanelAlign align);
    const panels::TPanelBorder &Border() const { return m_border; }
    void SetBorder(const panels::TPanelBorder &border);
    // A depth below 1 is taken as 1, negative spaces as 0.
    const panels::TPanelBevel &BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(const panels::TPanelBevel &bevel);
    const panels::TPanelBevel &BevelInner() const { return m_bevelInner; }
    void SetBevelInner(const panels::TPanelBevel &bevel);
    const panels::TPanelWallpaper &Wallpaper() const { return m_wallpaper; }
    void SetWallpaper(const panels::TPanelWallpaper &wallpaper);
    // The panel's colour (the palette's window colour): the wallpaper's base.
    QColor Color() const;
    void SetColor(const QColor &color);

    // Called after the panel has painted itself, with its painter.
    std::function<void(TAdvancedPanel &sender, QPainter &canvas)> OnPaint;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void FrameChanged();

    panels::PanelAlign m_align = panels::PanelAlign::None;
    panels::TPanelBorder m_border;
    panels::TPanelBevel m_bevelOuter;
    panels::TPanelBevel m_bevelInner;
    panels::TPanelWallpaper m_wallpaper;
};

} // namespace vellum::gui
