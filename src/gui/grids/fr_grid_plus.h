// TFR_GridPlus: the viewing frame: a TDBGridPlus with the frame's status bar and popup.
#pragma once

#include "gui/grids/grid_frame.h"

namespace vellum::gui {

class TFR_GridPlus : public TFR_GridFrame {
    Q_OBJECT
public:
    explicit TFR_GridPlus(QWidget *parent = nullptr);
    TDBGridPlus *MyDBGridPlus() const { return Grid(); }
};

} // namespace vellum::gui
