// The project window base: menu, toolbar, tabs with their pages, the data source page with
// both property grids and key field lists, and the opening of both data sources.
#include "gui/projects/torzs_form.h"

#include "core/datasources/dataset_helpers.h"
#include "core/datasources/project_descriptors.h"
#include "core/settings/ui_text_tables.h"
#include "gui/data_module.h"
#include "gui/guarded.h"
#include "gui/main_form.h"
#include "gui/panel_changer.h"
#include "gui/widget_text.h"

#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QVBoxLayout>

namespace vellum::gui {

namespace {

// Replaces a property value that names a subsection, in the property grid.
constexpr const char *kMemoText = "<< Memo >>";

} // namespace

// Both data sources are created on the data module's session. The constructor creates the
// commands, menu bar, toolbar, tab bar, page stack and panel changer, then the two pages with
// their tabs, with "Other" hidden. The property grids are filled last, once CreateSideBox has made
// them.
TFInh_Torzs::TFInh_Torzs(TFAlt_MainForm &mainForm, TFDM_Compo &dataModule, const QString &caption)
    : TFInh_MDIChildForm(mainForm, caption), m_dm(dataModule), m_source(dataModule.Session()),
      m_dest(dataModule.Session())
{
    setObjectName(QStringLiteral("FInh_Torzs"));
    SHPasteFields.SeparateChar = '\0';

    QStyle *st = style();
    // The base window's commands are on no menu here; the File menu and toolbar get them
    // explicitly below.
    auto action = [this](const char *name, const QString &text, const QIcon &icon,
                         const std::function<void()> &command) {
        QAction *a = AddCommand(name, text, nullptr, command);
        a->setIcon(icon);
        return a;
    };
    m_actSource =
        action("Act_SourceDB", QStringLiteral("Source database"),
               st->standardIcon(QStyle::SP_ArrowUp), [this] { ChooseDataSource(Side::Source); });
    m_actDest = action("Act_DestDB", QStringLiteral("Destination database"),
                       st->standardIcon(QStyle::SP_ArrowDown),
                       [this] { ChooseDataSource(Side::Destination); });
    m_actRefresh =
        action("Act_RefreshProps", QStringLiteral("Refresh properties"),
               st->standardIcon(QStyle::SP_BrowserReload), [this] { RefreshProperties(); });
    // The close runs queued on the next event-loop turn, on the MDI subwindow when there is one
    // and on this widget otherwise.
    QAction *close =
        action("Act_CloseTorzs", QStringLiteral("Close"),
               st->standardIcon(QStyle::SP_DialogCloseButton), [this] {
                   // Closing deletes the window: not from inside its own command.
                   QWidget *frame = SubWindow() ? static_cast<QWidget *>(SubWindow()) : this;
                   QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
               });

    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("MainMenu_Torzs"));
    // The menu bar stays inside this child window instead of being handed to the platform's global
    // menu.
    m_menuBar->setNativeMenuBar(false);
    QMenu *file = m_menuBar->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("MenuTorzsFile"));
    file->addActions({m_actSource, m_actDest, m_actRefresh});
    file->addSeparator();
    file->addAction(close);

    m_toolBar = new QToolBar(QStringLiteral("Database operations"), this);
    m_toolBar->setObjectName(QStringLiteral("TBDatabase"));
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolBar->addActions({m_actSource, m_actDest, m_actRefresh});

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("TSFotorzs"));
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(true);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("PanPages"));
    m_changer = new TPanelChanger(this);
    m_changer->setObjectName(QStringLiteral("PChanger_Fotorzs"));
    m_changer->SetInteraction(&MainForm().Interaction());
    // Showing a panel also disables every other page, so controls on hidden pages cannot act.
    m_changer->OnBringFrontPanel = [this](TPanelChanger &, QWidget *panel) {
        m_pages->setCurrentWidget(panel);
        for (int i = 0; i < m_pages->count(); ++i)
            m_pages->widget(i)->setEnabled(m_pages->widget(i) == panel);
    };

    // Tabs, stacked pages and changer panel names are appended in the same order, so tab index,
    // page index and panel number agree: 0 is the data source page and 1 is "Other".
    AddPage(QStringLiteral("PanDataSource"), QStringLiteral("DB source and destination"),
            CreateDataSourcePage());
    m_otherPage = new QWidget;
    AddPage(QStringLiteral("PanOther"), QStringLiteral("Other"), m_otherPage);
    ShowOtherPage(false);
    // A tab switch goes through the panel changer, which brings the matching page to the front via
    // OnBringFrontPanel.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { ShowTab(index); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(m_menuBar);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_tabs);
    layout->addWidget(m_pages, 1);

    FillPropertyGrid(Side::Source);
    FillPropertyGrid(Side::Destination);
    resize(760, 520);
}

// DataSetsClosing is emitted before closing, so listeners drop their references while the datasets
// are still open.
TFInh_Torzs::~TFInh_Torzs()
{
    emit DataSetsClosing();
    m_source.Close();
    m_dest.Close();
}

QWidget *TFInh_Torzs::CreateDataSourcePage()
{
    auto *page = new QWidget;
    m_sidesSplitter = new QSplitter(Qt::Vertical, page);
    m_sidesSplitter->setObjectName(QStringLiteral("SplitterSides"));
    m_sidesSplitter->addWidget(CreateSideBox(Side::Source, m_sidesSplitter));
    m_sidesSplitter->addWidget(CreateSideBox(Side::Destination, m_sidesSplitter));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_sidesSplitter);
    return page;
}

// Index(side) picks the slot in m_boxes, m_grids and m_keyLists that the rest of the class reads
// for this side.
QWidget *TFInh_Torzs::CreateSideBox(Side side, QWidget *parent)
{
    const int i = Index(side);
    const bool source = side == Side::Source;
    auto *box = new QGroupBox(source ? QStringLiteral("Source database properties")
                                     : QStringLiteral("Destination database properties"),
                              parent);
    box->setObjectName(source ? QStringLiteral("GBoxSdb") : QStringLiteral("GBoxDdb"));
    m_boxes[i] = box;

    auto *grid = new QTableWidget(0, 2, box);
    grid->setObjectName(source ? QStringLiteral("StrGrSdb") : QStringLiteral("StrGrDdb"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setColumnWidth(0, 170);
    grid->setMouseTracking(true);
    grid->setWhatsThis(source ? QStringLiteral("The settings of the source data source. Choose "
                                               "\"Source database\" to change them.")
                              : QStringLiteral("The settings of the destination data source. "
                                               "Choose \"Destination database\" to change them."));
    connect(grid, &QTableWidget::cellEntered, this,
            [this, grid](int row, int column) { ShowGridHint(grid, row, column); });
    // A double click opens the same descriptor editor as the Source or Destination command, with
    // errors reported through RunGuarded.
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this, side] {
        RunGuarded(MainForm().Interaction(), [&] { ChooseDataSource(side); });
    });
    m_grids[i] = grid;

    auto *keys = new QListWidget(box);
    keys->setObjectName(source ? QStringLiteral("LBoxSdbFields") : QStringLiteral("LBoxDdbFields"));
    // MultiSelection makes each click toggle one field.
    keys->setSelectionMode(QAbstractItemView::MultiSelection);
    keys->setToolTip(QStringLiteral("Key fields: click a field to choose or drop it"));
    // A choice made by the user is a change of the project.
    connect(keys, &QListWidget::itemSelectionChanged, this, [this] { Modified = true; });
    m_keyLists[i] = keys;

    auto *keyBox = new QWidget(box);
    auto *keyLayout = new QVBoxLayout(keyBox);
    keyLayout->setContentsMargins(0, 0, 0, 0);
    auto *keyLabel = new QLabel(QStringLiteral("Key fields"), keyBox);
    keyLabel->setObjectName(source ? QStringLiteral("LabSdbKeys") : QStringLiteral("LabDdbKeys"));
    keyLabel->setBuddy(keys);
    keyLayout->addWidget(keyLabel);
    keyLayout->addWidget(keys);

    auto *split = new QSplitter(Qt::Horizontal, box);
    split->setObjectName(source ? QStringLiteral("SplitterSdb") : QStringLiteral("SplitterDdb"));
    split->addWidget(grid);
    split->addWidget(keyBox);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(split);
    return box;
}

// Returns the new tab's index; the changer's panel names grow in step with the tabs.
int TFInh_Torzs::AddPage(const QString &objectName, const QString &caption, QWidget *page)
{
    page->setObjectName(objectName);
    m_pages->addWidget(page);
    const int index = m_tabs->addTab(caption);
    QStringList names = m_changer->PanelNames();
    names << objectName;
    m_changer->SetPanelNames(names);
    return index;
}

void TFInh_Torzs::ShowOtherPage(bool shown)
{
    // Tab 1 is the "Other" page, because it is the second page added.
    m_tabs->setTabVisible(1, shown);
}

void TFInh_Torzs::LoadTabCaptions()
{
    const std::vector<std::string> lines = TabCaptions();
    // Only as many tabs as there are lines are renamed. For example, three lines and two tabs use
    // the first two lines; one line renames tab 0 only.
    for (int i = 0; i < m_tabs->count() && i < static_cast<int>(lines.size()); ++i)
        m_tabs->setTabText(i, Q(lines[static_cast<std::size_t>(i)]));
}

// Every command is parented to this window, has the caption without '&' as its status tip, and
// runs through RunGuarded, so a throwing command is reported and does not escape the signal.
QAction *TFInh_Torzs::AddCommand(const char *name, const QString &caption, QMenu *menu,
                                 const std::function<void()> &run)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    QString tip = caption;
    tip.remove(QLatin1Char('&'));
    action->setStatusTip(tip);
    connect(action, &QAction::triggered, this,
            [this, run] { RunGuarded(MainForm().Interaction(), run); });
    if (menu)
        menu->addAction(action);
    return action;
}

QAction *TFInh_Torzs::Command(const QString &name) const
{
    // Looks through all descendants and returns null when no action has that name.
    return findChild<QAction *>(name);
}

void TFInh_Torzs::HideDestination()
{
    // Hides the destination box and disables its command. ReopenSide reads the disabled action to
    // skip the destination side.
    m_boxes[1]->hide();
    m_actDest->setEnabled(false);
    m_actDest->setVisible(false);
}

void TFInh_Torzs::ShowTab(int index)
{
    if (index >= 0)
        m_changer->SetShowPanel(static_cast<quint16>(index));
}

// True only when the tab was already current; otherwise it switches to that tab and returns false,
// so the caller can stop this time.
bool TFInh_Torzs::RequireTab(int tabIndex)
{
    if (m_tabs->currentIndex() == tabIndex)
        return true;
    m_tabs->setCurrentIndex(tabIndex);
    return false;
}

// The first showing applies the look and tab captions once. The maximize is deferred with a
// zero-delay timer so that it runs after the show finishes.
void TFInh_Torzs::showEvent(QShowEvent *event)
{
    TFInh_MDIChildForm::showEvent(event);
    if (m_activated)
        return;
    // The first showing only: the look, the first tab, and the whole work area.
    m_activated = true;
    ApplyLookOnce();
    LoadTabCaptions();
    m_tabs->setCurrentIndex(0);
    ShowTab(0);
    QTimer::singleShot(0, this, [this] {
        if (QMdiSubWindow *sub = SubWindow())
            sub->showMaximized();
    });
}

std::string TFInh_Torzs::DescriptorName(Side side)
{
    return side == Side::Source ? core::kDbSource : core::kDbDest;
}

engine::Dataset *TFInh_Torzs::SourceDataset() const
{
    // Null unless the source is active, so callers use this as their "is open" test.
    return m_source.Active() ? m_source.Dataset() : nullptr;
}

engine::Dataset *TFInh_Torzs::DestinationDataset() const
{
    return m_dest.Active() ? m_dest.Dataset() : nullptr;
}

// A negative result from the base load is passed back untouched. A failed opening is reported
// while the window still loads, and loading never counts as a change.
int TFInh_Torzs::LoadProject(const std::string &fileName)
{
    const int result = TFInh_MDIChildForm::LoadProject(fileName);
    if (result < 0)
        return result;
    ShowProperties();
    // A data source that cannot be opened is reported, and the window still opens so that the
    // user can choose another one.
    RunGuarded(MainForm().Interaction(), [this] { OpenDataSets(); });
    Modified = false;
    return result;
}

// Calls this class's LoadProject explicitly, then shows the properties and opens the datasets
// again, this time without a guard, so errors propagate.
int TFInh_Torzs::LoadProjectAndFillFields(const std::string &fileName)
{
    const int result = TFInh_Torzs::LoadProject(fileName);
    if (result < 0)
        return result;
    ShowProperties();
    OpenDataSets();
    Modified = false;
    return result;
}

// Only a list that has items and is not hidden is stored, so an unopened side keeps the key fields
// already saved in the project.
int TFInh_Torzs::SaveProject()
{
    // The key field choices go into the project; a side that is not open keeps what it had.
    for (QListWidget *list : m_keyLists)
        if (list->count() > 0 && !list->isHidden())
            StoreKeyFields(list);
    return TFInh_MDIChildForm::SaveProject();
}

int TFInh_Torzs::ShowProperties()
{
    FillPropertyGrid(Side::Source);
    FillPropertyGrid(Side::Destination);
    return 0;
}

// Both sides are loaded before either is reopened.
int TFInh_Torzs::OpenDataSets()
{
    BindDataSource(Side::Source);
    BindDataSource(Side::Destination);
    ReopenSide(Side::Source);
    ReopenSide(Side::Destination);
    return 0;
}

void TFInh_Torzs::RefreshProperties()
{
    ShowProperties();
    OpenDataSets();
}

// Returns false when the descriptor editor is cancelled, and nothing else changes.
bool TFInh_Torzs::ChooseDataSource(Side side)
{
    const std::string name = DescriptorName(side);
    if (!m_dm.EditDescriptor(ProjectHolder, name))
        return false;
    // The login and the key fields of the former source belong to it: they are dropped before
    // the new source is connected, so that neither is offered to another database.
    const Side other = side == Side::Source ? Side::Destination : Side::Source;
    ProjectHolder.EraseSection(core::LoginSectionName(name));
    ProjectHolder.EraseSection(m_keyLists[Index(side)]->objectName().toStdString());
    FillPropertyGrid(side);
    m_keyLists[Index(side)]->clear();
    BindDataSource(side);
    // After the chosen side, the other side is also reloaded and reopened, and DataSourceChosen
    // runs only when both are done.
    BindDataSource(other);
    ReopenSide(side);
    ReopenSide(other);
    DataSourceChosen(side);
    return true;
}

void TFInh_Torzs::FillPropertyGrid(Side side)
{
    const std::string name = DescriptorName(side);
    QTableWidget *grid = m_grids[Index(side)];
    // Row 0 of the cells holds the column titles; an empty title falls back to the translated
    // "Property" or "Value".
    const auto cells = core::PropertyGridCells(ProjectHolder, name, m_dm.SHSystem());
    // Row 0 holds the titles, shown as the grid's header.
    grid->setHorizontalHeaderLabels(
        {cells[0][0].empty() ? QCoreApplication::translate("TFInh_Torzs", "Property")
                             : Q(cells[0][0]),
         cells[0][1].empty() ? QCoreApplication::translate("TFInh_Torzs", "Value")
                             : Q(cells[0][1])});
    // The title row is not a grid row. For example, five rows of cells give four grid rows, with
    // cells[1] in row 0.
    grid->setRowCount(static_cast<int>(cells.size()) - 1);
    for (std::size_t r = 1; r < cells.size(); ++r) {
        for (int c = 0; c < 2; ++c) {
            const std::string &text = cells[r][static_cast<std::size_t>(c)];
            // Captions are the program's own texts, in the language's translation.
            auto *item = new QTableWidgetItem(
                c == 0 ? QCoreApplication::translate("TFInh_Torzs", text.c_str()) : Q(text));
            item->setToolTip(Q(text));
            // When a value names its own section, the cell shows the memo marker. The section's
            // lines become the tooltip, and the name is kept under Qt::UserRole.
            if (core::NamesSubsection(text, name)) {
                // A filter or SQL text lives in its own section: the cell says so, and its
                // hint shows the text itself.
                item->setText(QString::fromLatin1(kMemoText));
                item->setData(Qt::UserRole, Q(text));
                core::TStringHolder::Lines memo;
                ProjectHolder.ReadSection(text, memo);
                QStringList lines;
                for (const std::string &line : memo)
                    lines << Q(line);
                item->setToolTip(lines.join(QLatin1Char('\n')));
            }
            grid->setItem(static_cast<int>(r) - 1, c, item);
        }
    }
}

// The hint text lives on the grid itself, so it is swapped only when the hovered cell's text
// differs, and any hint already shown is hidden first.
void TFInh_Torzs::ShowGridHint(QTableWidget *grid, int row, int column)
{
    // The grid's hint follows the cell under the mouse; a showing hint of another cell goes.
    QTableWidgetItem *item = grid->item(row, column);
    const QString hint = item ? item->toolTip() : QString();
    if (grid->toolTip() != hint) {
        QToolTip::hideText();
        grid->setToolTip(hint);
    }
}

// If the project names no kind for this side, the current source is left as it is. Otherwise the
// hook and DataSetsClosing fire before Load, so nothing keeps the old dataset.
void TFInh_Torzs::BindDataSource(Side side)
{
    const std::string name = DescriptorName(side);
    core::DataSource &source = DataSourceOf(side);
    const core::SourceKind kind = core::ReadSourceKind(ProjectHolder, name);
    if (kind == core::SourceKind::None)
        return;
    SideClosing(side);
    emit DataSetsClosing();
    source.Load(ProjectHolder, name, m_dm.Secrets(), MainForm().Interaction());
}

void TFInh_Torzs::ReopenSide(Side side)
{
    // The destination is skipped in windows that hid it, as HideDestination does by disabling its
    // command.
    if (side == Side::Destination && !m_actDest->isEnabled())
        return;
    core::DataSource &source = DataSourceOf(side);
    if (source.Kind() == core::SourceKind::None)
        return;
    QListWidget *list = m_keyLists[Index(side)];
    // The blocker stops the refill of the key list from marking the project modified.
    const QSignalBlocker blocker(list);
    list->clear();
    SideClosing(side);
    emit DataSetsClosing();
    source.Close();
    source.Open();
    const bool isTable = source.Kind() == core::SourceKind::Table;
    // Fills the list with the fields and their default selection, then RestoreKeyFields applies
    // the selection saved in the project on top.
    for (const core::KeyFieldItem &field : core::FillKeyFieldList(*source.Dataset(), isTable)) {
        auto *item = new QListWidgetItem(Q(field.name), list);
        item->setSelected(field.selected);
    }
    RestoreKeyFields(list);
}

// Saves one flag per list item, in list order, under a section named after the list's object name.
void TFInh_Torzs::StoreKeyFields(QListWidget *list)
{
    std::vector<bool> selected;
    for (int i = 0; i < list->count(); ++i)
        selected.push_back(list->item(i)->isSelected());
    core::StoreKeyFields(ProjectHolder, list->objectName().toStdString(), selected);
}

// The current selection is passed in as the default, so an item keeps it unless the saved choice
// replaces it, for example after ChooseDataSource erased that section. The result is applied with
// signals blocked.
void TFInh_Torzs::RestoreKeyFields(QListWidget *list)
{
    std::vector<bool> selected;
    for (int i = 0; i < list->count(); ++i)
        selected.push_back(list->item(i)->isSelected());
    core::RestoreKeyFields(ProjectHolder, list->objectName().toStdString(), selected);
    const QSignalBlocker blocker(list);
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSelected(selected[static_cast<std::size_t>(i)]);
}

} // namespace vellum::gui
