// The Database compare project window: its pages, commands, field grids and pair grids, and
// the project file overrides. The engine commands are in torzs_db_compare_run.cpp.
#include "gui/projects/torzs_db_compare.h"

#include "core/datasources/dataset_helpers.h"
#include "core/settings/ui_text_tables.h"
#include "core/shell/project_type.h"
#include "core/string_helpers.h"
#include "gui/data_module.h"
#include "gui/grids/db_grid_plus.h"
#include "gui/grids/fr_grid_plus.h"
#include "gui/guarded.h"
#include "gui/lx_status_bar.h"
#include "gui/main_form.h"
#include "gui/projects/field_grids.h"
#include "gui/widget_text.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vellum::gui {

namespace {

// The legend shapes of the three kinds of difference.
const QColor kStateColors[] = {QColor(Qt::green), QColor(Qt::yellow), QColor(Qt::red)};

} // namespace

// The order matters: the pages must be built first, because CreateCommands puts its buttons into
// m_buttonRow and its commands act on m_pairGrids. The engine callbacks, the titles, the pairs and
// the command states come after that.
TFTorzsDBCompare::TFTorzsDBCompare(TFAlt_MainForm &mainForm, TFDM_Compo &dataModule)
    : TFInh_Torzs(mainForm, dataModule, QString::fromUtf8(core::kProjectTypes[1].windowCaption)),
      m_project(ProjectHolder)
{
    setObjectName(QStringLiteral("FTorzsDBCompare"));
    // Tab 0 holds both data sources; tab 1 is the base window's other page, which now holds the
    // fields page.
    TSFotorzs()->setTabText(0, QStringLiteral("DB source and destination"));

    auto *fields = new QVBoxLayout(OtherPage());
    fields->setContentsMargins(0, 0, 0, 0);
    fields->addWidget(CreateFieldsPage());
    TSFotorzs()->setTabText(1, QStringLiteral("Comparing fields"));
    ShowOtherPage(true);
    AddPage(QStringLiteral("TSDatasetView"), QStringLiteral("Dataset view"), CreateDatasetPage());

    m_status = new TLxStatusBar(this);
    m_status->setObjectName(QStringLiteral("StatusBarCompare"));
    m_status->SetStatusItems(StatusItem(TStatusPanelOption::spoProgress) |
                             StatusItem(TStatusPanelOption::spoMain));
    // The status bar is added only when the base window's layout is a QVBoxLayout.
    if (auto *box = qobject_cast<QVBoxLayout *>(layout()))
        box->addWidget(m_status);

    CreateCommands();
    m_status->SetWhatIsSizing(1); // the main text takes the remaining width
    // During a walk the engine reports its percentage to ShowProgress. It also pumps the event
    // loop, so the window and the Cancel command respond while a comparison runs.
    m_project.Engine().OnProcess = [this](core::TDBCompare &, std::uint8_t percent) {
        ShowProgress(percent);
    };
    m_project.Engine().ProcessMessages = [] { QCoreApplication::processEvents(); };
    ApplyTitles(m_fieldGrids[0], GridTitles::Fields);
    ApplyTitles(m_fieldGrids[1], GridTitles::Fields);
    // The pair grids show the project's lists right away. The field grids get only titles until a
    // dataset is chosen or the properties are applied.
    ShowPairs(m_pairGrids[0], m_project.KeyFields());
    ShowPairs(m_pairGrids[1], m_project.CompFields());
    UpdateCommands();
}

// Everything that points at the datasets is detached: a running walk is stopped first, then the
// three grid frames, the result view and the engine's dataset pair are cleared.
TFTorzsDBCompare::~TFTorzsDBCompare()
{
    if (m_running)
        m_project.Stop();
    for (TFR_GridPlus *frame : m_frames)
        frame->SetDataset(nullptr);
    m_project.OpenResultView({});
    m_project.SetDataSets(nullptr, nullptr);
}

QWidget *TFTorzsDBCompare::CreateFieldsPage()
{
    auto *page = new QWidget;
    auto *split = new QSplitter(Qt::Vertical, page);
    auto *fieldSplit = new QSplitter(Qt::Horizontal, split);
    // Six columns: the marker, then the name, type, size, read-only and required columns written
    // by gui::FillFieldGrid.
    m_fieldGrids[0] = NewStringGrid("StrGridSourceDB", 6, fieldSplit);
    m_fieldGrids[1] = NewStringGrid("StrGridDestDB", 6, fieldSplit);
    fieldSplit->addWidget(m_fieldGrids[0]);
    fieldSplit->addWidget(m_fieldGrids[1]);

    // The four pair commands' flat buttons between the field grids and the pair grids.
    auto *buttons = new QWidget(split);
    buttons->setObjectName(QStringLiteral("PanelFldButtons"));
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(2, 2, 2, 2);
    buttonRow->addStretch();
    // The row starts with only a stretch. flatButton inserts each button before that last item, so
    // the buttons line up left to right in the order added.
    m_buttonRow = buttonRow;

    auto *pairSplit = new QSplitter(Qt::Horizontal, split);
    // Five columns: the marker, then source name, source type, destination name and destination
    // type, as ShowPairs writes them.
    m_pairGrids[0] = NewStringGrid("StrGrKeyFlds", 5, pairSplit);
    m_pairGrids[1] = NewStringGrid("StrGrCompFlds", 5, pairSplit);
    pairSplit->addWidget(m_pairGrids[0]);
    pairSplit->addWidget(m_pairGrids[1]);

    split->addWidget(fieldSplit);
    split->addWidget(buttons);
    split->addWidget(pairSplit);
    // The field grids take 3 parts of the extra height and the pair grids 2; the button row keeps
    // its own height.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(2, 2);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
    return page;
}

QWidget *TFTorzsDBCompare::CreateDatasetPage()
{
    auto *page = new QWidget;
    auto *split = new QSplitter(Qt::Vertical, page);
    auto *sides = new QSplitter(Qt::Horizontal, split);
    const char *names[] = {"FR_LxCompGrid1", "FR_LxCompGrid2", "FR_LxCompGrid3"};
    for (int i = 0; i < 3; ++i) {
        // Frames 0 and 1 sit side by side in the upper splitter. Frame 2 is placed later into the
        // result area below the legend, which re-parents it there.
        m_frames[i] = new TFR_GridPlus(i < 2 ? static_cast<QWidget *>(sides) : split);
        m_frames[i]->setObjectName(QString::fromLatin1(names[i]));
        m_frames[i]->SetInteraction(&MainForm().Interaction());
    }
    sides->addWidget(m_frames[0]);
    sides->addWidget(m_frames[1]);

    auto *result = new QWidget(split);
    auto *resultLayout = new QVBoxLayout(result);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    auto *legend = new QHBoxLayout;
    const char *captions[] = {"Source empty", "Dest empty", "Value not equal"};
    for (int i = 0; i < 3; ++i) {
        auto *shape = new QLabel(result);
        shape->setObjectName(QStringLiteral("Shape%1").arg(i + 1));
        shape->setFixedSize(14, 14);
        shape->setAutoFillBackground(true);
        QPalette palette = shape->palette();
        // Each legend square takes the colour with the same index as its caption.
        palette.setColor(QPalette::Window, kStateColors[i]);
        shape->setPalette(palette);
        shape->setFrameShape(QFrame::Box);
        m_shapes[i] = shape;
        auto *label = new QLabel(QString::fromLatin1(captions[i]), result);
        label->setObjectName(QStringLiteral("LabelShape%1").arg(i + 1));
        legend->addWidget(shape);
        legend->addWidget(label);
        legend->addSpacing(12);
    }
    legend->addStretch();
    resultLayout->addLayout(legend);
    resultLayout->addWidget(m_frames[2], 1);

    split->addWidget(sides);
    split->addWidget(result);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    // Viewing only: nothing that edits, sorts or imports.
    for (TFR_GridPlus *frame : m_frames) {
        // Command may return null, and a name the frame lacks is skipped.
        for (const char *command :
             {"MGrFelvet", "MGrTorles", "MGrSzerkesztes", "MGrSort", "MGrSortasc", "MGrSortdesc",
              "MGrImport", "MGrImportClipB", "MGrImportCSV"})
            if (QAction *a = frame->Command(QString::fromLatin1(command)))
                a->setVisible(false);
    }
    // Every cell of the result grid is drawn through PaintResultCell.
    m_frames[2]->MyDBGridPlus()->OnDrawColumnCell = [this](QPainter &painter, const QRect &rect,
                                                           const QModelIndex &index,
                                                           const QStyleOptionViewItem &option) {
        PaintResultCell(painter, rect, index, option);
    };
    return page;
}

void TFTorzsDBCompare::CreateCommands()
{
    QStyle *st = style();
    QMenu *fieldMenu = TorzsMenu()->addMenu(QStringLiteral("Field controll"));
    fieldMenu->setObjectName(QStringLiteral("Act_FieldComb"));
    // Each flat button uses the menu action as its default action, so its enabled state, icon and
    // tip follow that action.
    auto flatButton = [&](QAction *action) {
        auto *button = new QToolButton;
        button->setObjectName(QStringLiteral("FBtn") + action->objectName());
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // count() - 1 is the stretch's index, so each new button goes just before the stretch.
        m_buttonRow->insertWidget(m_buttonRow->count() - 1, button);
    };
    flatButton(AddCommand("Act_FldC_KeyFldAdd", QStringLiteral("Add key fields"), fieldMenu,
                          [this] { AddPair(m_pairGrids[0], m_project.KeyFields()); }));
    Command(QStringLiteral("Act_FldC_KeyFldAdd"))->setIcon(st->standardIcon(QStyle::SP_ArrowDown));
    flatButton(AddCommand("Act_FldC_DelKeyItem", QStringLiteral("Delete key item"), fieldMenu,
                          [this] { DeletePair(m_pairGrids[0], m_project.KeyFields()); }));
    Command(QStringLiteral("Act_FldC_DelKeyItem"))->setIcon(st->standardIcon(QStyle::SP_ArrowUp));
    flatButton(AddCommand("Act_FldC_CompFldAdd", QStringLiteral("Add compare fields"), fieldMenu,
                          [this] { AddPair(m_pairGrids[1], m_project.CompFields()); }));
    Command(QStringLiteral("Act_FldC_CompFldAdd"))->setIcon(st->standardIcon(QStyle::SP_ArrowDown));
    flatButton(AddCommand("Act_FldC_DelCompItem", QStringLiteral("Delete compare item"), fieldMenu,
                          [this] { DeletePair(m_pairGrids[1], m_project.CompFields()); }));
    Command(QStringLiteral("Act_FldC_DelCompItem"))->setIcon(st->standardIcon(QStyle::SP_ArrowUp));

    QMenu *compareMenu = TorzsMenu()->addMenu(QStringLiteral("DB Compare"));
    compareMenu->setObjectName(QStringLiteral("Act_DBCompare"));
    DatabaseToolBar()->addSeparator();
    // Each engine command goes into the DB Compare menu and onto the Database toolbar, and the
    // same QAction is returned.
    auto engineCommand = [&](const char *name, const QString &caption, QStyle::StandardPixmap icon,
                             const std::function<void()> &run) {
        QAction *a = AddCommand(name, caption, compareMenu, run);
        a->setIcon(st->standardIcon(icon));
        DatabaseToolBar()->addAction(a);
        return a;
    };
    engineCommand("Act_DBFirst", QStringLiteral("&First"), QStyle::SP_MediaSkipBackward,
                  [this] { StepFirst(); });
    engineCommand("Act_DBPrior", QStringLiteral("&Prior"), QStyle::SP_MediaSeekBackward,
                  [this] { StepPrior(); });
    engineCommand("Act_DBNext", QStringLiteral("&Next"), QStyle::SP_MediaSeekForward,
                  [this] { StepNext(); });
    engineCommand("Act_DBLast", QStringLiteral("&Last"), QStyle::SP_MediaSkipForward,
                  [this] { StepLast(); });
    compareMenu->addSeparator();
    engineCommand("Act_DBStartCompToDB", QStringLiteral("Start comparing to dataset"),
                  QStyle::SP_MediaPlay, [this] { StartCompareToDataset(); });
    engineCommand("Act_DBCancel", QString::fromUtf8("Mégsem"), QStyle::SP_MediaStop,
                  [this] { StopComparing(); });
    engineCommand("Act_DBRefresh", QStringLiteral("&Refresh"), QStyle::SP_BrowserReload,
                  [this] { RefreshDataSets(); });
    compareMenu->addSeparator();
    // The engine orders a dataset by its key fields before a walk unless it already stands
    // in that order; switched off, unordered data gives false differences but costs nothing.
    m_actOrder = new QAction(QStringLiteral("Order by key fields"), this);
    m_actOrder->setObjectName(QStringLiteral("Act_DBOrderByKeys"));
    m_actOrder->setCheckable(true);
    m_actOrder->setChecked(m_project.Engine().OrderByKeys());
    m_actOrder->setStatusTip(QStringLiteral("Order by key fields"));
    // The handler returns when the engine already holds the value, so only a real change marks the
    // project modified.
    connect(m_actOrder, &QAction::toggled, this, [this](bool on) {
        if (on == m_project.Engine().OrderByKeys())
            return;
        m_project.Engine().SetOrderByKeys(on);
        Modified = true;
    });
    compareMenu->addAction(m_actOrder);
    // Long captions: the toolbar shows the icons, the caption is the tip.
    for (QAction *a : DatabaseToolBar()->actions())
        if (auto *button = qobject_cast<QToolButton *>(DatabaseToolBar()->widgetForAction(a)))
            if (a->objectName().startsWith(QLatin1String("Act_DB")))
                button->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void TFTorzsDBCompare::UpdateCommands()
{
    const engine::Dataset *source = SourceDataset();
    const bool open = source != nullptr && source->Active();
    for (const char *name : {"Act_DBFirst", "Act_DBPrior", "Act_DBNext", "Act_DBLast",
                             "Act_DBStartCompToDB", "Act_DBRefresh"})
        Command(QString::fromLatin1(name))->setEnabled(open && !m_running);
    Command(QStringLiteral("Act_DBCancel"))->setEnabled(open);
}

std::vector<std::string> TFTorzsDBCompare::TabCaptions() const
{
    // The tab captions come from the DBCOMP_TABSET UI text table.
    return core::ReadUiTextTable(DataModule().SHSystem(), core::DBCOMP_TABSET);
}

// ---- project file -------------------------------------------------------------------------

int TFTorzsDBCompare::LoadProject(const std::string &fileName)
{
    return LoadProjectAndFillFields(fileName);
}

int TFTorzsDBCompare::SaveProject()
{
    // The pair lists are written into the project holder before the base class saves it, so the
    // file holds the current pairs.
    m_project.SavePairs();
    return TFInh_Torzs::SaveProject();
}

int TFTorzsDBCompare::ShowProperties()
{
    const int result = TFInh_Torzs::ShowProperties();
    // A negative result leaves the window as it was and reloads nothing.
    if (result < 0)
        return result;
    m_project.LoadPairs();
    // The blocker keeps this setChecked call from reaching the toggled handler.
    const QSignalBlocker blocker(m_actOrder);
    m_actOrder->setChecked(m_project.Engine().OrderByKeys());
    FillFieldGrid(Side::Source);
    FillFieldGrid(Side::Destination);
    ShowPairs(m_pairGrids[0], m_project.KeyFields());
    ShowPairs(m_pairGrids[1], m_project.CompFields());
    // After new properties, every grid is rebuilt and the old result is hidden, because it belongs
    // to the earlier settings.
    RebuildDataGrids();
    ShowResultView(false);
    return result;
}

int TFTorzsDBCompare::OpenDataSets()
{
    const int result = TFInh_Torzs::OpenDataSets();
    // The data grids are rebuilt whatever OpenDataSets returns, and its result is passed on
    // unchanged.
    RebuildDataGrids();
    return result;
}

void TFTorzsDBCompare::DataSourceChosen(Side side)
{
    FillFieldGrid(side);
    RebuildDataGrids();
    ShowResultView(false);
}

void TFTorzsDBCompare::SideClosing(Side side)
{
    // A stop request outside a walk would end the next walk after its first step.
    if (m_running)
        m_project.Stop();
    // Only the frame of the closing side is detached here. The engine below loses both datasets,
    // even when only one side closes.
    m_frames[side == Side::Source ? 0 : 1]->SetDataset(nullptr);
    // The positions and the result writer's columns belong to the datasets going away.
    m_frames[2]->SetDataset(nullptr);
    m_project.OpenResultView({});
    m_project.SetDataSets(nullptr, nullptr);
}

// ---- field grids and pair grids -----------------------------------------------------------

void TFTorzsDBCompare::ApplyTitles(QTableWidget *grid, GridTitles titles)
{
    const core::TStringHolder &uiTexts = DataModule().SHSystem();
    ApplyGridTitles(grid, titles == GridTitles::Fields
                              ? core::ReadUiTextTable(uiTexts, core::FIELDS_STRGRIDDBS)
                              : core::ReadUiTextTable(uiTexts, core::DBCOMPRESFLD_STRGRID));
}

void TFTorzsDBCompare::FillFieldGrid(Side side)
{
    engine::Dataset *dataset = side == Side::Source ? SourceDataset() : DestinationDataset();
    // A side without a dataset leaves its field grid showing what it had before.
    if (dataset != nullptr)
        gui::FillFieldGrid(m_fieldGrids[side == Side::Source ? 0 : 1], *dataset,
                           DataModule().SHSystem());
}

void TFTorzsDBCompare::ShowPairs(QTableWidget *grid, const core::FieldPairList &pairs)
{
    grid->clearContents();
    const auto &rows = pairs.Rows();
    // An empty list gives zero rows, unlike the field grids, which always keep at least one row.
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const core::FieldPairRow &row = rows[static_cast<std::size_t>(r)];
        SetCell(grid, r, 1, Q(row.sourceName));
        SetCell(grid, r, 2, Q(row.sourceType));
        SetCell(grid, r, 3, Q(row.destName));
        SetCell(grid, r, 4, Q(row.destType));
    }
    ApplyTitles(grid, GridTitles::Pairs);
    grid->resizeColumnsToContents();
    grid->setColumnWidth(0, 18);
}

void TFTorzsDBCompare::AddPair(QTableWidget *grid, core::FieldPairList &pairs)
{
    // Pair commands do nothing unless the fields tab is the one in view.
    if (!RequireTab(1))
        return;
    Modified = true;
    const int sourceRow = m_fieldGrids[0]->currentRow();
    const int destRow = m_fieldGrids[1]->currentRow();
    // With no current row in a field grid, row -1 reads as empty texts through CellText, so the
    // pair gets blank names for that side.
    pairs.Add(core::FieldPairRow{CellText(m_fieldGrids[0], sourceRow, 1).toStdString(),
                                 CellText(m_fieldGrids[0], sourceRow, 2).toStdString(),
                                 CellText(m_fieldGrids[1], destRow, 1).toStdString(),
                                 CellText(m_fieldGrids[1], destRow, 2).toStdString()});
    ShowPairs(grid, pairs);
    grid->setCurrentCell(grid->rowCount() - 1, 1);
    // Both field grids go back to their first row after the pair is added.
    m_fieldGrids[0]->setCurrentCell(0, 1);
    m_fieldGrids[1]->setCurrentCell(0, 1);
}

void TFTorzsDBCompare::DeletePair(QTableWidget *grid, core::FieldPairList &pairs)
{
    if (!RequireTab(1))
        return;
    Modified = true;
    const int row = grid->currentRow();
    // With no row chosen nothing is deleted, but the project is still marked modified and the grid
    // is redrawn.
    if (row >= 0)
        pairs.Delete(static_cast<std::size_t>(row));
    ShowPairs(grid, pairs);
    m_fieldGrids[0]->setCurrentCell(0, 1);
    m_fieldGrids[1]->setCurrentCell(0, 1);
}

} // namespace vellum::gui
