// Shared helpers of the dBASE/FoxPro tests: fixtures copied into a temporary folder.
#pragma once

#include "common/temp_folder.h"
#include "engine/dbf/dbf_dataset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vellum::engine::test {

inline std::string DbfFixture(const std::string &name)
{
    return std::string(VELLUM_TEST_DATA_DIR) + "/dbf/" + name;
}

// A temporary folder that is removed with its contents, with the fixtures copied into it.
class TempFolder : public vellum::test::TempFolder {
public:
    std::string File(const std::string &name) const { return (Dir() / name).string(); }
    // Copies a fixture and every companion (same base name) into the folder.
    std::string Copy(const std::string &table) const
    {
        const std::filesystem::path source(DbfFixture(table));
        for (const auto &entry : std::filesystem::directory_iterator(source.parent_path()))
            if (entry.path().stem() == source.stem())
                std::filesystem::copy_file(entry.path(), Dir() / entry.path().filename());
        return File(table);
    }
    std::size_t Count() const
    {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(Dir()),
                                                      std::filesystem::directory_iterator()));
    }
};

inline std::string ReadBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The texts of one field over the records of the dataset's current view.
inline std::vector<std::string> Column(Dataset &ds, const std::string &field)
{
    std::vector<std::string> out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out.push_back(ds.FieldByName(field).AsString());
    return out;
}

} // namespace vellum::engine::test
