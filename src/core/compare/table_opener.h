// Opens the table files that a compare of two files reads, by their path.
#pragma once

#include "engine/dataset.h"

#include <memory>
#include <string>

namespace vellum::core {

// Opens a table file for reading, by its extension: delimited text (.csv, .txt, .tab, .tsv;
// the first line holds the field names; separator "," unless given, TAB for .tab and .tsv).
// Throws core::Error naming the file for a kind of file that cannot be read.
std::unique_ptr<engine::Dataset> OpenTableFile(const std::string &path, char separator = '\0');

} // namespace vellum::core
