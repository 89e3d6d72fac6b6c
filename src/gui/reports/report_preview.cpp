// The report preview window.
#include "gui/reports/report_preview.h"

#include "core/abort.h"
#include "core/reports/report_export.h"
#include "core/reports/report_file.h"
#include "core/string_helpers.h"
#include "engine/file_io.h"
#include "gui/guarded.h"
#include "gui/lx_status_bar.h"
#include "gui/main_form.h"
#include "gui/reports/report_painter.h"
#include "gui/reports/report_preview_control.h"
#include "gui/widget_text.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include <filesystem>

namespace vellum::gui {

namespace {

QString Tr(const char *text)
{
    // The translation context is the window's class name, so every text of this window is looked
    // up under it.
    return QCoreApplication::translate("TFAlt_ReportPreview", text);
}

QSpinBox *NewSpin(const char *name, int min, int max, int step, int value, const char *tip,
                  QWidget *parent)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(min, max);
    spin->setSingleStep(step);
    spin->setValue(value);
    spin->setToolTip(QString::fromLatin1(tip));
    // With keyboard tracking off, valueChanged fires only on Enter, arrows or focus loss, not for
    // each digit typed, so a partly typed number does not render a page or a zoom.
    spin->setKeyboardTracking(false);
    return spin;
}

std::string LowerExtension(const std::string &fileName)
{
    // Gives the suffix after the last dot, in lower case: "Out.PDF" gives "pdf".
    return QFileInfo(Q(fileName)).suffix().toLower().toStdString();
}

} // namespace

TFAlt_ReportPreview::TFAlt_ReportPreview(TFAlt_MainForm &mainForm)
    : TFInh_MDIChildForm(mainForm, QStringLiteral("Preview"))
{
    setObjectName(QStringLiteral("FAlt_ReportPreview"));
    m_preview = new TFURQRPreview(this);
    m_zoom = NewSpin("seZoom", 10, 300, 10, 100, "Zoom to the specified percentage", this);
    // The page range stays 1 .. 1 until FirstPageSetup sets it from the shown report.
    m_page = NewSpin("sePage", 1, 1, 1, 1, "Go to the specified page number", this);
    m_copies = NewSpin("seCopies", 1, 999, 1, 1, "Set the number of copies to print", this);
    m_status = new TLxStatusBar(this);
    m_status->setObjectName(QStringLiteral("MainStatusBar"));
    m_status->setSizeGripEnabled(false);
    m_status->AddPanel(QString::fromLatin1(PanelKeyword(TStatusPanelOption::spoProgress)), 130);
    m_status->AddPanel(QString::fromLatin1(PanelKeyword(TStatusPanelOption::spoMain)), 200);
    m_status->SetWhatIsSizing(1);
    m_status->SetProgressMax(100);

    auto *menuBar = new QMenuBar(this);
    QMenu *fileMenu = menuBar->addMenu(QStringLiteral("Állomány"));
    fileMenu->setObjectName(QStringLiteral("MenuFile"));
    QMenu *viewMenu = menuBar->addMenu(QStringLiteral("Nézet"));
    viewMenu->setObjectName(QStringLiteral("MenuView"));
    auto *fileBar = new QToolBar(this);
    fileBar->setObjectName(QStringLiteral("TBFile"));
    auto *zoomBar = new QToolBar(this);
    zoomBar->setObjectName(QStringLiteral("TBZoom"));
    auto *pageBar = new QToolBar(this);
    pageBar->setObjectName(QStringLiteral("TBPages"));

    QAction *load =
        AddCommand("Act_LoadReport", QStringLiteral("Load report"), [this] { LoadReport(); });
    QAction *save =
        AddCommand("Act_SaveReport", QStringLiteral("Save report"), [this] { SaveReport(); });
    QAction *setup =
        AddCommand("Act_PrintSetup", QStringLiteral("Printer setup"), [this] { PrintSetup(); });
    QAction *print = AddCommand("Act_Print", QStringLiteral("Print"), [this] { Print(); });
    QAction *stop = AddCommand("Act_Stop", QStringLiteral("Stop"), [this] { Stop(); });
    // Inside the MDI area the sub-window frame is closed, so the frame does not stay open around
    // an empty child. Otherwise the widget itself is closed.
    QAction *close = AddCommand("Act_Close", QStringLiteral("Close"), [this] {
        if (QMdiSubWindow *sub = SubWindow())
            sub->close();
        else
            this->close();
    });
    // The comma operator puts each action both on the menu and on the tool bar.
    for (QAction *a : {load, save})
        fileMenu->addAction(a), fileBar->addAction(a);
    fileBar->addWidget(m_copies);
    for (QAction *a : {setup, print, stop, close})
        fileMenu->addAction(a), fileBar->addAction(a);

    auto *zoomGroup = new QActionGroup(this);
    // These actions get no run function because they need their own pointer. They are connected
    // below, and the exclusive action group keeps one of them checked.
    QAction *fit = AddCommand("Act_ZoomToFit", QStringLiteral("Zoom to Fit"), {});
    QAction *hundred = AddCommand("Act_ZoomTo100", QStringLiteral("Zoom to 100 %"), {});
    QAction *width = AddCommand("Act_ZoomToWidth", QStringLiteral("Zoom to width"), {});
    for (QAction *a : {fit, hundred, width}) {
        a->setCheckable(true);
        zoomGroup->addAction(a);
    }
    // The fit and width percentages are computed when the action is triggered, from the viewport's
    // size at that moment.
    connect(fit, &QAction::triggered, this, [this, fit] { ZoomTo(fit, m_preview->FitZoom()); });
    connect(hundred, &QAction::triggered, this, [this, hundred] { ZoomTo(hundred, 100); });
    connect(width, &QAction::triggered, this,
            [this, width] { ZoomTo(width, m_preview->WidthZoom()); });
    zoomBar->addWidget(m_zoom);
    for (QAction *a : {fit, hundred, width})
        viewMenu->addAction(a), zoomBar->addAction(a);
    viewMenu->addSeparator();

    QAction *first =
        AddCommand("Act_FirstPage", QStringLiteral("First Page"), [this] { GoToPage(1); });
    QAction *previous = AddCommand("Act_PreviousPage", QStringLiteral("Previous Page"), [this] {
        // The bounds checks keep Previous on page 1 and Next on the last page from doing anything.
        if (m_page->value() >= 2)
            GoToPage(m_page->value() - 1);
    });
    QAction *next = AddCommand("Act_NextPage", QStringLiteral("Next Page"), [this] {
        if (m_page->value() < m_preview->PageCount())
            GoToPage(m_page->value() + 1);
    });
    QAction *last = AddCommand("Act_LastPage", QStringLiteral("Last Page"),
                               [this] { GoToPage(m_preview->PageCount()); });
    for (QAction *a : {first, previous})
        viewMenu->addAction(a), pageBar->addAction(a);
    pageBar->addWidget(m_page);
    for (QAction *a : {next, last})
        viewMenu->addAction(a), pageBar->addAction(a);

    connect(m_zoom, &QSpinBox::valueChanged, this, [this](int value) {
        // Runs pending events first, so the spin box shows its new value before the possibly slow
        // rendering at the new zoom.
        QCoreApplication::processEvents();
        m_preview->SetZoom(value);
    });
    connect(m_page, &QSpinBox::valueChanged, this, [this](int value) {
        QCoreApplication::processEvents();
        m_preview->ShowPage(value);
    });
    connect(m_preview, &TFURQRPreview::pageChanged, this, [this](int number) {
        // Blocks the spin box's signals so that mirroring the control's page does not fire
        // valueChanged and call ShowPage again.
        const QSignalBlocker block(m_page);
        m_page->setValue(number);
    });
    connect(m_preview, &TFURQRPreview::errorOccurred, this, [this](const QString &message) {
        MainForm().Interaction().ShowError(message.toStdString());
    });
    connect(m_preview, &TFURQRPreview::zoomChanged, this, [this](int percent) {
        // The control may have clamped the percentage. Showing its value with signals blocked
        // avoids a second SetZoom.
        const QSignalBlocker block(m_zoom);
        m_zoom->setValue(percent);
    });

    // The file commands on one row, zoom and pages on the next, so that none is cut off.
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(fileBar);
    fileRow->addStretch();
    auto *viewRow = new QHBoxLayout;
    viewRow->addWidget(zoomBar);
    viewRow->addWidget(pageBar);
    viewRow->addStretch();
    auto *bars = new QVBoxLayout;
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(0);
    bars->addLayout(fileRow);
    bars->addLayout(viewRow);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addLayout(bars);
    layout->addWidget(m_preview, 1);
    layout->addWidget(m_status);
    // This text stays until SetReport calls ShowStatus.
    m_status->SetMainText(Tr("Generating report, please wait..."));
    resize(900, 700);
    UpdateCommands();
    // The layout polished the window before all of its commands existed: their texts now.
    TFInh_SaveForm::LoadTextsOf(*this);
}

TFAlt_ReportPreview::~TFAlt_ReportPreview()
{
    // The control lets go of the pages before they are freed.
    m_preview->SetReport(nullptr);
}

QAction *TFAlt_ReportPreview::AddCommand(const char *name, const QString &caption,
                                         const std::function<void()> &run)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setStatusTip(caption);
    if (run)
        connect(action, &QAction::triggered, this,
                [this, run] { RunGuarded(MainForm().Interaction(), run); });
    return action;
}

QAction *TFAlt_ReportPreview::Command(const QString &name) const
{
    // Finds the action by its object name among the window's children. UpdateCommands and
    // FirstPageSetup dereference the result, so each name they use must have been created in the
    // constructor.
    return findChild<QAction *>(name);
}

void TFAlt_ReportPreview::ApplyComponentTexts()
{
    // The base call sets the caption from the saved texts, so the report's title is appended again
    // afterwards.
    TFInh_MDIChildForm::ApplyComponentTexts();
    if (m_report)
        setWindowTitle(BaseCaption + QStringLiteral(" (") + Q(m_report->Title()) +
                       QLatin1Char(')'));
}

void TFAlt_ReportPreview::SetReport(std::unique_ptr<core::ReportDocument> report, QObject *source)
{
    // Detaches the control before the old report is freed by the move below. Disconnecting the old
    // source keeps its later destruction from closing this window.
    m_preview->SetReport(nullptr);
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_report = std::move(report);
    m_source = source;
    // The pages read the source's records: without it there is nothing left to show.
    if (source)
        connect(source, &QObject::destroyed, this, [this] {
            // The control lets go of the report before the report is reset, as in the destructor.
            m_preview->SetReport(nullptr);
            m_report.reset();
            if (QMdiSubWindow *sub = SubWindow())
                sub->close();
            else
                close();
        });
    m_preview->SetReport(m_report.get());
    setWindowTitle(
        BaseCaption +
        (m_report ? QStringLiteral(" (") + Q(m_report->Title()) + QLatin1Char(')') : QString()));
    FirstPageSetup();
}

void TFAlt_ReportPreview::FirstPageSetup()
{
    // The page range is at least 1 .. 1, so an empty report still leaves a valid spin value.
    // Signals are blocked because SetReport already showed page 1.
    const int count = m_preview->PageCount();
    {
        const QSignalBlocker block(m_page);
        m_page->setRange(1, std::max(1, count));
        m_page->setValue(1);
    }
    // Triggers Zoom to Fit and then Zoom to 100 %, so the window ends at 100 % with that action
    // checked.
    Command(QStringLiteral("Act_ZoomToFit"))->trigger();
    Command(QStringLiteral("Act_ZoomTo100"))->trigger();
    ShowStatus();
    UpdateCommands();
}

void TFAlt_ReportPreview::ShowStatus()
{
    if (!m_report) {
        m_status->SetMainText(QString());
        return;
    }
    const int count = m_preview->PageCount();
    // Fills in the count: 3 pages of "Sales" gives "Sales - 3 pages FINISHED", or BUSY while long
    // work runs.
    QString pages = Tr(count == 1 ? "%d page" : "%d pages");
    pages.replace(QStringLiteral("%d"), QString::number(count));
    m_status->SetMainText(Q(m_report->Title()) + QStringLiteral(" - ") + pages + QLatin1Char(' ') +
                          Tr(m_busy ? "BUSY" : "FINISHED"));
}

void TFAlt_ReportPreview::ZoomTo(QAction *chosen, int percent)
{
    chosen->setChecked(true);
    // The control clamps the percentage to 10 .. 300. The spin box then shows the control's value,
    // with signals blocked so that it does not set the zoom again.
    m_preview->SetZoom(percent);
    const QSignalBlocker block(m_zoom);
    m_zoom->setValue(m_preview->Zoom());
}

void TFAlt_ReportPreview::GoToPage(int number)
{
    // The spin box clamps number to its range, and its valueChanged also calls ShowPage. ShowPage
    // returns early when that page is already shown, so the second call renders nothing.
    m_page->setValue(number);
    m_preview->ShowPage(m_page->value());
}

void TFAlt_ReportPreview::UpdateCommands()
{
    // While work runs, only Stop is enabled. Save, print and printer setup also need a report.
    const bool shown = m_report != nullptr;
    for (const char *name : {"Act_SaveReport", "Act_Print", "Act_PrintSetup"})
        Command(QString::fromLatin1(name))->setEnabled(shown && !m_busy);
    for (const char *name : {"Act_LoadReport", "Act_Close"})
        Command(QString::fromLatin1(name))->setEnabled(!m_busy);
    Command(QStringLiteral("Act_Stop"))->setEnabled(m_busy);
    m_copies->setEnabled(shown && !m_busy);
}

void TFAlt_ReportPreview::RunLong(const std::function<void(const core::ReportProgressFn &)> &work)
{
    m_busy = true;
    m_stopRequested = false;
    UpdateCommands();
    ShowStatus();
    // Done's destructor resets the busy state, the progress and the commands both on a normal
    // return and when work throws, core::Abort included. The exception still goes on to the
    // caller.
    struct Done {
        TFAlt_ReportPreview &w;
        ~Done()
        {
            w.m_busy = false;
            w.m_status->SetProgressPosition(0);
            w.UpdateCommands();
            w.ShowStatus();
        }
    } done{*this};
    // Between pages the window's events run, so that "Stop" can be pressed.
    work([this](int page, int count) {
        // Gives a percentage: page 2 of 8 gives 25. A count of 0 gives 0 instead of dividing by
        // zero.
        m_status->SetProgressPosition(count > 0 ? page * 100 / count : 0);
        // Running events here is what lets a click on Stop set m_stopRequested. The Abort thrown
        // then unwinds through the exporter or the painter.
        QCoreApplication::processEvents();
        if (m_stopRequested)
            throw core::Abort();
    });
}

void TFAlt_ReportPreview::LoadReport()
{
    core::FileChoice choice;
    choice.title = Tr("Load report").toStdString();
    choice.defaultExt = core::kReportFileExtension;
    choice.filter = Tr("Report files (*.qrp)|*.qrp").toStdString();
    const std::optional<std::string> file = MainForm().Interaction().ChooseOpenFile(choice);
    if (!file)
        return;
    // Checks that the file exists before a SavedReport is built from it.
    if (!engine::FileExists(*file)) {
        MainForm().Interaction().ShowError(Tr("Unable load selected file: %s")
                                               .replace(QStringLiteral("%s"), Q(*file))
                                               .toStdString());
        return;
    }
    // A loaded report has no source, so the window does not depend on any other object.
    std::unique_ptr<core::ReportDocument> report = std::make_unique<core::SavedReport>(*file);
    SetReport(std::move(report));
}

bool TFAlt_ReportPreview::SaveReport()
{
    if (!m_report)
        return false;
    core::Interaction &ui = MainForm().Interaction();
    core::FileChoice choice;
    choice.title = Tr("Save report").toStdString();
    choice.defaultExt = core::kReportFileExtension;
    choice.filter = Tr("Report files (*.qrp)|*.qrp|Text file (*.txt)|*.txt|Comma separated "
                       "values (*.csv)|*.csv|HTML document (*.html)|*.html|PDF document "
                       "(*.pdf)|*.pdf")
                        .toStdString();
    std::optional<std::string> file = ui.ChooseSaveFile(choice);
    // An empty name is treated like a cancelled dialog.
    if (!file || file->empty())
        return false;
    // Looks for a dot only in the file name, so dots in folder names do not count: "out" becomes
    // "out.qrp".
    if (std::filesystem::path(*file).filename().string().find('.') == std::string::npos)
        *file += std::string(".") + core::kReportFileExtension;
    const std::string ext = LowerExtension(*file);
    if (ext == "csv") {
        // Asks for the separator, offering the last one used. Cancelling stops the save, an empty
        // answer keeps the previous separator, and only the answer's first character is used.
        const std::optional<std::string> separator =
            ui.AskText(Tr("Adatbekérés").toStdString(), Tr("Elválasztó karakter:").toStdString(),
                       std::string(1, m_separator));
        if (!separator)
            return false;
        if (!separator->empty())
            m_separator = separator->front();
    }
    const core::ReportDocument &report = *m_report;
    // The lambda captures by reference, which holds because RunLong runs the work before it
    // returns. Any extension that is not listed is saved as a report file.
    RunLong([&](const core::ReportProgressFn &progress) {
        if (ext == "txt")
            core::ExportReport(report, core::ReportExportFormat::Text, *file, ',', progress);
        else if (ext == "csv")
            core::ExportReport(report, core::ReportExportFormat::Csv, *file, m_separator, progress);
        else if (ext == "html" || ext == "htm")
            core::ExportReport(report, core::ReportExportFormat::Html, *file, ',', progress);
        else if (ext == "pdf")
            WriteReportPdf(report, *file, progress);
        else
            core::SaveReportFile(report, *file, progress);
    });
    // Reached only when the work returned. Errors and stops leave this function through the
    // exception.
    return true;
}

void TFAlt_ReportPreview::PrintPages(int first, int last)
{
    if (!m_report)
        return;
    // The printer is created once and kept, so the choices made in the print dialog also apply to
    // later prints.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const core::ReportPage page = m_report->Page(0);
    m_printer->setPageOrientation(page.widthMm > page.heightMm ? QPageLayout::Landscape
                                                               : QPageLayout::Portrait);
    // Full-page mode puts the origin at the paper's corner, matching the report's millimetre
    // positions. The orientation follows the first page.
    m_printer->setFullPage(true);
    m_printer->setCopyCount(m_copies->value());
    m_printer->setDocName(Q(m_report->Title()));
    RunLong([&](const core::ReportProgressFn &progress) {
        PaintReportPages(*m_printer, *m_report, first, last, progress);
    });
}

void TFAlt_ReportPreview::Print()
{
    // Prints every page, from index 0 to PageCount() - 1.
    if (m_report)
        PrintPages(0, m_report->PageCount() - 1);
}

void TFAlt_ReportPreview::PrintSetup()
{
    if (!m_report)
        return;
    QAction *action = Command(QStringLiteral("Act_PrintSetup"));
    // The action stays disabled while the modal dialog is open, so the command cannot be run again
    // from inside it.
    action->setEnabled(false);
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const int count = m_report->PageCount();
    m_printer->setCopyCount(m_copies->value());
    QPrintDialog dialog(m_printer.get(), this);
    dialog.setMinMax(1, count);
    dialog.setFromTo(1, count);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    action->setEnabled(true);
    if (!accepted)
        return;
    m_copies->setValue(m_printer->copyCount());
    // The dialog counts pages from 1 and the painter from 0. "From 3 to 7" of 5 pages gives 2 ..
    // 4. When "to" is below "from", only "from" is printed: 4 to 2 gives 3 .. 3.
    int first = 0, last = count - 1;
    switch (dialog.printRange()) {
    case QAbstractPrintDialog::CurrentPage:
    // A selection prints the same single page as the current page.
    case QAbstractPrintDialog::Selection:
        first = last = m_page->value() - 1;
        break;
    case QAbstractPrintDialog::PageRange:
        first = std::max(1, dialog.fromPage()) - 1;
        last = std::min(count, std::max(dialog.toPage(), dialog.fromPage())) - 1;
        break;
    case QAbstractPrintDialog::AllPages:
        break;
    }
    PrintPages(first, last);
}

} // namespace vellum::gui
