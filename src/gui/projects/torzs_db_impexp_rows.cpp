// The import/export window's conversion rows: the grid and its copy, the add and delete
// commands, the row editors, the function tester and the drag and drop of field names.
#include "gui/projects/torzs_db_impexp.h"

#include "core/impexp/plugin_library.h"
#include "core/string_helpers.h"
#include "gui/data_module.h"
#include "gui/editor/ide_editor.h"
#include "gui/guarded.h"
#include "gui/main_form.h"
#include "gui/message_translator.h"
#include "gui/projects/field_grids.h"
#include "gui/projects/func_tester_form.h"
#include "gui/widget_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vellum::gui {

namespace {

// The MIME format of a dragged field name. Its payload is "S\n" or "D\n" followed by the name in
// UTF-8, and ReadDragged parses exactly that shape back.
constexpr const char *kFieldMime = "application/x-vellum-field";

// The window's own messages in the chosen language.
std::string Tr(const char *text)
{
    return TranslateLines("TFTorzsDBImpExp", QString::fromUtf8(text)).toStdString();
}

// Shows the stored cells of a conversion row by their names: the kind (column 1) and the two
// letters (columns 5 and 6) as the painting lists name them, the text of a macro, plug-in or
// script row (column 2) as "<< Memo >>". The cells themselves keep what the project stores.
class ConvRowDelegate : public QStyledItemDelegate {
public:
    // The window is held by reference. The delegate is parented to the grid it is installed on.
    ConvRowDelegate(const TFTorzsDBImpExp &window, QObject *parent)
        : QStyledItemDelegate(parent), m_window(window)
    {
    }

protected:
    // Only the displayed text changes: the item data keep the stored codes, so RowCellEdited and
    // Cells() see what the project holds. The kind is read trimmed from column 1 of the same row.
    // For example, a row whose kind cell is " 3" shows "<< Memo >>" in column 2 instead of its
    // plug-in lines.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString text = index.data().toString();
        const QString kind = index.sibling(index.row(), 1).data().toString().trimmed();
        switch (index.column()) {
        case 1:
            option->text = m_window.KindName(text);
            break;
        case 2:
            if (kind == QLatin1String("2") || kind == QLatin1String("3") ||
                kind == QLatin1String("4"))
                option->text = QStringLiteral("<< Memo >>");
            break;
        case 5:
        case 6:
            option->text = m_window.LetterName(text);
            break;
        default:
            break;
        }
    }

private:
    const TFTorzsDBImpExp &m_window;
};

} // namespace

// ---- the rows grid ------------------------------------------------------------------------

void TFTorzsDBImpExp::FillRowGrid(QTableWidget *grid, bool editable)
{
    // The "delegated" property marks a grid that already has its delegate, so repeated fills do
    // not install a new one each time.
    if (grid->property("delegated").isNull()) {
        grid->setItemDelegate(new ConvRowDelegate(*this, grid));
        grid->setProperty("delegated", true);
    }
    // The current cell is remembered before clearContents so that the selection survives the
    // rebuild; it is restored and clamped at the end.
    const int keepRow = grid->currentRow();
    const int keepColumn = grid->currentColumn();
    // Signals stay blocked while every item is replaced, so cell-change and edit handlers do not
    // fire for each setItem.
    const QSignalBlocker blocker(grid);
    grid->clearContents();
    // Column 0 gets no items. The seven cells of a row go to columns 1 to 7, with column c showing
    // cells[c-1].
    grid->setRowCount(static_cast<int>(m_project.Rows.size()));
    for (int r = 0; r < grid->rowCount(); ++r) {
        const std::array<std::string, 7> cells =
            m_project.Rows[static_cast<std::size_t>(r)].Cells();
        for (int c = 1; c <= 7; ++c) {
            auto *item = new QTableWidgetItem(Q(cells[static_cast<std::size_t>(c - 1)]));
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            // Only the two letters are typed in the grid.
            if (editable && (c == 5 || c == 6))
                flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
            // Column 2 is capped at 220 px below, so columns 2 and 3 also carry their full text as
            // a tooltip.
            if (c == 2 || c == 3)
                item->setToolTip(item->text());
            grid->setItem(r, c, item);
        }
    }
    grid->resizeColumnsToContents();
    grid->setColumnWidth(0, 18);
    grid->setColumnWidth(2, std::min(grid->columnWidth(2), 220));
    const int rows = grid->rowCount();
    // For example, keepRow 9 in a grid now holding 5 rows gives row 4, and a keepColumn of 0 or -1
    // gives column 1. An empty grid gets no current cell.
    if (rows > 0)
        grid->setCurrentCell(std::clamp(keepRow, 0, rows - 1), keepColumn > 0 ? keepColumn : 1);
}

void TFTorzsDBImpExp::ShowRows()
{
    // m_filling is up while both grids are refilled. MarkUsedFields runs only after it is lowered.
    m_filling = true;
    FillRowGrid(m_result, true);
    FillRowGrid(m_resultCopy, false);
    m_filling = false;
    MarkUsedFields();
}

// Falls back to 0 when no row is current or the grid is out of step with the project. Because 0 is
// also returned for an empty project, code that indexes Rows must still check it against the size,
// as RequireKind does.
int TFTorzsDBImpExp::CurrentRow() const
{
    const int row = m_result->currentRow();
    return row >= 0 && row < static_cast<int>(m_project.Rows.size()) ? row : 0;
}

void TFTorzsDBImpExp::SelectRow(int row)
{
    m_filling = true;
    // Keeps the current column unless it is 0 or none, in which case column 1, the first data
    // column, is used.
    m_result->setCurrentCell(row, std::max(1, m_result->currentColumn()));
    m_filling = false;
}

void TFTorzsDBImpExp::AddRow(const std::string &kind, const std::string &source)
{
    // The destination is taken from the current row of the destination field grid, cells 1 and 2.
    // AddFieldRow and Dropped select that row first.
    const int destRow = m_fieldGrids[1]->currentRow();
    const int index =
        m_project.AddRow(kind, source, CellText(m_fieldGrids[1], destRow, 1).toStdString(),
                         CellText(m_fieldGrids[1], destRow, 2).toStdString());
    Modified = true;
    // Order matters: the grids are rebuilt, the editors are cleared, then the new row returned by
    // the project is selected and loaded into the editors.
    ShowRows();
    ResetEditors();
    SelectRow(index);
    LoadRowIntoEditors(index);
}

bool TFTorzsDBImpExp::RequireText(const QString &text, const QString &label, QWidget *editor)
{
    // Text made only of whitespace counts as empty. The error names the label, the editor gets the
    // focus, and false tells the caller to add nothing.
    if (!text.trimmed().isEmpty())
        return true;
    MainForm().Interaction().ShowError(
        QString::fromStdString(Tr("Field '%1' must have a value")).arg(label).toStdString());
    editor->setFocus();
    return false;
}

namespace {
// The label of an editor: the title of the box it stands in.
QString LabelOf(QWidget *editor)
{
    // Walks up the ancestors to the nearest QGroupBox. The result is empty if there is none.
    for (QWidget *w = editor->parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto *box = qobject_cast<QGroupBox *>(w))
            return box->title();
    return {};
}
} // namespace

void TFTorzsDBImpExp::AddFieldRow()
{
    if (!RequireTab(1))
        return;
    // A kind "0" row takes as its source the name cell of the current row of the source field
    // grid.
    AddRow("0", CellText(m_fieldGrids[0], m_fieldGrids[0]->currentRow(), 1).toStdString());
}

void TFTorzsDBImpExp::AddValueRow()
{
    if (!RequireTab(1) || !RequireText(m_value->text(), LabelOf(m_value), m_value))
        return;
    AddRow("1", m_value->text().toStdString());
}

void TFTorzsDBImpExp::AddMacroRow()
{
    if (!RequireTab(1) || !RequireText(m_macro->toPlainText(), LabelOf(m_macro), m_macro))
        return;
    AddRow("2", m_macro->toPlainText().toStdString());
}

void TFTorzsDBImpExp::AddPluginRow()
{
    if (!RequireTab(1))
        return;
    // The plug-in source is CRLF-separated lines: the library, the function, and the target field
    // only when the box is checked. For example, "a.so\r\nf" or "a.so\r\nf\r\nNAME".
    // LoadRowIntoEditors splits these lines back and reads a third line as a checked box.
    std::string pluginLines =
        m_dllName->text().toStdString() + "\r\n" + m_dllFunction->currentText().toStdString();
    if (m_assignToField->isChecked())
        pluginLines += "\r\n" + m_dllField->currentText().toStdString();
    AddRow("3", pluginLines);
}

void TFTorzsDBImpExp::AddScriptRow()
{
    if (!RequireTab(1) || !RequireText(m_script->toPlainText(), LabelOf(m_script), m_script))
        return;
    AddRow("4", m_script->toPlainText().toStdString());
}

void TFTorzsDBImpExp::DeleteRow()
{
    if (!RequireTab(1))
        return;
    // ShowRows clamps the remembered row to the new count, so deleting the last row selects the
    // new last one. With no rows left, LoadRowIntoEditors(0) only clears the editors.
    Modified = true;
    m_project.DeleteRow(CurrentRow());
    ShowRows();
    ResetEditors();
    LoadRowIntoEditors(CurrentRow());
}

void TFTorzsDBImpExp::GetBestConversion()
{
    engine::Dataset *source = SourceDataset();
    engine::Dataset *dest = DestinationDataset();
    // Nothing happens, and nothing is marked modified, unless both datasets are open.
    if (source == nullptr || dest == nullptr)
        return;
    Modified = true;
    // The rows before a missing field are already updated: shown also when it fails.
    struct ShowAfter {
        TFTorzsDBImpExp &window;
        ~ShowAfter() { window.ShowRows(); }
    } showAfter{*this};
    m_project.GetBestConversion(*source, *dest);
}

void TFTorzsDBImpExp::RowCellEdited(int row, int column)
{
    // Only columns 5 and 6 are editable, as set by FillRowGrid. Edits reported for other cells or
    // stale rows are ignored.
    if (row < 0 || row >= static_cast<int>(m_project.Rows.size()) || (column != 5 && column != 6))
        return;
    core::ConvRow &r = m_project.Rows[static_cast<std::size_t>(row)];
    // The typed text is normalised. Column 5 stores it as valueLetter and column 6 as
    // assignLetter, and the cell is then rewritten with the stored form.
    const std::string letter = core::NormaliseLetter(CellText(m_result, row, column).toStdString());
    (column == 5 ? r.valueLetter : r.assignLetter) = letter;
    Modified = true;
    // The cell shows the stored letter; the grid is not rebuilt under its closing editor.
    m_filling = true;
    m_result->item(row, column)->setText(QString::fromStdString(letter));
    // The copy grid mirrors the rows, so it is refilled to show the new letter.
    FillRowGrid(m_resultCopy, false);
    m_filling = false;
}

// ---- row editors --------------------------------------------------------------------------

void TFTorzsDBImpExp::ResetEditors()
{
    // Each field grid that has rows goes back to row 0, column 1. The plug-in field list and the
    // assign check box are left as they are here.
    for (QTableWidget *grid : m_fieldGrids)
        if (grid->rowCount() > 0)
            grid->setCurrentCell(0, 1);
    m_value->clear();
    m_macro->clear();
    m_dllName->clear();
    m_dllFunction->clear();
    m_script->clear();
}

void TFTorzsDBImpExp::LoadRowIntoEditors(int row)
{
    // Editors are cleared first, so an out-of-range row, for example 0 in an empty project, leaves
    // them empty.
    ResetEditors();
    if (row < 0 || row >= static_cast<int>(m_project.Rows.size()))
        return;
    const core::ConvRow &r = m_project.Rows[static_cast<std::size_t>(row)];
    const QString source = Q(r.source);
    const std::string kind(core::Trim(r.kind));
    if (kind == "0") {
        // A source name not found in the grid leaves the row 0 that ResetEditors selected.
        const int found = FindNameRow(m_fieldGrids[0], source);
        if (found >= 0)
            m_fieldGrids[0]->setCurrentCell(found, 1);
    } else if (kind == "1") {
        m_value->setText(source);
    } else if (kind == "2") {
        m_macro->setPlainText(source);
    } else if (kind == "3") {
        // The box is unchecked first and checked again only when a third line is present.
        m_assignToField->setChecked(false);
        const std::vector<std::string> lines = core::SplitLines(r.source);
        if (!lines.empty())
            m_dllName->setText(Q(lines[0])); // lists its functions
        if (lines.size() > 1)
            m_dllFunction->setCurrentIndex(m_dllFunction->findText(Q(lines[1])));
        if (lines.size() > 2) {
            m_assignToField->setChecked(true);
            m_dllField->setCurrentIndex(m_dllField->findText(Q(lines[2])));
        }
    } else if (kind == "4") {
        m_script->setPlainText(source);
    }
    // The destination field is selected for every kind of row.
    const int dest = FindNameRow(m_fieldGrids[1], Q(r.destination));
    if (dest >= 0)
        m_fieldGrids[1]->setCurrentCell(dest, 1);
    MarkUsedFields();
}

bool TFTorzsDBImpExp::RequireKind(const char *kind)
{
    const std::size_t row = static_cast<std::size_t>(CurrentRow());
    // CurrentRow may return 0 for an empty project, hence the size check. The stored kind is
    // compared trimmed.
    if (row < m_project.Rows.size() && core::Trim(m_project.Rows[row].kind) == kind)
        return true;
    MainForm().Interaction().ShowMessage(Tr("First you must add it!"));
    return false;
}

void TFTorzsDBImpExp::SaveMacro()
{
    // Modified is set even when the current row is not a macro row and nothing is saved.
    Modified = true;
    if (!RequireKind("2"))
        return;
    // The editor text replaces the source of the current row only. Text typed for a row not yet
    // added is stored only by AddMacroRow.
    m_project.Rows[static_cast<std::size_t>(CurrentRow())].source =
        m_macro->toPlainText().toStdString();
    ShowRows();
}

void TFTorzsDBImpExp::SaveScript()
{
    Modified = true;
    if (!RequireKind("4"))
        return;
    m_project.Rows[static_cast<std::size_t>(CurrentRow())].source =
        m_script->toPlainText().toStdString();
    ShowRows();
}

void TFTorzsDBImpExp::TestMacro()
{
    if (!RequireKind("2"))
        return;
    // The tester is modal and works over this window.
    TFAlt_FuncTester tester(*this, TFAlt_FuncTester::Mode::Macro, MainForm().Interaction());
    tester.exec();
}

void TFTorzsDBImpExp::TestPlugin()
{
    if (!RequireKind("3"))
        return;
    // The library must be allowed before the tester can load it. A refusal ends here.
    if (!ConfirmLibrary(m_dllName->text().toStdString()))
        return;
    TFAlt_FuncTester tester(*this, TFAlt_FuncTester::Mode::Plugin, MainForm().Interaction());
    tester.exec();
}

void TFTorzsDBImpExp::EditScript()
{
    // The editor is opened on m_script. Because the editor is the context of the connection, the
    // connection goes away if the editor is destroyed first.
    TFAlt_ide_editor *editor = MainForm().NewEditor(true, m_script);
    editor->SetDatasets(SourceDataset(), DestinationDataset());
    // The datasets belong to this window: its editor goes when it goes.
    connect(this, &QObject::destroyed, editor, [editor] { editor->CloseWindow(); });
}

void TFTorzsDBImpExp::ListPluginFunctions()
{
    m_dllFunction->clear();
    // Only shared libraries are read for their exported names; reading them runs no code.
    const QString file = m_dllName->text().trimmed();
    // Only the file name is checked, case-insensitively. "libx.so" and "libx.SO.1" pass, while
    // "x.dll" leaves the list empty.
    const QString name = QFileInfo(file).fileName();
    if (!name.endsWith(QLatin1String(".so"), Qt::CaseInsensitive) &&
        !name.contains(QLatin1String(".so."), Qt::CaseInsensitive))
        return;
    for (const std::string &function : core::ListDllFunctions(file.toStdString()))
        m_dllFunction->addItem(Q(function));
    // No function is preselected after listing.
    m_dllFunction->setCurrentIndex(-1);
}

void TFTorzsDBImpExp::BrowsePlugin()
{
    core::FileChoice choice;
    choice.defaultExt = "so";
    choice.filter = "Plug-in library(*.so)|*.so|All files (*.*)|*.*";
    const std::optional<std::string> chosen = MainForm().Interaction().ChooseOpenFile(choice);
    // A cancelled or empty choice leaves the library name unchanged.
    if (chosen && !chosen->empty())
        m_dllName->setText(Q(*chosen));
}

// ---- drag and drop ------------------------------------------------------------------------

QMimeData *TFTorzsDBImpExp::FieldDragData(Side side, const QString &fieldName)
{
    // The data are handed to QDrag::setMimeData, which takes ownership. The plain text lets other
    // targets receive just the name.
    auto *data = new QMimeData;
    data->setData(
        QString::fromLatin1(kFieldMime),
        ((side == Side::Source ? QStringLiteral("S\n") : QStringLiteral("D\n")) + fieldName)
            .toUtf8());
    data->setText(fieldName);
    return data;
}

namespace {
// Holds the decoded payload. valid stays false when the format is missing or malformed.
struct DraggedField {
    bool valid = false;
    bool fromDestination = false;
    QString name;
};

DraggedField ReadDragged(const QMimeData *data)
{
    DraggedField out;
    if (data == nullptr || !data->hasFormat(QString::fromLatin1(kFieldMime)))
        return out;
    const QString text = QString::fromUtf8(data->data(QString::fromLatin1(kFieldMime)));
    // The shortest accepted payload is three characters, such as "D\nX", so the name is never
    // empty.
    if (text.size() < 3 || text[1] != QLatin1Char('\n'))
        return out;
    out.valid = true;
    out.fromDestination = text[0] == QLatin1Char('D');
    out.name = text.mid(2);
    return out;
}
} // namespace

bool TFTorzsDBImpExp::AcceptsDrag(QObject *target, const QMimeData *data) const
{
    const DraggedField field = ReadDragged(data);
    if (!field.valid)
        return false;
    // The source grid and the value editor accept only names dragged from the destination grid.
    // The macro and script editors accept both sides.
    if (target == m_fieldGrids[0]->viewport())
        return field.fromDestination;
    if (target == m_value)
        return field.fromDestination;
    if (target == m_macro->viewport() || target == m_script->viewport())
        return true;
    // A field grid takes the drags that started on itself, without any effect.
    return target == m_fieldGrids[1]->viewport() && field.fromDestination;
}

void TFTorzsDBImpExp::Dropped(QObject *target, const QMimeData *data, const QPoint &position)
{
    const DraggedField field = ReadDragged(data);
    // Looked up for every target. A source-side name is usually not found, giving -1.
    const int destRow = FindNameRow(m_fieldGrids[1], field.name);
    if (target == m_fieldGrids[0]->viewport()) {
        // The source row is the one under the drop point. If its name cell is empty or the dragged
        // name is not in the destination grid, no row is added.
        const int sourceRow = m_fieldGrids[0]->rowAt(position.y());
        if (sourceRow < 0 || CellText(m_fieldGrids[0], sourceRow, 1).isEmpty() || destRow < 0)
            return;
        m_fieldGrids[0]->setCurrentCell(sourceRow, 1);
        m_fieldGrids[1]->setCurrentCell(destRow, 1);
        // AddFieldRow reads the two selections made just above.
        AddFieldRow();
    } else if (target == m_value) {
        if (destRow >= 0)
            m_fieldGrids[1]->setCurrentCell(destRow, 1);
        // The dragged field only selects the destination. The value itself comes from m_value,
        // which AddValueRow requires to be non-empty.
        AddValueRow();
    } else if (target == m_macro->viewport()) {
        // For example, the destination field NAME becomes "dNAME" in a macro and
        // "TargetDB.Fieldbyname('NAME').Text" in a script.
        m_macro->appendPlainText(
            (field.fromDestination ? QStringLiteral("d") : QStringLiteral("s")) + field.name);
    } else if (target == m_script->viewport()) {
        m_script->appendPlainText(
            (field.fromDestination ? QStringLiteral("TargetDB") : QStringLiteral("SourceDB")) +
            QStringLiteral(".Fieldbyname('") + field.name + QStringLiteral("').Text"));
    }
}

bool TFTorzsDBImpExp::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove: {
        // A drag starts on the name cell of a field grid's data row.
        int side = -1;
        // side 0 is the source grid and side 1 the destination grid.
        for (int i = 0; i < 2; ++i)
            if (watched == m_fieldGrids[i]->viewport())
                side = i;
        if (side < 0)
            break;
        auto *mouse = static_cast<QMouseEvent *>(event);
        QTableWidget *grid = m_fieldGrids[side];
        // One press point is shared by both grids and by every window of this class. It is
        // overwritten on each press.
        static QPoint pressedAt;
        if (event->type() == QEvent::MouseButtonPress) {
            pressedAt = mouse->position().toPoint();
            break;
        }
        // A drag starts only with the left button held and after a move of at least the system
        // drag distance from the press.
        if (!(mouse->buttons() & Qt::LeftButton) ||
            (mouse->position().toPoint() - pressedAt).manhattanLength() <
                QApplication::startDragDistance())
            break;
        // The cell is taken at the press point, not the current position.
        const QModelIndex index = grid->indexAt(pressedAt);
        const QString name = CellText(grid, index.row(), 1);
        if (!index.isValid() || index.column() != 1 || name.isEmpty())
            break;
        grid->setFocus();
        grid->setCurrentCell(index.row(), 1);
        auto *drag = new QDrag(grid);
        drag->setMimeData(FieldDragData(side == 0 ? Side::Source : Side::Destination, name));
        // The drag image: the name in the window's font, the hot spot at its bottom right.
        const QFontMetrics metrics(font());
        // The image is as wide as the name. The bottom-right hot spot places it above and to the
        // left of the pointer.
        QPixmap image(std::max(1, metrics.horizontalAdvance(name)), metrics.height());
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setFont(font());
        painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, name);
        painter.end();
        drag->setPixmap(image);
        drag->setHotSpot(QPoint(image.width(), image.height()));
        // exec blocks until the drag ends. Returning true consumes the mouse move.
        drag->exec(Qt::CopyAction);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (!AcceptsDrag(watched, drag->mimeData()))
            break;
        if (watched == m_fieldGrids[0]->viewport()) {
            // The source grid follows the mouse: the hovered row is selected, and the grid
            // scrolls near its edges.
            QTableWidget *grid = m_fieldGrids[0];
            const int y = drag->position().toPoint().y();
            const int row = grid->rowAt(y);
            if (row >= 0)
                grid->setCurrentCell(row, 1);
            // Within one row height of the top, and when the first visible row is not row 0, the
            // row above is scrolled into view. Within 5 px of the bottom, the row after the last
            // visible one is scrolled into view if it exists.
            if (y < grid->rowHeight(0) && grid->rowAt(0) > 0)
                grid->scrollToItem(grid->item(grid->rowAt(0) - 1, 1));
            else if (y > grid->viewport()->height() - 5 &&
                     grid->rowAt(grid->viewport()->height()) + 1 < grid->rowCount())
                grid->scrollToItem(grid->item(grid->rowAt(grid->viewport()->height()) + 1, 1));
        }
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        // Unaccepted drags fall through to the base class filter.
        if (!AcceptsDrag(watched, drop->mimeData()))
            break;
        drop->acceptProposedAction();
        const QPoint at = drop->position().toPoint();
        QObject *target = watched;
        const QMimeData *data = drop->mimeData();
        // The drop is accepted before Dropped runs inside RunGuarded with the main form's
        // interaction.
        RunGuarded(MainForm().Interaction(), [&] { Dropped(target, data, at); });
        return true;
    }
    default:
        break;
    }
    // All other events, and drags this window does not take, go to the base class filter.
    return TFInh_Torzs::eventFilter(watched, event);
}

} // namespace vellum::gui
