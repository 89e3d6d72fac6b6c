// Both formats are written whole, bottom-up: leaves packed full in key order, then each level
// of interior nodes over the one below, the root last.
#include "engine/dbf/dbf_index_writer.h"

#include "engine/dbf/dbf_bytes.h"
#include "engine/error.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>

namespace vellum::engine {

namespace {

// The size of one .cdx node; a leaf keeps 24 bytes of header before its packed entries, which
// leaves 488 bytes for the entries and the key bytes.
constexpr std::size_t kCdxNode = 512;
constexpr std::size_t kCdxLeafSpace = kCdxNode - 24;
constexpr std::size_t kCdxHeader = 1024;
constexpr std::size_t kCdxTagNameLength = 10;
// Written where a node has no left or right sibling.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::size_t kMdxPage = 512;
constexpr std::size_t kMdxBlock = 1024;
// The .mdx tag table starts at this offset and holds 32-byte entries. The 47 entries it allows end
// exactly at the fourth 512-byte page.
constexpr std::size_t kMdxTagTable = 544;
constexpr std::size_t kMdxMaxTags = 47;
// The offset of the FOR expression inside an .mdx tag header. The FOR text must end before the
// header's 1024 bytes do.
constexpr std::size_t kMdxFilter = 762;

[[noreturn]] void Fail(const std::string &what)
{
    throw Error(kErrGeneral, "Cannot write the index: " + what);
}

// The number of bits needed to write v, never less than 1: 0 and 1 give 1, 5 gives 3, 8 gives 4.
int BitsFor(std::uint64_t v)
{
    int bits = 1;
    while (v >>= 1)
        ++bits;
    return bits;
}

std::string Upper(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void PutBytes(std::string &b, std::size_t at, std::string_view bytes)
{
    b.replace(at, bytes.size(), bytes);
}

// The compact B-tree of one tag (or of the tag directory) as nodes laid out from file offset
// base; root receives the root node's offset. Leaves keep each key as the bytes that differ
// from the previous key of the leaf, without its trailing fill bytes, and pack record
// number, duplicate count and trailing count into a few bits.
std::string BuildCdxTree(const std::vector<DbfIndexKey> &keys, std::size_t keyLength, char fill,
                         std::uint32_t base, std::uint32_t &root)
{
    // Starts at 1 so that a tag with no keys still gets a record field at least one bit wide.
    std::uint32_t maxRecord = 1;
    for (const DbfIndexKey &k : keys)
        maxRecord = std::max(maxRecord, k.record);
    // Duplicate and trailing counts can each reach keyLength, so both get this many bits. For
    // example, keyLength 10 gives 4.
    const int countBits = BitsFor(keyLength);
    // The whole bytes that one entry's record, duplicate count and trailing count take. For
    // example, maxRecord 1000 needs 10 bits, plus 4 + 4 count bits, which is 18 bits and rounds up
    // to 3 bytes.
    const int infoBytes = (BitsFor(maxRecord) + 2 * countBits + 7) / 8;
    // The record field takes whatever the info bytes leave after the two counts, capped at 32
    // bits: with the numbers above, 24 - 8 = 16 bits.
    const int recordBits = std::min(32, infoBytes * 8 - 2 * countBits);

    struct Packed {
        std::size_t dup = 0, trail = 0;
    };
    std::vector<Packed> packed(keys.size());
    std::vector<std::pair<std::size_t, std::size_t>> leaves; // [first, last) of each leaf
    std::size_t first = 0, used = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string &key = keys[i].key;
        // Trailing fill bytes are not stored. A key made only of fill bytes has a trailing count
        // of keyLength and stores no bytes.
        const std::size_t end = key.find_last_not_of(fill);
        Packed p;
        p.trail = end == std::string::npos ? keyLength : keyLength - end - 1;
        auto cost = [&] {
            return static_cast<std::size_t>(infoBytes) + keyLength - p.dup - p.trail;
        };
        // The first key of a leaf is stored whole; only later keys share leading bytes with the
        // key before them.
        if (i > first) {
            const std::string &previous = keys[i - 1].key;
            while (p.dup < keyLength && key[p.dup] == previous[p.dup])
                ++p.dup;
            // Caps the shared prefix so that it never runs into this key's dropped tail or into
            // the previous key's dropped tail.
            p.dup = std::min({p.dup, keyLength - p.trail, keyLength - packed[i - 1].trail});
            // When the entry no longer fits, the leaf is closed before key i. The new leaf starts
            // with key i, which can share nothing, so dup is reset before its cost is counted.
            if (used + cost() > kCdxLeafSpace) {
                leaves.emplace_back(first, i);
                first = i;
                used = 0;
                p.dup = 0;
            }
        }
        packed[i] = p;
        used += cost();
    }
    // An empty tag still gets one empty leaf, so the tree always has a root node.
    if (first < keys.size() || keys.empty())
        leaves.emplace_back(first, keys.size());

    std::string nodes(leaves.size() * kCdxNode, '\0');
    struct Entry {
        const DbfIndexKey *last;
        std::uint32_t node;
    };
    std::vector<Entry> level;
    for (std::size_t n = 0; n < leaves.size(); ++n) {
        const auto offset = static_cast<std::uint32_t>(base + n * kCdxNode);
        std::string node(kCdxNode, '\0');
        const auto [from, to] = leaves[n];
        // Attribute bit 2 marks a leaf. Bit 1 marks the root, which a leaf is only when it is the
        // sole leaf.
        PutLE16(node, 0, static_cast<std::uint16_t>(2 | (leaves.size() == 1 ? 1 : 0)));
        PutLE16(node, 2, static_cast<std::uint16_t>(to - from));
        // Leaves are laid out one after another from base, so each sibling is exactly one node
        // away.
        PutLE32(node, 4, n == 0 ? kNone : offset - kCdxNode);
        PutLE32(node, 8, n + 1 == leaves.size() ? kNone : offset + kCdxNode);
        // The masks that select the record, duplicate and trailing fields from an entry's info
        // bytes. Bytes 20 to 23 then give each field's bit width and the info byte count.
        PutLE32(node, 14, static_cast<std::uint32_t>((1ULL << recordBits) - 1));
        node[18] = static_cast<char>((1 << countBits) - 1);
        node[19] = static_cast<char>((1 << countBits) - 1);
        node[20] = static_cast<char>(recordBits);
        node[21] = static_cast<char>(countBits);
        node[22] = static_cast<char>(countBits);
        node[23] = static_cast<char>(infoBytes);
        // Key bytes fill the node from its end downward, while info entries grow up from offset
        // 24. The gap left between them is the free space.
        std::size_t keyEnd = kCdxNode;
        for (std::size_t i = from; i < to; ++i) {
            const Packed &p = packed[i];
            const std::size_t stored = keyLength - p.dup - p.trail;
            keyEnd -= stored;
            PutBytes(node, keyEnd, std::string_view(keys[i].key).substr(p.dup, stored));
            // Packs the fields from the low bits up: the record, then the duplicate count, then
            // the trailing count. The result is written little-endian in infoBytes bytes.
            const std::uint64_t info =
                keys[i].record | (static_cast<std::uint64_t>(p.dup) << recordBits) |
                (static_cast<std::uint64_t>(p.trail) << (recordBits + countBits));
            for (int b = 0; b < infoBytes; ++b)
                node[24 + (i - from) * static_cast<std::size_t>(infoBytes) +
                     static_cast<std::size_t>(b)] = static_cast<char>((info >> (8 * b)) & 0xFF);
        }
        // The free byte count: what lies between the last info entry and the lowest stored key
        // bytes.
        PutLE16(node, 12,
                static_cast<std::uint16_t>(keyEnd - 24 -
                                           (to - from) * static_cast<std::size_t>(infoBytes)));
        PutBytes(nodes, n * kCdxNode, node);
        // A leaf's null last key only occurs when the tag has no keys. There is then a single
        // leaf, so the interior loop below never reads it.
        level.push_back({to > from ? &keys[to - 1] : nullptr, offset});
    }
    root = level.back().node;
    // Interior nodes: the full key and record of the last key below each child, and the
    // child's offset, both numbers big-endian.
    const std::size_t perNode = (kCdxNode - 12) / (keyLength + 8);
    while (level.size() > 1) {
        const std::size_t count = (level.size() + perNode - 1) / perNode;
        std::vector<Entry> next;
        for (std::size_t n = 0; n < count; ++n) {
            const auto offset = static_cast<std::uint32_t>(base + nodes.size());
            std::string node(kCdxNode, '\0');
            const std::size_t from = n * perNode, to = std::min(level.size(), from + perNode);
            // Interior nodes carry no leaf bit; only the single node of the top level is marked as
            // root.
            PutLE16(node, 0, static_cast<std::uint16_t>(count == 1 ? 1 : 0));
            PutLE16(node, 2, static_cast<std::uint16_t>(to - from));
            // Each level's nodes are appended in order, so their siblings are also one node apart.
            PutLE32(node, 4, n == 0 ? kNone : offset - kCdxNode);
            PutLE32(node, 8, n + 1 == count ? kNone : offset + kCdxNode);
            for (std::size_t i = from; i < to; ++i) {
                const std::size_t at = 12 + (i - from) * (keyLength + 8);
                PutBytes(node, at, level[i].last->key);
                PutBE32(node, at + keyLength, level[i].last->record);
                PutBE32(node, at + keyLength + 4, level[i].node);
            }
            nodes += node;
            // A parent entry describes its last child's last key, so every level above sorts by
            // the highest key under each node.
            next.push_back({level[to - 1].last, offset});
        }
        level.swap(next);
        root = level.back().node;
    }
    return nodes;
}

// Validates the name length (1 to 10) and the key length (1 to maxKey). Tag names of 11 characters
// or more would overflow the 10-byte name fields that both formats write.
void CheckTag(const DbfIndexTag &tag, std::size_t maxKey)
{
    if (tag.name.empty() || tag.name.size() > kCdxTagNameLength)
        Fail("the tag name \"" + tag.name + "\" is not 1 to 10 characters long");
    if (tag.keyLength < 1 || static_cast<std::size_t>(tag.keyLength) > maxKey)
        Fail("tag " + tag.name + " has a key of " + std::to_string(tag.keyLength) + " bytes");
}

void PutDate(std::string &b, std::size_t at)
{
    // Writes today's local date as three bytes: the year counted from 1900 (tm_year), the month
    // from 1 and the day.
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    b[at] = static_cast<char>(tm.tm_year);
    b[at + 1] = static_cast<char>(tm.tm_mon + 1);
    b[at + 2] = static_cast<char>(tm.tm_mday);
}

// An .mdx tag's B-tree from the end of file on; returns the root's page number. Leaves hold
// (record, key) items; an interior node holds (child page, last key below it) items and one
// more child page after them.
std::uint32_t AppendMdxTree(std::string &file, const std::vector<DbfIndexKey> &keys,
                            std::size_t keyLength, std::size_t itemLength, std::size_t perBlock)
{
    struct Entry {
        const DbfIndexKey *last;
        std::uint32_t page;
    };
    std::vector<Entry> level;
    // Always at least one leaf block, so an empty tag has a root page too.
    const std::size_t leafCount = std::max<std::size_t>(1, (keys.size() + perBlock - 1) / perBlock);
    for (std::size_t n = 0; n < leafCount; ++n) {
        const std::size_t from = n * perBlock, to = std::min(keys.size(), from + perBlock);
        std::string block(kMdxBlock, '\0');
        PutLE32(block, 0, static_cast<std::uint32_t>(to - from));
        for (std::size_t i = from; i < to; ++i) {
            // Leaf items start after an 8-byte block header: each is a 4-byte record followed by
            // the key, padded to itemLength.
            const std::size_t at = 8 + (i - from) * itemLength;
            PutLE32(block, at, keys[i].record);
            PutBytes(block, at + 4, std::string_view(keys[i].key).substr(0, keyLength));
        }
        level.push_back({to > from ? &keys[to - 1] : nullptr,
                         static_cast<std::uint32_t>(file.size() / kMdxPage)});
        file += block;
    }
    while (level.size() > 1) {
        // Children spread evenly, so that no node is left with a single child.
        const std::size_t count = (level.size() + perBlock) / (perBlock + 1);
        std::vector<Entry> next;
        std::size_t from = 0;
        for (std::size_t n = 0; n < count; ++n) {
            // Spreads the remainder over the first nodes: 103 children in 3 nodes get 35, 34 and
            // 34.
            const std::size_t size = level.size() / count + (n < level.size() % count ? 1 : 0);
            const std::size_t to = from + size;
            std::string block(kMdxBlock, '\0');
            // The block stores its key count, which is one less than its child count.
            PutLE32(block, 0, static_cast<std::uint32_t>(size - 1));
            for (std::size_t i = from; i < to; ++i) {
                const std::size_t at = 8 + (i - from) * itemLength;
                PutLE32(block, at, level[i].page);
                // The last child of the block is the extra pointer, so it is written without a
                // key.
                if (i + 1 < to)
                    PutBytes(block, at + 4,
                             std::string_view(level[i].last->key).substr(0, keyLength));
            }
            next.push_back(
                {level[to - 1].last, static_cast<std::uint32_t>(file.size() / kMdxPage)});
            file += block;
            from = to;
        }
        level.swap(next);
    }
    return level.back().page;
}

} // namespace

std::string BuildCdxFile(const std::vector<DbfIndexTagKeys> &tags)
{
    for (const DbfIndexTagKeys &t : tags) {
        // .cdx keys may be up to 240 bytes long.
        CheckTag(t.tag, 240);
        // Both expressions, each with its zero terminator, must fit in the expression pool that
        // takes the header's second 512 bytes.
        if (t.tag.expression.size() + t.tag.forExpression.size() + 2 > kCdxHeader - 512)
            Fail("the expressions of tag " + t.tag.name + " are too long");
    }
    // The directory's size depends on the offsets it holds: lay out until it stays put.
    std::size_t directoryNodes = 1;
    // Tag header offsets depend on how many directory nodes come before them, and the directory's
    // node count depends on those offsets. The loop lays the file out with a guess, rebuilds the
    // directory tree, and retries until the node count matches the guess.
    for (;;) {
        std::string file(kCdxHeader + directoryNodes * kCdxNode, '\0');
        std::vector<DbfIndexKey> directory;
        for (const DbfIndexTagKeys &t : tags) {
            // Each tag takes a 1024-byte header followed by its tree.
            const auto header = static_cast<std::uint32_t>(file.size());
            file.resize(file.size() + kCdxHeader);
            std::uint32_t root = 0;
            file += BuildCdxTree(t.keys, static_cast<std::size_t>(t.tag.keyLength),
                                 t.tag.keyType == 'C' ? ' ' : '\0',
                                 static_cast<std::uint32_t>(file.size()), root);
            const DbfIndexTag &tag = t.tag;
            std::string h(kCdxHeader, '\0');
            PutLE32(h, 0, root);
            PutLE16(h, 12, static_cast<std::uint16_t>(tag.keyLength));
            // The flags byte holds a fixed 0x60 plus one bit each for unique, nullable, candidate
            // and a FOR clause.
            h[14] = static_cast<char>(0x60 | (tag.unique ? 0x01 : 0) |
                                      (tag.nullableKey ? 0x02 : 0) | (tag.candidate ? 0x04 : 0) |
                                      (tag.forExpression.empty() ? 0 : 0x08));
            h[15] = 1;
            PutLE16(h, 502, tag.descending ? 1 : 0);
            // The key expression sits at the start of the pool at 512, and the FOR expression
            // follows right after it. Both lengths include a terminator, which is the zero already
            // in the header.
            const auto keyPool = static_cast<std::uint16_t>(tag.expression.size() + 1);
            PutLE16(h, 504, keyPool);
            PutLE16(h, 506, static_cast<std::uint16_t>(tag.forExpression.size() + 1));
            PutLE16(h, 508, 0);
            PutLE16(h, 510, keyPool);
            PutBytes(h, 512, tag.expression);
            PutBytes(h, 512 + keyPool, tag.forExpression);
            PutBytes(file, header, h);
            // Directory keys are the upper-case tag names blank-padded to 10 bytes. Each key's
            // record field carries its tag header's offset.
            std::string name = Upper(tag.name);
            name.resize(kCdxTagNameLength, ' ');
            directory.push_back({name, header});
        }
        // The directory tree must be in key order. Sorting also puts duplicate names side by side,
        // so checking neighbours is enough to find them.
        std::sort(directory.begin(), directory.end(),
                  [](const DbfIndexKey &a, const DbfIndexKey &b) { return a.key < b.key; });
        for (std::size_t i = 1; i < directory.size(); ++i)
            if (directory[i].key == directory[i - 1].key)
                Fail("two tags are named " + directory[i].key);
        std::uint32_t root = 0;
        const std::string nodes = BuildCdxTree(directory, kCdxTagNameLength, ' ', kCdxHeader, root);
        // A count that changed means the tag headers moved, so the whole file is laid out again
        // with the new count.
        if (nodes.size() != directoryNodes * kCdxNode) {
            directoryNodes = nodes.size() / kCdxNode;
            continue;
        }
        PutBytes(file, kCdxHeader, nodes);
        // The file's first 1024 bytes are the directory's own tag header, with 10-byte name keys.
        PutLE32(file, 0, root);
        PutLE16(file, 12, static_cast<std::uint16_t>(kCdxTagNameLength));
        file[14] = static_cast<char>(0xE0);
        file[15] = 1;
        PutLE16(file, 504, 1);
        PutLE16(file, 506, 1);
        PutLE16(file, 510, 1);
        return file;
    }
}

std::string BuildMdxFile(const std::vector<DbfIndexTagKeys> &tags, std::string_view tableName)
{
    if (tags.size() > kMdxMaxTags)
        Fail("a multiple index holds at most 47 tags");
    // The file starts with four pages: the file header, and the tag table from offset 544.
    std::string file(4 * kMdxPage, '\0');
    file[0] = 2;
    PutDate(file, 1);
    // The table name is cut to 15 characters and upper-cased.
    PutBytes(file, 4, Upper(std::string(tableName.substr(0, 15))));
    // The block size, in pages (2) and in bytes.
    PutLE16(file, 20, kMdxBlock / kMdxPage);
    PutLE16(file, 22, kMdxBlock);
    file[24] = 1; // production index
    file[25] = 48;
    file[26] = 32;
    // The tag count.
    PutLE16(file, 28, static_cast<std::uint16_t>(tags.size()));
    PutDate(file, 44);
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const DbfIndexTag &tag = tags[i].tag;
        // .mdx keys are limited to 100 bytes.
        CheckTag(tag, 100);
        if (tag.expression.size() > 220 || tag.forExpression.size() >= kMdxBlock - kMdxFilter)
            Fail("the expressions of tag " + tag.name + " are too long");
        const auto keyLength = static_cast<std::size_t>(tag.keyLength);
        // The record plus the key, rounded up to a multiple of 4. For example, keyLength 10 gives
        // 14, rounded to 16, and perBlock = 1012 / 16 = 63.
        const std::size_t itemLength = (keyLength + 4 + 3) / 4 * 4;
        const std::size_t perBlock = (kMdxBlock - 12) / itemLength;
        // The tag's header block comes first, and its tree is appended right after it.
        const auto headerPage = static_cast<std::uint32_t>(file.size() / kMdxPage);
        file.resize(file.size() + kMdxBlock);
        const std::uint32_t root =
            AppendMdxTree(file, tags[i].keys, keyLength, itemLength, perBlock);
        std::string h(kMdxBlock, '\0');
        PutLE32(h, 0, root);
        // The number of pages from the tag header to the end of the file, counting the header and
        // the tree.
        PutLE32(h, 4, static_cast<std::uint32_t>(file.size() / kMdxPage) - headerPage);
        h[8] = static_cast<char>(0x10 | (tag.descending ? 0x08 : 0) | (tag.unique ? 0x40 : 0));
        h[9] = tag.keyType;
        h[11] = 0x1B;
        PutLE16(h, 12, static_cast<std::uint16_t>(keyLength));
        PutLE16(h, 14, static_cast<std::uint16_t>(perBlock));
        PutLE16(h, 18, static_cast<std::uint16_t>(itemLength));
        h[20] = 1;
        h[23] = tag.unique ? 1 : 0;
        PutBytes(h, 24, tag.expression);
        h[245] = tag.forExpression.empty() ? 0 : 1;
        // Set only when the tag has keys.
        h[246] = tags[i].keys.empty() ? 0 : 1;
        PutLE32(h, 248, root);
        PutLE32(h, 252, root);
        PutDate(h, 257);
        PutBytes(h, kMdxFilter, tag.forExpression);
        PutBytes(file, headerPage * kMdxPage, h);

        // Table entries are kept in tag order, 32 bytes each.
        const std::size_t entry = kMdxTagTable + i * 32;
        PutLE32(file, entry, headerPage);
        PutBytes(file, entry + 4, Upper(tag.name));
        file[entry + 15] = 0x10;
        file[entry + 19] = 2;
        file[entry + 20] = tag.keyType;
        // The tag table is also a binary tree by name, grown in tag order from the first.
        if (i > 0) {
            std::size_t at = 0;
            for (;;) {
                const std::size_t node = kMdxTagTable + at * 32;
                const bool left = Upper(tag.name) < Upper(tags[at].tag.name);
                const auto child = static_cast<std::uint8_t>(file[node + (left ? 16 : 17)]);
                if (child == 0) {
                    file[node + (left ? 16 : 17)] = static_cast<char>(i + 1);
                    file[entry + 18] = static_cast<char>(at + 1);
                    break;
                }
                at = child - 1u;
            }
        }
    }
    // The page count of the whole file, which is also the first free page after it.
    PutLE32(file, 32, static_cast<std::uint32_t>(file.size() / kMdxPage));
    return file;
}

} // namespace vellum::engine
