// A database file opened as a new listing project.
#include "gui/projects/open_database_file.h"

#include "core/datasources/data_source_chooser.h"
#include "core/datasources/project_descriptors.h"
#include "core/shell/associate_choices.h"
#include "gui/data_module.h"
#include "gui/datasources/assoc_file_wnd.h"
#include "gui/main_form.h"
#include "gui/projects/torzs_db_list.h"

#include <QTabBar>

#include <filesystem>

namespace vellum::gui {

bool OpenDatabaseFile(TFAlt_MainForm &mainForm, TFDM_Compo &dataModule, const std::string &path)
{
    // The extension keeps its dot, for example ".csv". It is the key under which the dialog's
    // answer is remembered.
    const std::string extension = std::filesystem::path(path).extension().string();
    TFAlt_AssocFileWnd &dialog = dataModule.AssocFileWnd();
    dialog.SetPath(path);
    // With a remembered answer the dialog is not shown. Its page is applied directly, so Chooser()
    // below reads the settings of that page.
    if (const std::optional<int> page = core::StoredPage(extension)) {
        dialog.SetDontShowAgain(true);
        dialog.ApplyPage(*page);
    } else {
        dialog.SetDontShowAgain(false);
        if (!dialog.Execute())
            return false;
        // The page is remembered only after the user confirms, so a cancelled dialog never stores
        // an answer.
        if (dialog.DontShowAgain())
            core::StorePage(extension, dialog.CurrentPageIndex());
    }

    // Type 2 creates the listing window. The dynamic_cast yields null if the window registered for
    // that type is not a TFTorzsDBList, and then no project is set up.
    auto *window = dynamic_cast<TFTorzsDBList *>(mainForm.NewProject(2));
    if (!window)
        return false;
    const std::string source = TFInh_Torzs::DescriptorName(TFInh_Torzs::Side::Source);
    // The chooser's descriptor sections are copied under the source side's name. The login and
    // field-list sections are then dropped from the copy.
    core::CopyDescriptorSections(dialog.Chooser().SaveStringHolder(), window->ProjectHolder,
                                 source);
    window->ProjectHolder.EraseSection(core::LoginSectionName(source));
    window->ProjectHolder.EraseSection("LBoxSdbFields");
    // The order is: property grid, data source binding, reopening the source, view settings, then
    // the second tab.
    window->FillPropertyGrid(TFInh_Torzs::Side::Source);
    window->Modified = true; // a project made from a file is not saved yet
    window->BindDataSource(TFInh_Torzs::Side::Source);
    window->ReopenSide(TFInh_Torzs::Side::Source);
    window->ApplyViewSettings();
    window->TSFotorzs()->setCurrentIndex(1);
    return true;
}

} // namespace vellum::gui
