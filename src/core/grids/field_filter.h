// The one-click filters of the listing: records whose field equals (include) or differs from
// (exclude) the current record's value, added to the dataset's filter with "and".
#pragma once

#include "engine/dataset.h"

#include <string>

namespace vellum::core {

// The filter text with the condition added: "(FIELD = 'value')" alone, or appended as
// " and (FIELD = 'value')". The value is quoted for the filter language (a quote doubled) and
// a field name that is not a plain word is bracketed, so that neither can change the
// expression.
std::string AddFieldCondition(const std::string &filter, const std::string &fieldName,
                              const std::string &value, bool exclude);

// Filters the dataset by its field's current edit text (include or exclude).
void FilterByField(engine::Dataset &dataset, const std::string &fieldName, bool exclude);
// Switches the filter off and empties its text.
void DropFilter(engine::Dataset &dataset);

} // namespace vellum::core
