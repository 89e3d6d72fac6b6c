// Index tags of dBASE and FoxPro tables: tag names, key expressions and flags read from
// production .mdx files, structural/compound .cdx files and single .ndx files.
#pragma once

#include <cstdint>
#include <memory>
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
    int keyLength = 0;        // bytes of a key in the file (a null marker included)
    bool nullableKey = false; // .cdx: keys start with a null marker byte
    std::string file;         // the index file the tag lives in
    std::uint32_t header = 0; // offset of the tag's header in the file
};

// One key of a tag as the file keeps it, with its record number (from 1).
struct DbfIndexKey {
    std::string key;
    std::uint32_t record = 0;
    friend bool operator==(const DbfIndexKey &, const DbfIndexKey &) = default;
};

// Each throws engine::Error naming the file when it is damaged.
std::vector<DbfIndexTag> ReadMdxTags(const std::string &path);
std::vector<DbfIndexTag> ReadCdxTags(const std::string &path);
DbfIndexTag ReadNdxTag(const std::string &path);

// Every key of a .cdx or .mdx tag in the order of its leaves. Compact .cdx leaves drop
// trailing blanks: keyType 'C' fills them with spaces, other key types with zero bytes.
// Throws engine::Error naming the file when the tree is damaged.
std::vector<DbfIndexKey> ReadIndexTagKeys(const DbfIndexTag &tag, char keyType);

// The record numbers (from 1) of a .cdx or .mdx tag's keys in the order of its leaves, without
// the keys: the cheap way to walk a table in an index's order. Throws engine::Error naming the
// file when the tree is damaged.
std::vector<std::uint32_t> ReadIndexTagRecords(const DbfIndexTag &tag);

// The same walk a piece at a time: Next appends at least want record numbers (fewer at the
// end) and answers whether more may follow. The index file is mapped, not read.
class DbfIndexWalker {
public:
    explicit DbfIndexWalker(const DbfIndexTag &tag);
    ~DbfIndexWalker();
    bool Next(std::vector<std::uint32_t> &out, std::size_t want);

private:
    struct Tree;
    std::string m_path;
    std::unique_ptr<Tree> m_tree;
};

// The tags of the production (.mdx) or structural (.cdx) index beside a table, whether or
// not the table's header still marks it attached; empty when there is no such file.
std::vector<DbfIndexTag> ReadProductionTags(const std::string &tablePath);

} // namespace vellum::engine
