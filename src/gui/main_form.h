// TFAlt_MainForm: the main window "Vellum". A document frame for project windows with the
// menus, toolbars and status bar of the program; it opens files from every way they arrive
// (open dialog, recent list, command line, dropped files, requests of other instances) and
// keeps the recent project list.
#pragma once

#include "core/interaction.h"
#include "core/settings.h"
#include "core/string_holder.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMdiArea;
class QMenu;
class QPlainTextEdit;
class QTemporaryDir;

namespace vellum::gui {

class ActiveWindowTracker;
class ContextHelp;
class TFAlt_ide_editor;
class TFInh_MDIChildForm;
class TLxStatusBar;

class TFAlt_MainForm : public QMainWindow {
    Q_OBJECT
public:
    TFAlt_MainForm(core::Interaction &interaction, core::Settings &settings,
                   QWidget *parent = nullptr);
    ~TFAlt_MainForm() override;

    core::Interaction &Interaction() const { return m_interaction; }
    core::Settings &Settings() const { return m_settings; }

    // Opens a project (".vpj") or hands another file to the database file opener. Throws
    // "File not found!" for a missing file (the path then stays pending); shows the damaged
    // project message and gives false for a project without a type; gives false without a
    // message for an unknown type. A project that is open already (the same file under any
    // path) is not read again: its window becomes the active one.
    bool OpenFile(const std::string &path);
    // OpenFile under the application's error handler.
    bool OpenFileGuarded(const std::string &path);
    // A new project of the type (0 to 3), shown and not modified.
    TFInh_MDIChildForm *NewProject(int pt);
    // Reads the recent list from "System.ini" (adding the path when one is given) and
    // rebuilds the Reopen menu.
    void UpdateReopenList(const std::optional<std::string> &path = std::nullopt);
    // Closes every project window in turn; false when one refused (the rest stay open).
    bool CloseAll();

    // The files of the command line, opened when the window is first shown.
    void SetStartupFiles(std::vector<std::string> files) { m_startupFiles = std::move(files); }

    // The last path given to OpenFile, cleared when an open succeeds.
    std::string PendingOpenPath;
    // Reads project types of files being opened.
    core::TStringHolder MainPHolder;

    QMdiArea *MdiArea() const { return m_mdiArea; }
    TLxStatusBar *URStatusBar() const { return m_statusBar; }
    QMenu *ReopenMenu() const { return m_reopenMenu; }
    ActiveWindowTracker &Tracker() const { return *m_tracker; }
    ContextHelp &Help() const { return *m_contextHelp; }
    // The action with that object name ("Act_OpenProj"); nullptr when there is none.
    QAction *Action(const QString &name) const;
    std::vector<TFInh_MDIChildForm *> ProjectWindows() const;
    // The active document window when it is a project window.
    TFInh_MDIChildForm *ActiveProject() const;
    // Shows a new document window (a project or a report preview) among the documents and
    // activates it; its frame is freed when it closes.
    void ShowProject(TFInh_MDIChildForm *window);

    // Shows a document window that is no project (a script editor) among the documents and
    // activates it; its frame is freed when it closes.
    void ShowDocument(QWidget *window);
    // A new script editor window: in script mode (a free editor of script files) or as a
    // plain text and SQL editor; bound to a text box when one is given.
    TFAlt_ide_editor *NewEditor(bool scriptMode, QPlainTextEdit *boundText = nullptr);

    // The tool windows of the "Tool windows" menu, in its order.
    static constexpr int kToolCount = 8;
    enum ToolIndex {
        DbInfo,
        SqlManager,
        ReportBuilder,
        Barcode,
        FileSelector,
        AliasReplace,
        WindowHandle,
        PropertyEditor
    };
    // Gives a tool window to its command (enabled from then on, unless hidden by the build).
    void SetToolWindow(int index, QWidget *window);
    // Closes every visible tool window.
    void CloseToolWindows();

    // Opens a file that is not a project (the database file association). While none is set,
    // such a file gives an error naming it.
    std::function<bool(const std::string &path)> DatabaseFileOpener;
    // Shows the preferences dialog modally; the command is disabled while none is set.
    void SetPreferencesDialog(std::function<void()> show);
    // Shows the alias manager; the command is disabled while none is set.
    void SetAliasManager(std::function<void()> show);
    // Runs when every project window has closed in "Close All": frees shared connections.
    std::function<void()> OnAllClosed;

    // A private folder for temporary files, removed when the window is destroyed.
    QString TemporaryFolder() const;

    // Enables the commands that need a project window or the recent list.
    void UpdateCommands();
    // "Vellum", followed by the active project window's caption while that one is maximised.
    void UpdateCaption();

signals:
    void ProjectShown(vellum::gui::TFInh_MDIChildForm *window);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QAction *AddAction(const char *name, const QString &caption,
                       const std::function<void()> &command);
    void CreateActions();
    void CreateMenus();
    void CreateToolBars();
    void CreateStatusBar();
    void ShowStep();
    bool OpenProjectFile(const std::string &path);
    // The project window showing the file (the same file under any path), or nullptr.
    TFInh_MDIChildForm *ProjectWindowOfFile(const std::string &path) const;
    void OpenProjectDialog();
    void TileDocuments(bool horizontally);
    void EditCommand(const char *slot);
    void FillWindowList();
    bool ScriptEditorActive() const;
    void EditText();

    core::Interaction &m_interaction;
    core::Settings &m_settings;
    QMdiArea *m_mdiArea = nullptr;
    TLxStatusBar *m_statusBar = nullptr;
    QMenu *m_reopenMenu = nullptr;
    QMenu *m_windowListMenu = nullptr;
    ActiveWindowTracker *m_tracker = nullptr;
    ContextHelp *m_contextHelp = nullptr;
    mutable QTemporaryDir *m_tempDir = nullptr;
    std::vector<QMetaObject::Connection> m_windowConnections; // of the document windows
    std::array<QPointer<QWidget>, kToolCount> m_tools;
    std::array<QAction *, kToolCount> m_toolActions{};
    std::function<void()> m_preferences;
    std::function<void()> m_aliasManager;
    std::vector<std::string> m_startupFiles;
    bool m_shown = false;
};

} // namespace vellum::gui
