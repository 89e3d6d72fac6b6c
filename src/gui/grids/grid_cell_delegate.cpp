#include "gui/grids/grid_cell_delegate.h"

#include "core/grids/grid_cell_rules.h"
#include "gui/grids/db_grid_plus.h"

#include <QPainter>

namespace vellum::gui {

GridCellDelegate::GridCellDelegate(TDBGridPlus &grid) : QStyledItemDelegate(&grid), m_grid(grid) {}

QRect GridCellDelegate::CheckBoxRect(const QRect &cell, const QStyle &style)
{
    const int width = style.pixelMetric(QStyle::PM_IndicatorWidth);
    const int height = style.pixelMetric(QStyle::PM_IndicatorHeight);
    return {cell.x() + (cell.width() - width) / 2, cell.y() + (cell.height() - height) / 2, width,
            height};
}

void GridCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    bool highlighted = (option.state & QStyle::State_Selected) || index == m_grid.currentIndex();
    if (m_grid.OnChangeDrawing)
        m_grid.OnChangeDrawing(index.column(), index.row(), highlighted);

    // Most cells are drawn as the view prepared them; only a highlighted one needs its own
    // copy of the option (copying it, palette and font, costs more than drawing the text).
    const QColor base = option.palette.color(QPalette::Base);
    QColor background = base;
    QStyleOptionViewItem highlightedCell;
    const QStyleOptionViewItem *cell = &option;
    if (highlighted) {
        background = m_grid.HighlightColor();
        highlightedCell = option;
        highlightedCell.palette.setColor(QPalette::Text, m_grid.HighlightFontColor());
        highlightedCell.state |= QStyle::State_Selected;
        cell = &highlightedCell;
    } else if (m_grid.ColorRow() != base && core::IsStripedRow(index.row())) {
        background = m_grid.ColorRow();
    }
    // The viewport is filled with the base colour already.
    if (background != base || !m_grid.viewport()->autoFillBackground())
        painter->fillRect(option.rect, background);

    const int line = m_grid.Grid3D() ? 1 : m_grid.GridLineWidth();
    const QRect content = option.rect.adjusted(0, 0, -line, -line);
    if (m_grid.OnDrawColumnCell) {
        // An owner's drawing gets a painter of its own, clipped to the cell.
        painter->save();
        painter->setClipRect(content);
        m_grid.OnDrawColumnCell(*painter, content, index, *cell);
        painter->restore();
    } else {
        // The grid's own drawing clips only what can leave the cell.
        m_grid.DrawCellContent(*painter, content, index, *cell);
    }
    DrawGridLines(*painter, option.rect);
}

void GridCellDelegate::DrawGridLines(QPainter &painter, const QRect &rect) const
{
    if (m_grid.Grid3D()) {
        // A raised cell: light top and left edges, a shadow at the bottom and right.
        painter.setPen(QColor(Qt::white));
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
        painter.setPen(m_grid.palette().color(QPalette::Dark));
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        painter.drawLine(rect.topRight(), rect.bottomRight());
        return;
    }
    const int width = m_grid.GridLineWidth();
    if (width <= 0)
        return;
    painter.fillRect(QRect(rect.left(), rect.bottom() - width + 1, rect.width(), width),
                     m_grid.ColorGrid());
    painter.fillRect(QRect(rect.right() - width + 1, rect.top(), width, rect.height()),
                     m_grid.ColorGrid());
}

} // namespace vellum::gui
