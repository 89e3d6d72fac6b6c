// The database alias replacement window.
#include "gui/tools/db_alias_drop_form.h"

#include "core/settings/ui_text_tables.h"
#include "core/string_helpers.h"
#include "gui/guarded.h"
#include "gui/main_form.h"
#include "gui/options_form.h"
#include "gui/projects/field_grids.h"
#include "gui/projects/torzs_db_list.h"
#include "gui/projects/torzs_sdf_creator.h"
#include "gui/widget_text.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>

namespace vellum::gui {

const QString TFToolDbAliasdrop::kCellMimeType =
    QStringLiteral("application/x-vellum-alias-drop-cell");

namespace {

// Returns an empty string for a cell that was never given an item, so callers treat a missing cell
// and an empty cell alike.
QString CellText(const QTableWidget &grid, int row, int column)
{
    const QTableWidgetItem *item = grid.item(row, column);
    return item ? item->text() : QString();
}

// QTableWidget cells start without items, so the item is created on the first write and reused
// after that.
void SetCell(QTableWidget &grid, int row, int column, const QString &text)
{
    if (QTableWidgetItem *item = grid.item(row, column))
        item->setText(text);
    else
        grid.setItem(row, column, new QTableWidgetItem(text));
}

// The side and untitled texts in the language shown.
core::AliasDropTexts Texts()
{
    // The texts are looked up on each call. FillProjectGrids builds the cells with them and Done
    // resolves pairs with them, so a result entry is matched with the same words it was made from.
    return {QCoreApplication::translate("TFToolDbAliasdrop", "Source").toStdString(),
            QCoreApplication::translate("TFToolDbAliasdrop", "Destination").toStdString(),
            QCoreApplication::translate("TFToolDbAliasdrop", "(Untitled)").toStdString()};
}

// Only column 1 decides. In the project grids that is "Project" and in the result grid "Dragged
// from", so a row counts as blank when that cell is empty or whitespace, whatever the other
// columns hold.
bool RowBlank(const QTableWidget &grid, int row)
{
    return CellText(grid, row, 1).trimmed().isEmpty();
}

// The column count comes from widths, so headers must name the same number of columns. Editing is
// off, so only drags and drops change cells. Rows are the font height plus 6 px high; a 14-pixel
// font gives 20-pixel rows.
void SetupGrid(QTableWidget &grid, const char *name, const QStringList &headers,
               const std::vector<int> &widths)
{
    grid.setObjectName(QString::fromLatin1(name));
    grid.setColumnCount(static_cast<int>(widths.size()));
    grid.setRowCount(1);
    grid.setHorizontalHeaderLabels(headers);
    grid.verticalHeader()->hide();
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid.setSelectionMode(QAbstractItemView::SingleSelection);
    grid.verticalHeader()->setDefaultSectionSize(grid.fontMetrics().height() + 6);
    for (int c = 0; c < static_cast<int>(widths.size()); ++c)
        grid.setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
    grid.horizontalHeader()->setStretchLastSection(true);
}

// The grid that drags are taken from: a drag carries the cell that the window allows.
class DragGrid : public QTableWidget {
public:
    // DragOnly: this grid starts drags but never takes drops.
    DragGrid(TFToolDbAliasdrop &window, QWidget *parent) : QTableWidget(parent), m_window(window)
    {
        setDragEnabled(true);
        setDragDropMode(QAbstractItemView::DragOnly);
    }

protected:
    // Qt's offered actions are ignored. The window decides through DragData whether the current
    // cell may be dragged at all.
    void startDrag(Qt::DropActions) override
    {
        const QModelIndex index = currentIndex();
        QMimeData *data = m_window.DragData(index.row(), index.column());
        // A refused cell (the file name columns or an empty cell) ends the drag before any QDrag
        // exists.
        if (!data)
            return;
        // The image is the cell text, hanging above and left of the pointer.
        const QString text = index.data().toString();
        // The pixmap is exactly the size of the text in the grid's font.
        const QSize size = fontMetrics().size(Qt::TextSingleLine, text);
        QPixmap image(size);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setFont(font());
        painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignLeft | Qt::AlignTop, text);
        painter.end();
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        drag->setPixmap(image);
        // A hot spot at the pixmap's bottom-right corner puts the image above and to the left of
        // the pointer.
        drag->setHotSpot(QPoint(size.width(), size.height()));
        // exec runs until the drop or cancel, and it offers a copy only. The QDrag takes the mime
        // data, and its parent is this grid.
        drag->exec(Qt::CopyAction);
        // Repaints so that no drag feedback is left on the cells.
        viewport()->update();
    }

private:
    TFToolDbAliasdrop &m_window;
};

// The grid that takes drops on its "Source" and "Destination" cells and scrolls by one row
// when the pointer nears its top or bottom edge.
class DropGrid : public QTableWidget {
public:
    // Item views get drag events on their viewport, so the viewport must accept drops as well as
    // the widget.
    DropGrid(TFToolDbAliasdrop &window, QWidget *parent) : QTableWidget(parent), m_window(window)
    {
        setAcceptDrops(true);
        viewport()->setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DropOnly);
    }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override { Over(*event); }
    // Scrolls one scroll-bar step per move event when the pointer is within half a row of the top
    // or 5 px of the bottom. With 20-pixel rows, y ≤ 10 scrolls up. Scrolling happens even over a
    // refused cell, because it follows Over.
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        Over(*event);
        const int y = event->position().toPoint().y();
        QScrollBar *bar = verticalScrollBar();
        if (y <= rowHeight(0) / 2)
            bar->setValue(bar->value() - 1);
        else if (y >= viewport()->height() - 5)
            bar->setValue(bar->value() + 1);
    }
    // A drop outside any cell gives an invalid index (row and column -1), which DropOn refuses.
    void dropEvent(QDropEvent *event) override
    {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (m_window.DropOn(event->mimeData(), index.row(), index.column()))
            event->acceptProposedAction();
        else
            event->ignore();
        viewport()->update();
    }

private:
    // QDragEnterEvent derives from QDragMoveEvent, so enter and move share this check. An accepted
    // cell becomes current, which highlights the drop target.
    void Over(QDragMoveEvent &event)
    {
        const QModelIndex index = indexAt(event.position().toPoint());
        if (!m_window.AcceptsDrop(event.mimeData(), index.row(), index.column())) {
            event.ignore();
            return;
        }
        setFocus();
        setCurrentCell(index.row(), index.column());
        event.acceptProposedAction();
    }

    TFToolDbAliasdrop &m_window;
};

// The label goes above, and the body takes all the extra height.
QWidget *Labelled(QLabel *label, QWidget *body, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(body, 1);
    return w;
}

} // namespace

TFToolDbAliasdrop::TFToolDbAliasdrop(TFAlt_MainForm &mainForm, QWidget *parent)
    : TFInh_ToolForm(mainForm.Settings(), parent), m_mainForm(mainForm)
{
    setObjectName(QStringLiteral("FToolDbAliasdrop"));
    setWindowTitle(QStringLiteral("Database alias replacement"));
    // TitleHeight is added to the heights so the given sizes hold for the area below the title.
    setMinimumSize(460, 300 + TitleHeight());
    resize(800, 420 + TitleHeight());
    QWidget *client = ClientArea();

    // Column 0 is a blank 12-pixel column and column 1 holds the project. DragData and AcceptsDrop
    // take columns 2 and up only, so only "Source" and "Destination" cells move.
    const QStringList projectHeaders{QString(), QStringLiteral("Project"), QStringLiteral("Source"),
                                     QStringLiteral("Destination")};
    m_dragGrid = new DragGrid(*this, client);
    SetupGrid(*m_dragGrid, "StrGrDragProj", projectHeaders, {12, 167, 87, 87});
    m_dropGrid = new DropGrid(*this, client);
    SetupGrid(*m_dropGrid, "StrGrDropProj", projectHeaders, {12, 167, 87, 87});
    m_resultGrid = new QTableWidget(client);
    SetupGrid(*m_resultGrid, "StrGrDDRes",
              {QString(), QStringLiteral("Dragged from"), QStringLiteral("Dropped to")},
              {12, 205, 205});

    m_done = new QPushButton(QStringLiteral("&Done"), client);
    m_done->setObjectName(QStringLiteral("BtnDone"));
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), client);
    m_cancel->setObjectName(QStringLiteral("BtnCancel"));
    m_cancelAll = new QPushButton(QStringLiteral("Cancel &all"), client);
    m_cancelAll->setObjectName(QStringLiteral("BtnCancelall"));

    auto *projects = new QSplitter(Qt::Horizontal, client);
    projects->setObjectName(QStringLiteral("SplitterProjects"));
    projects->addWidget(
        Labelled(NewLabel("LabDragProj", QStringLiteral("Drag from project:"), m_dragGrid, client),
                 m_dragGrid, client));
    projects->addWidget(
        Labelled(NewLabel("LabDropProj", QStringLiteral("Drop to project:"), m_dropGrid, client),
                 m_dropGrid, client));
    auto *result = new QWidget(client);
    auto *resultLayout = new QHBoxLayout(result);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    resultLayout->addWidget(Labelled(NewLabel("LabDDRes", QStringLiteral("Drag and drop result:"),
                                              m_resultGrid, client),
                                     m_resultGrid, client),
                            1);
    auto *buttons = new QVBoxLayout;
    buttons->addSpacing(QFontMetrics(font()).height());
    buttons->addWidget(m_done);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_cancelAll);
    buttons->addStretch();
    resultLayout->addLayout(buttons);
    auto *rows = new QSplitter(Qt::Vertical, client);
    rows->setObjectName(QStringLiteral("SplitterResult"));
    rows->addWidget(projects);
    rows->addWidget(result);
    auto *layout = new QVBoxLayout(client);
    layout->addWidget(rows, 1);

    // Wraps a member command so that each button runs it through RunGuarded with the main window's
    // Interaction.
    auto guarded = [this](void (TFToolDbAliasdrop::*command)()) {
        return
            [this, command] { RunGuarded(m_mainForm.Interaction(), [&] { (this->*command)(); }); };
    };
    connect(m_done, &QPushButton::clicked, this, guarded(&TFToolDbAliasdrop::Done));
    connect(m_cancel, &QPushButton::clicked, this, guarded(&TFToolDbAliasdrop::CancelPair));
    connect(m_cancelAll, &QPushButton::clicked, this, guarded(&TFToolDbAliasdrop::CancelAll));
}

void TFToolDbAliasdrop::showEvent(QShowEvent *event)
{
    TFInh_ToolForm::showEvent(event);
    FillProjectGrids();
}

// Refills on every activation, so the grids follow document windows opened, closed or reordered
// meanwhile. The result grid's pending pairs are left as they are.
bool TFToolDbAliasdrop::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        FillProjectGrids();
    return TFInh_ToolForm::event(event);
}

// StackingOrder lists back to front, so walking it in reverse puts the front window first. Index i
// here, in WindowDescriptions and in row i of the project grids name the same window, and Done
// maps step indexes through this list.
std::vector<QWidget *> TFToolDbAliasdrop::DocumentWindows() const
{
    // The front window first, as the document frame stacks them.
    std::vector<QWidget *> windows;
    const QList<QMdiSubWindow *> stack =
        m_mainForm.MdiArea()->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        windows.push_back((*it)->widget());
    return windows;
}

std::vector<core::AliasDropWindow> TFToolDbAliasdrop::WindowDescriptions() const
{
    std::vector<core::AliasDropWindow> list;
    for (QWidget *w : DocumentWindows()) {
        core::AliasDropWindow d;
        // Only MDI child forms carry a file name. Data sources mean a TFInh_Torzs. DB list and SDF
        // creator windows are marked as having no destination.
        if (auto *child = qobject_cast<TFInh_MDIChildForm *>(w)) {
            d.isChildForm = true;
            d.fileName = child->FileName;
        }
        d.hasDataSources = qobject_cast<TFInh_Torzs *>(w) != nullptr;
        d.hasDestination =
            !qobject_cast<TFTorzsDBList *>(w) && !qobject_cast<TFTorzsSDFCreator *>(w);
        list.push_back(d);
    }
    return list;
}

void TFToolDbAliasdrop::FillProjectGrids()
{
    const std::vector<core::AliasDropWindow> windows = WindowDescriptions();
    const core::AliasDropTexts texts = Texts();
    for (QTableWidget *grid : {m_dragGrid, m_dropGrid}) {
        grid->clearContents();
        // At least one row remains even when no document window is open.
        grid->setRowCount(std::max<int>(1, static_cast<int>(windows.size())));
        // Both project grids take their titles from the same text table.
        ApplyGridTitles(grid, core::ReadUiTextTable(SHSystem(), core::DBADROP_STRGRDRAGPROJ));
        grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
        for (std::size_t i = 0; i < windows.size(); ++i) {
            // The three cells go to columns 1 to 3, and column 0 stays empty.
            const auto cells = core::ProjectGridCells(windows[i], texts);
            for (int c = 0; c < 3; ++c)
                SetCell(*grid, static_cast<int>(i), c + 1, Q(cells[static_cast<std::size_t>(c)]));
        }
        // Trailing rows with a blank project cell are removed, down to one row. Only trailing rows
        // go, so the row indexes still match DocumentWindows.
        while (grid->rowCount() > 1 && RowBlank(*grid, grid->rowCount() - 1))
            grid->removeRow(grid->rowCount() - 1);
    }
    FillResultHeader();
}

void TFToolDbAliasdrop::FillResultHeader()
{
    ApplyGridTitles(m_resultGrid, core::ReadUiTextTable(SHSystem(), core::DBADROP_STRGRDDRES));
}

QMimeData *TFToolDbAliasdrop::DragData(int row, int column) const
{
    // Columns 0 and 1 and rows outside the grid cannot be dragged.
    if (column < 2 || row < 0 || row >= m_dragGrid->rowCount())
        return nullptr;
    if (CellText(*m_dragGrid, row, column).isEmpty())
        return nullptr;
    // The caller takes the object; DragGrid hands it to the QDrag.
    auto *data = new QMimeData;
    // The grid's identity goes along, so that only drags of this window's grid are taken.
    data->setData(kCellMimeType, QStringLiteral("%1;%2;%3")
                                     .arg(reinterpret_cast<quintptr>(m_dragGrid))
                                     .arg(row)
                                     .arg(column)
                                     .toLatin1());
    return data;
}

namespace {

// Both values stay -1 until a payload is parsed.
struct DraggedCell {
    int row = -1;
    int column = -1;
};

// Gives nullopt for a null mime object, another format, a part count other than three, or a grid
// address other than this window's. A drag from another instance of this window is therefore
// refused too.
std::optional<DraggedCell> ReadDraggedCell(const QMimeData *data, const QTableWidget *dragGrid)
{
    if (!data || !data->hasFormat(TFToolDbAliasdrop::kCellMimeType))
        return std::nullopt;
    const QStringList parts =
        QString::fromLatin1(data->data(TFToolDbAliasdrop::kCellMimeType)).split(QLatin1Char(';'));
    if (parts.size() != 3 || parts[0] != QString::number(reinterpret_cast<quintptr>(dragGrid)))
        return std::nullopt;
    return DraggedCell{parts[1].toInt(), parts[2].toInt()};
}

} // namespace

bool TFToolDbAliasdrop::AcceptsDrop(const QMimeData *data, int row, int column) const
{
    // The drop cell must be a "Source" or "Destination" cell in range and not empty, and the drag
    // must come from this window's left grid.
    return ReadDraggedCell(data, m_dragGrid) && column >= 2 && row >= 0 &&
           row < m_dropGrid->rowCount() && !CellText(*m_dropGrid, row, column).isEmpty();
}

bool TFToolDbAliasdrop::DropOn(const QMimeData *data, int row, int column)
{
    if (!AcceptsDrop(data, row, column))
        return false;
    const DraggedCell dragged = *ReadDraggedCell(data, m_dragGrid);
    // A blank last row is reused, otherwise a row is appended. The single blank row a fresh grid
    // has therefore takes the first pair.
    if (!RowBlank(*m_resultGrid, m_resultGrid->rowCount() - 1))
        m_resultGrid->setRowCount(m_resultGrid->rowCount() + 1);
    const int last = m_resultGrid->rowCount() - 1;
    // Each entry is built from the 1-based row number, that row's project cell (column 1) and the
    // dragged or drop cell's text.
    auto entry = [](const QTableWidget &grid, int r, int c) {
        return Q(core::ResultEntry(r + 1, CellText(grid, r, 1).toStdString(),
                                   CellText(grid, r, c).toStdString()));
    };
    SetCell(*m_resultGrid, last, 1, entry(*m_dragGrid, dragged.row, dragged.column));
    SetCell(*m_resultGrid, last, 2, entry(*m_dropGrid, row, column));
    return true;
}

std::vector<core::AliasDropPair> TFToolDbAliasdrop::Pairs() const
{
    std::vector<core::AliasDropPair> pairs;
    // Blank rows are skipped, so rows emptied by an interrupted Done are not reported.
    for (int r = 0; r < m_resultGrid->rowCount(); ++r)
        if (!RowBlank(*m_resultGrid, r))
            pairs.push_back({CellText(*m_resultGrid, r, 1).toStdString(),
                             CellText(*m_resultGrid, r, 2).toStdString()});
    return pairs;
}

void TFToolDbAliasdrop::RemoveBlankResultRows()
{
    // Only trailing blank rows go, and at least one row is kept. A blank row between filled rows
    // stays.
    while (m_resultGrid->rowCount() > 1 && RowBlank(*m_resultGrid, m_resultGrid->rowCount() - 1))
        m_resultGrid->removeRow(m_resultGrid->rowCount() - 1);
}

void TFToolDbAliasdrop::Done()
{
    try {
        for (int r = 0; r < m_resultGrid->rowCount(); ++r) {
            const core::AliasDropPair pair{CellText(*m_resultGrid, r, 1).toStdString(),
                                           CellText(*m_resultGrid, r, 2).toStdString()};
            // The row goes whatever happens to its pair.
            for (int c = 0; c < m_resultGrid->columnCount(); ++c)
                SetCell(*m_resultGrid, r, c, QString());
            // Fetched for each pair, so the step's window indexes address the window list as it
            // stands when that pair is resolved.
            const std::vector<QWidget *> windows = DocumentWindows();
            const auto step = core::ResolvePair(pair, WindowDescriptions(), Texts());
            // A pair that does not resolve changes nothing, but its row has already been emptied.
            if (!step)
                continue;
            auto *from =
                qobject_cast<TFInh_Torzs *>(windows[static_cast<std::size_t>(step->fromWindow)]);
            auto *to =
                qobject_cast<TFInh_Torzs *>(windows[static_cast<std::size_t>(step->toWindow)]);
            // The dragged project's side and the drop project's side are passed as ResolvePair
            // chose them.
            core::ReplaceDescriptorSections(from->ProjectHolder, step->fromSide, to->ProjectHolder,
                                            step->toSide);
            // Binds both sides, reopens them (restoring the copied key fields) and shows the
            // descriptors.
            to->RefreshProperties();
        }
    } catch (...) {
        // On failure, the rows handled so far are already blank. Trailing blanks are trimmed, and
        // the unhandled pairs stay for another try before the exception goes on.
        RemoveBlankResultRows();
        throw;
    }
    // After a full run every row is blank, so the grid shrinks to its single row.
    RemoveBlankResultRows();
}

void TFToolDbAliasdrop::CancelPair()
{
    const int row = m_resultGrid->currentRow();
    // With no current row (-1) nothing happens.
    if (row < 0 || row >= m_resultGrid->rowCount())
        return;
    m_resultGrid->removeRow(row);
    // Removing the last row would leave no row for the next drop, so an empty grid gets one row
    // back.
    if (m_resultGrid->rowCount() == 0)
        m_resultGrid->setRowCount(1);
    RemoveBlankResultRows();
}

void TFToolDbAliasdrop::CancelAll()
{
    // clearContents keeps the header items, and the header texts are applied again from the text
    // table.
    m_resultGrid->clearContents();
    m_resultGrid->setRowCount(1);
    FillResultHeader();
}

} // namespace vellum::gui
