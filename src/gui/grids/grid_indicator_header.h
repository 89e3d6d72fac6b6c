// The indicator column of a database grid: a narrow vertical header without row numbers (a
// table may have millions of rows) that marks the current row by the dataset's state: a
// triangle while browsing, "I" while editing, "*" while inserting.
#pragma once

#include "engine/dataset.h"

#include <QHeaderView>

namespace vellum::gui {

class GridIndicatorHeader : public QHeaderView {
    Q_OBJECT

public:
    explicit GridIndicatorHeader(QWidget *parent = nullptr);

    // The row marked (-1: none) and the dataset whose state chooses the mark.
    void SetCurrentRow(int row);
    void SetDataset(const engine::Dataset *dataset) { m_dataset = dataset; }

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    const engine::Dataset *m_dataset = nullptr;
    int m_currentRow = -1;
};

} // namespace vellum::gui
