// TFDM_Compo: the shared data module. Created once at start-up, before the windows that use
// it, it owns the database session with one logged-in connection per alias, the saved
// passwords, the shared holders and the windows made once (the data source dialog, the
// "Associate database" dialog, the sort, filter, find and duplicate removal windows). Project
// windows reach these through it.
#pragma once

#include "core/datasources/secret_store.h"
#include "core/interaction.h"
#include "core/settings.h"
#include "core/string_holder.h"
#include "engine/session.h"

#include <memory>
#include <string>

class QWidget;

namespace vellum::gui {

class TFPar_DBSourcing;
class TFAlt_AssocFileWnd;
class TFAlt_SortTable;
class TFAlt_FilterFields;
class TFAlt_FindFields;
class TFAlt_DuplRec;

class TFDM_Compo {
public:
    // The session's aliases come from "Aliases.ini" of the program folder; the dialogs get
    // dialogParent as their parent (the main window).
    TFDM_Compo(core::Interaction &interaction, core::Settings &settings,
               std::unique_ptr<core::SecretStore> secrets, QWidget *dialogParent = nullptr);
    ~TFDM_Compo();
    TFDM_Compo(const TFDM_Compo &) = delete;
    TFDM_Compo &operator=(const TFDM_Compo &) = delete;

    core::Interaction &Interaction() const { return m_interaction; }
    core::Settings &Settings() const { return m_settings; }
    engine::Session &Session() { return m_session; }
    core::SecretStore &Secrets() { return *m_secrets; }

    // The language's UI text tables, the user's SQL definitions, the character change tables.
    core::TStringHolder &SHSystem();
    core::TStringHolder &SHUserSQL() { return m_userSql; }
    core::TStringHolder &SHCharCHG();

    TFPar_DBSourcing &DBSourcing() { return *m_dbSourcing; }
    TFAlt_AssocFileWnd &AssocFileWnd() { return *m_assocFileWnd; }
    TFAlt_SortTable &SortTable() { return *m_sortTable; }
    TFAlt_FilterFields &FilterFields() { return *m_filterFields; }
    TFAlt_FindFields &FindFields() { return *m_findFields; }
    TFAlt_DuplRec &DuplRec() { return *m_duplRec; }

    // Descriptor N of the project in the data source dialog: its sections are copied into the
    // dialog, the dialog is shown, and after a confirmation they are copied back (which marks
    // the project modified). False when the user cancelled.
    bool EditDescriptor(core::TStringHolder &project, const std::string &descriptor);

    // Reads the alias file again (after the aliases were edited).
    void LoadAliases();
    // "Aliases.ini" of the program folder.
    static std::string AliasFileName();
    // Disconnects and frees every shared connection.
    void CloseConnections() { m_session.CloseAll(); }

private:
    core::Interaction &m_interaction;
    core::Settings &m_settings;
    engine::Session m_session;
    std::unique_ptr<core::SecretStore> m_secrets;
    core::TStringHolder m_userSql;
    std::unique_ptr<TFPar_DBSourcing> m_dbSourcing;
    std::unique_ptr<TFAlt_AssocFileWnd> m_assocFileWnd;
    std::unique_ptr<TFAlt_SortTable> m_sortTable;
    std::unique_ptr<TFAlt_FilterFields> m_filterFields;
    std::unique_ptr<TFAlt_FindFields> m_findFields;
    std::unique_ptr<TFAlt_DuplRec> m_duplRec;
};

} // namespace vellum::gui
