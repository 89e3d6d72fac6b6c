// The SDF ruler: column numbers, boundary markers, clicks, drags and the Delete key.
#include "gui/projects/sdf_ruler.h"

#include "gui/projects/sdf_text_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>

#include <cmath>

namespace vellum::gui {

TSdfRuler::TSdfRuler(TSdfTextView *view, QWidget *parent) : QWidget(parent), m_view(view)
{
    // The ruler takes the view's font, so its digits are drawn in the same fixed-pitch font as the
    // text.
    setFont(view->font());
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, mouseMoveEvent arrives only while a button is held, which is exactly when
    // a drag can run.
    setMouseTracking(false);
    setCursor(Qt::PointingHandCursor);
    setToolTip(tr("Click the band to add or remove a field boundary, drag a marker to move it; "
                  "Delete removes the chosen field's boundary"));
    // The ruler follows the text when it scrolls or changes.
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            qOverload<>(&QWidget::update));
    connect(view, &QPlainTextEdit::updateRequest, this, qOverload<>(&QWidget::update));
}

QSize TSdfRuler::sizeHint() const
{
    // The height holds the click band, a 4-pixel gap and two rows of digits (tens and units).
    return {200, kBandBottom + 4 + 2 * fontMetrics().height()};
}

void TSdfRuler::SetPositions(const std::vector<int> &positions)
{
    m_positions = positions;
    update();
}

void TSdfRuler::SetSelected(int index)
{
    m_selected = index;
    update();
}

int TSdfRuler::ViewportLeft() const
{
    // Both origins are mapped to the top-level window, and the difference places the viewport's
    // left edge in ruler coordinates. This takes in the view's frame and gutter, so ruler columns
    // line up with the text below.
    QWidget *vp = m_view->viewport();
    return vp->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x();
}

int TSdfRuler::ColumnCenter(int column) const
{
    return ViewportLeft() +
           static_cast<int>(std::lround(m_view->ColumnLeft(column) + m_view->CharWidth() / 2));
}

int TSdfRuler::MarkerX(int column) const
{
    // The marker after column c sits at the left edge of column c+1. With ViewportLeft 40,
    // document margin 4, no scroll and 8-pixel characters, ColumnLeft(3) is 20, so MarkerX(2) is
    // 60.
    return ViewportLeft() + static_cast<int>(std::lround(m_view->ColumnLeft(column + 1)));
}

int TSdfRuler::ColumnAt(int x) const
{
    return m_view->ColumnAt(x - ViewportLeft());
}

int TSdfRuler::BoundaryNear(int x) const
{
    // Markers are hit within 3 pixels on either side. When markers crowd together, the first
    // boundary in m_positions wins; entries of 0 or less are skipped.
    for (int p : m_positions)
        if (p > 0 && std::abs(MarkerX(p) - x) <= 3)
            return p;
    return 0;
}

void TSdfRuler::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const int left = ViewportLeft();
    const int right = left + m_view->viewport()->width();
    // Drawing is clipped to the viewport's width, so nothing lands over the gutter area or past
    // the text's right edge.
    painter.setClipRect(QRect(left, 0, right - left, height()));
    // The band that takes clicks: white between two black lines.
    painter.fillRect(QRect(left, kBandTop, right - left, kBandBottom - kBandTop), Qt::white);
    painter.setPen(Qt::black);
    painter.drawLine(left, kBandTop, right, kBandTop);
    painter.drawLine(left, kBandBottom, right, kBandBottom);

    // Units digit of every column at the bottom, the tens of every tenth column above it.
    const QFontMetrics fm = fontMetrics();
    const double cw = m_view->CharWidth();
    const int first = std::max(1, m_view->ColumnAt(0));
    // The column at the right edge plus one, so a column that is only partly visible still gets
    // its digit.
    const int last = m_view->ColumnAt(m_view->viewport()->width()) + 1;
    const int unitsTop = height() - fm.height();
    const int tensTop = unitsTop - fm.height();
    for (int c = first; c <= last; ++c) {
        const int x = left + static_cast<int>(std::lround(m_view->ColumnLeft(c)));
        const int w = static_cast<int>(std::ceil(cw));
        painter.setPen(Qt::black);
        painter.drawText(QRect(x, unitsTop, w, fm.height()), Qt::AlignCenter,
                         QString::number(c % 10));
        if (c % 10 == 0) {
            painter.setPen(Qt::blue);
            const QString tens = QString::number(c / 10);
            // The tens are right-aligned to the column's right edge. Column 20 therefore shows a
            // blue "2" just above and left of its "0".
            painter.drawText(QRect(x + w - fm.horizontalAdvance(tens), tensTop,
                                   fm.horizontalAdvance(tens), fm.height()),
                             Qt::AlignRight, tens);
        }
    }

    // A marker after each boundary; the one being dragged where it would go.
    std::vector<int> shown = m_positions;
    // A drag only changes the copy that is drawn; m_positions keeps its values until the owner
    // handles BoundaryMoved and sets new positions.
    if (m_dragFrom > 0)
        for (int &p : shown)
            if (p == m_dragFrom)
                p = m_dragTo;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const int p = shown[i];
        if (p <= 0)
            continue;
        const int x = MarkerX(p);
        if (x < left || x > right)
            continue;
        painter.setPen(Qt::black);
        painter.drawLine(x, 0, x, height());
        // m_selected indexes m_positions, not a column, so the comparison uses i.
        const bool chosen = static_cast<int>(i) == m_selected;
        painter.setBrush(chosen ? QColor(Qt::red) : QColor(Qt::black));
        painter.drawPolygon(QPolygon({QPoint(x - 4, kBandBottom + 1),
                                      QPoint(x + 4, kBandBottom + 1), QPoint(x, kBandBottom + 6)}));
    }
}

void TSdfRuler::mousePressEvent(QMouseEvent *event)
{
    // Both are reset first, so a press outside the band leaves nothing behind. The release then
    // sees column 0 and ignores itself.
    m_pressColumn = 0;
    m_dragFrom = 0;
    const QPoint pos = event->position().toPoint();
    if (event->button() != Qt::LeftButton || pos.y() < kBandTop || pos.y() > kBandBottom ||
        pos.x() < ViewportLeft() || pos.x() > ViewportLeft() + m_view->viewport()->width())
        return;
    m_pressColumn = ColumnAt(pos.x());
    m_dragFrom = BoundaryNear(pos.x());
    // dragTo starts equal to dragFrom, so a release without movement counts as a click on that
    // marker.
    m_dragTo = m_dragFrom;
}

void TSdfRuler::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragFrom <= 0)
        return;
    // The marker goes after the column whose right half the mouse is in.
    const int x = event->position().toPoint().x();
    // With 8-pixel characters, a mouse in the left half of column 5 still falls in column 5 after
    // the 4-pixel shift, giving 4. In the right half it reaches column 6, giving 5. The marker
    // never goes before column 1.
    m_dragTo = std::max(1, ColumnAt(x + static_cast<int>(m_view->CharWidth() / 2)) - 1);
    update();
}

void TSdfRuler::mouseReleaseEvent(QMouseEvent *event)
{
    // Only releases whose press landed in the band reach the emits below.
    if (event->button() != Qt::LeftButton || m_pressColumn <= 0)
        return;
    const int from = m_dragFrom;
    const int to = m_dragTo;
    const int column = m_pressColumn;
    m_dragFrom = 0;
    m_pressColumn = 0;
    if (from > 0 && to != from)
        emit BoundaryMoved(from, to);
    else if (from > 0)
        emit ColumnClicked(from); // a click on a marker removes its boundary
    else
        emit ColumnClicked(column);
    update();
}

void TSdfRuler::keyPressEvent(QKeyEvent *event)
{
    // Backspace removes the chosen boundary just as Delete does.
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        emit RemoveSelected();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace vellum::gui
