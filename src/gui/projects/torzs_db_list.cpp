// The listing project window.
#include "gui/projects/torzs_db_list.h"

#include "core/datasources/dataset_helpers.h"
#include "core/settings/ui_text_tables.h"
#include "core/shell/project_type.h"
#include "gui/data_module.h"
#include "gui/grids/fr_lx_grid.h"
#include "gui/grids/lx_db_search_grid.h"
#include "gui/guarded.h"
#include "gui/main_form.h"

#include <QAction>
#include <QGroupBox>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace vellum::gui {

// Builds on the base window with the caption of the third project type, and shows only the source
// side. The grid frame fills the "Other" page, which the base keeps hidden until it is shown here.
// CreateCommands runs last, because it puts m_actReadOnly into the menu and toolbar, and its
// closing UpdateCommands reads that action's state.
TFTorzsDBList::TFTorzsDBList(TFAlt_MainForm &mainForm, TFDM_Compo &dataModule)
    : TFInh_Torzs(mainForm, dataModule, QString::fromUtf8(core::kProjectTypes[2].windowCaption))
{
    setObjectName(QStringLiteral("FTorzsDBList"));
    HideDestination();
    ActSourceDB()->setText(QStringLiteral("DB Source"));
    TSFotorzs()->setTabText(0, QStringLiteral("Database source"));
    TSFotorzs()->setTabText(1, QStringLiteral("Dataset view"));

    // The frame is parented to the second page, and a margin-free layout makes it fill that page.
    m_frame = new TFR_LxGrid(OtherPage());
    m_frame->setObjectName(QStringLiteral("FR_LxGridView"));
    m_frame->SetInteraction(&MainForm().Interaction());
    auto *layout = new QVBoxLayout(OtherPage());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    ShowOtherPage(true);

    m_actReadOnly = new QAction(QStringLiteral("Read only dataset"), this);
    m_actReadOnly->setObjectName(QStringLiteral("DataSetReadOnly"));
    m_actReadOnly->setCheckable(true);
    // Checked from the start, so a freshly opened source is read-only and typing in the grid
    // searches until the user switches the action off.
    m_actReadOnly->setChecked(true);
    m_actReadOnly->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    m_actReadOnly->setStatusTip(QStringLiteral("Read only dataset: typing in the grid searches; "
                                               "switch it off to edit the records"));
    // Toggling rebuilds the view through RunGuarded, so an error raised while reopening the
    // dataset is reported through the main form's interaction and does not escape the signal.
    connect(m_actReadOnly, &QAction::toggled, this,
            [this] { RunGuarded(MainForm().Interaction(), [this] { ApplyViewSettings(); }); });
    CreateCommands();
}

TFTorzsDBList::~TFTorzsDBList()
{
    // The base destructor runs after this one and closes the sources, so the grid is detached
    // first and never keeps a closed dataset.
    m_frame->SetDataset(nullptr);
}

int TFTorzsDBList::OpenDataSets()
{
    // The base rebinds and reopens both sides, which detaches the grid through SideClosing; the
    // view is then rebuilt on the newly opened source.
    const int result = TFInh_Torzs::OpenDataSets();
    ApplyViewSettings();
    return result;
}

void TFTorzsDBList::DataSourceChosen(Side side)
{
    // Only the source is shown in this window, so a new destination needs no view update.
    if (side == Side::Source)
        ApplyViewSettings();
}

void TFTorzsDBList::SideClosing(Side side)
{
    // Called before the source is reloaded or closed, so the grid lets go of the dataset while it
    // is still valid.
    if (side == Side::Source)
        m_frame->SetDataset(nullptr);
}

void TFTorzsDBList::ApplyViewSettings()
{
    core::DataSource &source = Source();
    // With no open source the grid stays empty, and UpdateCommands disables the record commands
    // because `open` is false.
    if (!SourceDataset()) {
        m_frame->SetDataset(nullptr);
        UpdateCommands();
        return;
    }
    const bool readOnly = m_actReadOnly->isChecked();
    m_frame->SetDataset(nullptr); // the dataset is opened again below
    // The read-only flag is set on whichever concrete source is loaded; with no kind there is
    // nothing to change.
    switch (source.Kind()) {
    case core::SourceKind::Text:
        core::SetDataSetReadOnly(*source.Text(), readOnly);
        break;
    case core::SourceKind::Table:
        core::SetDataSetReadOnly(*source.Table(), readOnly);
        break;
    case core::SourceKind::Query:
        core::SetDataSetReadOnly(*source.Query(), readOnly);
        break;
    case core::SourceKind::None:
        break;
    }
    m_frame->SetDataset(SourceDataset());
    m_frame->RebuildColumns();
    // The grid's own read-only state follows the same check as the dataset's, so both say the same
    // thing.
    m_frame->SetGridReadonly(readOnly);
    UpdateCommands();
    TDBGridPlus *grid = m_frame->MyDBSearchGrid();
    // Picks column 0 of the current row, or of row 0 when there is no current index. For example,
    // after a rebuild the current row is -1, so the cursor lands on row 0, column 0.
    if (grid->model() && grid->model()->columnCount() > 0)
        grid->setCurrentIndex(grid->model()->index(
            grid->currentIndex().row() < 0 ? 0 : grid->currentIndex().row(), 0));
}

std::vector<std::string> TFTorzsDBList::TabCaptions() const
{
    // Each line of the DBLIST_TABSET table becomes one tab caption, in order, when LoadTabCaptions
    // runs on the first showing.
    return core::ReadUiTextTable(DataModule().SHSystem(), core::DBLIST_TABSET);
}

} // namespace vellum::gui
