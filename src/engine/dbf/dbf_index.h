// Index tags of dBASE and FoxPro tables: tag names, key expressions and flags read from
// production .mdx files, structural/compound .cdx files and single .ndx files.
#pragma once

#include <string>
#include <vector>

namespace vellum::engine {

struct DbfIndexTag {
    std::string name;
    std::string expression;    // the key expression as stored
    std::string forExpression; // the filter of the tag, when it has one
    bool unique = false;
    bool descending = false;
    bool candidate = false; // FoxPro candidate key: unique and not null, shown as primary
    char keyType = 'C';
    std::string file; // the index file the tag lives in
};

// Each throws engine::Error naming the file when it is damaged.
std::vector<DbfIndexTag> ReadMdxTags(const std::string &path);
std::vector<DbfIndexTag> ReadCdxTags(const std::string &path);
DbfIndexTag ReadNdxTag(const std::string &path);

// The tags of the production (.mdx) or structural (.cdx) index beside a table, whether or
// not the table's header still marks it attached; empty when there is no such file.
std::vector<DbfIndexTag> ReadProductionTags(const std::string &tablePath);

} // namespace vellum::engine
