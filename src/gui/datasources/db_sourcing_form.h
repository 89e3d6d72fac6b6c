// TFPar_DBSourcing ("Database chooser"): the dialog in which the user edits one data source
// descriptor on three pages: a separated text file, a table of an alias, an SQL query. A view
// over core::DataSourceChooser: before each action the controls are copied into the model's
// state, and after it the state is copied back into the controls.
#pragma once

#include "core/datasources/data_source_chooser.h"
#include "core/datasources/secret_store.h"
#include "core/interaction.h"
#include "engine/session.h"
#include "gui/param_form.h"

#include <QList>

#include <functional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;

namespace vellum::gui {

class TFPar_DBSourcing : public TFInh_ParamF {
    Q_OBJECT
public:
    TFPar_DBSourcing(engine::Session &session, core::SecretStore &secrets,
                     core::Interaction &interaction, QWidget *parent = nullptr);

    // The model. The caller sets DescriptorName() and fills SaveStringHolder() before showing
    // and reads the holder after a confirmation (the base's SaveStringHolder is not used).
    core::DataSourceChooser &Chooser() { return m_chooser; }

    // The show step, then the dialog modally; true when it was confirmed with "&OK".
    bool Execute();
    // The show step without showing the dialog: the page list from DBCHOOSE_PANELITEMS and the
    // list texts of the language, the confirmed flag cleared, the descriptor read into the
    // controls and its page selected.
    virtual void ShowStep();
    // "Done": writes the controls into the holder without closing; errors propagate.
    void Done();

    // Page 0 separated text, 1 table, 2 SQL query.
    void SelectPage(int page);
    int CurrentPageIndex() const;

protected:
    bool ApplyChanges() override; // "&OK": write, or show the error and stay open
    void CancelChanges() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    void ControlsToState();
    void StateToControls();
    // A control under the pages, above the buttons; it follows the pages' controls in the tab
    // order.
    void AddFooterControl(QWidget *control);

private:
    QWidget *CreateTextPage();
    QWidget *CreateTablePage();
    QWidget *CreateQueryPage();
    void FillListTexts();
    void FocusFirstControl(int page);
    // Tab order: the pages' controls, the footer controls, then the buttons (again after the
    // page list was rebuilt, as its new widgets join the chain at its end).
    void OrderTabs();
    // Runs a model action on the controls' values; an error shows in the error box.
    void RunAction(const std::function<void()> &action);
    void FillTableNames();
    void FillIndexNames();

    engine::Session &m_session;
    core::SecretStore &m_secrets;
    core::Interaction &m_interaction;
    core::DataSourceChooser m_chooser;
    int m_pageToShow = 0;
    QList<QWidget *> m_footer;

    QLineEdit *m_textFileName = nullptr;         // EdTextFileName
    QComboBox *m_separator = nullptr;            // CBoxSeparator
    QSpinBox *m_fieldSize = nullptr;             // SpinFieldSize
    QPlainTextEdit *m_fields = nullptr;          // MemoFields
    QComboBox *m_tableAlias = nullptr;           // CBoxAlias
    QComboBox *m_tableName = nullptr;            // CBoxTable
    QComboBox *m_indexName = nullptr;            // CBoxIndex
    QComboBox *m_tableType = nullptr;            // CBoxTableType
    QComboBox *m_tableUpdateMode = nullptr;      // CBoxTableUpdMode
    QComboBox *m_tableAutoRefresh = nullptr;     // CBoxTableAutoRefresh
    QComboBox *m_exclusive = nullptr;            // CBoxExclusive
    QLineEdit *m_tableFilter = nullptr;          // EdTableFilter
    QListWidget *m_tableFilterOptions = nullptr; // ChkLstTableFilterOpt
    QComboBox *m_queryAlias = nullptr;           // CBoxQueryAlias
    QPlainTextEdit *m_sql = nullptr;             // MemoSQL
    QComboBox *m_queryUpdateMode = nullptr;      // CBoxQueryUpdMode
    QComboBox *m_queryAutoRefresh = nullptr;     // CBoxQueryAutoRefresh
    QComboBox *m_requestLive = nullptr;          // CBoxRequestLive
    QLineEdit *m_queryFilter = nullptr;          // EdQueryFilter
    QListWidget *m_queryFilterOptions = nullptr; // ChkLstQueryFilterOpt
};

} // namespace vellum::gui
