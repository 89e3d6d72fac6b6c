// TFAlt_ReportPreview: the preview window of a report, a document window of the main window.
// It shows the pages in its preview control with zoom and page navigation, prints them, saves
// them as a report file or exports them (text, separated values, HTML, PDF), and loads saved
// reports. Long work shows its progress in the status bar and stops with "Stop".
#pragma once

#include "core/reports/report_page.h"
#include "gui/mdi_child_form.h"

#include <QPointer>

#include <memory>

class QAction;
class QPrinter;
class QSpinBox;

namespace vellum::gui {

class TFURQRPreview;
class TLxStatusBar;

class TFAlt_ReportPreview : public TFInh_MDIChildForm {
    Q_OBJECT
public:
    explicit TFAlt_ReportPreview(TFAlt_MainForm &mainForm);
    ~TFAlt_ReportPreview() override;

    // Shows the report (owned from now on) from its first page at 100 %. When source is given
    // the report reads from it: the window closes when source goes away.
    void SetReport(std::unique_ptr<core::ReportDocument> report, QObject *source = nullptr);
    const core::ReportDocument *Report() const { return m_report.get(); }

    // Load report: a saved report file chosen in the open dialog.
    void LoadReport();
    // Save report: the pages in the format of the chosen file's extension (.qrp when it has
    // none; .txt, .csv, .html, .pdf export). True when a file was written.
    bool SaveReport();
    void Print();
    void PrintSetup();
    // Asks the running long work to stop at its next page.
    void Stop() { m_stopRequested = true; }
    bool Busy() const { return m_busy; }

    // The document window's save command saves the report.
    int SaveProject() override { return SaveReport() ? 1 : -1; }
    int SaveProjectAs() override { return SaveProject(); }
    void ApplyComponentTexts() override;

    TFURQRPreview *Preview() const { return m_preview; }
    QSpinBox *SeZoom() const { return m_zoom; }
    QSpinBox *SePage() const { return m_page; }
    QSpinBox *SeCopies() const { return m_copies; }
    TLxStatusBar *MainStatusBar() const { return m_status; }
    QAction *Command(const QString &name) const;

private:
    QAction *AddCommand(const char *name, const QString &caption, const std::function<void()> &run);
    void FirstPageSetup();
    void ShowStatus();
    void ZoomTo(QAction *chosen, int percent);
    void GoToPage(int number);
    // Runs a walk over pages with progress in the status bar and the stop command enabled.
    void RunLong(const std::function<void(const core::ReportProgressFn &)> &work);
    void PrintPages(int first, int last);
    void UpdateCommands();

    std::unique_ptr<core::ReportDocument> m_report;
    QPointer<QObject> m_source;
    TFURQRPreview *m_preview;
    QSpinBox *m_zoom;
    QSpinBox *m_page;
    QSpinBox *m_copies;
    TLxStatusBar *m_status;
    std::unique_ptr<QPrinter> m_printer;
    char m_separator = ',';
    bool m_busy = false;
    bool m_stopRequested = false;
};

} // namespace vellum::gui
