// The script editor window's run and debugger commands: compile, run, step, run to the caret,
// breakpoints, the pause loop and the variables at a pause.
#include "gui/editor/ide_editor.h"

#include "gui/editor/code_editor.h"
#include "gui/lx_status_bar.h"
#include "gui/widget_text.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTreeWidget>

namespace vellum::gui {

namespace {

// Looks text up in the TFAlt_ide_editor translation context, so every message here is translated
// under the editor's name.
QString Tr(const char *text)
{
    return QCoreApplication::translate("TFAlt_ide_editor", text);
}

} // namespace

// Keeps the source row and column in the item's first two user roles, where JumpToMessage reads
// them back, and scrolls so the newest message stays in sight.
void TFAlt_ide_editor::AddMessage(const QString &text, int row, int col)
{
    auto *item = new QListWidgetItem(text, m_messages);
    item->setData(Qt::UserRole, row);
    item->setData(Qt::UserRole + 1, col);
    m_messages->scrollToItem(item);
}

void TFAlt_ide_editor::JumpToMessage()
{
    QListWidgetItem *item = m_messages->currentItem();
    if (!item)
        return;
    const int row = item->data(Qt::UserRole).toInt();
    // Rows are 1-based, and a message with row 0 or less has no place to jump to. A column below 1
    // is taken as 1.
    if (row > 0)
        m_editor->GoToLine(row, std::max(1, item->data(Qt::UserRole + 1).toInt()));
}

// Refuses while a run is in progress. It lists every compiler message, marks the row of the first
// error as the error line and returns whether the compile succeeded.
bool TFAlt_ide_editor::Compile()
{
    if (m_inRun)
        return false;
    m_engine.SetMainFileName(QFileInfo(m_activeFile).fileName().toStdString());
    m_messages->clear();
    // The error line is cleared first, so the loop below marks only the first error it meets.
    m_editor->SetErrorLine(0);
    const bool ok = m_engine.Compile(m_editor->PlainText().toStdString());
    for (const core::script::CompileMessage &m : m_engine.Messages()) {
        AddMessage(Q(core::script::ScriptEngine::FormatMessage(m)), m.pos.row, m.pos.col);
        if (m.severity == core::script::CompileMessage::Severity::Error &&
            m_editor->ErrorLine() == 0)
            m_editor->SetErrorLine(m.pos.row);
    }
    if (ok)
        AddMessage(Tr("Succesfully compiled"));
    return ok;
}

// Blocks until the engine's run ends. While it runs, m_inRun makes Run, StepInto, StepOver and
// RunToCursor steer the running engine instead of starting a new run. The editor stays read-only
// for the whole run.
bool TFAlt_ide_editor::Execute(bool stepMode)
{
    m_inRun = true;
    m_output->clear();
    // The breakpoints of the gutter, under the main file's name.
    m_engine.ClearBreakpoints();
    for (int line : m_editor->BreakpointLines())
        m_engine.SetBreakpoint(m_engine.MainFileName(), line);
    // The run-to-caret line becomes one more engine breakpoint. OnPaused removes it again unless
    // the gutter also has a breakpoint there.
    if (m_runToCursorLine > 0)
        m_engine.SetBreakpoint(m_engine.MainFileName(), m_runToCursorLine);
    m_engine.SetFormCaption(windowTitle().toStdString());
    m_statusBar->SetPanelText(MessagePanel, Tr("Running"));
    m_editor->setReadOnly(true);
    UpdateCommands();
    core::script::RunResult result = core::script::RunResult::Reset;
    // If the engine throws, m_inRun is cleared and the editor made writable before the exception
    // is rethrown, so the window is not left in run mode.
    try {
        result = m_engine.Execute(stepMode);
    } catch (...) {
        m_inRun = false;
        m_editor->setReadOnly(false);
        throw;
    }
    m_inRun = false;
    m_editor->setReadOnly(false);
    // Requests that belong to this run are dropped, so the next run starts with none pending.
    m_runToCursorLine = 0;
    m_resumeRequest = false;
    m_statusBar->SetPanelText(MessagePanel, QString());
    m_editor->SetActiveLine(0);
    m_variables->clear();
    switch (result) {
    case core::script::RunResult::Success:
        AddMessage(Tr("Succesfully Execute"));
        break;
    case core::script::RunResult::Error: {
        const core::script::RuntimeErrorInfo &e = m_engine.LastError();
        AddMessage(Q(m_engine.RuntimeErrorLine()), e.row, e.col);
        m_editor->SetErrorLine(e.row);
        break;
    }
    case core::script::RunResult::Reset:
        AddMessage(Tr("The script was stopped"));
        break;
    }
    UpdateCommands();
    UpdateStatus();
    emit RunEnded();
    // Closing is queued to the event loop rather than done inside this call.
    if (m_closeAfterRun)
        QTimer::singleShot(0, this, [this] { CloseWindow(); });
    return result == core::script::RunResult::Success;
}

void TFAlt_ide_editor::Run()
{
    // During a run, Run means continue: OnIdle sees the request and resumes the engine once.
    if (m_inRun) {
        m_resumeRequest = true;
        return;
    }
    if (Compile())
        Execute(false);
}

void TFAlt_ide_editor::RunScript(const QString &script)
{
    m_editor->SetPlainText(script);
    Run();
}

void TFAlt_ide_editor::StepInto()
{
    if (m_inRun)
        m_engine.StepInto();
    else if (Compile())
        Execute(true);
}

void TFAlt_ide_editor::StepOver()
{
    if (m_inRun)
        m_engine.StepOver();
    else if (Compile())
        Execute(true);
}

void TFAlt_ide_editor::RunToCursor()
{
    // During a run, the caret line is added as a breakpoint and the run resumes. Otherwise it
    // compiles and runs, and Execute adds the line as a breakpoint.
    m_runToCursorLine = m_editor->CaretLine();
    if (m_inRun) {
        m_engine.SetBreakpoint(m_engine.MainFileName(), m_runToCursorLine);
        m_resumeRequest = true;
    } else if (Compile()) {
        Execute(false);
    }
}

void TFAlt_ide_editor::ToggleBreakpoint(int line)
{
    std::set<int> lines = m_editor->BreakpointLines();
    // The second member of insert tells whether the line was new. A new line turns the breakpoint
    // on; a line that was already there is erased and turned off.
    const bool on = lines.insert(line).second;
    if (!on)
        lines.erase(line);
    m_editor->SetBreakpointLines(lines);
    // While running, the run-to-caret line is left alone in the engine, so toggling it in the
    // gutter does not remove the stop still pending there.
    if (m_inRun && line != m_runToCursorLine)
        m_engine.SetBreakpoint(m_engine.MainFileName(), line, on);
}

void TFAlt_ide_editor::Decompile()
{
    // Shows the engine's disassembly in the output pane while the toggle action is checked. It
    // compiles first, so the listing follows the current text.
    const bool show = Command(QStringLiteral("actRunDecompile"))->isChecked();
    m_output->setVisible(show);
    m_output->clear();
    if (show && Compile())
        m_output->setPlainText(Q(m_engine.Disassemble()));
}

void TFAlt_ide_editor::OnPaused(int line)
{
    if (m_runToCursorLine > 0) {
        // The caret's stop is a one-time breakpoint.
        if (!m_editor->BreakpointLines().count(m_runToCursorLine))
            m_engine.SetBreakpoint(m_engine.MainFileName(), m_runToCursorLine, false);
        // Cleared so that later pauses leave that breakpoint alone.
        m_runToCursorLine = 0;
    }
    // Marks the paused line, fills the variables list and refreshes the commands before telling
    // listeners.
    m_editor->SetActiveLine(line);
    FillVariables();
    UpdateCommands();
    emit Paused(line);
}

void TFAlt_ide_editor::OnIdle()
{
    // A pending Run or RunToCursor request resumes the engine, exactly once. Otherwise it waits
    // for the next UI event, so the paused loop does not spin.
    if (m_resumeRequest) {
        m_resumeRequest = false;
        m_engine.Resume();
        m_editor->SetActiveLine(0);
        UpdateCommands();
        return;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TFAlt_ide_editor::FillVariables()
{
    m_variables->clear();
    for (const core::script::VariableView &v : m_engine.Variables()) {
        auto *item = new QTreeWidgetItem(m_variables);
        item->setText(0, Q(v.name));
        item->setText(1, Q(v.value));
        item->setText(2, Q(v.type));
        // Only the scope text is translated; the name, value and type are shown as they are.
        item->setText(3, Tr(v.scope.c_str()));
    }
}

} // namespace vellum::gui
