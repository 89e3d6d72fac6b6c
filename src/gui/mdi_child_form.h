// TFInh_MDIChildForm: the base of project windows. It keeps the project's lines in
// ProjectHolder, loads and saves them as a project file and asks before unsaved changes are
// lost.
#pragma once

#include "core/string_holder.h"
#include "gui/save_form.h"

#include <string>

class QMdiSubWindow;

namespace vellum::gui {

class TFAlt_MainForm;

class TFInh_MDIChildForm : public TFInh_SaveForm {
    Q_OBJECT
public:
    TFInh_MDIChildForm(TFAlt_MainForm &mainForm, const QString &caption);

    core::TStringHolder ProjectHolder; // its changes set Modified
    std::string FileName;              // the project file; empty until loaded or saved
    QString BaseCaption;               // the caption at creation
    bool Modified = false;

    // The five operations that project types override, in their slot order.
    // 1 when loaded; -1 (after an error box) when the file does not exist.
    virtual int LoadProject(const std::string &fileName);
    // 1 when saved; -1 when the user cancelled the file choice.
    virtual int SaveProject();
    virtual int SaveProjectAs();
    // The base has nothing to show or open and returns -1.
    virtual int ShowProperties() { return -1; }
    virtual int OpenDataSets() { return -1; }

    // The caption of the language becomes the base of the file caption.
    void ApplyComponentTexts() override;

    // The close request: true when the window may close (see closeEvent).
    bool CloseQuery();

    TFAlt_MainForm &MainForm() const { return m_mainForm; }
    // The frame of the window inside the main window's document area.
    QMdiSubWindow *SubWindow() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void SetFileCaption();

    TFAlt_MainForm &m_mainForm;
};

} // namespace vellum::gui
