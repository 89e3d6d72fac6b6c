// TFAlt_AssocFileWnd ("Associate database"): the data source dialog for a database file opened
// from the desktop or the file selector. Every page is filled from the file's path; the box
// "Don't show this dialog again (set default)" lets the caller remember the chosen page for the
// file's extension, after which the page is applied without showing the dialog.
#pragma once

#include "gui/datasources/db_sourcing_form.h"

#include <string>

class QCheckBox;

namespace vellum::gui {

class TFAlt_AssocFileWnd : public TFPar_DBSourcing {
    Q_OBJECT
public:
    TFAlt_AssocFileWnd(engine::Session &session, core::SecretStore &secrets,
                       core::Interaction &interaction, QWidget *parent = nullptr);

    // Remembers the file and clears the holder (descriptor "DbSource").
    void SetPath(const std::string &path);
    const std::string &Path() const { return m_path; }

    bool DontShowAgain() const;
    void SetDontShowAgain(bool dontShow);

    // The show step: the empty descriptor's defaults with the file named on every page.
    void ShowStep() override;
    // The show step without showing the dialog, the page selected and applied as "Done": the
    // page's source written into the holder. Errors propagate (core::Error).
    void ApplyPage(int page);

private:
    std::string m_path;
    QCheckBox *m_dontShow = nullptr; // CBoxDontShow
};

} // namespace vellum::gui
