// Printing a dataset's records as CSV with a header line (table dump, sql).
#pragma once

#include "engine/dataset.h"

#include <ostream>

namespace vellum::cli {

// From the first record, at most limit records (all when negative).
void PrintCsv(engine::Dataset &d, std::ostream &out, long long limit = -1);

} // namespace vellum::cli
