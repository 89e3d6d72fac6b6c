// engine::FileTableDrivers: the drivers of table files that a folder alias offers (by file
// extension) to local SQL and to table opening; each driver opens, creates and deletes its
// files. A driver built on RecordDataset plugs in with one entry.
#pragma once

#include "engine/field.h"
#include "engine/record_dataset.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::engine {

struct FileTableDriver {
    std::vector<std::string> names;      // "DELIMITED", ... (the alias's DEFAULT DRIVER)
    std::vector<std::string> extensions; // lower case with the dot: ".csv"
    // When set, the driver takes a file of its extensions only when this says yes (an ASCII
    // table is a .txt file with a schema beside it); ForPath prefers such a driver.
    std::function<bool(const std::string &path)> accepts;
    // Opens (not yet activated) the table of a file.
    std::function<std::unique_ptr<RecordDataset>(const std::string &path)> open;
    // Creates an empty table file with the fields (absent: the driver cannot create tables).
    std::function<void(const std::string &path, const std::vector<FieldDef> &fields)> create;
    // Creation for entries whose names make different kinds of file (DBASE, FOXPRO): called
    // instead of create with the name the table is made under (absent: create).
    std::function<void(const std::string &path, const std::vector<FieldDef> &fields,
                       std::string_view name)>
        createAs;
    // Deletes the table's files (absent: the file itself).
    std::function<void(const std::string &path)> remove;
};

class FileTableDrivers {
public:
    // The drivers built into the engine.
    static FileTableDrivers Standard();

    void Add(FileTableDriver driver) { m_drivers.push_back(std::move(driver)); }
    // By extension, ignoring case; of the drivers of one extension, one that accepts the file.
    const FileTableDriver *ForPath(std::string_view path) const;
    const FileTableDriver *ByName(std::string_view name) const; // ignoring case
    std::vector<std::string> Extensions() const;

private:
    std::vector<FileTableDriver> m_drivers;
};

} // namespace vellum::engine
