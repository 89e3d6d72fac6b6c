// A fresh temporary folder per test, removed afterwards.
#pragma once

#include "common/temp_folder.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace vellum::core::test {

// The folder path of an empty name ends with "/": callers append file names to it.
class TempFolder : public vellum::test::TempFolder {
public:
    std::string Path(const std::string &name = {}) const
    {
        return name.empty() ? vellum::test::TempFolder::Path() + "/"
                            : vellum::test::TempFolder::Path(name);
    }
};

} // namespace vellum::core::test
