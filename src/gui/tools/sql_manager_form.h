// TFToolSQLManager ("SQL manager"): SQL against one alias. Lists the alias's tables or the
// saved SQL definitions, shows the chosen table or a result read-only in a search grid, and
// has an SQL editor that executes or opens the first statement of its text or runs the whole
// text as a script, with a log of times and errors and a history of executed texts. SQL
// definitions are saved as encrypted ".sqm" files. Field choose writes the selected result
// field into the window worked in last; database following moves the grids of recently used
// windows along with the result. The commands' rules live in core::SqlManagerRun and
// core/sql/sql_definition.h; this window wires them to its controls.
#pragma once

#include "core/sql/sql_manager_run.h"
#include "core/string_holder.h"
#include "gui/tool_form.h"

#include <memory>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTableWidget;
class QToolButton;

namespace vellum::engine {
class QueryDataset;
}

namespace vellum::gui {

class ActiveWindowTracker;
class CodeEditor;
class TFDM_Compo;
class TFR_LxGrid;

class TFToolSQLManager : public TFInh_ToolForm {
    Q_OBJECT
public:
    TFToolSQLManager(TFDM_Compo &dataModule, QWidget *parent = nullptr);
    ~TFToolSQLManager() override;

    // The recent window list that field choose and database following walk (not owned).
    void SetTracker(const ActiveWindowTracker *tracker) { m_tracker = tracker; }

    // The window's store: the data source descriptor "DbSource" and the loaded definition.
    core::TStringHolder ProjectHolder;

    // The mode list: 0 the tables of the alias, 1 the saved SQL definitions.
    int Mode() const;
    // The query behind the result grid while a source is bound, else nullptr.
    engine::QueryDataset *UserQuery() const { return m_userQuery.get(); }
    core::SqlManagerRun &Run() { return m_run; }
    // The definition file of the current short name.
    std::string DefinitionFile() const;

    QAction *Action(const QString &name) const;
    QComboBox *CBdbtypes() const { return m_modes; }
    QListWidget *LBdbsql() const { return m_list; }
    TFR_LxGrid *FR_LxSQLGrid() const { return m_grid; }
    CodeEditor *MemSQLText() const { return m_editor; }
    QPlainTextEdit *MemSQLError() const { return m_log; }
    QLineEdit *EditTblLangName() const { return m_longName; }
    QLineEdit *EditTblShortName() const { return m_shortName; }
    QListWidget *LBFollowFields() const { return m_followFields; }
    QListWidget *LBDBChooseFields() const { return m_chooseFields; }
    QTableWidget *StrGrSdb() const { return m_descriptor; }
    QTabBar *TSSQLMan() const { return m_tabs; }
    QLabel *SBMemSQLText() const { return m_caretPlace; }
    QProgressBar *RunProgress() const { return m_progress; }

    // Chooses the alias in the data source dialog and lists its tables (Act_DBaseOpen).
    void DatabaseOpen();
    // Chooses an alias and an SQL text and keeps it as the temporary definition.
    void UserSqlOpen();
    // Lists the tables again, or the definitions, and shows the first entry.
    void RefreshList();
    // Shows the entry of the list (a table, or a definition loaded from its file).
    void ChooseEntry(int row);
    // Forgets the source and empties the window (before the shared connections close).
    void Clear();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *NewAction(const char *name, const QString &caption, void (TFToolSQLManager::*slot)(),
                       bool needsResult);
    void BuildMenus(QWidget *client);
    QWidget *BuildEditorPage();
    QWidget *BuildOptionsPage();
    void Guarded(const std::function<void()> &command);

    void Reset();
    bool ChooseSource(bool wholeQueryPage);
    void ModeChanged(int mode);
    void ShowSelection();
    void ShowDescriptor();
    void Bind();
    void Unbind();
    void ListTables();
    void ListDefinitions();
    void OpenAndListFields();
    void MakeGridReadonly();
    void AttachGrid();
    void DetachGrid();
    void SelectTab(int index);
    void UpdateActions();
    void ShowLog();

    void SaveDefinition();
    void SaveAsNew();
    void DeleteDefinition();
    void Execute();
    void OpenStatement();
    void RunScript();
    void StopScript();
    void HistoryBack();
    void HistoryForward();
    void EditorFileOpen();
    void EditorFileSave();
    void FieldChoose();
    void ToggleFollowing();
    void FollowRecord();
    void DataSetFirst();
    void DataSetPrior();
    void DataSetNext();
    void DataSetLast();
    void DataSetRefresh();

    class FollowObserver;

    TFDM_Compo &m_dm;
    const ActiveWindowTracker *m_tracker = nullptr;
    core::SqlManagerRun m_run;
    std::unique_ptr<engine::QueryDataset> m_userQuery;
    std::unique_ptr<FollowObserver> m_follower;
    bool m_bound = false; // the result grid's source has the query
    bool m_initialised = false;
    bool m_scriptRunning = false; // a script runs: other commands wait
    int m_lastListIndex = -1;

    QList<QAction *> m_resultActions;
    QComboBox *m_modes;
    QToolButton *m_refreshList;
    QListWidget *m_list;
    QTableWidget *m_descriptor;
    QTabBar *m_tabs;
    QStackedWidget *m_pages;
    TFR_LxGrid *m_grid;
    CodeEditor *m_editor;
    QLabel *m_caretPlace;
    QPlainTextEdit *m_log;
    QProgressBar *m_progress;
    QPushButton *m_stop;
    QLineEdit *m_longName;
    QLineEdit *m_shortName;
    QListWidget *m_followFields;
    QListWidget *m_chooseFields;
};

} // namespace vellum::gui
