// The ASCII table driver of file tables (.txt data with a .sch schema beside it) and the
// operations on its pair of files: create, pack, rename, delete.
#pragma once

#include "engine/field.h"
#include "engine/file_table_drivers.h"

#include <string>
#include <vector>

namespace vellum::engine {

// Driver "ASCII" for ".txt" files that have a table schema file beside them.
FileTableDriver AsciiFileTableDriver();

// True when the path is a .txt file with a table schema (.sch with FILETYPE or FIELDn keys)
// beside it.
bool IsAsciiTablePath(const std::string &path);

struct AsciiCreateOptions {
    bool fixed = false;
    int codePage = 1252;
    char delimiter = '"';
    char separator = ',';
};

// Writes the schema file and an empty data file for the fields (each through a temporary file
// and a rename). Throws engine::Error when a field cannot be held or the table exists.
void CreateAsciiTable(const std::string &path, const std::vector<FieldDef> &fields,
                      const AsciiCreateOptions &options = {});
// Rewrites the data file from the records' values (blank lines dropped, fixed records padded).
void PackAsciiTable(const std::string &path);
// Deletes the data file and its schema file.
void DeleteAsciiTable(const std::string &path);
// Renames both files; newName is a name (in the same folder, ".txt" added when it has no
// extension) or a path. Returns the new data file's path.
std::string RenameAsciiTable(const std::string &path, const std::string &newName);

} // namespace vellum::engine
