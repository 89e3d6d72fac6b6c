// TFToolWndbrowser ("Window handle browser"): a developer's tool window that lists every window
// of the program with its active and visible state, its caption and its focused control, and
// lets the user pick one window for the property editor. The list is rebuilt on every change
// of the focused window or control while the browser shows.
#pragma once

#include "core/shell/window_records.h"
#include "gui/tool_form.h"

#include <QPointer>

#include <vector>

class QAction;
class QActionGroup;
class QMenuBar;
class QTableWidget;

namespace vellum::gui {

class TFToolWndbrowser : public TFInh_ToolForm {
    Q_OBJECT
public:
    explicit TFToolWndbrowser(core::Settings &settings, QWidget *parent = nullptr);
    ~TFToolWndbrowser() override;

    // The full rebuild: a record per window of the program, sorted by the ticked order, shown
    // in the grid (rows past the records are emptied; the grid never shrinks here).
    void Rebuild();
    // "Lista frissítése": the grid set back to one row, then the full rebuild.
    void RefreshList();
    // A sort command: ticks it, sets the grid back to one row and rebuilds.
    void SetSortOrder(core::WindowSortOrder order);
    core::WindowSortOrder SortOrder() const { return m_order; }

    // Selects the window of a grid row (from 0); a row past the records is emptied and selects
    // no window.
    void SelectRow(int row);
    // The selected window while it still exists; nullptr otherwise.
    QWidget *SelectedWindow() const;

    const std::vector<core::WndhandleRec> &Records() const { return m_records; }
    // The windows the browser lists: main windows, dialogs and the program's own windows
    // (document windows included), but no menus, tips or other pop-ups.
    static std::vector<QWidget *> ProgramWindows();

    QTableWidget *StrGridWnd() const { return m_grid; }
    QMenuBar *TorzsMenu() const { return m_menuBar; }
    QAction *SortAction(core::WindowSortOrder order) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    core::WndhandleRec RecordOf(QWidget &window) const;

    QTableWidget *m_grid = nullptr;
    QMenuBar *m_menuBar = nullptr;
    QActionGroup *m_sortGroup = nullptr;
    core::WindowSortOrder m_order = core::WindowSortOrder::Unsorted;
    std::vector<core::WndhandleRec> m_records;
    quint64 m_selected = 0;
    QMetaObject::Connection m_focusConnection;
    bool m_rebuilding = false;
};

} // namespace vellum::gui
