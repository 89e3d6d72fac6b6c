// The temporary folder of the SQL tests.
#pragma once

#include "common/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vellum::engine::test {

using TempFolder = vellum::test::TempFolder;

} // namespace vellum::engine::test
