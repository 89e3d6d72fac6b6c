/*
 * A table view over DatasetTableModel that keeps the view's current cell and the dataset's cursor
 * in step: the model's currentRowChanged moves the current index, and a change of the view's
 * current row moves the dataset. Plain cells edit through the item delegate. Date-time and memo
 * fields use one picker or memo widget each, made once and placed over the cell; it writes into
 * the field on each change and posts when closed, with m_editedField marking the open edit.
 * Check-box cells toggle and post at once. DrawCellContent paints values read with ValueAt and
 * caches check-box pictures and font metrics, and engine errors go out through the model's
 * errorOccurred.
 */
#include "gui/grids/db_grid_plus.h"

#include "core/grids/grid_cell_rules.h"
#include "gui/grids/ex_date_time_picker.h"
#include "gui/grids/grid_cell_delegate.h"
#include "gui/grids/grid_indicator_header.h"
#include "gui/grids/grid_title_header.h"
#include "gui/grids/memo_cell_editor.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include <algorithm>
#include <exception>

namespace vellum::gui {

namespace {

// The keys that a cell without a typed editor passes on to the view: they move, they do not
// type.
bool IsNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
        return true;
    default:
        return false;
    }
}

bool IsEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A memo cell shows at most this much of its memo: a screenful of text, not a whole file.
constexpr std::size_t kMemoShownBytes = 8192;

} // namespace

TDBGridPlus::TDBGridPlus(QWidget *parent)
    : QTableView(parent), m_model(new DatasetTableModel(this)),
      m_delegate(new GridCellDelegate(*this)), m_title(new GridTitleHeader(this)),
      m_indicator(new GridIndicatorHeader(this))
{
    // The row colour starts as the palette's base colour.
    m_colorRow = palette().color(QPalette::Base);
    setHorizontalHeader(m_title);
    setVerticalHeader(m_indicator);
    // A title press selects no column (that would move the cursor to the top row shown); a
    // title click makes its column current in the current row instead.
    disconnect(m_title, SIGNAL(sectionPressed(int)), this, SLOT(selectColumn(int)));
    // Dragging across titles would also select columns, so that connection is removed as well.
    disconnect(m_title, SIGNAL(sectionEntered(int)), this, SLOT(_q_selectColumn(int)));
    setModel(m_model);
    setItemDelegate(m_delegate);
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    m_indicator->setSectionResizeMode(QHeaderView::Fixed);
    m_indicator->setMinimumSectionSize(1);
    m_title->setFixedHeight(m_title->TitleHeight());

    // These two connections form a loop that stops by itself. A cursor move sets the current
    // index; its row change calls SetCurrentRow, which returns at once because the cursor already
    // stands there.
    connect(m_model, &DatasetTableModel::currentRowChanged, this, &TDBGridPlus::FollowCursor);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, m_model,
            [this](const QModelIndex &current) { m_model->SetCurrentRow(current.row()); });
    // After a reset, the read-only columns are taken again and the current cell follows the
    // cursor. This is needed because the model tells currentRowChanged only when the row number
    // differs.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        TakeReadOnlyColumns();
        const engine::Dataset *dataset = Dataset();
        FollowCursor(dataset && dataset->Active() ? static_cast<int>(dataset->CurrentRow()) : -1);
    });
    // The indicator shows the state of the current record, which its changes tell.
    connect(m_model, &QAbstractItemModel::dataChanged, m_indicator,
            [this] { m_indicator->viewport()->update(); });
    connect(m_title, &GridTitleHeader::columnClick, this, &TDBGridPlus::OnColumnClick);
    connect(m_title, &QHeaderView::sectionClicked, this, [this](int column) {
        // With no current row, row 0 is used. On an empty table the click only emits TitleClicked.
        const int row = std::max(currentIndex().row(), 0);
        if (row < m_model->rowCount())
            setCurrentIndex(m_model->index(row, column));
        emit TitleClicked(column);
    });
    connect(m_indicator, &QHeaderView::sectionResized, this, [this](int, int, int size) {
        // A drag on the row headers sets every row's height. m_settingRowHeights keeps
        // ApplyRowHeight from reacting to its own change.
        if (m_rowSizingAllowed && !m_settingRowHeights)
            ApplyRowHeight(size);
    });
}

TDBGridPlus::~TDBGridPlus()
{
    // What an open editor holds is written and posted, not dropped.
    for (QWidget *editor : {static_cast<QWidget *>(m_picker), static_cast<QWidget *>(m_memo)})
        if (editor && editor->isVisible())
            CloseEditor(editor, true, false);
}

void TDBGridPlus::SetDataset(engine::Dataset *dataset)
{
    // Before switching datasets, an open editor is written and posted into the old dataset,
    // because m_editedField points at one of its fields.
    for (QWidget *editor : {static_cast<QWidget *>(m_picker), static_cast<QWidget *>(m_memo)})
        if (editor && editor->isVisible())
            CloseEditor(editor, true, false);
    m_indicator->SetDataset(dataset);
    m_model->SetDataset(dataset);
}

engine::Dataset *TDBGridPlus::Dataset() const
{
    return m_model->GetDataset();
}

engine::Field *TDBGridPlus::SelectedField() const
{
    // nullptr when no cell is current, since CurrentColumn then gives -1.
    return m_model->FieldOfColumn(CurrentColumn());
}

int TDBGridPlus::CurrentColumn() const
{
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

void TDBGridPlus::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
}

void TDBGridPlus::SetColumnReadOnly(int column, bool readOnly)
{
    // These marks last only until the next model reset, because TakeReadOnlyColumns clears them.
    if (readOnly)
        m_readOnlyColumns.insert(column);
    else
        m_readOnlyColumns.remove(column);
}

void TDBGridPlus::RebuildColumns()
{
    m_model->RebuildColumns();
}

// Runs on every model reset. The columns are then numbered afresh, so marks kept by number could
// point at other fields.
void TDBGridPlus::TakeReadOnlyColumns()
{
    m_readOnlyColumns.clear();
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (core::IsReadOnlyColumn(*m_model->FieldOfColumn(c)))
            m_readOnlyColumns.insert(c);
}

void TDBGridPlus::FollowCursor(int row)
{
    // The indicator follows every row, -1 included, even ones the view cannot select.
    m_indicator->SetCurrentRow(row);
    if (row < 0 || row >= m_model->rowCount() || m_model->columnCount() == 0)
        return;
    // Keeps the current column, or uses the first column when none is current.
    const QModelIndex cell = m_model->index(row, std::max(currentIndex().column(), 0));
    // The index is set only on a change, so the selection model's currentRowChanged is not told
    // again for the same cell.
    if (cell != currentIndex())
        selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
}

void TDBGridPlus::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Keeps the indicator on the view's current row when the user moves it.
    m_indicator->SetCurrentRow(current.row());
}

void TDBGridPlus::keyboardSearch(const QString &)
{
    // Searching by typed letters would read every row of a big table; the grid has none.
}

// Appearance -------------------------------------------------------------------------------

void TDBGridPlus::SetColorRow(const QColor &color)
{
    m_colorRow = color;
    viewport()->update();
}

void TDBGridPlus::SetGridLineWidth(int width)
{
    // A negative width is taken as 0.
    m_gridLineWidth = std::max(0, width);
    viewport()->update();
}

void TDBGridPlus::SetNativeClick(Qt::KeyboardModifiers modifiers)
{
    m_nativeClick = ClickModifiers(modifiers);
    // The title header gets the same modifiers, so its clicks follow them too.
    m_title->SetNativeClick(m_nativeClick);
}

void TDBGridPlus::SetDrawMemo(TgedmMemo draw)
{
    m_drawMemo = draw;
    viewport()->update();
}

void TDBGridPlus::SetDrawGraphic(TgedmGraphic draw)
{
    m_drawGraphic = draw;
    viewport()->update();
}

void TDBGridPlus::SetDefaultRowHeight(int height)
{
    // A height of 0 leaves the rows as they are; any positive height is applied to every row.
    m_defaultRowHeight = std::max(0, height);
    m_title->setFixedHeight(m_title->TitleHeight());
    if (m_defaultRowHeight > 0)
        ApplyRowHeight(m_defaultRowHeight);
}

void TDBGridPlus::SetRowSizingAllowed(bool allowed)
{
    m_rowSizingAllowed = allowed;
    // Fixed mode stops users from dragging row borders.
    m_indicator->setSectionResizeMode(allowed ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void TDBGridPlus::ApplyRowHeight(int height)
{
    // No row lower than a line of text.
    height = std::max(height, fontMetrics().height() + 2);
    m_settingRowHeights = true;
    {
        // Every row takes the height without a signal per row (millions of them).
        const QSignalBlocker quiet(m_indicator);
        m_indicator->setDefaultSectionSize(height);
    }
    m_settingRowHeights = false;
    // Because the header's signals were blocked, the view is told of the new size here instead.
    updateGeometries();
    viewport()->update();
    m_indicator->viewport()->update();
}

void TDBGridPlus::SetHighlightColor(const QColor &color)
{
    m_highlightColor = color;
    viewport()->update();
}

void TDBGridPlus::SetHighlightFontColor(const QColor &color)
{
    m_highlightFontColor = color;
    viewport()->update();
}

void TDBGridPlus::SetGrid3D(bool on)
{
    m_grid3D = on;
    // Only turning the 3D look on changes the palette; turning it off leaves the palette as it is.
    if (on) {
        QPalette silver = palette();
        silver.setColor(QPalette::Base, QColor(192, 192, 192));
        setPalette(silver);
    }
    viewport()->update();
}

void TDBGridPlus::SetColorGrid(const QColor &color)
{
    m_colorGrid = color;
    viewport()->update();
}

// Painting ---------------------------------------------------------------------------------

void TDBGridPlus::DrawCellContent(QPainter &painter, const QRect &rect, const QModelIndex &index,
                                  const QStyleOptionViewItem &option)
{
    const engine::Field *field = m_model->FieldOfColumn(index.column());
    const engine::Dataset *dataset = Dataset();
    // Rows past the count told are never read.
    if (!field || !dataset || index.row() >= m_model->rowCount())
        return;
    engine::Value value;
    std::string text;
    try {
        value = dataset->ValueAt(index.row(), field->Index());
        // Picture fields use the value itself. Check-box and memo fields use their edit text, and
        // all other fields their display text.
        if (!core::IsPictureField(*field))
            text = core::IsCheckBoxField(*field) || core::IsMemoField(*field)
                       ? field->EditText(value)
                       : field->DisplayText(value);
    } catch (const std::exception &) {
        return; // the model tells read errors once; a cell it cannot read stays empty
    }
    painter.setPen(option.palette.color(QPalette::Text));
    // The font is set only when it differs, which spares a font change for every cell.
    if (painter.font() != option.font)
        painter.setFont(option.font);
    if (core::IsMemoField(*field)) {
        if (m_drawMemo == gedmYes) {
            // Example: a 20,000-byte memo is cut to its first 8192 bytes before it is drawn.
            if (text.size() > kMemoShownBytes)
                text.resize(kMemoShownBytes);
            painter.save();
            painter.setClipRect(rect);
            painter.drawText(rect.adjusted(2, 2, -2, -2),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                             QString::fromStdString(MemoPlainText(text)));
            painter.restore();
        }
    } else if (core::IsPictureField(*field)) {
        // Only a text value names a picture, which the delegate's picture store looks up; a null
        // image draws nothing.
        if (m_drawGraphic != gedgNo && value.kind() == engine::ValueKind::Text) {
            const QImage picture = m_delegate->Pictures().Picture(value.textValue());
            if (!picture.isNull()) {
                // FitPicture either stretches the picture or adjusts it to the cell. Its x and y
                // are offsets from the cell's corner.
                const core::CellRect place =
                    core::FitPicture(rect.width(), rect.height(), picture.width(), picture.height(),
                                     m_drawGraphic == gedgStretch ? core::PictureFit::Stretch
                                                                  : core::PictureFit::Adjust);
                painter.drawImage(
                    QRect(rect.x() + place.x, rect.y() + place.y, place.width, place.height),
                    picture);
            }
        }
    } else if (core::IsCheckBoxField(*field)) {
        // The box uses the delegate's rectangle, the same one mousePressEvent tests clicks
        // against, so the drawn box and the clickable box agree.
        const QRect box = GridCellDelegate::CheckBoxRect(rect, *style());
        painter.drawPixmap(box.topLeft(), CheckBoxPicture(core::CheckBoxLookOfText(text)));
    } else {
        // One line at a point: cheaper than laying the text out in a rectangle; clipped only
        // when it does not fit the cell.
        const QString shown = QString::fromStdString(text);
        // The font metrics are rebuilt only when the cell font changes.
        if (!m_metrics || m_metricsFont != option.font) {
            m_metricsFont = option.font;
            m_metrics = QFontMetrics(option.font);
        }
        const QFontMetrics &metrics = *m_metrics;
        // Centres one line vertically. Example: a 20-pixel row with 16-pixel text and an ascent of
        // 12 puts the baseline 2 + 12 = 14 below the top.
        const int baseline = rect.top() + (rect.height() - metrics.height()) / 2 + metrics.ascent();
        // Left-aligned text needs no measuring when even its widest letters fit.
        const bool left = field->Alignment() == engine::FieldAlignment::Left;
        // Example: 10 characters at a maxWidth of 8 need at most 80 pixels. In a 90-pixel cell, 80
        // <= 86, so nothing is measured and the advance stays 0; left text is placed at the cell's
        // left edge either way.
        const int advance = left && shown.size() * metrics.maxWidth() <= rect.width() - 4
                                ? 0
                                : metrics.horizontalAdvance(shown);
        int x = rect.left() + 2;
        if (field->Alignment() == engine::FieldAlignment::Right)
            x = rect.right() - 2 - advance;
        else if (field->Alignment() == engine::FieldAlignment::Center)
            x = rect.left() + (rect.width() - advance) / 2;
        // Text is drawn unclipped only when it lies inside the cell both across and down;
        // otherwise the clip keeps it off the neighbouring cells.
        if (x >= rect.left() && x + advance <= rect.right() + 1 &&
            metrics.height() <= rect.height()) {
            painter.drawText(QPoint(x, baseline), shown);
        } else {
            painter.save();
            painter.setClipRect(rect);
            painter.drawText(QPoint(x, baseline), shown);
            painter.restore();
        }
    }
}

// Editing ----------------------------------------------------------------------------------

bool TDBGridPlus::CanEditCell(const QModelIndex &index) const
{
    const engine::Field *field = m_model->FieldOfColumn(index.column());
    const engine::Dataset *dataset = Dataset();
    // The grid-wide flag, the per-column marks, the cell rules and the engine must all allow the
    // change.
    return !m_readOnly && field && dataset && dataset->CanModify() && field->CanModify() &&
           !ColumnReadOnly(index.column()) && !core::IsReadOnlyColumn(*field);
}

bool TDBGridPlus::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // The plain text editor only for cells that may change and have no editor of their own.
    const engine::Field *field = m_model->FieldOfColumn(index.column());
    // Returning false keeps the delegate's text editor closed on such cells.
    if (!field || !CanEditCell(index) || core::HasOwnCellEditor(*field))
        return false;
    return QTableView::edit(index, trigger, event);
}

void TDBGridPlus::keyPressEvent(QKeyEvent *event)
{
    const engine::Field *field = SelectedField();
    const engine::Dataset *dataset = Dataset();
    // A grid that cannot change anything handles every key as a plain table view does.
    if (m_readOnly || !field || !dataset || !dataset->CanModify()) {
        QTableView::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    const QModelIndex cell = currentIndex();
    bool ownKeys = true; // the cell takes only navigation keys and its own
    // A cell that cannot be edited keeps ownKeys true, so it takes navigation keys only and typing
    // is ignored.
    if (!CanEditCell(cell)) {
    } else if (core::IsCheckBoxField(*field)) {
        if (IsEnterKey(key)) {
            ToggleCheckBox(cell);
            return;
        }
    } else if (core::IsDateTimeField(*field)) {
        if (IsEnterKey(key) || key == Qt::Key_F2) {
            OpenDateTimePicker(cell);
            return;
        }
    } else if (core::IsMemoField(*field)) {
        if (IsEnterKey(key) || key == Qt::Key_F2) {
            OpenMemoEditor(cell);
            return;
        }
    } else {
        // Plain fields pass every key on, so typing can start the delegate's editor.
        ownKeys = false;
    }
    if (!ownKeys || IsNavigationKey(key))
        QTableView::keyPressEvent(event);
    else
        event->ignore();
}

void TDBGridPlus::mousePressEvent(QMouseEvent *event)
{
    // The base class moves the current cell to the click first, so an editor opens on the cell
    // that was just selected.
    QTableView::mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
    const QModelIndex cell = indexAt(pos);
    if (event->button() != Qt::LeftButton || !cell.isValid() || !CanEditCell(cell))
        return;
    const engine::Field &field = *m_model->FieldOfColumn(cell.column());
    if (core::IsDateTimeField(field))
        OpenDateTimePicker(cell);
    else if (core::IsMemoField(field))
        OpenMemoEditor(cell);
    else if (core::IsCheckBoxField(field) &&
             GridCellDelegate::CheckBoxRect(visualRect(cell), *style()).contains(pos))
        ToggleCheckBox(cell);
}

void TDBGridPlus::Report(const std::exception &error)
{
    // Uses the model's signal, so errors from reading, writing and the editors all reach listeners
    // through one signal.
    emit m_model->errorOccurred(QString::fromUtf8(error.what()));
}

void TDBGridPlus::ToggleCheckBox(const QModelIndex &index)
{
    engine::Dataset &dataset = *Dataset();
    engine::Field &field = *m_model->FieldOfColumn(index.column());
    try {
        // SetRecNo counts from 1; model rows count from 0.
        if (dataset.CurrentRow() != index.row())
            dataset.SetRecNo(index.row() + 1);
        dataset.Edit();
        // The toggled value is worked out from the field's current value. Boolean fields store the
        // value, and other fields store its text.
        const engine::Value toggled = core::ToggledCheckBoxValue(field, field.GetValue());
        if (field.DataType() == engine::FieldType::ftBoolean)
            field.SetValue(toggled);
        else
            field.SetEditText(toggled.textValue());
        dataset.Post();
    } catch (const std::exception &e) {
        // The record keeps what it had; the user is told why.
        try {
            // An edit still open is cancelled. An error from Cancel itself is swallowed, so the
            // first error is the one reported.
            if (dataset.State() == engine::DatasetState::Edit)
                dataset.Cancel();
        } catch (const std::exception &) {
        }
        Report(e);
    }
    // The cell and the indicator repaint whether or not the toggle succeeded.
    viewport()->update(visualRect(index));
    m_indicator->viewport()->update();
}

void TDBGridPlus::OpenDateTimePicker(const QModelIndex &index)
{
    // The picker is made once and reused, and its signals are connected only then, so they are
    // never doubled.
    if (!m_picker) {
        m_picker = new TExDateTimePicker(viewport());
        connect(m_picker, &QDateTimeEdit::dateTimeChanged, this, [this] { WriteEditorValue(); });
        connect(m_picker, &TExDateTimePicker::accepted, this,
                [this] { CloseEditor(m_picker, true, true); });
        connect(m_picker, &TExDateTimePicker::cancelled, this,
                [this] { CloseEditor(m_picker, false, true); });
        connect(m_picker, &TExDateTimePicker::left, this,
                [this] { CloseEditor(m_picker, false, false); });
    }
    engine::Field &field = *m_model->FieldOfColumn(index.column());
    try {
        m_picker->SetKind(core::PickerKindOf(field));
        // If reading fails, the picker stays as it was and no edit opens. While it is hidden, the
        // change signals fired by loading write nothing, since WriteEditorValue needs a visible
        // editor.
        m_picker->SetEngineValue(Dataset()->ValueAt(index.row(), field.Index()));
    } catch (const std::exception &e) {
        Report(e);
        return;
    }
    m_editedField = &field;
    m_picker->setGeometry(visualRect(index));
    m_picker->show();
    m_picker->setFocus(Qt::OtherFocusReason);
}

void TDBGridPlus::OpenMemoEditor(const QModelIndex &index)
{
    if (!m_memo) {
        m_memo = new MemoCellEditor(viewport());
        connect(m_memo, &QTextEdit::textChanged, this, [this] { WriteEditorValue(); });
        connect(m_memo, &MemoCellEditor::accepted, this,
                [this] { CloseEditor(m_memo, true, true); });
        connect(m_memo, &MemoCellEditor::cancelled, this,
                [this] { CloseEditor(m_memo, false, true); });
        connect(m_memo, &MemoCellEditor::left, this, [this] { CloseEditor(m_memo, false, false); });
    }
    engine::Field &field = *m_model->FieldOfColumn(index.column());
    try {
        const engine::Value value = Dataset()->ValueAt(index.row(), field.Index());
        // A null memo opens empty instead of with the field's text for null.
        m_memo->SetMemoText(value.IsNull() ? std::string() : field.EditText(value));
    } catch (const std::exception &e) {
        Report(e);
        return;
    }
    // Rich text is accepted only when m_editMemoAsRichtext is set, and MemoText reads the text
    // back in the same mode.
    m_memo->setAcceptRichText(m_editMemoAsRichtext);
    m_editedField = &field;
    m_memo->setGeometry(visualRect(index));
    m_memo->show();
    m_memo->setFocus(Qt::OtherFocusReason);
}

void TDBGridPlus::WriteEditorValue()
{
    engine::Dataset *dataset = Dataset();
    // If both editors are visible, the picker's value is the one written.
    const bool picker = m_picker && m_picker->isVisible();
    const bool memo = m_memo && m_memo->isVisible();
    if (!m_editedField || !dataset || (!picker && !memo))
        return;
    try {
        // An edit is started only from Browse; an insert or an edit already open is written into
        // as it stands.
        if (dataset->State() == engine::DatasetState::Browse)
            dataset->Edit();
        if (picker)
            m_editedField->SetValue(m_picker->EngineValue());
        else
            m_editedField->SetAsString(m_memo->MemoText(m_editMemoAsRichtext));
    } catch (const std::exception &e) {
        Report(e);
    }
    // The indicator repaints to show the record's new state.
    m_indicator->viewport()->update();
}

void TDBGridPlus::CloseEditor(QWidget *editor, bool writeAgain, bool focusGrid)
{
    // Hiding moves the focus, which tells the editor's leaving: once is enough.
    if (!editor || !editor->isVisible() || !m_editedField)
        return;
    if (writeAgain)
        WriteEditorValue();
    m_editedField = nullptr;
    editor->hide();
    // Posts whatever the editor wrote, whether it was accepted, cancelled or left.
    PostEdit();
    if (focusGrid)
        setFocus(Qt::OtherFocusReason);
    viewport()->update();
}

void TDBGridPlus::PostEdit()
{
    engine::Dataset *dataset = Dataset();
    if (!dataset)
        return;
    try {
        // Both edits and pending inserts are posted, so a new row filled through an editor is
        // saved.
        if (dataset->State() == engine::DatasetState::Edit ||
            dataset->State() == engine::DatasetState::Insert)
            dataset->Post();
    } catch (const std::exception &e) {
        // The record stays in edit mode with what was written: nothing typed is lost.
        Report(e);
    }
    // The indicator repaints whether the post succeeded or the record stayed in edit.
    m_indicator->viewport()->update();
}

void TDBGridPlus::OnColumnClick(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                QPoint pos)
{
    // ColumnClick goes out for every button; a per-button signal follows only for the left, right
    // and middle buttons.
    emit ColumnClick(index, button, modifiers, pos);
    switch (button) {
    case Qt::LeftButton:
        emit ColumnLeftClick(index, modifiers, pos);
        break;
    case Qt::RightButton:
        emit ColumnRightClick(index, modifiers, pos);
        break;
    case Qt::MiddleButton:
        emit ColumnMiddleClick(index, modifiers, pos);
        break;
    default:
        break;
    }
}

QWidget *TDBGridPlus::DateTimeEditor() const
{
    return m_picker;
}

QWidget *TDBGridPlus::MemoEditor() const
{
    return m_memo;
}

} // namespace vellum::gui

namespace vellum::gui {

void TDBGridPlus::SetTitleColor(int column, const QColor &color)
{
    // Title colours are kept per column by the title header.
    m_title->SetTitleColor(column, color);
}

QColor TDBGridPlus::TitleColor(int column) const
{
    return m_title->TitleColor(column);
}

} // namespace vellum::gui

namespace vellum::gui {

// Caches one picture per look, tied to the style's standard palette and the indicator size. A
// change in either empties the cache, so each look is drawn again when next asked for.
const QPixmap &TDBGridPlus::CheckBoxPicture(core::CheckBoxLook look) const
{
    // The style draws a box once per look and size; cells draw the picture.
    const int width = style()->pixelMetric(QStyle::PM_IndicatorWidth);
    const int height = style()->pixelMetric(QStyle::PM_IndicatorHeight);
    const auto paletteKey = static_cast<qint64>(style()->standardPalette().cacheKey());
    if (m_checkBoxPalette != paletteKey || m_checkBoxSize != QSize(width, height)) {
        m_checkBoxPictures.clear();
        m_checkBoxPalette = paletteKey;
        m_checkBoxSize = QSize(width, height);
    }
    QPixmap &picture = m_checkBoxPictures[static_cast<int>(look)];
    // A look not drawn yet has a null picture, which is drawn here once.
    if (picture.isNull()) {
        // Drawn at the device pixel ratio so the box stays sharp on high-density screens. Example:
        // a 13-pixel box at ratio 2 makes a 26-pixel pixmap.
        const qreal ratio = devicePixelRatioF();
        picture = QPixmap(QSize(width, height) * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        QStyleOptionButton box;
        box.rect = QRect(0, 0, width, height);
        // Fixed pictures, as a table's check boxes look the same on every scheme: the
        // style's own light palette, whose ticks show on any row colour.
        box.palette = style()->standardPalette();
        box.state = QStyle::State_Enabled;
        switch (look) {
        case core::CheckBoxLook::Checked:
            box.state |= QStyle::State_On;
            break;
        case core::CheckBoxLook::Unchecked:
            box.state |= QStyle::State_Off;
            break;
        case core::CheckBoxLook::Grey:
            box.state |= QStyle::State_NoChange;
            break;
        }
        // Draws with the grid as the widget, so the style can take its own settings from it.
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, this);
    }
    return picture;
}

} // namespace vellum::gui
