// TFTorzsSDFCreator ("SDF Creator"): the SDF creator project: a fixed-width text file read as
// fields laid out on a ruler.
#pragma once

#include "gui/projects/torzs_form.h"

namespace vellum::gui {

class TFTorzsSDFCreator : public TFInh_Torzs {
    Q_OBJECT
public:
    TFTorzsSDFCreator(TFAlt_MainForm &mainForm, TFDM_Compo &dataModule);

protected:
    std::vector<std::string> TabCaptions() const override;
};

} // namespace vellum::gui
