// The Paradox entry of the table file drivers: .db tables opened, created from field
// definitions and deleted with their companion files.
#pragma once

#include "engine/file_table_drivers.h"
#include "engine/paradox/paradox_table.h"

#include <vector>

namespace vellum::engine {

FileTableDriver ParadoxFileTableDriver();

// The Paradox field of a dataset field definition (strings become alpha fields, memos memo
// blobs with a leader of the definition's size, ...); throws engine::Error for types that
// Paradox tables cannot hold.
ParadoxField ParadoxFieldFromDef(const FieldDef &def);

} // namespace vellum::engine
