// TFR_LxGrid: the frame of the search grid: a second status bar for the typed search and
// filter texts, and two more popup items, the columns menu and the past states. Setting
// GridReadonly switches the search on and off.
#pragma once

#include "core/grids/search_grid_model.h"
#include "gui/grids/grid_frame.h"

class QMenu;

namespace vellum::gui {

class TLxDBSearchGrid;

class TFR_LxGrid : public TFR_GridFrame {
    Q_OBJECT
public:
    explicit TFR_LxGrid(QWidget *parent = nullptr);

    TLxDBSearchGrid *MyDBSearchGrid() const { return m_searchGrid; }
    TLxStatusBar *SearchStatusBar() const { return m_searchStatus; }
    QMenu *ColumnsMenu() const { return m_columnsMenu; }
    QMenu *PastStatesMenu() const { return m_pastMenu; }

    void SetDataset(engine::Dataset *dataset) override;
    void SetGridReadonly(bool readOnly) override;
    // Makes each column read-only exactly when its field has the read-only tag.
    void DBGridColumnReadonly();

    // The text of a search grid state ("Searching in database..."; empty for browsing).
    static QString GridStateText(core::TLxGridState state);

protected:
    void UpdateCommands() override;

private:
    TLxDBSearchGrid *m_searchGrid;
    TLxStatusBar *m_searchStatus;
    QMenu *m_columnsMenu;
    QMenu *m_pastMenu;
};

} // namespace vellum::gui
