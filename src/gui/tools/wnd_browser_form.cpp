// The window handle browser.
#include "gui/tools/wnd_browser_form.h"

#include "core/settings/ui_text_tables.h"
#include "core/string_helpers.h"
#include "gui/grids/flag_cell_delegate.h"
#include "gui/options_form.h"
#include "gui/save_form.h"
#include "gui/widget_text.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vellum::gui {

namespace {

struct SortCommand {
    const char *name;
    const char *caption;
    core::WindowSortOrder order;
};

const SortCommand kSortCommands[] = {
    {"MISortNone", "Unsorted", core::WindowSortOrder::Unsorted},
    {"MISortVisible", "Visible", core::WindowSortOrder::Visible},
    {"MISortCaption", "Window name", core::WindowSortOrder::Caption},
    {"MISortControl", "Control name", core::WindowSortOrder::ControlName},
};

// The document window of a frame inside a document area.
QMdiSubWindow *SubWindowOf(const QWidget &window)
{
    // Returns nullptr for a top-level window and for any widget whose parent is not a document
    // frame, so only frames placed directly in a document area count as document windows.
    return qobject_cast<QMdiSubWindow *>(window.parentWidget());
}

// Changes only the text of an existing item and creates an item only where the cell has none, so
// the items are reused across rebuilds.
void SetCell(QTableWidget &grid, int row, int column, const QString &text)
{
    if (QTableWidgetItem *item = grid.item(row, column))
        item->setText(text);
    else
        grid.setItem(row, column, new QTableWidgetItem(text));
}

} // namespace

TFToolWndbrowser::TFToolWndbrowser(core::Settings &settings, QWidget *parent)
    : TFInh_ToolForm(settings, parent)
{
    setObjectName(QStringLiteral("FToolWndbrowser"));
    setWindowTitle(QStringLiteral("Window handle browser"));
    setMinimumSize(300, 200 + TitleHeight());
    resize(520, 360 + TitleHeight());
    QWidget *client = ClientArea();

    m_menuBar = new QMenuBar(client);
    m_menuBar->setObjectName(QStringLiteral("TorzsMenu"));
    // Keeps the menu bar inside the client layout instead of handing it to the platform's global
    // menu bar.
    m_menuBar->setNativeMenuBar(false);
    QMenu *action = m_menuBar->addMenu(QStringLiteral("Action"));
    action->setObjectName(QStringLiteral("MnuAction"));
    QAction *refresh =
        action->addAction(QStringLiteral("Refresh list"), this, [this] { RefreshList(); });
    refresh->setObjectName(QStringLiteral("MIRefreshList"));
    QAction *close = action->addAction(QStringLiteral("Close"), this, [this] { this->close(); });
    close->setObjectName(QStringLiteral("MIClose"));
    QMenu *sort = m_menuBar->addMenu(QStringLiteral("Sort"));
    sort->setObjectName(QStringLiteral("MnuSort"));
    m_sortGroup = new QActionGroup(this);
    for (const SortCommand &command : kSortCommands) {
        QAction *a = sort->addAction(QString::fromLatin1(command.caption));
        a->setObjectName(QString::fromLatin1(command.name));
        a->setCheckable(true);
        // Only the "Unsorted" command starts ticked, matching the starting value of m_order; the
        // action group keeps exactly one ticked afterwards.
        a->setChecked(command.order == core::WindowSortOrder::Unsorted);
        m_sortGroup->addAction(a);
        // The order is copied into a local so the lambda captures it by value and not the loop
        // variable.
        const core::WindowSortOrder order = command.order;
        connect(a, &QAction::triggered, this, [this, order] { SetSortOrder(order); });
    }

    // The grid starts with one row; Rebuild adds rows as the records need them.
    m_grid = new QTableWidget(1, 4, client);
    m_grid->setObjectName(QStringLiteral("StrGridWnd"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Active"), QStringLiteral("Visible"),
                                       QStringLiteral("Window caption"),
                                       QStringLiteral("Control name")});
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    const int widths[] = {48, 48, 260, 128};
    for (int c = 0; c < 4; ++c)
        m_grid->setColumnWidth(c, widths[c]);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // The predicate gives the delegate columns 0 and 1, the Active and Visible flags; the caption
    // and control name columns show plain text.
    m_grid->setItemDelegate(new FlagCellDelegate([](int column) { return column <= 1; }, m_grid));
    connect(m_grid, &QTableWidget::currentCellChanged, this,
            [this](int row, int) { SelectRow(row); });

    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(m_menuBar);
    layout->addWidget(m_grid, 1);

    // Every change of the focused window or control rebuilds the list while it shows.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this] {
        if (isVisible())
            Rebuild();
    });
    // The list is filled here so the grid has content before the first show.
    Rebuild();
}

TFToolWndbrowser::~TFToolWndbrowser()
{
    // Disconnects first, so a focus change while the browser's own widgets are torn down does not
    // call Rebuild on a half-destroyed object.
    disconnect(m_focusConnection);
}

void TFToolWndbrowser::showEvent(QShowEvent *event)
{
    TFInh_ToolForm::showEvent(event);
    // Focus changes are ignored while hidden, so the list is rebuilt on every show to catch up.
    Rebuild();
}

// Finds the menu action by the object name the constructor gave it; returns nullptr for an order
// with no command.
QAction *TFToolWndbrowser::SortAction(core::WindowSortOrder order) const
{
    for (const SortCommand &command : kSortCommands)
        if (command.order == order)
            return findChild<QAction *>(QString::fromLatin1(command.name));
    return nullptr;
}

std::vector<QWidget *> TFToolWndbrowser::ProgramWindows()
{
    std::vector<QWidget *> windows;
    for (QWidget *w : QApplication::allWidgets()) {
        const bool form = qobject_cast<TFInh_SaveForm *>(w) || qobject_cast<QMainWindow *>(w) ||
                          qobject_cast<QDialog *>(w);
        // A form counts only if it is a top-level window or sits in a document frame; a form
        // embedded in another widget is skipped.
        if (form && (w->isWindow() || SubWindowOf(*w)))
            windows.push_back(w);
    }
    return windows;
}

core::WndhandleRec TFToolWndbrowser::RecordOf(QWidget &window) const
{
    core::WndhandleRec record;
    record.handle = WindowId(&window);
    // A document window is active only when it is its area's active frame and the top-level window
    // holding it is the application's active window; any other window is active when it is the
    // active window itself.
    if (QMdiSubWindow *sub = SubWindowOf(window))
        record.active = sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub &&
                        QApplication::activeWindow() == window.window();
    else
        record.active = QApplication::activeWindow() == &window;
    record.visible = window.isVisible();
    record.caption = window.windowTitle().toStdString();
    record.className = FormClassName(&window).toStdString();
    QWidget *focus = window.focusWidget();
    // "nil" stands in the record when the window has no focused control.
    record.controlName = focus ? focus->objectName().toStdString() : "nil";
    return record;
}

void TFToolWndbrowser::Rebuild()
{
    // Guards against re-entry: a call made while a rebuild runs returns at once and leaves the
    // list being built.
    if (m_rebuilding)
        return;
    m_rebuilding = true;
    m_records.clear();
    for (QWidget *w : ProgramWindows())
        m_records.push_back(RecordOf(*w));
    core::SortWindowRecords(m_records, m_order);

    // Blocks the grid's signals so that filling cells or adding rows does not fire
    // currentCellChanged and reach SelectRow.
    const QSignalBlocker blocker(m_grid);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    // The caption row comes from the text table as its first line split on '|': for example "A||C"
    // retitles columns 0 and 2 and keeps column 1's title, and cells past the fourth are ignored.
    const std::vector<std::string> header =
        core::ReadUiTextTable(SHSystem(), core::WNDBROWSER_STRGRID);
    if (!header.empty()) {
        const std::vector<std::string> cells = core::SplitText(header.front(), '|');
        for (int c = 0; c < 4 && c < static_cast<int>(cells.size()); ++c)
            if (!core::IsBlank(cells[static_cast<std::size_t>(c)]))
                m_grid->setHorizontalHeaderItem(
                    c, new QTableWidgetItem(Q(cells[static_cast<std::size_t>(c)])));
    }
    // The flag columns are as wide as their titles in the language shown.
    for (int c = 0; c < 2; ++c)
        m_grid->setColumnWidth(
            c, std::max(m_grid->columnWidth(c), m_grid->horizontalHeader()->sectionSizeHint(c)));
    const int count = static_cast<int>(m_records.size());
    // Rows beyond the records are kept and filled with empty cells from the default array, so the
    // row count never drops here.
    if (m_grid->rowCount() < count)
        m_grid->setRowCount(count);
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        const auto cells = r < count ? core::WindowGridCells(m_records[static_cast<std::size_t>(r)])
                                     : std::array<std::string, 4>{};
        for (int c = 0; c < 4; ++c)
            SetCell(*m_grid, r, c, Q(cells[static_cast<std::size_t>(c)]));
    }
    m_rebuilding = false;
}

void TFToolWndbrowser::RefreshList()
{
    // Cutting the grid to one row first lets the rebuild leave no stale empty rows behind.
    m_grid->setRowCount(1);
    Rebuild();
}

void TFToolWndbrowser::SetSortOrder(core::WindowSortOrder order)
{
    m_order = order;
    // Ticking the action keeps the menu in step when the order is set by a call and not from the
    // menu.
    if (QAction *a = SortAction(order))
        a->setChecked(true);
    m_grid->setRowCount(1);
    Rebuild();
}

void TFToolWndbrowser::SelectRow(int row)
{
    // A row of -1 comes when the grid has no current cell; the selection stays as it was.
    if (row < 0)
        return;
    if (row < static_cast<int>(m_records.size())) {
        // The window's handle is stored, not the row, so a later rebuild that reorders the rows
        // keeps the same window selected.
        m_selected = m_records[static_cast<std::size_t>(row)].handle;
        return;
    }
    // The emptied row is written with signals blocked so clearing it does not re-enter SelectRow.
    const QSignalBlocker blocker(m_grid);
    for (int c = 0; c < m_grid->columnCount(); ++c)
        SetCell(*m_grid, row, c, QString());
    m_selected = 0;
}

QWidget *TFToolWndbrowser::SelectedWindow() const
{
    return FindFormById(m_selected);
}

} // namespace vellum::gui
