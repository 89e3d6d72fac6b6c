// The search grid's frame: the search status bar, the columns and past-states menus, and the
// search switched on by GridReadonly.
#include "gui/grids/fr_lx_grid.h"

#include "core/grids/grid_cell_rules.h"
#include "gui/grids/lx_db_search_grid.h"
#include "gui/lx_status_bar.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace vellum::gui {

TFR_LxGrid::TFR_LxGrid(QWidget *parent)
    : TFR_GridFrame(parent), m_searchGrid(new TLxDBSearchGrid(this)),
      m_searchStatus(new TLxStatusBar(this)), m_columnsMenu(new QMenu(this)),
      m_pastMenu(new QMenu(this))
{
    setObjectName(QStringLiteral("FR_LxGrid"));
    m_searchGrid->setObjectName(QStringLiteral("MyDBSearchGrid"));
    m_searchStatus->setObjectName(QStringLiteral("GSeStatusBar"));
    m_searchStatus->setSizeGripEnabled(false);
    m_searchStatus->AddPanel(QString(), 232);
    m_searchStatus->AddPanel(QString(), 98);
    m_searchStatus->AddPanel(QString(), 100);
    m_searchStatus->SetWhatIsSizing(2);
    m_searchStatus->SetPanelWidth(0, 232);
    m_searchStatus->SetPanelWidth(1, 98);
    // The search status bar is placed with the grid, under the frame's own layout.
    PlaceGrid(m_searchGrid, m_searchStatus);

    m_columnsMenu->setTitle(QStringLiteral("Mező elemek"));
    m_columnsMenu->menuAction()->setObjectName(QStringLiteral("MGrcolumns"));
    m_pastMenu->setTitle(QStringLiteral("Események"));
    m_pastMenu->menuAction()->setObjectName(QStringLiteral("MGrEsemeny"));
    Popup()->addMenu(m_columnsMenu);
    Popup()->addMenu(m_pastMenu);

    // The search grid writes its status into the bar and fills the two menus itself.
    m_searchGrid->SetStatusSearchFilter(m_searchStatus);
    m_searchGrid->SetMenuLastState(m_pastMenu);
    m_searchGrid->SetMenuColumnsState(m_columnsMenu);
    connect(m_searchGrid, &TLxDBSearchGrid::GridStateChanged, this,
            [this](core::TLxGridState state) { ShowMessage(GridStateText(state)); });
    connect(m_searchGrid, &TLxDBSearchGrid::SearchFailed, this,
            [this](const QString &message) { ShowMessage(message); });
    // Called after all the wiring above because it uses the status bar and both menus; the frame
    // starts editable, with the search off, its bar hidden and the menus disabled.
    SetGridReadonly(false);
}

QString TFR_LxGrid::GridStateText(core::TLxGridState state)
{
    // Texts are looked up under the context "TFR_LxGrid".
    auto tr = [](const char *text) { return QCoreApplication::translate("TFR_LxGrid", text); };
    switch (state) {
    case core::TLxGridState::AgsSearch:
        return tr("Searching in database...");
    case core::TLxGridState::AgsFilter:
        return tr("Database filtering...");
    case core::TLxGridState::AgsNotOrigin:
        return tr("Hit ESC to get the origin state...");
    default:
        return {};
    }
}

void TFR_LxGrid::SetDataset(engine::Dataset *dataset)
{
    // Search is off while the dataset changes and comes back on only for a read-only frame.
    m_searchGrid->SetSearchMode(false);
    TFR_GridFrame::SetDataset(dataset);
    // The column flags are taken again from the new dataset's fields.
    DBGridColumnReadonly();
    if (GridReadonly())
        m_searchGrid->SetSearchMode(true);
}

void TFR_LxGrid::SetGridReadonly(bool readOnly)
{
    TFR_GridFrame::SetGridReadonly(readOnly);
    // The search status bar is shown only while the grid is read-only, which is also when search
    // mode is on.
    m_searchStatus->setVisible(readOnly);
    m_searchGrid->SetSearchMode(readOnly);
    UpdateCommands();
}

void TFR_LxGrid::UpdateCommands()
{
    TFR_GridFrame::UpdateCommands();
    // The columns and past-states menus work only in read-only search mode.
    m_columnsMenu->menuAction()->setEnabled(GridReadonly());
    m_pastMenu->menuAction()->setEnabled(GridReadonly());
}

void TFR_LxGrid::DBGridColumnReadonly()
{
    // A column without a field keeps whatever read-only flag it already had.
    for (int c = 0; c < m_searchGrid->model()->columnCount(); ++c)
        if (const engine::Field *field = m_searchGrid->TableModel()->FieldOfColumn(c))
            m_searchGrid->SetColumnReadOnly(c, core::IsReadOnlyColumn(*field));
}

} // namespace vellum::gui
