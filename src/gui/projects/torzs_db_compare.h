// TFTorzsDBCompare ("Database compare"): the compare project: the records of two data sources
// compared by key fields.
#pragma once

#include "gui/projects/torzs_form.h"

namespace vellum::gui {

class TFTorzsDBCompare : public TFInh_Torzs {
    Q_OBJECT
public:
    TFTorzsDBCompare(TFAlt_MainForm &mainForm, TFDM_Compo &dataModule);

protected:
    std::vector<std::string> TabCaptions() const override;
};

} // namespace vellum::gui
