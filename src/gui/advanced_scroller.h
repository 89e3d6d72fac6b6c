// TAdvancedScroller: a scroll box whose wallpaper scrolls with its content, with etched leader
// lines from labels to their controls and resize rules that stretch named controls.
#pragma once

#include "gui/panel_types.h"

#include <QScrollArea>
#include <QStringList>

namespace vellum::gui {

// Controls go on Client(), the scrolled content; it is transparent so that the wallpaper and
// the leader lines painted on the viewport show through.
class TAdvancedScroller : public QScrollArea {
    Q_OBJECT
    Q_PROPERTY(vellum::gui::panels::TPanelWallpaper Wallpaper READ Wallpaper WRITE SetWallpaper)
    Q_PROPERTY(QStringList ResizeString READ ResizeString WRITE SetResizeString)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)

public:
    explicit TAdvancedScroller(QWidget *parent = nullptr);

    QWidget *Client() const { return widget(); }

    const panels::TPanelWallpaper &Wallpaper() const { return m_wallpaper; }
    void SetWallpaper(const panels::TPanelWallpaper &wallpaper);
    // Lines "name|V|margin" and "name|A|width|client"; the names are looked up among the
    // controls of the scroller's window.
    const QStringList &ResizeString() const { return m_resizeString; }
    void SetResizeString(const QStringList &lines);
    // The scroller's colour (the palette's window colour): the wallpaper's base.
    QColor Color() const;
    void SetColor(const QColor &color);

    // Scrolls back to the left edge and sets the width of every control named by a rule.
    // Runs after every resize.
    void ApplyResizeRules();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void PaintLeaderLines(QPainter &painter);

    panels::TPanelWallpaper m_wallpaper;
    QStringList m_resizeString;
};

} // namespace vellum::gui
