// TFTorzsDBCompare ("Database compare"): the compare project: the records of two data sources
// compared by key field pairs. A view over core::CompareProject: the pair grids show its pair
// lists, the engine commands run its stepping and its result writer.
#pragma once

#include "core/compare/compare_project.h"
#include "gui/projects/torzs_form.h"

#include <functional>

class QHBoxLayout;
class QModelIndex;
class QPainter;
class QRect;
class QStyleOptionViewItem;
class QLabel;
class QMenu;

namespace vellum::gui {

class TFR_GridPlus;
class TLxStatusBar;

class TFTorzsDBCompare : public TFInh_Torzs {
    Q_OBJECT
public:
    TFTorzsDBCompare(TFAlt_MainForm &mainForm, TFDM_Compo &dataModule);
    ~TFTorzsDBCompare() override;

    int LoadProject(const std::string &fileName) override;
    int SaveProject() override;
    int ShowProperties() override;
    int OpenDataSets() override;

    core::CompareProject &Project() { return m_project; }

    QTableWidget *StrGridSourceDB() const { return m_fieldGrids[0]; }
    QTableWidget *StrGridDestDB() const { return m_fieldGrids[1]; }
    QTableWidget *StrGrKeyFlds() const { return m_pairGrids[0]; }
    QTableWidget *StrGrCompFlds() const { return m_pairGrids[1]; }
    TFR_GridPlus *FR_LxCompGrid1() const { return m_frames[0]; }
    TFR_GridPlus *FR_LxCompGrid2() const { return m_frames[1]; }
    TFR_GridPlus *FR_LxCompGrid3() const { return m_frames[2]; }
    TLxStatusBar *CompareStatusBar() const { return m_status; }

    // The colour of a result row of a db_compstate value ("1", "2", "3"); invalid otherwise.
    QColor StateColor(const QString &state) const;

    // Engine commands; errors reach the caller (the commands show them).
    void StepFirst();
    void StepPrior();
    void StepNext();
    void StepLast();
    // Writes every difference into a new result file and shows it; returns its path.
    std::string StartCompareToDataset();
    void StopComparing();
    void RefreshDataSets();

protected:
    std::vector<std::string> TabCaptions() const override;
    void DataSourceChosen(Side side) override;
    void SideClosing(Side side) override;

private:
    QWidget *CreateFieldsPage();
    QWidget *CreateDatasetPage();
    void CreateCommands();
    void UpdateCommands();

    // Field grids and pair grids.
    void FillFieldGrid(Side side);
    void ShowPairs(QTableWidget *grid, const core::FieldPairList &pairs);
    void AddPair(QTableWidget *grid, core::FieldPairList &pairs);
    void DeletePair(QTableWidget *grid, core::FieldPairList &pairs);
    // Field grids take their titles from FIELDS_STRGRIDDBS, pair grids from
    // DBCOMPRESFLD_STRGRID.
    enum class GridTitles { Fields, Pairs };
    void ApplyTitles(QTableWidget *grid, GridTitles titles);

    // Views of the data: the two data grids and the result grid.
    void RebuildDataGrids();
    // The project works on the datasets open now.
    void FollowDataSets();
    void ShowResultView(bool open);
    void ShowProgress(int percent);
    // Runs an engine command with the buttons disabled and the status reset; the finishing
    // steps run however it ends.
    void RunEngine(const std::function<void()> &work);
    void Step(std::optional<core::TFindResult> (core::CompareProject::*step)());
    void PaintResultCell(QPainter &painter, const QRect &rect, const QModelIndex &index,
                         const QStyleOptionViewItem &option);

    core::CompareProject m_project;
    QTableWidget *m_fieldGrids[2] = {};
    QTableWidget *m_pairGrids[2] = {};
    TFR_GridPlus *m_frames[3] = {};
    QLabel *m_shapes[3] = {};
    QHBoxLayout *m_buttonRow = nullptr; // the pair commands' flat buttons
    TLxStatusBar *m_status = nullptr;
    QAction *m_actOrder = nullptr;
    bool m_running = false;
};

} // namespace vellum::gui
