// Project window lifecycle: load, save, save as, and the close request.
#include "gui/mdi_child_form.h"

#include "core/encrypted_files.h"
#include "core/shell/project_file_choice.h"
#include "core/string_helpers.h"
#include "engine/file_io.h"
#include "gui/guarded.h"
#include "gui/main_form.h"

#include <QCloseEvent>
#include <QMdiSubWindow>

namespace vellum::gui {

// The holder's write callback marks the window as modified, so any change to the project lines
// makes CloseQuery ask before the window closes.
TFInh_MDIChildForm::TFInh_MDIChildForm(TFAlt_MainForm &mainForm, const QString &caption)
    : m_mainForm(mainForm)
{
    setWindowTitle(caption);
    BaseCaption = caption;
    ProjectHolder.SeparateChar = '\0';
    ProjectHolder.OnStringsWrite = [this](core::TStringHolder &) { Modified = true; };
}

QMdiSubWindow *TFInh_MDIChildForm::SubWindow() const
{
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

// The title is compared before and after because the file suffix must be re-added only when the
// language actually changed the caption. The new title then becomes BaseCaption, and ": path"
// follows it while a file is loaded.
void TFInh_MDIChildForm::ApplyComponentTexts()
{
    const QString before = windowTitle();
    TFInh_SaveForm::ApplyComponentTexts();
    if (windowTitle() == before)
        return;
    BaseCaption = windowTitle();
    if (!FileName.empty())
        SetFileCaption();
}

void TFInh_MDIChildForm::SetFileCaption()
{
    setWindowTitle(BaseCaption + QLatin1String(": ") + QString::fromStdString(FileName));
}

int TFInh_MDIChildForm::LoadProject(const std::string &fileName)
{
    if (!engine::FileExists(fileName)) {
        m_mainForm.Interaction().ShowError("Unable load selected file: \r\n" + fileName);
        return -1;
    }
    FileName = fileName;
    // The old lines are cleared first so that nothing from an earlier project survives the load.
    ProjectHolder.Strings().clear();
    ProjectHolder.LoadFromFile(FileName, core::kEncryptedFiles);
    SetFileCaption();
    return 1;
}

int TFInh_MDIChildForm::SaveProject()
{
    // A project that was never saved, or whose file has since disappeared, goes through Save As,
    // which asks the user for a path.
    if (FileName.empty() || !engine::FileExists(FileName))
        return SaveProjectAs();
    ProjectHolder.SaveToFile(FileName, core::kEncryptedFiles);
    if (!core::IsBlank(FileName))
        m_mainForm.UpdateReopenList(FileName);
    Modified = false;
    return 1;
}

// The file is written here and then again through SaveProject. By then it exists, so SaveProject
// adds it to the recent list and clears Modified. For example, choosing "a.vpj" sets FileName,
// writes the file, records it in Reopen and leaves Modified false.
int TFInh_MDIChildForm::SaveProjectAs()
{
    const auto chosen = m_mainForm.Interaction().ChooseSaveFile(core::ProjectFileChoice());
    if (!chosen || chosen->empty())
        return -1;
    FileName = *chosen;
    ProjectHolder.SaveToFile(FileName, core::kEncryptedFiles);
    SaveProject();
    SetFileCaption();
    return 1;
}

bool TFInh_MDIChildForm::CloseQuery()
{
    if (!Modified)
        return true;
    // With auto-save on and an existing file, the project is saved without asking.
    if (m_mainForm.Settings().AutoSaveProjectOnClose() && !FileName.empty() &&
        engine::FileExists(FileName)) {
        SaveProject();
        return true;
    }
    switch (m_mainForm.Interaction().Ask(core::MessageKind::Confirmation, "Save the changes?",
                                         core::Buttons::YesNoCancel)) {
    case core::Answer::Yes:
        SaveProject();
        // This returns !Modified rather than true. If SaveProject fell through to a cancelled Save
        // As, Modified stays set and the window stays open.
        return !Modified;
    case core::Answer::No:
        Modified = false;
        return true;
    default:
        return false;
    }
}

void TFInh_MDIChildForm::closeEvent(QCloseEvent *event)
{
    bool mayClose = false;
    // If CloseQuery throws, the error handler reports it, mayClose stays false and the window
    // stays open.
    RunGuarded(m_mainForm.Interaction(), [&] { mayClose = CloseQuery(); });
    if (mayClose)
        event->accept();
    else
        event->ignore();
}

} // namespace vellum::gui
