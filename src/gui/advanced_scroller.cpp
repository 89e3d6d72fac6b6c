// Wallpaper, leader lines and resize rules of the advanced scroller.
#include "gui/advanced_scroller.h"

#include "gui/panel_painter.h"
#include "gui/scroller_resize_rules.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace vellum::gui {

namespace {

// A line with a highlight line beside it (below a horizontal line, right of a vertical one).
void EtchedLine(QPainter &painter, const QPalette &palette, QPoint from, QPoint to)
{
    // A horizontal line (equal y at both ends) gets its highlight one row below, and any other
    // line gets it one column to the right.
    const QPoint beside = from.y() == to.y() ? QPoint(0, 1) : QPoint(1, 0);
    painter.setPen(palette.color(QPalette::Dark));
    painter.drawLine(from, to);
    painter.setPen(palette.color(QPalette::Light));
    painter.drawLine(from + beside, to + beside);
}

} // namespace

TAdvancedScroller::TAdvancedScroller(QWidget *parent) : QScrollArea(parent)
{
    // The content follows the viewport's size where its layout allows. With auto fill off on both
    // the content and the viewport, nothing covers what paintEvent draws on the viewport.
    setWidgetResizable(true);
    setWidget(new QWidget);
    widget()->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

void TAdvancedScroller::SetWallpaper(const panels::TPanelWallpaper &wallpaper)
{
    m_wallpaper = wallpaper;
    // Only the viewport is repainted, because paintEvent draws the wallpaper there and not on the
    // scroller's frame.
    viewport()->update();
}

void TAdvancedScroller::SetResizeString(const QStringList &lines)
{
    m_resizeString = lines;
    // The new rules take effect at once, against the current viewport width, without waiting for a
    // resize.
    ApplyResizeRules();
}

QColor TAdvancedScroller::Color() const
{
    return palette().color(QPalette::Window);
}

void TAdvancedScroller::SetColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    // The wallpaper's base colour is read from the palette at paint time, so the viewport must
    // repaint to show the change.
    viewport()->update();
}

void TAdvancedScroller::ApplyResizeRules()
{
    horizontalScrollBar()->setValue(0);
    QWidget *owner = window();
    QWidget *client = Client();
    // Widths derive from the viewport, which is the visible width of the content; the scroll bars
    // and the frame are not counted.
    const int clientWidth = viewport()->width();
    for (const QString &line : m_resizeString) {
        // Lines that do not parse are skipped. So are names that match no descendant of the
        // window; findChild searches recursively and returns one match.
        const auto rule = ParseScrollerResizeRule(line);
        if (!rule)
            continue;
        auto *control = owner->findChild<QWidget *>(rule->name);
        if (!control)
            continue;
        // The left edge of a control inside the client is summed through its parents. For example,
        // a control at x 10 in a group box at x 20 gives 30. A control outside the client uses x
        // in its own parent.
        const int left = client && client->isAncestorOf(control)
                             ? control->mapTo(client, QPoint(0, 0)).x()
                             : control->x();
        // setFixedWidth pins both minimum and maximum width, so a layout cannot stretch the
        // control away from the rule's result.
        control->setFixedWidth(ScrollerRuleWidth(*rule, clientWidth, left));
    }
}

void TAdvancedScroller::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QColor base = Color();
    // The repaint area gets the base colour first, so any part the wallpaper leaves uncovered is
    // not left stale.
    painter.fillRect(event->rect(), base);
    // The wallpaper lies on the content, so it moves with the scroll positions; the content
    // is at least as large as the viewport.
    QRect area = viewport()->rect().translated(-horizontalScrollBar()->value(),
                                               -verticalScrollBar()->value());
    // Example: a 300x200 viewport scrolled 50 down gives (0,-50,300,200); a client of 300x600 at
    // (0,-50) widens the area to (0,-50,300,600).
    if (Client())
        area = area.united(Client()->geometry());
    panels::PaintWallpaper(painter, area, base, m_wallpaper);
    // Leader lines are drawn after the wallpaper, so they lie on top of it.
    PaintLeaderLines(painter);
}

void TAdvancedScroller::PaintLeaderLines(QPainter &painter)
{
    QWidget *client = Client();
    if (!client)
        return;
    // The client's position in the viewport is negative when scrolled; adding it turns client
    // coordinates into the viewport coordinates the painter uses.
    const QPoint offset = client->pos();
    // Only labels placed directly on the client are considered, though their buddies may be nested
    // at any depth inside it.
    for (QLabel *label : client->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        QWidget *control = label->buddy();
        if (!control || label->isHidden() || control->isHidden() || !client->isAncestorOf(control))
            continue;
        // Edges as exclusive coordinates: right and bottom are the first pixel outside.
        const QRect l = label->geometry().translated(offset);
        const QRect c =
            QRect(control->mapTo(client, QPoint(0, 0)), control->size()).translated(offset);
        // top plus height is one past QRect::bottom(), which is top + height - 1.
        const int lBottom = l.top() + l.height();
        const int cBottom = c.top() + c.height();
        // When the label sits above its control on the same left edge, a line runs down from under
        // the label to under the control. A second line runs under the label. Example: a label at
        // (10,20) of 80x16 gives lBottom 36 and a line from x 11 to 87 at y 36.
        if (l.left() == c.left()) {
            EtchedLine(painter, palette(), QPoint(l.left(), lBottom), QPoint(l.left(), cBottom));
            EtchedLine(painter, palette(), QPoint(l.left() + 1, lBottom),
                       QPoint(l.left() + l.width() - 3, lBottom));
        } else {
            // When the label sits beside its control, one line runs along the control's last row.
            // Example: a control with top 20 and height 24 gives cBottom 44, and the line is drawn
            // at y 43.
            EtchedLine(painter, palette(), QPoint(l.left(), cBottom - 1),
                       QPoint(c.left(), cBottom - 1));
        }
    }
}

void TAdvancedScroller::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // The base class lays out the viewport first, so the rules read the new viewport width.
    ApplyResizeRules();
}

void TAdvancedScroller::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    // The base class only moves the content widget. The wallpaper and leader lines are painted on
    // the viewport, so the viewport must be redrawn in full to move them too.
    viewport()->update();
}

} // namespace vellum::gui
