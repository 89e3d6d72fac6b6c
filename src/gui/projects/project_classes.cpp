// Registration of the project windows.
#include "gui/projects/project_classes.h"

#include "gui/project_windows.h"
#include "gui/projects/torzs_db_compare.h"
#include "gui/projects/torzs_db_impexp.h"
#include "gui/projects/torzs_db_list.h"
#include "gui/projects/torzs_sdf_creator.h"

namespace vellum::gui {

// Each creator keeps a pointer to the data module, so the module must outlive every window created
// later. Type 2 is the listing window that OpenDatabaseFile asks for.
void RegisterProjectWindows(TFDM_Compo &dataModule)
{
    TFDM_Compo *dm = &dataModule;
    RegisterProjectWindow(0, [dm](TFAlt_MainForm &main) { return new TFTorzsDBImpExp(main, *dm); });
    RegisterProjectWindow(1,
                          [dm](TFAlt_MainForm &main) { return new TFTorzsDBCompare(main, *dm); });
    RegisterProjectWindow(2, [dm](TFAlt_MainForm &main) { return new TFTorzsDBList(main, *dm); });
    RegisterProjectWindow(3,
                          [dm](TFAlt_MainForm &main) { return new TFTorzsSDFCreator(main, *dm); });
}

} // namespace vellum::gui
