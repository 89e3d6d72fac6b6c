// The text of a cell and the save dialog of the exports.
#include "core/datasources/record_walk.h"

#include "engine/field.h"

namespace vellum::core::transfer {

std::string CellText(const engine::Field &f)
{
    return f.IsBlob() && engine::IsMemoType(f.DataType()) ? f.AsString() : f.DisplayText();
}

std::optional<std::string> ChooseSave(Interaction &interaction, const char *ext, const char *filter)
{
    FileChoice choice;
    choice.defaultExt = ext;
    choice.filter = filter;
    return interaction.ChooseSaveFile(choice);
}

} // namespace vellum::core::transfer
