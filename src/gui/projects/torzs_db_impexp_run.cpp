// The import/export window's conversion run on screen: the same core::ImpExpRun as the command
// line, with the status bar's progress, the stop command, the coloured log and its files.
#include "gui/projects/torzs_db_impexp.h"

#include "core/impexp/pascal_row_runner.h"
#include "gui/data_module.h"
#include "gui/guarded.h"
#include "gui/lx_status_bar.h"
#include "gui/main_form.h"
#include "gui/message_translator.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTabBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace vellum::gui {

namespace {
// Progress is shown (and pending input handled) at most this often, and at every new percent.
constexpr qint64 kProgressEveryMs = 40;

// The window's own messages in the chosen language.
std::string Tr(const char *text)
{
    return TranslateLines("TFTorzsDBImpExp", QString::fromUtf8(text)).toStdString();
}
} // namespace

QWidget *TFTorzsDBImpExp::CreateLogPage()
{
    // The log page holds a toolbar above a read-only, unwrapped text edit that takes all the spare
    // height.
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    m_logBar = new QToolBar(QStringLiteral("Log"), page);
    m_logBar->setObjectName(QStringLiteral("TBLog"));
    m_logBar->setIconSize(QSize(16, 16));
    m_logBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(m_logBar);
    m_log = new QTextEdit(page);
    m_log->setObjectName(QStringLiteral("RELogErrors"));
    m_log->setReadOnly(true);
    m_log->setLineWrapMode(QTextEdit::NoWrap);
    layout->addWidget(m_log, 1);
    return page;
}

void TFTorzsDBImpExp::UpdateRunCommands()
{
    // A run is going on exactly while m_run points to the local run of StartConversion. Starting
    // needs both datasets, and the row-editing and dataset commands are off during a run.
    const bool running = m_run != nullptr;
    const bool ready = SourceDataset() != nullptr && DestinationDataset() != nullptr;
    Command(QStringLiteral("Act_StartConv"))->setEnabled(ready && !running);
    Command(QStringLiteral("Act_StopConv"))->setEnabled(running);
    for (const char *name : {"Act_CloneTable", "Act_AddField", "Act_AddValue", "Act_AddMacro",
                             "Act_AddDll", "Act_AddScript", "Act_BestConv", "Act_DelResult"})
        Command(QString::fromLatin1(name))->setEnabled(!running);
    ActSourceDB()->setEnabled(!running);
    ActDestDB()->setEnabled(!running);
    ActRefreshProps()->setEnabled(!running);
}

void TFTorzsDBImpExp::ShowLog(const std::vector<core::LogLine> &log, std::size_t from)
{
    // A from of 0 clears and rewrites the whole log. Any other value appends only the lines from
    // that index.
    if (from == 0)
        m_log->clear();
    QTextCursor cursor(m_log->document());
    cursor.movePosition(QTextCursor::End);
    for (std::size_t i = from; i < log.size(); ++i) {
        const core::LogLine &line = log[i];
        QTextCharFormat format;
        format.setFontFamilies({QStringLiteral("Arial")});
        format.setFontPointSize(8);
        // line.colour is used directly as a QRgb value.
        format.setForeground(QColor::fromRgb(static_cast<QRgb>(line.colour)));
        format.setFontWeight(line.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(line.italic);
        // Every line gets its own block, except the first line written into an empty document, so
        // the log has no leading empty line.
        if (i > 0 || !m_log->document()->isEmpty())
            cursor.insertBlock();
        cursor.insertText(QString::fromStdString(line.text), format);
    }
}

bool TFTorzsDBImpExp::ConfirmLibrary(const std::string &path)
{
    // Loading a library runs its code: asked once per library while the program runs.
    std::set<std::string> &allowed = AllowedPluginLibraries();
    if (allowed.count(path) != 0)
        return true;
    if (!MainForm().Interaction().Confirm(
            QString::fromStdString(Tr("Load the plug-in library?\r\n%1\r\nLoading a "
                                      "library runs its code: load only libraries you trust."))
                .arg(QString::fromStdString(path))
                .toStdString()))
        return false;
    // The path is remembered only after the user agrees.
    allowed.insert(path);
    return true;
}

void TFTorzsDBImpExp::StartConversion()
{
    engine::Dataset *source = SourceDataset();
    engine::Dataset *dest = DestinationDataset();
    // Re-entry through processEvents during a run is ignored while m_run is set.
    if (source == nullptr || dest == nullptr || m_run != nullptr)
        return;
    TakeKeyFields();

    core::ImpExpRun run(m_project, source, dest, MainForm().Interaction());
    run.CharTables = &DataModule().SHCharCHG();
    // Kind 4 rows: the scripts' errors and messages are listed after the run.
    std::vector<std::string> scriptMessages;
    core::PascalRowRunner pascalRows;
    // These handlers capture scriptMessages by reference. That reference holds because the run
    // finishes inside this function.
    pascalRows.OnError = [&](const std::string &line) { scriptMessages.push_back(line); };
    pascalRows.OnShowMessage = [&](const std::string &text) { scriptMessages.push_back(text); };
    run.ScriptRunner = &pascalRows;
    run.Limits = MainForm().Settings().ScriptLimits();
    run.ConfirmLibrary = [this](const std::string &path) { return ConfirmLibrary(path); };

    std::size_t shownLines = 0;
    run.OnStatus = [&](const std::string &text) {
        m_status->show();
        m_status->SetMainText(QString::fromStdString(Tr(text.c_str())));
        // This status marks the start of the record walk. The log is cleared and shownLines reset
        // so that ShowLog appends from the first line.
        if (text == "Progress batch moving...") {
            // The walk begins: the log page, the stop command.
            TSFotorzs()->setCurrentIndex(3);
            m_log->clear();
            shownLines = 0;
            UpdateRunCommands();
        }
    };
    QElapsedTimer sinceShown;
    sinceShown.start();
    int shownPercent = -1;
    run.OnProgress = [&](int percent) {
        // Progress is throttled. For example, with 12% shown at 0 ms, another 12% at 30 ms is
        // skipped, but 13% is shown at once.
        if (percent == shownPercent && sinceShown.elapsed() < kProgressEveryMs)
            return;
        shownPercent = percent;
        sinceShown.restart();
        // Only the log lines added since the last call are appended.
        ShowLog(run.Log(), shownLines);
        shownLines = run.Log().size();
        m_status->SetProgressPosition(percent); // lets pending input (Stop) run
    };
    // A long macro or script of one record keeps the window answering, and Stop ends it.
    run.OnBusy = [] { QCoreApplication::processEvents(); };

    // However the run ends: no run going on, the status bar hidden, the commands back.
    struct RunScope {
        TFTorzsDBImpExp &window;
        // The destructor also runs when StartInTransaction throws.
        ~RunScope()
        {
            window.m_run = nullptr;
            window.m_status->SetProgressPosition(0);
            window.m_status->hide();
            window.UpdateRunCommands();
        }
    };
    m_status->SetProgressMax(100);
    m_status->SetProgressPosition(0);
    m_run = &run;
    bool ran = false;
    {
        // The scope ends, restoring the commands, before the final log is stored and shown.
        RunScope scope{*this};
        UpdateRunCommands();
        try {
            ran = run.StartInTransaction();
        } catch (...) {
            // The log and count of a failed run are kept and shown before rethrowing, so
            // SaveLogFile can still write them.
            m_lastLog = run.Log();
            m_lastProcessed = run.ProcessedRecords();
            ShowLog(m_lastLog, 0);
            throw;
        }
    }
    m_lastLog = run.Log();
    m_lastProcessed = run.ProcessedRecords();
    // When the run reports false, the log is kept but not shown, and no messages appear.
    if (!ran)
        return;
    ShowLog(m_lastLog, 0);
    if (!scriptMessages.empty()) {
        std::string text = Tr("Messages of the Pascal scripts:");
        // At most 20 script messages are listed, followed by the total. For example, 25 messages
        // give 20 lines and "... (25)".
        for (std::size_t i = 0; i < scriptMessages.size() && i < 20; ++i)
            text += "\r\n" + scriptMessages[i];
        if (scriptMessages.size() > 20)
            text += "\r\n... (" + std::to_string(scriptMessages.size()) + ")";
        MainForm().Interaction().ShowWarning(text);
    }
    MainForm().Interaction().ShowMessage(
        QString::fromStdString(Tr("Batch moving ended.\r\nSource records processed: "
                                  "%1\r\nRecords not written: %2"))
            .arg(run.ProcessedRecords())
            .arg(run.FailedRecords())
            .toStdString());
}

void TFTorzsDBImpExp::StopConversion()
{
    // This is a no-op when no run is going on.
    if (m_run != nullptr)
        m_run->Stop();
}

void TFTorzsDBImpExp::SaveLogFile(const char *extension)
{
    // Writes the log kept from the most recent run, including a run that failed.
    const std::string path = core::SaveLog(m_lastLog, extension);
    MainForm().Interaction().ShowMessage(QString::fromStdString(Tr("File exists in: \r\n %1"))
                                             .arg(QString::fromStdString(path))
                                             .toStdString());
}

} // namespace vellum::gui
