// The SDF Creator project window.
#include "gui/projects/torzs_sdf_creator.h"

#include "core/settings/ui_text_tables.h"
#include "core/shell/project_type.h"
#include "gui/data_module.h"

#include <QAction>
#include <QGroupBox>
#include <QTabBar>

namespace vellum::gui {

TFTorzsSDFCreator::TFTorzsSDFCreator(TFAlt_MainForm &mainForm, TFDM_Compo &dataModule)
    : TFInh_Torzs(mainForm, dataModule, QString::fromUtf8(core::kProjectTypes[3].windowCaption))
{
    setObjectName(QStringLiteral("FTorzsSDFCreator"));
    TSFotorzs()->setTabText(0, QStringLiteral("SDF options"));
    // The layout comes from one data source: the schema file or a table's fields.
    HideDestination();
    ActRefreshProps()->setVisible(false);
    SourceBox()->setTitle(QStringLiteral("Select schema as database/text file"));
}

std::vector<std::string> TFTorzsSDFCreator::TabCaptions() const
{
    return core::ReadUiTextTable(DataModule().SHSystem(), core::DBSDF_TABSET);
}

} // namespace vellum::gui
