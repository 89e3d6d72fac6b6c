// The grid frames' status bar, popup commands and mouse wheel.
#include "gui/grids/grid_frame.h"

#include "core/abort.h"
#include "core/datasources/record_transfer.h"
#include "engine/sql/query_dataset.h"
#include "engine/text/delimited_text_dataset.h"
#include "gui/grids/db_grid_plus.h"
#include "gui/lx_status_bar.h"
#include "gui/save_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace vellum::gui {

namespace {

// Looks up each text under the "TFR_GridFrame" context, so the language files' entries for this
// class translate it.
QString Tr(const char *text)
{
    return QCoreApplication::translate("TFR_GridFrame", text);
}

// Why a command waits for its window.
QString WaitingReason()
{
    // The tooltip of a command that stays disabled because its hook is not set.
    return Tr("This command comes with its window in a later version.");
}

} // namespace

// Builds three panels: 0 for the record count, 1 for the dataset state, 2 for messages. Each is
// drawn from m_panelTexts by OnDrawPanel rather than stored in the status bar. Everything here
// works before PlaceGrid: UpdateCommands finds no grid and disables every command.
TFR_GridFrame::TFR_GridFrame(QWidget *parent)
    : QWidget(parent), m_mainStatus(new TLxStatusBar(this)),
      m_stopButton(new QPushButton(Tr("Stop"), this)), m_popup(new QMenu(this))
{
    m_mainStatus->setObjectName(QStringLiteral("GrMainStatusBar"));
    m_mainStatus->setSizeGripEnabled(false);
    m_mainStatus->AddPanel(QString(), 150);
    m_mainStatus->AddPanel(QString(), 100);
    m_mainStatus->AddPanel(QString(), 100);
    m_mainStatus->SetWhatIsSizing(2);
    // The first panel took the width while it was the only one: give both their own again.
    m_mainStatus->SetPanelWidth(0, 150);
    m_mainStatus->SetPanelWidth(1, 100);
    // value() gives an empty text for a panel index outside the three, so an extra panel draws
    // blank.
    m_mainStatus->OnDrawPanel = [this](QPainter &painter, int panel, const QRect &rect) {
        painter.fillRect(rect, m_mainStatus->palette().window());
        painter.setPen(m_mainStatus->palette().color(QPalette::WindowText));
        painter.drawText(rect.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         m_panelTexts.value(panel));
    };
    m_stopButton->setObjectName(QStringLiteral("BtnStop"));
    m_stopButton->hide();
    // Stop only raises a flag; the Progress callback reads it and ends the work.
    connect(m_stopButton, &QPushButton::clicked, this, [this] { m_stopRequested = true; });
    m_popup->setObjectName(QStringLiteral("MainGridPopup"));
    m_popup->setToolTipsVisible(true);
    // The commands are enabled again just before the menu opens, so they follow the dataset as it
    // is at that moment.
    connect(m_popup, &QMenu::aboutToShow, this, &TFR_GridFrame::UpdateCommands);
    BuildPopup();
}

TFR_GridFrame::~TFR_GridFrame()
{
    // Clears the hook before the child status bar is destroyed, so no late paint calls a lambda
    // that captures this frame.
    m_mainStatus->OnDrawPanel = nullptr;
}

// Stacks the status row, the optional search bar and the grid, which takes the stretch. The
// filters on the grid and its viewport feed eventFilter: a palette change refits the stripes, and
// the wheel moves the record.
void TFR_GridFrame::PlaceGrid(TDBGridPlus *grid, QWidget *searchBar)
{
    m_grid = grid;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stop button stands beside the panels while an import or export runs.
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_mainStatus, 1);
    top->addWidget(m_stopButton);
    layout->addLayout(top);
    if (searchBar)
        layout->addWidget(searchBar);
    layout->addWidget(grid, 1);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The requested position is mapped from the viewport, and the commands are refreshed first, as
    // they are for aboutToShow.
    connect(grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        UpdateCommands();
        m_popup->popup(m_grid->viewport()->mapToGlobal(pos));
    });
    grid->viewport()->installEventFilter(this);
    grid->installEventFilter(this);
    // The frame's look of the grid.
    FitStripes();
    grid->SetDefaultRowHeight(17);
    grid->SetRowSizingAllowed(true);
    grid->SetHighlightColor(QColor(0, 0, 128));
    grid->SetHighlightFontColor(Qt::white);
    grid->SetGrid3D(false);
    grid->SetColorGrid(QColor(128, 128, 255));
    QFont titleFont = grid->horizontalHeader()->font();
    titleFont.setBold(true);
    grid->horizontalHeader()->setFont(titleFont);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Model errors land in the message panel.
    connect(grid->TableModel(), &DatasetTableModel::errorOccurred, this,
            [this](const QString &message) { ShowMessage(message); });
    // The panels follow the dataset by themselves too, not only when the window tells.
    auto follow = [this] {
        ShowRecordCount(Dataset());
        ShowDataSetState();
        UpdateCommands();
    };
    QAbstractItemModel *model = grid->TableModel();
    connect(model, &QAbstractItemModel::modelReset, this, follow);
    connect(model, &QAbstractItemModel::rowsInserted, this, follow);
    connect(model, &QAbstractItemModel::rowsRemoved, this, follow);
    connect(model, &QAbstractItemModel::dataChanged, this, follow);
}

void TFR_GridFrame::showEvent(QShowEvent *event)
{
    // The flag makes the texts load on the first show only; later shows skip it.
    if (!m_textsLoaded) {
        m_textsLoaded = true;
        TFInh_SaveForm::LoadTextsOf(*this);
    }
    QWidget::showEvent(event);
}

// Delimited text gives 0, a query that IsTable gives 1, any other query gives 2, and every other
// dataset gives 1.
int TFR_GridFrame::DatasetTypeNumber(const engine::Dataset &dataset)
{
    if (dynamic_cast<const engine::TSdfDataSet *>(&dataset))
        return 0;
    if (const auto *query = dynamic_cast<const engine::QueryDataset *>(&dataset))
        return query->IsTable() ? 1 : 2;
    return 1;
}

QString TFR_GridFrame::StateText(engine::DatasetState state)
{
    static const char *const kNames[] = {
        "Inactive", "Browse",   "Edit",     "Insert",    "SetKey",       "CalcFields", "Filter",
        "NewValue", "OldValue", "CurValue", "BlockRead", "InternalCalc", "Opening"};
    // The state's numeric value indexes kNames, so the list must keep DatasetState's order; a
    // value past the end gives an empty text.
    const auto index = static_cast<std::size_t>(state);
    return index < std::size(kNames) ? Tr(kNames[index]) : QString();
}

QAction *TFR_GridFrame::Command(const QString &name) const
{
    // findChild searches recursively, so actions inside the import and export submenus are found
    // too.
    return m_popup->findChild<QAction *>(name);
}

void TFR_GridFrame::SetDataset(engine::Dataset *dataset)
{
    // The grid takes the dataset first, because the panels and commands read it back through
    // Dataset().
    m_grid->SetDataset(dataset);
    ShowRecordCount(dataset);
    ShowDataSetState();
    UpdateCommands();
}

engine::Dataset *TFR_GridFrame::Dataset() const
{
    return m_grid->Dataset();
}

void TFR_GridFrame::SetGridReadonly(bool readOnly)
{
    // Kept apart from the grid's own flag so UpdateCommands can disable the writing commands.
    m_gridReadonly = readOnly;
    m_grid->SetReadOnly(readOnly);
}

void TFR_GridFrame::ShowRecordCount(const engine::Dataset *dataset)
{
    // A call for any dataset other than the one shown is ignored. An inactive shown dataset clears
    // the panel.
    const engine::Dataset *shown = Dataset();
    if (!shown || shown != dataset)
        return;
    m_panelTexts[0] =
        shown->Active() ? Tr("Records:") + QLatin1Char(' ') + QString::number(shown->RecordCount())
                        : QString();
    m_mainStatus->update();
}

void TFR_GridFrame::ShowDataSetState()
{
    const engine::Dataset *dataset = Dataset();
    m_panelTexts[1] = dataset ? StateText(dataset->State()) : QString();
    m_mainStatus->update();
}

void TFR_GridFrame::ShowMessage(const QString &text)
{
    m_panelTexts[2] = text;
    // repaint draws at once, so a message shows up even while a long loop holds the event loop.
    m_mainStatus->repaint();
}

void TFR_GridFrame::RebuildColumns()
{
    m_grid->RebuildColumns();
    const engine::Dataset *dataset = Dataset();
    // After a rebuild, every column of delimited text is set to 64 pixels.
    if (dataset && dynamic_cast<const engine::TSdfDataSet *>(dataset))
        for (int c = 0; c < m_grid->model()->columnCount(); ++c)
            m_grid->setColumnWidth(c, 64);
}

QAction *TFR_GridFrame::AddCommand(QMenu *menu, const char *name, const QString &caption,
                                   void (TFR_GridFrame::*slot)())
{
    QAction *action = menu->addAction(caption);
    // The object name is the key that Command and UpdateCommands look up, so renaming one means
    // changing both places.
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, slot);
    return action;
}

void TFR_GridFrame::BuildPopup()
{
    // Captions as the program's own texts; the language files give them in each language.
    AddCommand(m_popup, "MGrFelvet", QStringLiteral("Felvét"), &TFR_GridFrame::InsertRecord);
    AddCommand(m_popup, "MGrTorles", QStringLiteral("Törlés"), &TFR_GridFrame::DeleteRecord);
    AddCommand(m_popup, "MGrSzerkesztes", QStringLiteral("Szerkesztés"),
               &TFR_GridFrame::EditRecord);
    m_popup->addSeparator();
    AddCommand(m_popup, "MGrGotoRec", QStringLiteral("Goto record"), &TFR_GridFrame::GotoRecord);
    AddCommand(m_popup, "MGrFind", QStringLiteral("Find..."), &TFR_GridFrame::Find);
    AddCommand(m_popup, "MGrSort", QStringLiteral("Sort..."), &TFR_GridFrame::Sort);
    AddCommand(m_popup, "MGrSortasc", QStringLiteral("Sort ascending"),
               &TFR_GridFrame::SortAscending);
    AddCommand(m_popup, "MGrSortdesc", QStringLiteral("Sort descending"),
               &TFR_GridFrame::SortDescending);
    m_popup->addSeparator();
    AddCommand(m_popup, "MGrNyomtatas", QStringLiteral("Nyomtatás"), &TFR_GridFrame::Print);
    QMenu *import = m_popup->addMenu(QStringLiteral("Importálás"));
    import->menuAction()->setObjectName(QStringLiteral("MGrImport"));
    AddCommand(import, "MGrImportClipB", QStringLiteral("Import from clipboard"),
               &TFR_GridFrame::ImportClipboard);
    AddCommand(import, "MgrImportCSV", QStringLiteral("Import from *.csv file"),
               &TFR_GridFrame::ImportCsv);
    QMenu *exportMenu = m_popup->addMenu(QStringLiteral("Exportálás"));
    exportMenu->menuAction()->setObjectName(QStringLiteral("MGrExport"));
    AddCommand(exportMenu, "MGrExportClipB", QStringLiteral("Export to clipboard"),
               &TFR_GridFrame::ExportClipboard);
    AddCommand(exportMenu, "MGrExportCSV", QStringLiteral("Export to .csv file"),
               &TFR_GridFrame::ExportCsv);
    AddCommand(exportMenu, "MGrExportXLS", QStringLiteral("Export to Excel file"),
               &TFR_GridFrame::ExportExcel);
    AddCommand(exportMenu, "MGrExportXML", QStringLiteral("Export to XML file"),
               &TFR_GridFrame::ExportXml);
    m_popup->addSeparator();
    AddCommand(m_popup, "MGrRefresh", QStringLiteral("Frissítés"), &TFR_GridFrame::Refresh);
    // Called before any grid exists, so every command starts disabled.
    UpdateCommands();
}

bool TFR_GridFrame::DatasetOpen() const
{
    // The m_grid check covers the call from BuildPopup in the constructor, before PlaceGrid has
    // run.
    const engine::Dataset *dataset = m_grid ? Dataset() : nullptr;
    return dataset && dataset->Active();
}

void TFR_GridFrame::UpdateCommands()
{
    const bool open = DatasetOpen();
    // Writing needs an open dataset that can be modified and a grid that is not set read-only.
    const bool writable = open && Dataset()->CanModify() && !m_gridReadonly;
    // A tip is shown only while the command is disabled, and it says why.
    auto enable = [this](const char *name, bool on, const QString &reason = {}) {
        if (QAction *action = Command(QString::fromLatin1(name))) {
            action->setEnabled(on);
            action->setToolTip(on ? QString() : reason);
        }
    };
    const QString readOnly = Tr("The grid or its dataset is read-only.");
    enable("MGrFelvet", writable, readOnly);
    // Delete and edit also need at least one record.
    enable("MGrTorles", writable && Dataset()->RecordCount() > 0, readOnly);
    enable("MGrSzerkesztes", writable && Dataset()->RecordCount() > 0, readOnly);
    enable("MGrGotoRec", open);
    // A missing hook disables the command even when the dataset is open.
    enable("MGrFind", open && OnFind, WaitingReason());
    enable("MGrSort", open && OnSort, WaitingReason());
    // Both sort directions also need a selected field to sort on.
    const bool sortTable = open && OnSortTable && m_grid->SelectedField();
    enable("MGrSortasc", sortTable, WaitingReason());
    enable("MGrSortdesc", sortTable, WaitingReason());
    enable("MGrNyomtatas", open && OnPrint, WaitingReason());
    enable("MGrImport", writable, readOnly); // its submenu holds nothing else
    enable("MGrImportClipB", writable, readOnly);
    enable("MgrImportCSV", writable, readOnly);
    for (const char *name : {"MGrExportClipB", "MGrExportCSV", "MGrExportXLS", "MGrExportXML"})
        enable(name, open);
    // Refresh needs only a dataset, open or not.
    enable("MGrRefresh", m_grid && Dataset());
}

void TFR_GridFrame::FitStripes()
{
    // Light blue stripes; on a dark scheme's background a shade of it that keeps the scheme's
    // light text readable.
    const QColor stripe(192, 226, 246);
    const QColor base = m_grid->palette().color(QPalette::Base);
    // A base with lightness 128 or more counts as light. For a dark base of (32,32,32), each
    // channel is (3·base+stripe)/4, which gives (72,80,85).
    if (base.lightness() >= 128) {
        m_grid->SetColorRow(stripe);
        return;
    }
    auto mix = [](int a, int b) { return (a * 3 + b) / 4; };
    m_grid->SetColorRow(QColor(mix(base.red(), stripe.red()), mix(base.green(), stripe.green()),
                               mix(base.blue(), stripe.blue())));
}

bool TFR_GridFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Refits the stripes when the grid's palette changes, for example on a colour scheme switch.
    if (m_grid && watched == m_grid && event->type() == QEvent::PaletteChange)
        FitStripes();
    if (m_grid && watched == m_grid->viewport() && event->type() == QEvent::Wheel &&
        DatasetOpen()) {
        // Each notch moves the record by the desktop's scroll lines; up moves back.
        auto *wheel = static_cast<QWheelEvent *>(event);
        const int delta = wheel->angleDelta().y();
        // A zero vertical delta, such as a purely horizontal wheel, falls through to the default
        // handling. Otherwise the event is consumed, so the view itself does not scroll. With 3
        // scroll lines, one notch up calls MoveBy(-3).
        if (delta != 0) {
            const int lines = QApplication::wheelScrollLines();
            Run([&] { Dataset()->MoveBy(delta > 0 ? -lines : lines); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFR_GridFrame::Run(const std::function<void()> &work)
{
    // An Abort, which comes from Stop, only clears the message. Any other std::exception goes to
    // panel 2 and, when an interaction is set, to an error dialog. Other exception types are not
    // caught. Either way, panels 0 and 1 are refreshed afterwards.
    try {
        work();
    } catch (const core::Abort &) {
        ShowMessage(QString());
    } catch (const std::exception &e) {
        ShowMessage(QString::fromStdString(e.what()));
        if (m_interaction)
            m_interaction->ShowError(e.what());
    }
    ShowDataSetState();
    ShowRecordCount(Dataset());
}

void TFR_GridFrame::RunLong(const std::function<void()> &work)
{
    // processEvents in Progress can deliver a second import or export click while one runs; m_busy
    // makes that second call return without doing anything.
    if (m_busy)
        return;
    // The window stays responsive while records move; the grid waits, Stop ends the walk
    // between records.
    m_busy = true;
    m_stopRequested = false;
    m_grid->setEnabled(false);
    m_stopButton->show();
    Run(work);
    m_stopButton->hide();
    m_grid->setEnabled(true);
    m_busy = false;
}

std::function<void(const std::string &)> TFR_GridFrame::Progress()
{
    // Each progress text is shown and pending events are processed, which is how a Stop click gets
    // through. Abort is thrown only on a nonempty text, and Run catches it.
    return [this](const std::string &text) {
        ShowMessage(QString::fromStdString(text));
        QCoreApplication::processEvents();
        if (m_stopRequested && !text.empty())
            throw core::Abort();
    };
}

void TFR_GridFrame::InsertRecord()
{
    if (DatasetOpen())
        Run([this] { Dataset()->Insert(); });
}

void TFR_GridFrame::DeleteRecord()
{
    if (!DatasetOpen() || Dataset()->RecordCount() == 0)
        return;
    // A deleted record cannot be taken back in every kind of table: ask first.
    if (m_interaction && !m_interaction->Confirm(Tr("Delete the current record?").toStdString()))
        return;
    Run([this] { Dataset()->Delete(); });
}

void TFR_GridFrame::EditRecord()
{
    if (DatasetOpen())
        Run([this] { Dataset()->Edit(); });
}

void TFR_GridFrame::GotoRecord()
{
    if (!DatasetOpen() || !m_interaction)
        return;
    const auto answer =
        m_interaction->AskText(Tr("Goto record...").toStdString(),
                               (Tr("Record number:") + QLatin1Char(' ')).toStdString(), "1");
    // A cancelled question gives no answer and nothing moves.
    if (!answer)
        return;
    bool ok = false;
    const qlonglong number = QString::fromStdString(*answer).trimmed().toLongLong(&ok);
    // Text that is not a number, and numbers of 0 or less, are ignored. For 5, the dataset goes to
    // First and then MoveBy(4), because record numbers start at 1.
    if (ok && number > 0)
        Run([&] {
            Dataset()->First();
            Dataset()->MoveBy(number - 1);
        });
}

void TFR_GridFrame::Find()
{
    if (DatasetOpen() && OnFind)
        Run([this] { OnFind(*Dataset()); });
}

void TFR_GridFrame::Sort()
{
    // The sort hook also gets the dataset's kind from DatasetTypeNumber.
    if (DatasetOpen() && OnSort)
        Run([this] { OnSort(*Dataset(), DatasetTypeNumber(*Dataset())); });
}

void TFR_GridFrame::SortAscending()
{
    if (DatasetOpen() && OnSortTable && m_grid->SelectedField())
        Run([this] { OnSortTable(*Dataset(), m_grid->SelectedField()->FieldName(), false); });
}

void TFR_GridFrame::SortDescending()
{
    if (DatasetOpen() && OnSortTable && m_grid->SelectedField())
        Run([this] { OnSortTable(*Dataset(), m_grid->SelectedField()->FieldName(), true); });
}

void TFR_GridFrame::Print()
{
    if (DatasetOpen() && OnPrint)
        Run([this] { OnPrint(); });
}

void TFR_GridFrame::ImportClipboard()
{
    if (!DatasetOpen() || !m_interaction)
        return;
    const QString text = QApplication::clipboard()->text();
    // An empty clipboard reaches the import as nullopt rather than as an empty string.
    const std::optional<std::string> clip =
        text.isEmpty() ? std::nullopt : std::optional<std::string>(text.toStdString());
    RunLong([&] { core::ImportClipboard(*Dataset(), clip, *m_interaction, Progress()); });
}

void TFR_GridFrame::ImportCsv()
{
    if (DatasetOpen() && m_interaction)
        RunLong([this] { core::ImportCSV(*Dataset(), *m_interaction, Progress()); });
}

namespace {

// The grid's dataset and its selected rows as bookmarks, the cursor left where it stood.
core::TransferGrid SelectedRecords(TDBGridPlus &grid)
{
    // With zero or one selected row, the list stays empty. With several, each row is visited by
    // record number, which is the row plus 1, to take its bookmark.
    engine::Dataset &dataset = *grid.Dataset();
    core::TransferGrid transfer{dataset, {}};
    QModelIndexList rows = grid.selectionModel()->selectedRows();
    if (rows.size() <= 1)
        return transfer;
    const engine::Bookmark here = dataset.GetBookmark();
    for (const QModelIndex &row : rows) {
        dataset.SetRecNo(row.row() + 1);
        transfer.selected.push_back(dataset.GetBookmark());
    }
    // Puts the cursor back on the record it was on before the walk, if the bookmark taken there
    // was valid.
    if (here.IsValid())
        dataset.GotoBookmark(here);
    return transfer;
}

} // namespace

void TFR_GridFrame::ExportClipboard()
{
    if (!DatasetOpen() || !m_interaction)
        return;
    RunLong([this] {
        const std::string text =
            core::ExportClipboard(SelectedRecords(*m_grid), *m_interaction, Progress());
        // The clipboard is written only if the export returns without throwing.
        QApplication::clipboard()->setText(QString::fromStdString(text));
    });
}

void TFR_GridFrame::ExportCsv()
{
    if (DatasetOpen() && m_interaction)
        RunLong([this] { core::ExportCSV(SelectedRecords(*m_grid), *m_interaction, Progress()); });
}

void TFR_GridFrame::ExportExcel()
{
    if (DatasetOpen() && m_interaction)
        RunLong(
            [this] { core::ExportExcel(SelectedRecords(*m_grid), *m_interaction, Progress()); });
}

void TFR_GridFrame::ExportXml()
{
    if (DatasetOpen() && m_interaction)
        RunLong([this] { core::ExportXML(SelectedRecords(*m_grid), *m_interaction, Progress()); });
}

void TFR_GridFrame::Refresh()
{
    // Refresh also runs on a closed dataset, unlike the other commands.
    if (m_grid && Dataset())
        Run([this] { Dataset()->Refresh(); });
}

} // namespace vellum::gui
