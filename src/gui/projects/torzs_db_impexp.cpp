// The DataBase Import - Export project window.
#include "gui/projects/torzs_db_impexp.h"

#include "core/settings/ui_text_tables.h"
#include "core/shell/project_type.h"
#include "gui/data_module.h"

#include <QTabBar>

namespace vellum::gui {

TFTorzsDBImpExp::TFTorzsDBImpExp(TFAlt_MainForm &mainForm, TFDM_Compo &dataModule)
    : TFInh_Torzs(mainForm, dataModule, QString::fromUtf8(core::kProjectTypes[0].windowCaption))
{
    setObjectName(QStringLiteral("FTorzsDBImpExp"));
    TSFotorzs()->setTabText(0, QStringLiteral("Data sources"));
}

std::vector<std::string> TFTorzsDBImpExp::TabCaptions() const
{
    return core::ReadUiTextTable(DataModule().SHSystem(), core::DBIMPEXP_TABSET);
}

} // namespace vellum::gui
