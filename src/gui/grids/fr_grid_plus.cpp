// The viewing frame around a TDBGridPlus.
#include "gui/grids/fr_grid_plus.h"

#include "gui/grids/db_grid_plus.h"

namespace vellum::gui {

TFR_GridPlus::TFR_GridPlus(QWidget *parent) : TFR_GridFrame(parent)
{
    setObjectName(QStringLiteral("FR_GridPlus"));
    auto *grid = new TDBGridPlus(this);
    grid->setObjectName(QStringLiteral("MyDBGridPlus"));
    PlaceGrid(grid);
    // The grid's background: silver, as the frame shows datasets for viewing.
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Base, QColor(192, 192, 192));
    grid->setPalette(palette);
}

} // namespace vellum::gui
