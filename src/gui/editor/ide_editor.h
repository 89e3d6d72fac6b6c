// TFAlt_ide_editor: the script editor window "Editor". It edits a text with colouring (SQL,
// Pascal or none), searches, prints and exports it; in script mode it also compiles, runs and
// debugs the text as a script (breakpoints, pause, stepping, run to the caret, the variables
// at a pause, the listing of the compiled code). It serves the free editor of script and SQL
// files, the script box of an import/export project (bound to that box) and runs of scripts
// for other windows.
#pragma once

#include "core/interaction.h"
#include "core/script/script_engine.h"
#include "gui/editor/find_replace_dialog.h"
#include "gui/save_form.h"

#include <QPlainTextEdit>
#include <QPointer>

#include <memory>

class QAction;
class QListWidget;
class QMenuBar;
class QSplitter;
class QTreeWidget;

namespace vellum::engine {
class Dataset;
}
namespace vellum::core::script {
class EngineScriptDataset;
}

namespace vellum::gui {

class CodeEditor;
class TLxStatusBar;

class TFAlt_ide_editor : public TFInh_SaveForm {
    Q_OBJECT
public:
    explicit TFAlt_ide_editor(core::Interaction &interaction, QWidget *parent = nullptr);
    ~TFAlt_ide_editor() override;

    // Script mode enables compiling, running and debugging (the "Run" menu, the messages list).
    void SetScriptMode(bool on);
    bool ScriptMode() const { return m_scriptMode; }
    // The text box being edited: its text is loaded now and written back on "Save and exit".
    void BindTo(QPlainTextEdit *memo);
    QPlainTextEdit *BoundControl() const { return m_bound; }
    // What scripts see as SourceDB and TargetDB (none: nullptr). Not owned.
    void SetDatasets(engine::Dataset *source, engine::Dataset *target);

    // Loads a file; its extension chooses the colouring (.pas/.dpr/.dpk/.inc Pascal, .sql SQL).
    void LoadFile(const QString &path);
    // Writes the text: .htm/.html as coloured HTML, .rtf as coloured RTF, anything else plain.
    void SaveToFile(const QString &path);
    const QString &ActiveFile() const { return m_activeFile; }

    // Compiles the text, listing the messages; true on success.
    bool Compile();
    // "Run": resumes a paused run, or compiles and runs the text (returns when the run ends).
    void Run();
    // Compiles and runs the text for another window; its messages go to the messages list.
    void RunScript(const QString &script);
    bool Running() const { return m_inRun; }

    CodeEditor *Editor() const { return m_editor; }
    QListWidget *MessagesList() const { return m_messages; }
    QTreeWidget *VariablesView() const { return m_variables; }
    QPlainTextEdit *Output() const { return m_output; }
    TLxStatusBar *MainStatusBar() const { return m_statusBar; }
    QAction *Command(const QString &name) const;
    core::script::ScriptEngine &Engine() { return m_engine; }

    // Closes the window (with its frame among the documents).
    void CloseWindow();

    // The default text of a new script.
    static QString DefaultProgram();

signals:
    // A run paused at the line (from 1): a breakpoint or a step.
    void Paused(int line);
    // A run ended (finished, failed or reset).
    void RunEnded();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    enum StatusPanel { CaretPanel, ModifiedPanel, InsertPanel, MessagePanel };

    void CreateActions();
    void CreateMenus(QMenuBar *menuBar);
    QAction *AddAction(const char *name, const QString &caption, const QKeySequence &key,
                       const std::function<void()> &command);
    void UpdateCommands();
    void UpdateStatus();
    void SetLanguageAction(int language);
    void UpdateCompletion(engine::Dataset *source, engine::Dataset *target);

    void FileNew();
    void FileOpen();
    void FileSaveToFile();
    void FilePrint();
    void FileSave();
    bool AskSaveChanges();

    void SearchFind(bool replace);
    bool Search(bool backwards);
    void ReplaceAll();
    void GoToLine();

    bool Execute(bool stepMode);
    void StepInto();
    void StepOver();
    void RunToCursor();
    void ToggleBreakpoint(int line);
    void ShowBreakpoints();
    void Decompile();
    void OnPaused(int line);
    void OnIdle();
    void FillVariables();
    void AddMessage(const QString &text, int row = 0, int col = 0);
    void JumpToMessage();

    core::Interaction &m_interaction;
    core::script::ScriptEngine m_engine;
    std::unique_ptr<core::script::EngineScriptDataset> m_source;
    std::unique_ptr<core::script::EngineScriptDataset> m_target;
    bool m_scriptMode = false;
    QPointer<QPlainTextEdit> m_bound;
    QString m_activeFile;
    bool m_inRun = false; // from the start of a run's setup to the end of its reports
    bool m_resumeRequest = false;
    int m_runToCursorLine = 0;
    bool m_closeAfterRun = false;
    bool m_shownOnce = false;
    SearchState m_search;

    CodeEditor *m_editor = nullptr;
    QListWidget *m_messages = nullptr;
    QTreeWidget *m_variables = nullptr;
    QPlainTextEdit *m_output = nullptr;
    QSplitter *m_bottom = nullptr;
    TLxStatusBar *m_statusBar = nullptr;
    QMenu *m_runMenu = nullptr;
};

} // namespace vellum::gui
