// TFTorzsDBImpExp ("DataBase Import - Export"): the import/export project: records of the source
// copied into the destination, field by field, by the project's conversion rows.
#pragma once

#include "gui/projects/torzs_form.h"

namespace vellum::gui {

class TFTorzsDBImpExp : public TFInh_Torzs {
    Q_OBJECT
public:
    TFTorzsDBImpExp(TFAlt_MainForm &mainForm, TFDM_Compo &dataModule);

protected:
    std::vector<std::string> TabCaptions() const override;
};

} // namespace vellum::gui
