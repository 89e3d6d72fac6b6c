// TLxDBSearchGrid: the database grid with typing to search, filter typing (Ctrl+S), orders by
// Ctrl+clicks on titles, a past-states menu and a columns menu. The rules live in
// core::SearchGridModel; this widget feeds it keys, clicks and timer ticks and shows the typed
// text under the current column in a status bar.
#pragma once

#include "core/grids/search_grid_model.h"
#include "gui/grids/db_grid_plus.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>

class QTimer;

namespace vellum::gui {

class TLxStatusBar;

class TLxDBSearchGrid : public TDBGridPlus {
    Q_OBJECT
public:
    explicit TLxDBSearchGrid(QWidget *parent = nullptr);
    ~TLxDBSearchGrid() override;

    void SetDataset(engine::Dataset *dataset) override;
    void SetReadOnly(bool readOnly) override;
    // On: the current state becomes the origin; off: the origin comes back, menus empty.
    void SetSearchMode(bool on);

    core::SearchGridModel &Search() { return m_search; }
    core::TLxGridState GridState() const { return m_search.GridState(); }

    // Where the typed text is shown (panel 1, under the current column; may be null).
    void SetStatusSearchFilter(TLxStatusBar *bar);
    // The menus that receive the past states and the column items (may be null).
    void SetMenuLastState(QMenu *menu);
    void SetMenuColumnsState(QMenu *menu);
    QMenu *MenuLastState() const { return m_menuLastState; }
    QMenu *MenuColumnsState() const { return m_menuColumns; }

    // The caption of a past state in the window's language.
    static QString PastStateCaption(const std::string &caption);

signals:
    void GridStateChanged(vellum::core::TLxGridState state);
    // An ordering, filter or query rewrite failed (the dataset is as before).
    void SearchFailed(const QString &message);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void SelectColumn(int column);
    void SelectFieldColumn(const std::string &fieldName);
    void ShowSearchText();
    void PlaceSearchText();
    void RebuildPastStates();
    void RebuildColumnsMenu();
    void OnColumnClick(int column, Qt::KeyboardModifiers modifiers);
    void ResetTitleColors();
    // After Enter in a cell: the next column that can be edited, else the first one of the
    // next record (a new record when the one edited was being inserted).
    void MoveToNextEditableCell();

    core::SearchGridModel m_search;
    QTimer *m_timer;
    QElapsedTimer m_clock;
    QPointer<TLxStatusBar> m_status;
    QPointer<QMenu> m_menuLastState;
    QPointer<QMenu> m_menuColumns;
    QString m_statusText;
    bool m_editingInsertedRecord = false; // the open cell editor's record is being inserted
};

} // namespace vellum::gui
