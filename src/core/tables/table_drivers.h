// The file table drivers of the workbench: the engine's registry, and the driver of a table
// file by its type or extension.
#pragma once

#include "engine/file_table_drivers.h"

#include <string>

namespace vellum::core {

const engine::FileTableDrivers &TableDrivers();
// The driver that type names (one of kTableTypes, or a driver's own name such as "DBASE"),
// or without a type the driver of the file's extension; nullptr when the extension is not
// known. Throws core::Error for an unknown type.
const engine::FileTableDriver *DriverOfTable(const std::string &path, const std::string &type);

} // namespace vellum::core
