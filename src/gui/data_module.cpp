// The shared data module.
#include "gui/data_module.h"

#include "core/datasources/data_source_chooser.h"
#include "core/datasources/project_descriptors.h"
#include "core/program_dir.h"
#include "engine/file_io.h"
#include "gui/datasources/assoc_file_wnd.h"
#include "gui/datasources/db_sourcing_form.h"
#include "gui/listing/dupl_rec_form.h"
#include "gui/listing/filter_fields_form.h"
#include "gui/listing/find_fields_form.h"
#include "gui/listing/sort_table_form.h"
#include "gui/options_form.h"

namespace vellum::gui {

TFDM_Compo::TFDM_Compo(core::Interaction &interaction, core::Settings &settings,
                       std::unique_ptr<core::SecretStore> secrets, QWidget *dialogParent)
    : m_interaction(interaction), m_settings(settings), m_secrets(std::move(secrets))
{
    // A missing secret store is replaced by one in memory, so the windows below always get a valid
    // store.
    if (!m_secrets)
        m_secrets = std::make_unique<core::MemorySecretStore>();
    m_userSql.SeparateChar = '|';
    // The aliases are in the session before the windows that take the session are built.
    LoadAliases();
    m_dbSourcing =
        std::make_unique<TFPar_DBSourcing>(m_session, *m_secrets, m_interaction, dialogParent);
    m_assocFileWnd =
        std::make_unique<TFAlt_AssocFileWnd>(m_session, *m_secrets, m_interaction, dialogParent);
    m_sortTable = std::make_unique<TFAlt_SortTable>(m_settings, m_interaction, dialogParent);
    m_filterFields = std::make_unique<TFAlt_FilterFields>(m_settings, m_interaction, dialogParent);
    m_findFields =
        std::make_unique<TFAlt_FindFields>(m_settings, m_interaction, SHSystem(), dialogParent);
    m_duplRec = std::make_unique<TFAlt_DuplRec>(m_settings, m_interaction, dialogParent);
}

TFDM_Compo::~TFDM_Compo()
{
    // The windows may hold datasets of the session's connections.
    m_duplRec.reset();
    m_findFields.reset();
    m_filterFields.reset();
    m_sortTable.reset();
    m_assocFileWnd.reset();
    m_dbSourcing.reset();
    // The connections are closed only after every window above has been destroyed, in the reverse
    // order of their construction.
    CloseConnections();
}

core::TStringHolder &TFDM_Compo::SHSystem()
{
    return gui::SHSystem();
}

core::TStringHolder &TFDM_Compo::SHCharCHG()
{
    return gui::SHCharCHG();
}

std::string TFDM_Compo::AliasFileName()
{
    // The file name is appended directly to ProgramDir()'s result.
    return core::ProgramDir() + "Aliases.ini";
}

void TFDM_Compo::LoadAliases()
{
    const std::string file = AliasFileName();
    // A missing file gives an empty store; either way, the session's previous aliases are
    // replaced.
    m_session.Aliases() =
        engine::FileExists(file) ? engine::AliasStore::Load(file) : engine::AliasStore{};
}

bool TFDM_Compo::EditDescriptor(core::TStringHolder &project, const std::string &descriptor)
{
    core::DataSourceChooser &chooser = m_dbSourcing->Chooser();
    chooser.DescriptorName() = descriptor;
    // The chooser's holder is emptied, then gets only this descriptor's sections from the project.
    chooser.SaveStringHolder().Strings().clear();
    core::CopyDescriptorSections(project, chooser.SaveStringHolder(), descriptor);
    // On cancel the project is left unchanged; on OK the edited sections are copied back into it.
    if (!m_dbSourcing->Execute())
        return false;
    core::CopyDescriptorSections(chooser.SaveStringHolder(), project, descriptor);
    return true;
}

} // namespace vellum::gui
