// The "Associate database" dialog.
#include "gui/datasources/assoc_file_wnd.h"

#include <QCheckBox>

namespace vellum::gui {

TFAlt_AssocFileWnd::TFAlt_AssocFileWnd(engine::Session &session, core::SecretStore &secrets,
                                       core::Interaction &interaction, QWidget *parent)
    : TFPar_DBSourcing(session, secrets, interaction, parent)
{
    setObjectName(QStringLiteral("FAlt_AssocFileWnd"));
    setWindowTitle(QStringLiteral("Associate database"));
    setProperty("helpContext", 1210);
    // The descriptor name is set only here, so every show of this dialog reads and writes the
    // "DbSource" descriptor of whatever the holder contains.
    Chooser().DescriptorName() = "DbSource";
    m_dontShow = new QCheckBox(QStringLiteral("Don't show this dialog again (set default)"));
    m_dontShow->setObjectName(QStringLiteral("CBoxDontShow"));
    AddFooterControl(m_dontShow);
}

void TFAlt_AssocFileWnd::SetPath(const std::string &path)
{
    m_path = path;
    // An empty holder makes the show step read an empty descriptor, so every page starts from the
    // model's defaults before the file is named on it.
    Chooser().SaveStringHolder().Strings().clear();
}

bool TFAlt_AssocFileWnd::DontShowAgain() const
{
    return m_dontShow->isChecked();
}

void TFAlt_AssocFileWnd::SetDontShowAgain(bool dontShow)
{
    m_dontShow->setChecked(dontShow);
}

void TFAlt_AssocFileWnd::ShowStep()
{
    TFPar_DBSourcing::ShowStep();
    // Without a path this is the base's show step alone.
    if (m_path.empty())
        return;
    Chooser().NameFileOnEveryPage(m_path);
    // Naming the file changed the model's state after the base had copied it into the controls, so
    // it is copied again.
    StateToControls();
}

void TFAlt_AssocFileWnd::ApplyPage(int page)
{
    // Done copies the controls into the state, so the controls must first hold the filled pages,
    // and the page must be selected before Done reads the current page.
    ShowStep();
    SelectPage(page);
    Done();
}

} // namespace vellum::gui
