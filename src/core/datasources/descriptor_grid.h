// The rows of the two-column grid that shows a descriptor in the project's property pages:
// one row per key line, with the chooser's captions and list texts for the known rows.
#pragma once

#include "core/datasources/chooser_texts.h"
#include "core/string_holder.h"

#include <string>
#include <vector>

namespace vellum::core {

struct DescriptorGridRow {
    std::string caption;
    std::string value;
};

// Rows 1.. of the grid (row 0 is the grid's title row), in the key order of [N].
std::vector<DescriptorGridRow> ShowDescriptorGrid(const TStringHolder &holder,
                                                  const std::string &descriptor,
                                                  const ChooserTexts &texts = {});

} // namespace vellum::core
