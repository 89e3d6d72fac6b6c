// TFTorzsDBImpExp ("DataBase Import - Export"): the import/export project: records of the source
// copied into the destination, field by field, by the project's conversion rows. A view over
// core::ImpExpProject: the grids show its rows, Boolean types and run options, every edit goes
// into it, and a run is core::ImpExpRun on the window's two datasets.
#pragma once

#include "core/impexp/imp_exp_project.h"
#include "core/impexp/imp_exp_run.h"
#include "gui/projects/torzs_form.h"

#include <QStringList>

#include <set>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QPlainTextEdit;
class QSpinBox;
class QTextEdit;
class QToolBar;
class QWidget;

namespace vellum::gui {

class TLxStatusBar;

class TFTorzsDBImpExp : public TFInh_Torzs {
    Q_OBJECT
public:
    TFTorzsDBImpExp(TFAlt_MainForm &mainForm, TFDM_Compo &dataModule);
    ~TFTorzsDBImpExp() override;

    int LoadProject(const std::string &fileName) override;
    int SaveProject() override;
    int ShowProperties() override;
    int OpenDataSets() override;

    core::ImpExpProject &Project() { return m_project; }

    // Field grids, conversion rows and the Boolean types.
    QTableWidget *StrGridSourceDB() const { return m_fieldGrids[0]; }
    QTableWidget *StrGridDestDB() const { return m_fieldGrids[1]; }
    QTableWidget *StrGrResult() const { return m_result; }
    QTableWidget *StrGrCopyOfResult() const { return m_resultCopy; }
    QTableWidget *StrGrBoolTyps() const { return m_boolTypes; }
    // Row editors.
    QLineEdit *EditFldValue() const { return m_value; }
    QPlainTextEdit *MemParse() const { return m_macro; }
    QLineEdit *EditDllname() const { return m_dllName; }
    QComboBox *CBDLLfuncname() const { return m_dllFunction; }
    QCheckBox *ChBoxAssToFld() const { return m_assignToField; }
    QComboBox *CBDLLtoAssFld() const { return m_dllField; }
    QPlainTextEdit *MemScript() const { return m_script; }
    // "Test it": the script box in the script editor, with this project's datasets as SourceDB
    // and TargetDB; "Save and exit" writes the text back into the box.
    void EditScript();
    // Character change page and the log.
    QComboBox *CBCharKeyCName() const { return m_charName; }
    QTableWidget *StrGrCharch() const { return m_charTable; }
    QTextEdit *RELogErrors() const { return m_log; }
    TLxStatusBar *RunStatusBar() const { return m_status; }

    // The lines of the last run's log.
    const std::vector<core::LogLine> &LastLog() const { return m_lastLog; }
    // Records the last run reached, and whether it ran at all.
    std::uint32_t LastProcessed() const { return m_lastProcessed; }

    // The drag data of a field grid's row: the side it comes from and the field's name.
    static QMimeData *FieldDragData(Side side, const QString &fieldName);

    // The names of the painting lists (CONVRESULTTYPE, FIELDCONV) for a kind or a letter.
    QString KindName(const QString &kind) const;
    QString LetterName(const QString &letter) const;

protected:
    std::vector<std::string> TabCaptions() const override;
    void DataSourceChosen(Side side) override;
    void SideClosing(Side side) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Pages.
    QWidget *CreateConversionPage();
    QWidget *CreateEditorsPanel();
    QWidget *CreateOptionsPanel();
    QWidget *CreateCharChangePage();
    QWidget *CreateLogPage();
    void CreateCommands();
    void ApplyUiTexts();

    // Field grids (torzs_db_impexp.cpp).
    void FillFieldGrid(Side side);
    void MarkUsedFields();

    // Conversion rows and their editors (torzs_db_impexp_rows.cpp).
    void ShowRows();
    void FillRowGrid(QTableWidget *grid, bool editable);
    int CurrentRow() const;
    void SelectRow(int row);
    void AddRow(const std::string &kind, const std::string &source);
    void AddFieldRow();
    void AddValueRow();
    void AddMacroRow();
    void AddPluginRow();
    void AddScriptRow();
    void DeleteRow();
    void GetBestConversion();
    void ResetEditors();
    void LoadRowIntoEditors(int row);
    void RowCellEdited(int row, int column);
    // The selected row must be of that kind; otherwise "First you must add it!".
    bool RequireKind(const char *kind);
    void SaveMacro();
    void SaveScript();
    void TestMacro();
    void TestPlugin();
    void ListPluginFunctions();
    void BrowsePlugin();
    // A blank editor: the error box with the editor's label, and the focus on it.
    bool RequireText(const QString &text, const QString &label, QWidget *editor);

    // Boolean types and run options.
    void ShowBoolTypes();
    void BoolTypeEdited(int row, int column);
    void ShowOptions();
    void OptionsChanged();

    // Drag and drop (torzs_db_impexp_rows.cpp).
    bool AcceptsDrag(QObject *target, const QMimeData *data) const;
    void Dropped(QObject *target, const QMimeData *data, const QPoint &position);

    // Character change tables (torzs_db_impexp_charchg.cpp).
    void LoadCharTable();
    void NormaliseCharRows();
    void CharNewName();
    void CharModifyName();
    void CharDeleteName();
    void CharSaveValues();
    void CharAssign(bool toAll);
    void FillCharNames();
    std::string CharChangeFile() const;

    // The run and the log (torzs_db_impexp_run.cpp).
    void StartConversion();
    void StopConversion();
    void ShowLog(const std::vector<core::LogLine> &log, std::size_t from);
    void SaveLogFile(const char *extension);
    // The key field choices of the open sides into the project (a closed side keeps its own).
    void TakeKeyFields();
    bool ConfirmLibrary(const std::string &path);
    void UpdateRunCommands();

    core::ImpExpProject m_project;
    QStringList m_kindNames;
    QStringList m_letterNames;
    QTableWidget *m_fieldGrids[2] = {};
    QTableWidget *m_result = nullptr;
    QTableWidget *m_resultCopy = nullptr;
    QTableWidget *m_boolTypes = nullptr;
    QLineEdit *m_value = nullptr;
    QPlainTextEdit *m_macro = nullptr;
    QLineEdit *m_dllName = nullptr;
    QComboBox *m_dllFunction = nullptr;
    QCheckBox *m_assignToField = nullptr;
    QLabel *m_dllFieldLabel = nullptr;
    QComboBox *m_dllField = nullptr;
    QPlainTextEdit *m_script = nullptr;
    QButtonGroup *m_modes = nullptr;
    QCheckBox *m_moveData = nullptr;
    QCheckBox *m_interval = nullptr;
    QWidget *m_intervalPanel = nullptr;
    QSpinBox *m_fromRec = nullptr;
    QSpinBox *m_recCount = nullptr;
    QComboBox *m_charName = nullptr;
    QTableWidget *m_charTable = nullptr;
    QTextEdit *m_log = nullptr;
    QToolBar *m_charBar = nullptr; // the character change page's commands
    QToolBar *m_logBar = nullptr;  // the log page's commands
    TLxStatusBar *m_status = nullptr;
    core::ImpExpRun *m_run = nullptr; // the run going on, if any
    std::vector<core::LogLine> m_lastLog;
    std::uint32_t m_lastProcessed = 0;
    bool m_filling = false; // grids being filled: their change signals are not edits
};

// Plug-in libraries the user allowed to load while the program runs (never stored).
std::set<std::string> &AllowedPluginLibraries();

} // namespace vellum::gui
