// TFToolGridReport ("Fast report builder"): prints the grid that was active last in another
// window. The user chooses which of its columns to print and how wide; "Print" builds the
// banded report over the grid's dataset and shows it in a preview window.
#pragma once

#include "core/interaction.h"
#include "core/reports/report_column_choice.h"
#include "core/reports/report_page.h"
#include "core/shell/recent_windows.h"
#include "gui/tool_form.h"

#include <QPointer>

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace vellum::gui {

class TDBGridPlus;
class TFAlt_MainForm;

class TFToolGridReport : public TFInh_ToolForm {
    Q_OBJECT
public:
    TFToolGridReport(core::Settings &settings, core::Interaction &interaction,
                     QWidget *parent = nullptr);

    // Where the recent window list comes from; activation walks it for the source grid.
    std::function<const core::RecentWindowList &()> RecentWindows;
    // Shows a built report; source is the grid whose dataset the report reads.
    std::function<void(std::unique_ptr<core::ReportDocument> report, QObject *source)> ShowReport;

    // Forgets the source grid and takes the first of the recent windows (most recent first)
    // whose active control is a data grid; the choice grid is rebuilt from it. With none the
    // choice grid keeps its rows.
    void FindSourceGrid();
    // Takes the columns of the grid (nullptr: no source; the rows stay).
    void SetSourceGrid(TDBGridPlus *grid);
    TDBGridPlus *SourceGrid() const;

    // BtnOK: builds the report of the chosen columns and shows it (nothing without a source
    // grid with a dataset).
    void BuildAndPreview();
    // BtnInvert: every print flag toggled.
    void InvertFlags();

    QLineEdit *EditRepName() const { return m_title; }
    QTableWidget *StrGridRepChooseFld() const { return m_grid; }
    QPushButton *BtnOK() const { return m_ok; }
    QPushButton *BtnInvert() const { return m_invert; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FillGrid();
    void FillHeader();
    void ToggleRow(int row);

    core::Settings &m_settings;
    core::Interaction &m_interaction;
    core::ReportColumnChoice m_choice;
    QPointer<TDBGridPlus> m_source;
    QLineEdit *m_title;
    QTableWidget *m_grid;
    QPushButton *m_ok;
    QPushButton *m_invert;
};

// Wires the builder into the main window: "Fast report builder" shows it over the window
// worked in last, and its reports open in preview windows among the documents.
void InstallReportBuilder(TFAlt_MainForm &mainForm, TFToolGridReport &builder);

} // namespace vellum::gui
