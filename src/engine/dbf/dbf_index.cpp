// Reads the header pages of index files: enough to list tags and evaluate their keys.
#include "engine/dbf/dbf_index.h"

#include "engine/dbf/dbf_bytes.h"
#include "engine/dbf/dbf_table.h"
#include "engine/error.h"
#include "engine/file_io.h"
#include "engine/mapped_file.h"

#include <algorithm>
#include <set>

namespace vellum::engine {

namespace {

// Every damage check in this file ends here, so a caller sees one error kind (kErrBadFile) naming
// the file, whatever the check was.
[[noreturn]] void Fail(const std::string &path, const std::string &what)
{
    throw Error(kErrBadFile, "Index file \"" + path + "\" is damaged: " + what);
}

// Cuts the bytes at the first zero byte, then drops trailing spaces and zeros and leading spaces:
// "  NAME  \0xx" gives "NAME", and bytes that start with a zero give "".
std::string CString(std::string_view bytes)
{
    std::string s(bytes.substr(0, bytes.find('\0')));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    while (!s.empty() && s.front() == ' ')
        s.erase(0, 1);
    return s;
}

// Compact nodes are 512 bytes and sit at multiples of 512; every pointer check below tests both
// the alignment and that a whole node fits in the file.
constexpr std::size_t kCdxNode = 512;
constexpr std::size_t kMdxTagHeader = 1024; // a tag header block
constexpr std::size_t kMdxFilter = 762;     // the FOR expression in a tag header

// Keys of one compact leaf node: (key bytes, record number).
void ReadCdxLeaf(const std::string &path, std::string_view node, int keyLength, char trailByte,
                 std::vector<std::pair<std::string, std::uint32_t>> &out)
{
    // Leaf layout as read here: key count at 2, record mask at 14, the bit widths and info size at
    // 20 to 23, and the packed info entries from byte 24. Key bytes are packed downward from the
    // end of the node.
    const std::uint32_t count = GetLE16(node, 2);
    const std::uint32_t recMask = GetLE32(node, 14);
    const int recBits = static_cast<std::uint8_t>(node[20]);
    const int dupBits = static_cast<std::uint8_t>(node[21]);
    const int trailBits = static_cast<std::uint8_t>(node[22]);
    const int infoBytes = static_cast<std::uint8_t>(node[23]);
    // The info is gathered into a 64-bit integer, so it may be at most 8 bytes, and the three
    // widths must fit in it. The info table must also fit in the node.
    if (infoBytes < 1 || infoBytes > 8 || recBits + dupBits + trailBits > 64 || dupBits > 16 ||
        trailBits > 16 || 24 + static_cast<std::size_t>(count) * infoBytes > kCdxNode)
        Fail(path, "a leaf node has impossible key sizes");
    // keyEnd moves down as each key's stored bytes are taken from the node's tail, so the first
    // key's bytes lie nearest the end of the node.
    std::size_t keyEnd = kCdxNode;
    // Starts as all fill bytes, so a first key that claims shared leading bytes takes fill bytes
    // for them.
    std::string previous(static_cast<std::size_t>(keyLength), trailByte);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint64_t info = 0;
        for (int b = 0; b < infoBytes; ++b)
            info |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(
                        node[24 + i * static_cast<std::size_t>(infoBytes) +
                             static_cast<std::size_t>(b)]))
                    << (8 * b);
        // The info splits from the low bits up: the record number under recMask, then dupBits
        // giving how many leading bytes repeat the previous key, then trailBits giving how many
        // fill bytes were dropped at the end.
        const auto rec = static_cast<std::uint32_t>(info & recMask);
        const auto dup = static_cast<int>((info >> recBits) & ((1u << dupBits) - 1));
        const auto trail =
            static_cast<int>((info >> (recBits + dupBits)) & ((1u << trailBits) - 1));
        // Example: keyLength 10, dup 3, trail 4 leaves 3 stored bytes. The key is the previous
        // key's first 3 bytes, then 3 bytes from the node, then 4 fill bytes.
        const int stored = keyLength - dup - trail;
        // The stored bytes must stay above the info table, so key bytes and info entries never
        // overlap, and the subtraction cannot wrap.
        if (stored < 0 || static_cast<std::size_t>(stored) > keyEnd ||
            keyEnd - static_cast<std::size_t>(stored) <
                24 + count * static_cast<std::size_t>(infoBytes))
            Fail(path, "a leaf node's keys overlap");
        keyEnd -= static_cast<std::size_t>(stored);
        std::string key = previous.substr(0, static_cast<std::size_t>(dup));
        key.append(node.substr(keyEnd, static_cast<std::size_t>(stored)));
        key.append(static_cast<std::size_t>(trail), trailByte);
        // Kept for the next entry, whose shared leading bytes come from this key.
        previous = key;
        out.emplace_back(std::move(key), rec);
    }
}

// Every key of the B-tree whose root is at rootOffset, in order.
std::vector<std::pair<std::string, std::uint32_t>>
ReadCdxKeys(const std::string &path, std::string_view file, std::uint32_t rootOffset, int keyLength)
{
    std::vector<std::pair<std::string, std::uint32_t>> keys;
    // Any node reached twice is an error, so a loop in the pointers fails instead of running
    // forever.
    std::set<std::uint32_t> visited;
    std::uint32_t offset = rootOffset;
    // Down the leftmost branch to the first leaf.
    for (;;) {
        if (offset % kCdxNode != 0 || offset + kCdxNode > file.size() ||
            !visited.insert(offset).second)
            Fail(path, "a node pointer is out of range");
        const std::string_view node = file.substr(offset, kCdxNode);
        // Bit 2 of the node's attribute word marks a leaf, which ends the descent.
        if (GetLE16(node, 0) & 2)
            break;
        // An interior node with no keys means an empty tree, and the result is an empty list.
        if (GetLE16(node, 2) == 0)
            return keys;
        // Interior entries follow a 12-byte node header as key bytes, a 4-byte record and a 4-byte
        // big-endian child pointer. Taking the first entry's child follows the leftmost branch.
        offset = GetBE32(node, 12 + static_cast<std::size_t>(keyLength) + 4);
    }
    // Along the leaves by their right-sibling pointers.
    for (;;) {
        const std::string_view node = file.substr(offset, kCdxNode);
        // Directory keys are tag names, so dropped trailing bytes are filled with spaces.
        ReadCdxLeaf(path, node, keyLength, ' ', keys);
        const std::uint32_t right = GetLE32(node, 8);
        // A right pointer of 0xFFFFFFFF marks the last leaf.
        if (right == 0xFFFFFFFFu)
            break;
        if (right % kCdxNode != 0 || right + kCdxNode > file.size() ||
            !visited.insert(right).second)
            Fail(path, "a sibling pointer is out of range");
        offset = right;
    }
    return keys;
}

// Bounds recursion and descent on any tree, however its pointers are laid out.
constexpr int kMaxTreeDepth = 32;

// Walks a compact B-tree depth-first through its interior entries, checking that each entry
// holds the last key below it and that the leaves are linked in key order.
class CdxTreeReader {
public:
    // m_path is held by reference, so the caller's string must outlive the reader. fill is the
    // byte that restores the trailing bytes each leaf drops.
    CdxTreeReader(const std::string &path, std::string_view file, int keyLength, char fill)
        : m_path(path), m_file(file), m_keyLength(keyLength), m_fill(fill)
    {
    }

    std::vector<std::pair<std::string, std::uint32_t>> Read(std::uint32_t root)
    {
        // With at most 240 key bytes, one interior entry of keyLength + 8 bytes fits after the
        // 12-byte header of a 512-byte node.
        if (m_keyLength < 1 || m_keyLength > 240)
            Fail(m_path, "the key length is " + std::to_string(m_keyLength));
        Walk(root, 0);
        // m_nextLeaf holds the right pointer of the last leaf read, which must end the chain.
        if (m_nextLeaf != 0xFFFFFFFFu)
            Fail(m_path, "the last leaf points to a further node");
        return std::move(m_keys);
    }

private:
    void Walk(std::uint32_t offset, int depth)
    {
        if (depth > kMaxTreeDepth || offset % kCdxNode != 0 || offset + kCdxNode > m_file.size() ||
            !m_visited.insert(offset).second)
            Fail(m_path, "a node pointer is out of range");
        const std::string_view node = m_file.substr(offset, kCdxNode);
        if (GetLE16(node, 0) & 2) {
            // Each leaf reached depth-first must be the one the previous leaf named as its right
            // sibling. The value 0 exempts the first leaf.
            if (m_nextLeaf != 0 && m_nextLeaf != offset)
                Fail(m_path, "the leaves are not linked in key order");
            ReadCdxLeaf(m_path, node, m_keyLength, m_fill, m_keys);
            m_nextLeaf = GetLE32(node, 8);
            return;
        }
        const std::size_t entry = static_cast<std::size_t>(m_keyLength) + 8;
        const std::uint32_t count = GetLE16(node, 2);
        // Entries start at 12 and are keyLength + 8 bytes each; all of them must fit inside the
        // node.
        if (12 + count * entry > kCdxNode)
            Fail(m_path, "an interior node holds more keys than fit");
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t at = 12 + i * entry;
            const std::size_t before = m_keys.size();
            // The child pointer sits 4 bytes after the key, past the big-endian record number at
            // at + keyLength.
            Walk(GetBE32(node, at + static_cast<std::size_t>(m_keyLength) + 4), depth + 1);
            // After the child's subtree is read, the last key appended must equal this entry's key
            // bytes and record number. A subtree that added no keys also fails.
            if (m_keys.size() == before ||
                m_keys.back().first != node.substr(at, static_cast<std::size_t>(m_keyLength)) ||
                m_keys.back().second != GetBE32(node, at + static_cast<std::size_t>(m_keyLength)))
                Fail(m_path, "an interior key does not match the last key below it");
        }
    }

    const std::string &m_path;
    std::string_view m_file;
    int m_keyLength;
    char m_fill;
    std::set<std::uint32_t> m_visited;
    std::uint32_t m_nextLeaf = 0; // 0: the first leaf is still to come
    std::vector<std::pair<std::string, std::uint32_t>> m_keys;
};

// Every key of a multiple index tag: a B-tree of blocks whose interior nodes hold one more
// child pointer than keys (each key the last one below its child), and whose leaves hold
// record numbers.
class MdxTreeReader {
public:
    // Reads the tag header: the root page at 0, the key length at 12 and the item length at 18.
    // The block size comes from the file header at 22 and is never taken below 512.
    MdxTreeReader(const std::string &path, std::string_view file, std::uint32_t headerOffset)
        : m_path(path), m_file(file)
    {
        const std::string_view h = file.substr(headerOffset, 24);
        m_root = GetLE32(h, 0);
        m_keyLength = GetLE16(h, 12);
        m_itemLength = GetLE16(h, 18);
        m_blockSize = std::max<std::size_t>(GetLE16(file, 22), 512);
        // An item holds a 4-byte record or child number before its key, so it needs key + 4 bytes.
        // A block must hold the 8-byte node header, one item and the 4-byte pointer slot after the
        // items.
        if (m_keyLength < 1 || m_itemLength < m_keyLength + 4 || m_blockSize > 32768 ||
            m_itemLength + 12 > m_blockSize)
            Fail(path, "a tag has impossible key sizes");
    }

    std::vector<DbfIndexKey> Read()
    {
        Walk(m_root, 0);
        return std::move(m_keys);
    }

private:
    void Walk(std::uint32_t page, int depth)
    {
        // Pages count in 512-byte units, so page 3 starts at byte 1536. Page 0 is rejected, since
        // it would point at the file header.
        const std::uint64_t offset = static_cast<std::uint64_t>(page) * 512;
        if (depth > kMaxTreeDepth || page == 0 || offset + m_blockSize > m_file.size() ||
            !m_visited.insert(page).second)
            Fail(m_path, "a node pointer is out of range");
        const std::string_view node = m_file.substr(offset, m_blockSize);
        // The item count is at 0 and items start at 8. The 4 bytes after the last item hold the
        // rightmost child in interior nodes.
        const std::uint32_t count = GetLE32(node, 0);
        if (8 + static_cast<std::uint64_t>(count) * m_itemLength + 4 > m_blockSize)
            Fail(m_path, "a node holds more keys than fit");
        auto item = [&](std::uint32_t i) {
            return node.substr(8 + i * m_itemLength, m_itemLength);
        };
        // A zero in the slot after the last item marks a leaf.
        if (GetLE32(node, 8 + count * m_itemLength) == 0) { // a leaf
            for (std::uint32_t i = 0; i < count; ++i)
                m_keys.push_back(
                    {std::string(item(i).substr(4, m_keyLength)), GetLE32(item(i), 0)});
            return;
        }
        // An interior node has count + 1 children, each in the first 4 bytes of an item slot. Only
        // the first count children have a key, which must equal the last key read below them.
        for (std::uint32_t i = 0; i <= count; ++i) {
            const std::size_t before = m_keys.size();
            Walk(GetLE32(node, 8 + i * m_itemLength), depth + 1);
            if (i < count &&
                (m_keys.size() == before || m_keys.back().key != item(i).substr(4, m_keyLength)))
                Fail(m_path, "an interior key does not match the last key below it");
        }
    }

    const std::string &m_path;
    std::string_view m_file;
    std::uint32_t m_root = 0;
    std::size_t m_keyLength = 0, m_itemLength = 0, m_blockSize = 0;
    std::set<std::uint32_t> m_visited;
    std::vector<DbfIndexKey> m_keys;
};

} // namespace

// Walks a tag's leaves left to right. A compact tree: down the leftmost branch, then along
// the right-sibling links. A multiple index: depth first with a stack of (page, next child).
// Only the record numbers are unpacked.
struct DbfIndexWalker::Tree {
    // The walker owns the mapping, and file views its bytes. Members are built in declaration
    // order, so mapped exists before file is taken from it.
    MappedFile mapped;
    std::string_view file;
    bool mdx = false;
    int keyLength = 0;
    std::size_t itemLength = 0, blockSize = 0;
    // 0xFFFFFFFF also stands for an empty or finished tree, so Next returns false at once.
    std::uint32_t nextLeaf = 0xFFFFFFFFu; // compact tree: the next leaf's offset
    std::set<std::uint32_t> visited;
    // Each entry is a page and the index of its next child to visit. The root goes in with child
    // 0.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stack; // multiple index
    explicit Tree(const std::string &path) : mapped(path), file(mapped.Bytes()) {}
};

DbfIndexWalker::DbfIndexWalker(const DbfIndexTag &tag) : m_path(tag.file)
{
    m_tree = std::make_unique<Tree>(tag.file);
    Tree &t = *m_tree;
    // The last four characters of the name. For names shorter than four, the subtraction wraps and
    // std::min keeps the start at the end, giving "".
    const std::string ext = tag.file.substr(std::min(tag.file.size(), tag.file.size() - 4));
    t.mdx = ext == ".mdx" || ext == ".MDX";
    // A compact tag needs its 1024-byte header inside the file, a multiple index tag only the 24
    // bytes read here.
    if (static_cast<std::uint64_t>(tag.header) + (t.mdx ? 24 : 1024) > t.file.size() ||
        t.file.size() < 512)
        Fail(m_path, "tag \"" + tag.name + "\" points past the end of the file");
    if (t.mdx) {
        const std::string_view h = t.file.substr(tag.header, 24);
        const std::size_t keyLength = GetLE16(h, 12);
        t.itemLength = GetLE16(h, 18);
        t.blockSize = std::max<std::size_t>(GetLE16(t.file, 22), 512);
        // The same size rules MdxTreeReader applies, checked once here so Next can slice items
        // without rechecking them.
        if (keyLength < 1 || t.itemLength < keyLength + 4 || t.blockSize > 32768 ||
            t.itemLength + 12 > t.blockSize)
            Fail(m_path, "a tag has impossible key sizes");
        t.stack.emplace_back(GetLE32(h, 0), 0);
        return;
    }
    t.keyLength = static_cast<int>(GetLE16(t.file, tag.header + 12));
    if (t.keyLength < 1 || t.keyLength > 240)
        Fail(m_path, "the key length is " + std::to_string(t.keyLength));
    std::uint32_t offset = GetLE32(t.file, tag.header);
    // The same leftmost descent as ReadCdxKeys. Without a visited set, only the depth limit stops
    // a pointer loop.
    for (int depth = 0;; ++depth) {
        if (depth > kMaxTreeDepth || offset % kCdxNode != 0 || offset + kCdxNode > t.file.size())
            Fail(m_path, "a node pointer is out of range");
        const std::string_view node = t.file.substr(offset, kCdxNode);
        if (GetLE16(node, 0) & 2)
            break;
        if (GetLE16(node, 2) == 0)
            return; // an empty tree
        offset = GetBE32(node, 12 + static_cast<std::size_t>(t.keyLength) + 4);
    }
    t.nextLeaf = offset;
}

DbfIndexWalker::~DbfIndexWalker() = default;

bool DbfIndexWalker::Next(std::vector<std::uint32_t> &out, std::size_t want)
{
    Tree &t = *m_tree;
    // Each call adds at least one record even when want is 0: with 10 records already in out and
    // want 0, the target is 11.
    const std::size_t target = out.size() + std::max<std::size_t>(want, 1);
    if (t.mdx) {
        while (!t.stack.empty() && out.size() < target) {
            // This is a reference into the stack. emplace_back below may reallocate, so child is
            // advanced before the push.
            auto &[page, child] = t.stack.back();
            const std::uint64_t offset = static_cast<std::uint64_t>(page) * 512;
            // The stack depth limits descent, since interior pages are not recorded in visited.
            if (t.stack.size() > kMaxTreeDepth || page == 0 || offset + t.blockSize > t.file.size())
                Fail(m_path, "a node pointer is out of range");
            const std::string_view node = t.file.substr(offset, t.blockSize);
            const std::uint32_t count = GetLE32(node, 0);
            if (8 + static_cast<std::uint64_t>(count) * t.itemLength + 4 > t.blockSize)
                Fail(m_path, "a node holds more keys than fit");
            // Only leaves are marked visited. A leaf reached twice means the tree's pointers loop
            // back.
            if (GetLE32(node, 8 + count * t.itemLength) == 0) { // a leaf
                if (!t.visited.insert(page).second)
                    Fail(m_path, "the tree runs in a circle");
                for (std::uint32_t i = 0; i < count; ++i)
                    out.push_back(GetLE32(node, 8 + i * t.itemLength));
                t.stack.pop_back();
            } else if (child > count) {
                t.stack.pop_back();
            } else {
                const std::uint32_t below = GetLE32(node, 8 + child * t.itemLength);
                ++child;
                t.stack.emplace_back(below, 0);
            }
        }
        return !t.stack.empty();
    }
    // Whole leaves are read per step, so a call may append more than want records.
    while (t.nextLeaf != 0xFFFFFFFFu && out.size() < target) {
        const std::uint32_t offset = t.nextLeaf;
        if (offset % kCdxNode != 0 || offset + kCdxNode > t.file.size())
            Fail(m_path, "a sibling pointer is out of range");
        if (!t.visited.insert(offset).second)
            Fail(m_path, "the leaves run in a circle");
        const std::string_view node = t.file.substr(offset, kCdxNode);
        const std::uint32_t count = GetLE16(node, 2);
        const std::uint32_t recMask = GetLE32(node, 14);
        const std::size_t infoBytes = static_cast<std::uint8_t>(node[23]);
        if (infoBytes < 1 || infoBytes > 8 || 24 + count * infoBytes > kCdxNode)
            Fail(m_path, "a leaf node has impossible key sizes");
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t info = 0;
            const std::size_t at = 24 + i * infoBytes;
            // recMask is 32 bits, so info bytes past the fourth can never reach the record number.
            for (std::size_t b = 0; b < infoBytes && b < 4; ++b)
                info |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(node[at + b]))
                        << (8 * b);
            out.push_back(info & recMask);
        }
        t.nextLeaf = GetLE32(node, 8);
    }
    // True while a further leaf is linked, even if that leaf turns out to be empty.
    return t.nextLeaf != 0xFFFFFFFFu;
}

std::vector<std::uint32_t> ReadIndexTagRecords(const DbfIndexTag &tag)
{
    DbfIndexWalker walker(tag);
    std::vector<std::uint32_t> records;
    // Collects the whole tag in chunks of 65536 records until Next reports that nothing follows.
    while (walker.Next(records, 1 << 16)) {
    }
    return records;
}

std::vector<DbfIndexKey> ReadIndexTagKeys(const DbfIndexTag &tag, char keyType)
{
    // The mapping lives until the keys are built. Each key is copied into its own std::string
    // first.
    const MappedFile mapped(tag.file);
    const std::string_view file = mapped.Bytes();
    const std::string ext = tag.file.substr(std::min(tag.file.size(), tag.file.size() - 4));
    const bool mdx = ext == ".mdx" || ext == ".MDX";
    if (static_cast<std::uint64_t>(tag.header) + (mdx ? 24 : 1024) > file.size())
        Fail(tag.file, "tag \"" + tag.name + "\" points past the end of the file");
    if (mdx)
        return MdxTreeReader(tag.file, file, tag.header).Read();
    // The key length comes from the tag header at 12 and is range-checked by CdxTreeReader::Read.
    // Character keys get spaces for their dropped trailing bytes; other types get zero bytes.
    CdxTreeReader reader(tag.file, file, static_cast<int>(GetLE16(file, tag.header + 12)),
                         keyType == 'C' ? ' ' : '\0');
    std::vector<DbfIndexKey> keys;
    for (auto &[key, record] : reader.Read(GetLE32(file, tag.header)))
        keys.push_back({std::move(key), record});
    return keys;
}

std::vector<DbfIndexTag> ReadCdxTags(const std::string &path)
{
    const MappedFile mapped(path); // index files can be large: only the pages read are touched
    const std::string_view file = mapped.Bytes();
    if (file.size() < 1024)
        Fail(path, "the file is shorter than a compound index header");
    // The tag directory is itself a compact tree. Its keys are tag names, and its record numbers
    // are the offsets of the tag headers. Its key length is at 12 of the file header.
    const int directoryKey = static_cast<int>(GetLE16(file, 12));
    if (directoryKey < 1 || directoryKey > 240)
        Fail(path, "the tag name length is " + std::to_string(directoryKey));
    std::vector<DbfIndexTag> tags;
    for (const auto &[name, tagOffset] : ReadCdxKeys(path, file, GetLE32(file, 0), directoryKey)) {
        if (tagOffset % kCdxNode != 0 || static_cast<std::uint64_t>(tagOffset) + 1024 > file.size())
            Fail(path, "tag \"" + CString(name) + "\" points past the end of the file");
        const std::string_view h = std::string_view(file).substr(tagOffset, 1024);
        DbfIndexTag tag;
        tag.file = path;
        tag.name = CString(name);
        // Option bits as read here: 0x01 unique, 0x02 nullable key, 0x04 candidate, 0x08 has a FOR
        // expression.
        const auto options = static_cast<std::uint8_t>(h[14]);
        tag.unique = (options & 0x01) != 0;
        tag.candidate = (options & 0x04) != 0;
        tag.descending = GetLE16(h, 502) != 0;
        tag.keyLength = static_cast<int>(GetLE16(h, 12));
        tag.nullableKey = (options & 0x02) != 0;
        tag.header = tagOffset;
        // The header's second 512 bytes hold the zero-terminated key expression. With option 0x08
        // set, the FOR expression follows that terminator.
        const std::string_view pool = h.substr(512, 512);
        tag.expression = CString(pool);
        if (options & 0x08) {
            const std::size_t end = pool.find('\0');
            // A filter is taken only when a terminator exists and at least one byte follows it.
            if (end != std::string_view::npos && end + 1 < pool.size())
                tag.forExpression = CString(pool.substr(end + 1));
        }
        tags.push_back(std::move(tag));
    }
    return tags;
}

std::vector<DbfIndexTag> ReadMdxTags(const std::string &path)
{
    const MappedFile mapped(path); // index files can be large: only the pages read are touched
    const std::string_view file = mapped.Bytes();
    // The tag table starts at byte 544 of the file.
    constexpr std::size_t kTagTable = 544;
    if (file.size() < kTagTable)
        Fail(path, "the file is shorter than a multiple index header");
    // The tags in use are at 28, the entry length at 26 and the table's capacity at 25. In-use
    // tags are capped at 48 and must fit in the file.
    const std::uint32_t inUse = GetLE16(file, 28);
    const std::uint32_t entryLength = static_cast<std::uint8_t>(file[26]);
    const std::uint32_t maxTags = static_cast<std::uint8_t>(file[25]);
    if (entryLength < 21 || inUse > maxTags || inUse > 48 ||
        kTagTable + static_cast<std::size_t>(inUse) * entryLength > file.size())
        Fail(path, "the tag table does not fit the file");
    std::vector<DbfIndexTag> tags;
    for (std::uint32_t i = 0; i < inUse; ++i) {
        const std::string_view entry =
            std::string_view(file).substr(kTagTable + i * entryLength, entryLength);
        // Each entry starts with the page number of its tag header, in 512-byte pages.
        const std::uint64_t headerOffset = static_cast<std::uint64_t>(GetLE32(entry, 0)) * 512;
        if (headerOffset + 24 + 220 > file.size())
            Fail(path, "tag " + std::to_string(i + 1) + " points past the end of the file");
        // The header view is cut at the file's end. The FOR expression is read only when the
        // header reaches past kMdxFilter.
        const std::string_view h = std::string_view(file).substr(
            headerOffset, std::min<std::uint64_t>(kMdxTagHeader, file.size() - headerOffset));
        DbfIndexTag tag;
        tag.file = path;
        // The name is 11 bytes from byte 4 of the entry, and the key type is the byte at 20.
        tag.name = CString(entry.substr(4, 11));
        tag.keyType = entry[20];
        const auto format = static_cast<std::uint8_t>(h[8]);
        tag.descending = (format & 0x08) != 0;
        tag.unique = (format & 0x40) != 0 || h[23] != 0;
        tag.expression = CString(h.substr(24, 220));
        tag.keyLength = static_cast<int>(GetLE16(h, 12));
        tag.header = static_cast<std::uint32_t>(headerOffset);
        if (h.size() > kMdxFilter && h[245] != 0)
            tag.forExpression = CString(h.substr(kMdxFilter));
        tags.push_back(std::move(tag));
    }
    return tags;
}

DbfIndexTag ReadNdxTag(const std::string &path)
{
    const MappedFile mapped(path); // index files can be large: only the pages read are touched
    const std::string_view file = mapped.Bytes();
    if (file.size() < 512)
        Fail(path, "the file is shorter than an index header");
    DbfIndexTag tag;
    tag.file = path;
    // The tag name is the file name without its directory or last extension: "/data/CUST.NDX"
    // gives "CUST". A name without a dot is kept whole.
    const auto slash = path.find_last_of('/');
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    tag.name = name.substr(0, name.find_last_of('.'));
    // A nonzero word at 16 gives numeric keys; otherwise keys are character keys.
    tag.keyType = GetLE16(file, 16) != 0 ? 'N' : 'C';
    tag.unique = file[22] != 0;
    // The key expression occupies up to 488 bytes from byte 24. An empty one is rejected below.
    tag.expression = CString(std::string_view(file).substr(24, 488));
    if (tag.expression.empty())
        Fail(path, "the key expression is empty");
    return tag;
}

std::vector<DbfIndexTag> ReadProductionTags(const std::string &tablePath)
{
    // A .cdx beside the table is read in preference to an .mdx. An empty sibling name moves on to
    // the next format.
    const std::string cdx = DbfSiblingFile(tablePath, ".cdx");
    if (!cdx.empty())
        return ReadCdxTags(cdx);
    const std::string mdx = DbfSiblingFile(tablePath, ".mdx");
    if (!mdx.empty())
        return ReadMdxTags(mdx);
    return {};
}

} // namespace vellum::engine
