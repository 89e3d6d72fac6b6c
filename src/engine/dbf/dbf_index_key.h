// Keys of index files: a key expression's value as the bytes a compound (.cdx) or multiple
// (.mdx) index keeps, in the order the file's B-tree sorts them.
#pragma once

#include "engine/dbf/dbf_value.h"

#include <cstdint>
#include <string>

namespace vellum::engine {

class CodePage;
class DbfKeyExpression;

enum class DbfIndexFormat { Cdx, Mdx };

// The key type of an expression: 'C' text, 'N' number, 'D' date (and date-time), 'L' logical.
char DbfIndexKeyType(const DbfKeyExpression &key);

// A key with what sorts it: .cdx keys sort by their bytes; .mdx numbers and dates by value.
struct DbfSortableKey {
    std::string bytes;
    double number = 0;
    std::uint32_t record = 0; // from 1
};

// The key bytes of a value. keyLength counts every byte of the key (the null marker of a
// nullable .cdx key included). Text is encoded in the table's code page and padded with
// blanks; .cdx numbers are 8-byte order-preserving doubles (4-byte integers when the key is
// 4 bytes long), dates their Julian day; .mdx numbers are 12-byte decimal digits, dates an
// 8-byte Julian day double.
DbfSortableKey EncodeDbfIndexKey(DbfIndexFormat format, const DbfValue &value, char keyType,
                                 int keyLength, bool nullMarker, const CodePage &codePage);

// Orders keys as the file's tree does (ties by record number).
bool DbfIndexKeyLess(DbfIndexFormat format, char keyType, const DbfSortableKey &a,
                     const DbfSortableKey &b);
bool DbfIndexKeyEqual(DbfIndexFormat format, char keyType, const DbfSortableKey &a,
                      const DbfSortableKey &b);

} // namespace vellum::engine
