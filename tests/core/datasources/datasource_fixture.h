// Shared test helpers: a temporary folder, small dBASE, FoxPro, text and SQLite tables made
// with the real drivers, and a session whose alias "files" is that folder.
#pragma once

#include "common/temp_folder.h"

#include "engine/dbf/dbf_dataset.h"
#include "engine/dbf/dbf_table.h"
#include "engine/session.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vellum::core::test {

using TempFolder = vellum::test::TempFolder;

inline void WriteText(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A table with ID (N 5), NAME (C 10) and AMOUNT (N 8.2) holding the rows given.
inline void MakeDbf(const std::string &path, const std::vector<std::pair<int, std::string>> &rows,
                    engine::DbfFlavor flavor = engine::DbfFlavor::DBase3)
{
    engine::DbfTable::Create(path, flavor,
                             {{"ID", 'N', 5, 0, false, false},
                              {"NAME", 'C', 10, 0, false, false},
                              {"AMOUNT", 'N', 8, 2, false, false}},
                             1250);
    engine::DbfDataset d;
    d.SetFileName(path);
    d.Open();
    for (const auto &[id, name] : rows) {
        d.Append();
        d.FieldByName("ID").SetAsInteger(id);
        d.FieldByName("NAME").SetAsString(name);
        d.FieldByName("AMOUNT").SetAsFloat(id * 1.5);
        d.Post();
    }
    d.Close();
}

// A session that knows the folder alias "files" and the SQLite alias "lite".
inline std::unique_ptr<engine::Session> MakeSession(const TempFolder &folder)
{
    engine::AliasStore aliases;
    aliases.Set(engine::Alias{"files", {{"DRIVER", "STANDARD"}, {"PATH", folder.Path()}}});
    aliases.Set(
        engine::Alias{"lite", {{"DRIVER", "SQLITE"}, {"DATABASE", folder.Path("db.sqlite")}}});
    return std::make_unique<engine::Session>(std::move(aliases));
}

} // namespace vellum::core::test
