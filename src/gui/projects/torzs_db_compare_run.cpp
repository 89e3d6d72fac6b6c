// The engine commands of the compare window: stepping through the differences with both data
// grids on the records concerned, writing every difference into a result file shown in the
// third grid (each row coloured by its kind), stopping and refreshing.
#include "core/datasources/dataset_helpers.h"
#include "gui/grids/dataset_table_model.h"
#include "gui/grids/db_grid_plus.h"
#include "gui/grids/fr_grid_plus.h"
#include "gui/lx_status_bar.h"
#include "gui/projects/torzs_db_compare.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPainter>

namespace vellum::gui {

namespace {

// Puts a frame's grid in the first column when it has columns.
void SelectFirstColumn(TFR_GridPlus *frame)
{
    TDBGridPlus *grid = frame->MyDBGridPlus();
    if (grid->model() && grid->model()->columnCount() > 0)
        grid->setCurrentIndex(grid->model()->index(std::max(grid->currentIndex().row(), 0), 0));
}

} // namespace

QColor TFTorzsDBCompare::StateColor(const QString &state) const
{
    bool ok = false;
    const int kind = state.trimmed().toInt(&ok);
    if (!ok || kind < 1 || kind > 3)
        return {};
    return m_shapes[kind - 1]->palette().color(QPalette::Window);
}

void TFTorzsDBCompare::FollowDataSets()
{
    // New datasets make the project forget the old positions.
    if (m_project.Source() != SourceDataset() || m_project.Dest() != DestinationDataset())
        m_project.SetDataSets(SourceDataset(), DestinationDataset());
}

void TFTorzsDBCompare::RebuildDataGrids()
{
    engine::Dataset *datasets[] = {SourceDataset(), DestinationDataset()};
    FollowDataSets();
    for (int i = 0; i < 2; ++i) {
        m_frames[i]->SetDataset(datasets[i]);
        if (datasets[i] == nullptr)
            continue;
        m_frames[i]->RebuildColumns();
        m_frames[i]->SetGridReadonly(true);
        SelectFirstColumn(m_frames[i]);
    }
    UpdateCommands();
}

void TFTorzsDBCompare::ShowResultView(bool open)
{
    m_frames[2]->SetDataset(nullptr);
    if (!open)
        m_project.OpenResultView({});
    engine::TSdfDataSet &result = m_project.ResultDataSet();
    if (!result.Active())
        return;
    m_frames[2]->SetDataset(&result);
    m_frames[2]->RebuildColumns();
    m_frames[2]->SetGridReadonly(true);
    SelectFirstColumn(m_frames[2]);
}

void TFTorzsDBCompare::ShowProgress(int percent)
{
    if (m_status->ProgressMax() != 100)
        m_status->SetProgressMax(100);
    m_status->SetProgressPosition(percent); // lets pending events run
}

void TFTorzsDBCompare::RunEngine(const std::function<void()> &work)
{
    if (m_running)
        return;
    FollowDataSets();
    // Running before the status reset, which already lets events (a cancel) through.
    m_running = true;
    UpdateCommands();
    struct Finish {
        TFTorzsDBCompare &window;
        ~Finish()
        {
            window.m_running = false;
            window.UpdateCommands();
        }
    } finish{*this};
    m_status->SetMainText({});
    ShowProgress(0);
    work();
}

void TFTorzsDBCompare::Step(std::optional<core::TFindResult> (core::CompareProject::*step)())
{
    RunEngine([this, step] {
        const std::optional<core::TFindResult> found = (m_project.*step)();
        m_status->SetProgressPosition(0);
        if (!found)
            return;
        QApplication::beep();
        m_status->SetMainText(QString::fromStdString(m_project.StatusText()));
    });
}

void TFTorzsDBCompare::StepFirst()
{
    Step(&core::CompareProject::StepFirst);
}

void TFTorzsDBCompare::StepPrior()
{
    Step(&core::CompareProject::StepPrior);
}

void TFTorzsDBCompare::StepNext()
{
    Step(&core::CompareProject::StepNext);
}

void TFTorzsDBCompare::StepLast()
{
    Step(&core::CompareProject::StepLast);
}

std::string TFTorzsDBCompare::StartCompareToDataset()
{
    std::string path;
    RunEngine([this, &path] {
        m_frames[2]->SetDataset(nullptr); // the result dataset is closed and written anew
        struct ShowAfter {
            TFTorzsDBCompare &window;
            ~ShowAfter()
            {
                window.m_status->SetProgressPosition(0);
                window.ShowResultView(true); // the rows written, also after a stop or an error
            }
        } showAfter{*this};
        path = m_project.StartCompareToDataset();
    });
    if (!path.empty())
        m_status->SetMainText(QString::fromStdString(path));
    return path;
}

void TFTorzsDBCompare::StopComparing()
{
    if (m_running) // a request outside a walk would cut the next one short
        m_project.Stop();
    m_status->SetMainText({});
    m_status->SetProgressPosition(0);
}

void TFTorzsDBCompare::RefreshDataSets()
{
    for (core::DataSource *side : {&Source(), &Destination()}) {
        switch (side->Kind()) {
        case core::SourceKind::Text:
            core::RefreshDataSet(*side->Text());
            break;
        case core::SourceKind::Table:
            core::RefreshDataSet(*side->Table());
            break;
        case core::SourceKind::Query:
            core::RefreshDataSet(*side->Query());
            break;
        case core::SourceKind::None:
            break;
        }
    }
    ShowResultView(false);
}

void TFTorzsDBCompare::PaintResultCell(QPainter &painter, const QRect &rect,
                                       const QModelIndex &index, const QStyleOptionViewItem &option)
{
    TDBGridPlus *grid = m_frames[2]->MyDBGridPlus();
    QStyleOptionViewItem cell = option;
    if (!(option.state & QStyle::State_Selected)) {
        // The row's colour is the legend shape of its db_compstate.
        const DatasetTableModel *model = grid->TableModel();
        for (int c = 0; c < model->columnCount(); ++c) {
            const engine::Field *field = model->FieldOfColumn(c);
            if (field == nullptr || field->FieldName() != core::kCompareStateField)
                continue;
            const QColor color = StateColor(model->data(model->index(index.row(), c)).toString());
            if (color.isValid()) {
                painter.fillRect(rect, color);
                cell.palette.setColor(QPalette::Text, Qt::black);
            }
            break;
        }
    }
    grid->DrawCellContent(painter, rect, index, cell);
}

} // namespace vellum::gui
