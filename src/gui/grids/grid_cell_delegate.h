// The cell painting and editor choice of TDBGridPlus: the background (highlight, stripes),
// then the grid's own content or its owner's, then the grid lines. The plain text editor is
// made only for fields without an editor of their own.
#pragma once

#include "gui/grids/grid_picture_cache.h"

#include <QStyledItemDelegate>

namespace vellum::gui {

class TDBGridPlus;

class GridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit GridCellDelegate(TDBGridPlus &grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    // Where a check box is drawn in a cell.
    static QRect CheckBoxRect(const QRect &cell, const QStyle &style);
    GridPictureCache &Pictures() const { return m_pictures; }

private:
    void DrawGridLines(QPainter &painter, const QRect &rect) const;

    TDBGridPlus &m_grid;
    mutable GridPictureCache m_pictures;
};

} // namespace vellum::gui
