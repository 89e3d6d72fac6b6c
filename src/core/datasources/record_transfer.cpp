// The records an export writes: the selected rows or all of them.
#include "core/datasources/record_transfer.h"

namespace vellum::core {

std::vector<engine::Bookmark> RecordsToExport(const TransferGrid &grid, Interaction &interaction)
{
    if (grid.selected.empty())
        return {};
    if (interaction.Confirm("The dataset includes selected records.\r\nCsak ezeket mozgatja át?"))
        return grid.selected;
    return {};
}

} // namespace vellum::core
