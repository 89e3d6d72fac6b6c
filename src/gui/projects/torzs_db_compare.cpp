// The Database compare project window.
#include "gui/projects/torzs_db_compare.h"

#include "core/settings/ui_text_tables.h"
#include "core/shell/project_type.h"
#include "gui/data_module.h"

#include <QTabBar>

namespace vellum::gui {

TFTorzsDBCompare::TFTorzsDBCompare(TFAlt_MainForm &mainForm, TFDM_Compo &dataModule)
    : TFInh_Torzs(mainForm, dataModule, QString::fromUtf8(core::kProjectTypes[1].windowCaption))
{
    setObjectName(QStringLiteral("FTorzsDBCompare"));
    TSFotorzs()->setTabText(0, QStringLiteral("DB source and destination"));
}

std::vector<std::string> TFTorzsDBCompare::TabCaptions() const
{
    return core::ReadUiTextTable(DataModule().SHSystem(), core::DBCOMP_TABSET);
}

} // namespace vellum::gui
