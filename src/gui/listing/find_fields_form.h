// TFAlt_FindFields ("Find & Replace..."): per field a value to find and a replacement; finds
// forwards and backwards and replaces in the current record or in every record, over the
// whole dataset or the grid's selected rows. A running search or replace-all can be stopped.
#pragma once

#include "core/grids/find_repl_fields.h"
#include "core/interaction.h"
#include "gui/tool_form.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;

namespace vellum::gui {

class TDBGridPlus;

class TFAlt_FindFields : public TFInh_ToolForm {
    Q_OBJECT
public:
    TFAlt_FindFields(core::Settings &settings, core::Interaction &interaction,
                     const core::TStringHolder &uiTexts, QWidget *parent = nullptr);

    // The dataset and the grid that shows it (neither owned); call before showing.
    void Prepare(engine::Dataset *dataset, TDBGridPlus *grid);

    QTableWidget *StrGrSdb() const { return m_rows; }
    QPushButton *Button(const QString &objectName) const;
    core::TDBFindReplFields &Finder() { return m_finder; }
    bool Running() const { return !m_stopped; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FillGrid();
    void PrepareOperation();
    void Run(core::TFRFindModes mode);
    void SetRunning(bool running);
    void ToggleSelectedRow();
    void CancelOrStop();

    core::Interaction &m_interaction;
    const core::TStringHolder &m_uiTexts;
    core::TDBFindReplFields m_finder;
    engine::Dataset *m_dataset = nullptr;
    TDBGridPlus *m_grid = nullptr;
    bool m_allFields = false;
    bool m_stopped = true; // no operation runs
    QToolButton *m_fieldsButton;
    QTableWidget *m_rows;
    QGroupBox *m_options;
    QGroupBox *m_scope;
    QCheckBox *m_caseSensitive;
    QCheckBox *m_wholeWords;
    QRadioButton *m_global;
    QRadioButton *m_selectedRows;
    QList<QPushButton *> m_operations;
};

} // namespace vellum::gui
