// Writes whole index files: a compound index (.cdx) with its tag directory and compact
// B-trees, or a multiple index (.mdx) with its tag table and B-tree blocks.
#pragma once

#include "engine/dbf/dbf_index.h"

#include <string>
#include <string_view>
#include <vector>

namespace vellum::engine {

// A tag and its keys in the order the file keeps them (records from 1). The tag gives the
// name, expressions, flags, key type and key length.
struct DbfIndexTagKeys {
    DbfIndexTag tag;
    std::vector<DbfIndexKey> keys;
};

// The bytes of a .cdx file holding the tags (at most 240-byte keys; tag names up to 10).
std::string BuildCdxFile(const std::vector<DbfIndexTagKeys> &tags);

// The bytes of an .mdx file holding the tags (at most 47; tag names up to 10 characters)
// for the table named tableName (without folder and extension), dated today.
std::string BuildMdxFile(const std::vector<DbfIndexTagKeys> &tags, std::string_view tableName);

} // namespace vellum::engine
