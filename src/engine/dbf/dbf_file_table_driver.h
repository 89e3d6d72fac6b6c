// The dBASE/FoxPro entry of the table file drivers: .dbf tables opened, created and deleted
// (with their memo and index files) for folder aliases and local SQL.
#pragma once

#include "engine/dbf/dbf_table.h"
#include "engine/file_table_drivers.h"

#include <vector>

namespace vellum::engine {

FileTableDriver DbfFileTableDriver();

// The dBASE (FoxPro when foxPro) field that holds values of a dataset field: numbers as N,
// text as C (longer than 254 characters or unsized blobs as memos), dates as D, date-times as
// D (dBASE) or T (FoxPro), Booleans as L, currency as N with 4 decimals (Y for FoxPro).
DbfFieldSpec DbfFieldSpecOf(const FieldDef &field, bool foxPro);

} // namespace vellum::engine
