// TFTorzsDBList ("Database viewer"): the listing project. One data source, shown on the
// second page in the search grid frame, read-only (and searchable by typing) until the user
// switches "Read only dataset" off.
#pragma once

#include "gui/projects/torzs_form.h"

namespace vellum::gui {

class TFR_LxGrid;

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

protected:
    void DataSourceChosen(Side side) override;
    void SideClosing(Side side) override;

private:
    TFR_LxGrid *m_frame;
    QAction *m_actReadOnly;
};

} // namespace vellum::gui
