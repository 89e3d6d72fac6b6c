/*
 * Draws the narrow vertical header that marks the current row of a grid. SetCurrentRow repaints
 * only the old and new sections, and paintSection draws a mark only for the current row. The mark
 * depends on the dataset's state: a bold "I" while editing, a bold "*" while inserting, and a
 * right-pointing triangle otherwise, including when no dataset is set.
 */
#include "gui/grids/grid_indicator_header.h"

#include <QPainter>
#include <QPainterPath>

namespace vellum::gui {

namespace {
constexpr int kIndicatorWidth = 14;
}

GridIndicatorHeader::GridIndicatorHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
}

void GridIndicatorHeader::SetCurrentRow(int row)
{
    // Setting the same row again repaints nothing.
    if (row == m_currentRow)
        return;
    const int previous = m_currentRow;
    m_currentRow = row;
    // -1 means no row, so there is no section to repaint.
    if (previous >= 0)
        updateSection(previous);
    if (row >= 0)
        updateSection(row);
}

QSize GridIndicatorHeader::sizeHint() const
{
    // Not measured from the row labels: that would read rows of the whole table.
    return {kIndicatorWidth, defaultSectionSize()};
}

void GridIndicatorHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    painter->fillRect(rect, palette().color(QPalette::Button));
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    if (logicalIndex == m_currentRow) {
        const engine::DatasetState state =
            m_dataset ? m_dataset->State() : engine::DatasetState::Browse;
        painter->setPen(palette().color(QPalette::ButtonText));
        if (state == engine::DatasetState::Edit || state == engine::DatasetState::Insert) {
            QFont bold = painter->font();
            bold.setBold(true);
            painter->setFont(bold);
            painter->drawText(rect, Qt::AlignCenter,
                              state == engine::DatasetState::Edit ? QStringLiteral("I")
                                                                  : QStringLiteral("*"));
        } else {
            // A small triangle pointing at the row.
            const QPoint c = rect.center();
            QPainterPath triangle;
            // The tip is 3 pixels right of the centre and the base is 2 pixels left of it, 8
            // pixels tall.
            triangle.moveTo(c.x() - 2, c.y() - 4);
            triangle.lineTo(c.x() + 3, c.y());
            triangle.lineTo(c.x() - 2, c.y() + 4);
            triangle.closeSubpath();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->fillPath(triangle, palette().color(QPalette::ButtonText));
        }
    }
    painter->restore();
}

} // namespace vellum::gui
