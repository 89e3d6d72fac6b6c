// Flag cells ("1"/"0") of string grids drawn as a ticked or empty check mark, centred in the
// cell, in the columns that isFlag names; other columns are drawn as usual.
#pragma once

#include <QStyledItemDelegate>

#include <functional>

namespace vellum::gui {

class FlagCellDelegate : public QStyledItemDelegate {
public:
    FlagCellDelegate(std::function<bool(int column)> isFlag, QObject *parent);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    std::function<bool(int)> m_isFlag;
};

} // namespace vellum::gui
