// Shared helpers of the Paradox tests: sample files, and a temporary folder to copy them into.
#pragma once

#include "common/temp_folder.h"

#include <filesystem>
#include <string>

namespace vellum::engine::test {

inline std::string Data(const std::string &name)
{
    return std::string(VELLUM_TEST_DATA_DIR) + "/paradox/" + name;
}

class TempDir : public vellum::test::TempFolder {
public:
    // Copies a sample into the folder, writable.
    std::string Copy(const std::string &name) const
    {
        const std::filesystem::path to = Dir() / name;
        std::filesystem::copy_file(Data(name), to);
        std::filesystem::permissions(to, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
        return to.string();
    }
};

} // namespace vellum::engine::test
