// TFToolDbAliasdrop ("Database alias replacement"): copies a data source descriptor from one
// open project window to another by drag and drop. A "Source" or "Destination" cell dragged
// from the left grid onto one of the right grid becomes a pending pair; "&Done" carries out the
// pairs, and each target project binds and reopens its datasets.
#pragma once

#include "core/datasources/alias_replacement.h"
#include "gui/tool_form.h"

#include <vector>

class QMimeData;
class QPushButton;
class QTableWidget;

namespace vellum::gui {

class TFAlt_MainForm;

class TFToolDbAliasdrop : public TFInh_ToolForm {
    Q_OBJECT
public:
    explicit TFToolDbAliasdrop(TFAlt_MainForm &mainForm, QWidget *parent = nullptr);

    // The MIME type of a dragged project grid cell.
    static const QString kCellMimeType;

    // Refills both project grids from the main window's document windows (the front one first)
    // and puts the header rows; the pending pairs stay. Runs at each activation.
    void FillProjectGrids();
    // What a drag of the cell of StrGrDragProj carries (row and column as the grid counts
    // them, the header being row -1); nullptr when the cell cannot be dragged: the file name
    // column or an empty cell.
    QMimeData *DragData(int row, int column) const;
    // Whether a drag carrying `data` may be dropped on the cell of StrGrDropProj.
    bool AcceptsDrop(const QMimeData *data, int row, int column) const;
    // Adds the pair of the dragged cell and the drop cell to the result grid; false when the
    // drop is refused.
    bool DropOn(const QMimeData *data, int row, int column);

    // "&Done", "&Cancel" (the current pair), "Cancel &all".
    void Done();
    void CancelPair();
    void CancelAll();

    // The pending pairs, in the result grid's order.
    std::vector<core::AliasDropPair> Pairs() const;

    QTableWidget *StrGrDragProj() const { return m_dragGrid; }
    QTableWidget *StrGrDropProj() const { return m_dropGrid; }
    QTableWidget *StrGrDDRes() const { return m_resultGrid; }
    QPushButton *BtnDone() const { return m_done; }
    QPushButton *BtnCancel() const { return m_cancel; }
    QPushButton *BtnCancelall() const { return m_cancelAll; }

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The document windows as the grids list them, and the widgets in the same order.
    std::vector<QWidget *> DocumentWindows() const;
    std::vector<core::AliasDropWindow> WindowDescriptions() const;
    void FillResultHeader();
    void RemoveBlankResultRows();

    TFAlt_MainForm &m_mainForm;
    QTableWidget *m_dragGrid = nullptr;
    QTableWidget *m_dropGrid = nullptr;
    QTableWidget *m_resultGrid = nullptr;
    QPushButton *m_done = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_cancelAll = nullptr;
};

} // namespace vellum::gui
