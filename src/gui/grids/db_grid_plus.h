// TDBGridPlus: the database grid of every dataset view. A QTableView over a
// DatasetTableModel whose current row follows the dataset's cursor and back, with its own
// cell painting (stripes, highlight, memos, pictures, check boxes), a painted title row whose
// clicks with modifiers become column clicks, an indicator column, and cell editors of its
// own for check boxes (Enter, click), date-time fields (a picker) and memos (a text editor).
#pragma once

#include "core/grids/grid_cell_rules.h"
#include "engine/dataset.h"
#include "gui/grids/dataset_table_model.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <functional>
#include <optional>

namespace vellum::gui {

class GridCellDelegate;
class GridTitleHeader;
class GridIndicatorHeader;
class TExDateTimePicker;
class MemoCellEditor;

enum TgedmMemo { gedmNo, gedmYes };
enum TgedmGraphic { gedgNo, gedgStretch, gedgAdjust };

class TDBGridPlus : public QTableView {
    Q_OBJECT
    Q_PROPERTY(QColor ColorRow READ ColorRow WRITE SetColorRow)
    Q_PROPERTY(int GridLineWidth READ GridLineWidth WRITE SetGridLineWidth)
    Q_PROPERTY(int DefaultRowHeight READ DefaultRowHeight WRITE SetDefaultRowHeight)
    Q_PROPERTY(bool RowSizingAllowed READ RowSizingAllowed WRITE SetRowSizingAllowed)
    Q_PROPERTY(QColor HighlightColor READ HighlightColor WRITE SetHighlightColor)
    Q_PROPERTY(QColor HighlightFontColor READ HighlightFontColor WRITE SetHighlightFontColor)
    Q_PROPERTY(bool EditMemoAsRichtext READ EditMemoAsRichtext WRITE SetEditMemoAsRichtext)
    Q_PROPERTY(bool Grid3D READ Grid3D WRITE SetGrid3D)
    Q_PROPERTY(QColor ColorGrid READ ColorGrid WRITE SetColorGrid)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)

public:
    using CellPainter = std::function<void(QPainter &, const QRect &, const QModelIndex &,
                                           const QStyleOptionViewItem &)>;

    explicit TDBGridPlus(QWidget *parent = nullptr);
    ~TDBGridPlus() override;

    // The dataset shown (not owned; nullptr detaches).
    virtual void SetDataset(engine::Dataset *dataset);
    engine::Dataset *Dataset() const;
    DatasetTableModel *TableModel() const { return m_model; }

    // The field of the current column (nullptr when none) and its data column index (-1).
    engine::Field *SelectedField() const;
    int CurrentColumn() const;

    // The grid's read-only flag: no editing at all.
    virtual void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return m_readOnly; }
    // A read-only column gets no editor and only navigation keys. The columns' flags are
    // taken from their fields (core::IsReadOnlyColumn) whenever the columns are read again.
    void SetColumnReadOnly(int column, bool readOnly);
    bool ColumnReadOnly(int column) const { return m_readOnlyColumns.contains(column); }
    // Reads the columns from the dataset's fields again (after their visibility or flags
    // changed).
    void RebuildColumns();

    // Appearance. Setters repaint.
    QColor ColorRow() const { return m_colorRow; }
    void SetColorRow(const QColor &color);
    int GridLineWidth() const { return m_gridLineWidth; }
    void SetGridLineWidth(int width);
    // The modifiers (Shift, Ctrl, Alt) with which a title click is the header's own; any
    // other combination makes a column click.
    Qt::KeyboardModifiers NativeClick() const { return m_nativeClick; }
    void SetNativeClick(Qt::KeyboardModifiers modifiers);
    TgedmMemo DrawMemo() const { return m_drawMemo; }
    void SetDrawMemo(TgedmMemo draw);
    TgedmGraphic DrawGraphic() const { return m_drawGraphic; }
    void SetDrawGraphic(TgedmGraphic draw);
    // 0 keeps the rows as they are; another height becomes the height of every row (at least
    // the height of a line of text).
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void SetDefaultRowHeight(int height);
    // When allowed, the user may drag a row's height, and every row takes it.
    bool RowSizingAllowed() const { return m_rowSizingAllowed; }
    void SetRowSizingAllowed(bool allowed);
    QColor HighlightColor() const { return m_highlightColor; }
    void SetHighlightColor(const QColor &color);
    QColor HighlightFontColor() const { return m_highlightFontColor; }
    void SetHighlightFontColor(const QColor &color);
    bool EditMemoAsRichtext() const { return m_editMemoAsRichtext; }
    void SetEditMemoAsRichtext(bool rich) { m_editMemoAsRichtext = rich; }
    // Data cells drawn with a light top-left edge instead of coloured lines; turning it on
    // makes the background silver.
    bool Grid3D() const { return m_grid3D; }
    void SetGrid3D(bool on);
    QColor ColorGrid() const { return m_colorGrid; }
    void SetColorGrid(const QColor &color);

    // A title's own text colour (invalid: the usual one); the search grid marks the columns of
    // an order being picked with it.
    void SetTitleColor(int column, const QColor &color);
    QColor TitleColor(int column) const;

    // The grid's own drawing of a cell's content (text, memo, picture or check box) in rect,
    // over a background already painted. Reads the cell without moving the cursor. Sets the
    // painter's pen and font (callers save and restore the painter around it).
    void DrawCellContent(QPainter &painter, const QRect &rect, const QModelIndex &index,
                         const QStyleOptionViewItem &option);
    // Called instead of DrawCellContent after the background; owners colour the cell and
    // call DrawCellContent themselves.
    CellPainter OnDrawColumnCell;
    // May change whether a cell (data column, data row) is drawn highlighted.
    std::function<void(int dataCol, int dataRow, bool &highlighted)> OnChangeDrawing;

    // The cell editors (nullptr until first used), for tests.
    QWidget *DateTimeEditor() const;
    QWidget *MemoEditor() const;

signals:
    // A title click with a modifier combination other than NativeClick, told on release over
    // the title where it was pressed.
    void ColumnClick(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                     QPoint pos);
    void ColumnLeftClick(int index, Qt::KeyboardModifiers modifiers, QPoint pos);
    void ColumnRightClick(int index, Qt::KeyboardModifiers modifiers, QPoint pos);
    void ColumnMiddleClick(int index, Qt::KeyboardModifiers modifiers, QPoint pos);
    // The header's own title click; the column became current.
    void TitleClicked(int column);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyboardSearch(const QString &search) override;

    // The cell may be changed through the grid now.
    bool CanEditCell(const QModelIndex &index) const;

private:
    friend class GridCellDelegate;

    void FollowCursor(int row);
    void ToggleCheckBox(const QModelIndex &index);
    void OpenDateTimePicker(const QModelIndex &index);
    void OpenMemoEditor(const QModelIndex &index);
    // The open cell editor's value written into its field (the dataset put in edit mode).
    void WriteEditorValue();
    // Hides the open editor; posts the edit and gives the focus back to the grid.
    void CloseEditor(QWidget *editor, bool writeAgain, bool focusGrid);
    void PostEdit();
    void Report(const std::exception &error);
    void ApplyRowHeight(int height);
    void TakeReadOnlyColumns();
    void OnColumnClick(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                       QPoint pos);

    DatasetTableModel *m_model;
    GridCellDelegate *m_delegate;
    GridTitleHeader *m_title;
    GridIndicatorHeader *m_indicator;
    TExDateTimePicker *m_picker = nullptr;
    MemoCellEditor *m_memo = nullptr;
    engine::Field *m_editedField = nullptr; // the field of the open cell editor
    QSet<int> m_readOnlyColumns;
    bool m_readOnly = false;
    QColor m_colorRow;
    int m_gridLineWidth = 1;
    Qt::KeyboardModifiers m_nativeClick = Qt::NoModifier;
    TgedmMemo m_drawMemo = gedmYes;
    TgedmGraphic m_drawGraphic = gedgAdjust;
    int m_defaultRowHeight = 0;
    bool m_rowSizingAllowed = false;
    bool m_settingRowHeights = false;
    QColor m_highlightColor = QColor(0, 0, 128);
    QColor m_highlightFontColor = Qt::white;
    bool m_editMemoAsRichtext = false;
    bool m_grid3D = false;
    QColor m_colorGrid = Qt::blue;
    // The check box pictures by look, drawn once for the style's size and the palette.
    const QPixmap &CheckBoxPicture(core::CheckBoxLook look) const;
    mutable QHash<int, QPixmap> m_checkBoxPictures;
    mutable qint64 m_checkBoxPalette = 0;
    mutable QSize m_checkBoxSize;
    // The metrics of the cells' font, kept while the font stays.
    QFont m_metricsFont;
    std::optional<QFontMetrics> m_metrics;
};

} // namespace vellum::gui
