// TFToolDBInfo ("Database info"): describes a dataset that another window uses: its data
// source properties, counts, fields with types and sizes, indexes with their options and a
// CREATE TABLE text. It opens nothing itself; the main window hands it the data sources of
// the window worked in last.
#pragma once

#include "core/datasources/db_info.h"
#include "core/interaction.h"
#include "gui/tool_form.h"

#include <string>
#include <vector>

class QComboBox;
class QPlainTextEdit;
class QRadioButton;
class QTableWidget;

namespace vellum::gui {

class TFToolDBInfo : public TFInh_ToolForm {
    Q_OBJECT
public:
    TFToolDBInfo(core::Settings &settings, core::Interaction &interaction,
                 QWidget *parent = nullptr);

    // The data sources of the window worked in last, in its order: their names fill the
    // "Datasets:" list, the first one with a dataset is chosen and every display is filled
    // for it. Sources without a dataset are left out; with none left every display is empty.
    // The datasets are not owned: call Clear (or show other sources) before they go away.
    void ShowDataSources(std::vector<core::DbInfoSource> sources);
    // One dataset alone, listed under descriptionTitle (nullptr empties the window).
    void ShowDataset(engine::Dataset *dataset, const std::string &descriptionTitle);
    // Forgets the data sources and empties every display.
    void Clear();

    // The field display mode: 0 the fields as the dataset sees them, 1 the physical fields of
    // a table.
    int FieldMode() const;
    void SetFieldMode(int mode);

    QComboBox *CBDBNames() const { return m_names; }
    QTableWidget *StrGrSdb() const { return m_properties; }
    QPlainTextEdit *MemoDSStatics() const { return m_statistics; }
    QTableWidget *StrGrFldProp() const { return m_fields; }
    QTableWidget *StrGrIndexProp() const { return m_indexes; }
    QPlainTextEdit *MemoDSTblStruct() const { return m_structure; }
    QRadioButton *FieldModeButton(int mode) const { return m_modeButtons[mode == 0 ? 0 : 1]; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Choose(int index);
    void FillAll();
    void FillProperties(const core::DbInfoSource &source);
    void FillFields(const engine::Dataset &dataset);
    void FillIndexes(const engine::Dataset &dataset);
    void FillStatistics(const engine::Dataset &dataset);
    void FillStructure(const engine::Dataset &dataset);
    void EmptyDisplays();
    const core::DbInfoSource *Current() const;

    core::Interaction &m_interaction;
    std::vector<core::DbInfoSource> m_sources;
    QComboBox *m_names;
    QTableWidget *m_properties;
    QPlainTextEdit *m_statistics;
    QRadioButton *m_modeButtons[2];
    QTableWidget *m_fields;
    QTableWidget *m_indexes;
    QPlainTextEdit *m_structure;
};

} // namespace vellum::gui
