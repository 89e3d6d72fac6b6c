// Check marks for flag cells.
#include "gui/grids/flag_cell_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace vellum::gui {

FlagCellDelegate::FlagCellDelegate(std::function<bool(int column)> isFlag, QObject *parent)
    : QStyledItemDelegate(parent), m_isFlag(std::move(isFlag))
{
}

void FlagCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    // Only columns that isFlag accepts are drawn as check marks.
    if (!m_isFlag(index.column())) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // The copy keeps the selection and background state but drops the "1"/"0" text, so the style
    // paints only the cell's background.
    background.text.clear();
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);
    QStyleOptionButton check;
    const int size = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, option.widget);
    // Centres the mark: a 100×20 cell at (0,0) with a 13-pixel indicator gives a box at (43,3).
    check.rect = QRect(option.rect.left() + (option.rect.width() - size) / 2,
                       option.rect.top() + (option.rect.height() - size) / 2, size, size);
    check.state =
        QStyle::State_Enabled |
        (index.data().toString() == QLatin1String("1") ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, option.widget);
}

} // namespace vellum::gui
