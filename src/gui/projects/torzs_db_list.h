// TFTorzsDBList ("Database viewer"): the listing project. One data source, shown on the
// second page in the search grid frame, read-only (and searchable by typing) until the user
// switches "Read only dataset" off.
#pragma once

#include "gui/projects/torzs_form.h"

#include <functional>

class QMenu;

namespace vellum::gui {

class TFR_LxGrid;
class TDBGridPlus;

class TFTorzsDBList : public TFInh_Torzs {
    Q_OBJECT
public:
    TFTorzsDBList(TFAlt_MainForm &mainForm, TFDM_Compo &dataModule);
    ~TFTorzsDBList() override;

    int OpenDataSets() override;

    TFR_LxGrid *FR_LxGridView() const { return m_frame; }
    QAction *DataSetReadOnly() const { return m_actReadOnly; }
    // Shows the source in the grid: columns, the read-only state of the dataset and the
    // grid, the first column chosen.
    void ApplyViewSettings();

    // Enables each command: every one needs the open source dataset and a database grid as
    // the window's active control; the table commands also need a table.
    void UpdateCommands();

protected:
    std::vector<std::string> TabCaptions() const override;
    void DataSourceChosen(Side side) override;
    void SideClosing(Side side) override;

private:
    void CreateCommands();
    // The base's command, also on the toolbar (icon only) when asked.
    using TFInh_Torzs::AddCommand;
    QAction *AddCommand(const char *name, const QString &caption, QMenu *menu, bool toolBar,
                        const std::function<void()> &run);
    void DeleteRecords();
    // "Find and replace...": the window over the source and the grid, modally.
    void ShowFindWindow();
    void UndeleteRecords();
    // Runs an operation that may close and open the source: the grid lets go of the dataset
    // first and shows it again afterwards, also when the operation failed.
    void RunDetached(const std::function<void()> &operation);
    // RunDetached on the source table (an error when the source is no table).
    void RunOnTable(const std::function<void(core::TableSource &)> &operation);
    // After renaming, deleting or detaching the index: the descriptor follows the table.
    void DescribeSourceAgain();
    core::TableSource &SourceTable();
    int SourceTypeNumber() const;
    TDBGridPlus *Grid() const;
    bool GridIsActive() const;

    TFR_LxGrid *m_frame;
    QAction *m_actReadOnly;
};

} // namespace vellum::gui
