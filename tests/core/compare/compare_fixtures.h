// Test tables for the compare tests: delimited text files in a fresh folder, and typed
// in-memory tables for the integer, float and Boolean rules.
#pragma once

#include "engine/memory_dataset.h"
#include "engine/text/delimited_text_dataset.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace vellum::core::test {

class TempFolder {
public:
    TempFolder()
    {
        m_path = std::filesystem::temp_directory_path() /
                 ("vellum_compare_" + std::to_string(::getpid()) + "_" + std::to_string(s_next++));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    std::string Path(const std::string &name = {}) const
    {
        return (m_path / name).string() + (name.empty() ? "/" : "");
    }

private:
    static inline int s_next = 0;
    std::filesystem::path m_path;
};

inline std::string ReadText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A delimited text table: the header line, then one line per record (";" separated).
inline std::unique_ptr<engine::TSdfDataSet>
CsvTable(const TempFolder &folder, const std::string &name, const std::vector<std::string> &lines)
{
    const std::string path = folder.Path(name);
    {
        std::ofstream out(path, std::ios::binary);
        for (const std::string &line : lines)
            out << line << "\r\n";
    }
    auto table = std::make_unique<engine::TSdfDataSet>();
    table->SetFileName(path);
    table->SetDelimiter(';');
    table->SetReadOnly(true);
    table->Open();
    return table;
}

// A typed table: one field of each given type, the rows given as values.
inline std::unique_ptr<engine::MemoryDataset>
TypedTable(const std::vector<std::pair<std::string, engine::FieldType>> &fields,
           const std::vector<std::vector<engine::Value>> &rows)
{
    std::vector<engine::FieldDef> defs;
    for (const auto &[name, type] : fields) {
        engine::FieldDef d;
        d.name = name;
        d.type = type;
        d.size = type == engine::FieldType::ftString ? 20 : 0;
        defs.push_back(d);
    }
    auto table = std::make_unique<engine::MemoryDataset>(defs);
    for (const auto &row : rows)
        table->AddRow(row);
    table->Open();
    return table;
}

} // namespace vellum::core::test
