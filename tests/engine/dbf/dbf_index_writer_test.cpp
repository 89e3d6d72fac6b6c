// Regenerating production indexes: rebuilt .cdx files against the tags of real files, the
// tree structure of .cdx and .mdx files on tables large enough for several levels, FOR
// clauses, and damaged or missing index files.
#include "dbf_test_util.h"

#include "engine/codepage.h"
#include "engine/dbf/dbf_bytes.h"
#include "engine/dbf/dbf_dataset.h"
#include "engine/dbf/dbf_index.h"
#include "engine/dbf/dbf_index_key.h"
#include "engine/dbf/dbf_index_writer.h"
#include "engine/dbf/dbf_key_expression.h"
#include "engine/dbf/dbf_maintenance.h"
#include "engine/dbf/dbf_table.h"
#include "engine/error.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>

namespace vellum::engine::test {
namespace {

// A tag's definition paired with every key read from its tree, so snapshots taken before and after
// regeneration can be compared tag by tag and key by key.
struct TagSnapshot {
    DbfIndexTag tag;
    std::vector<DbfIndexKey> keys;
};

// Every tag of the table's production index with its keys, as our reader sees them.
std::vector<TagSnapshot> Snapshot(const std::string &path)
{
    // The table is opened so the key expression can resolve its fields. DbfIndexKeyType then gives
    // the key type that ReadIndexTagKeys reads the key bytes with.
    DbfTable table;
    table.Open(path);
    std::vector<TagSnapshot> out;
    for (const DbfIndexTag &tag : ReadProductionTags(path)) {
        const char type = DbfIndexKeyType(DbfKeyExpression(tag.expression, table));
        out.push_back({tag, ReadIndexTagKeys(tag, type)});
    }
    return out;
}

// The record numbers of keys in tree order. They are 1-based, which is why Expected stores i + 1.
std::vector<std::uint32_t> Records(const std::vector<DbfIndexKey> &keys)
{
    std::vector<std::uint32_t> out;
    for (const DbfIndexKey &k : keys)
        out.push_back(k.record);
    return out;
}

TEST(DbfRegenerateTest, RebuildsTheTagsOfRealCompoundIndexesKeyForKey)
{
    // Integer, nullable integer, nullable logical and text keys, candidate keys.
    for (const char *file : {"contacts.dbf", "employees.dbf", "setup.dbf", "calls.dbf", "types.dbf",
                             "payments.dbf", "foxref_ref.dbf"}) {
        SCOPED_TRACE(file);
        TempFolder dir;
        const std::string path = dir.Copy(file);
        const std::vector<TagSnapshot> before = Snapshot(path);
        ASSERT_FALSE(before.empty());
        // The table's index flag is cleared before regenerating, so the check after it shows that
        // regeneration sets the flag again.
        RemoveDbfIndexFlag(path);
        RegenerateDbfIndexes(path);
        EXPECT_EQ(ReadBytes(path)[kDbfTableFlagsOffset] & kDbfProductionIndex, kDbfProductionIndex);
        const std::vector<TagSnapshot> after = Snapshot(path);
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            const DbfIndexTag &a = after[i].tag, &b = before[i].tag;
            SCOPED_TRACE(b.name);
            EXPECT_EQ(a.name, b.name);
            EXPECT_EQ(a.expression, b.expression);
            EXPECT_EQ(a.forExpression, b.forExpression);
            EXPECT_EQ(a.unique, b.unique);
            EXPECT_EQ(a.candidate, b.candidate);
            EXPECT_EQ(a.descending, b.descending);
            EXPECT_EQ(a.keyLength, b.keyLength);
            EXPECT_EQ(a.nullableKey, b.nullableKey);
            // Every key must come back equal, with the same bytes and record numbers in the same
            // order.
            EXPECT_EQ(after[i].keys, before[i].keys);
        }
        // The rebuilt index file is a whole number of 512-byte pages.
        EXPECT_EQ(ReadBytes(before[0].tag.file).size() % 512, 0u);
    }
}

// NAME C(20) with every name twice, N N(8,2) with negatives, BORN D, OK L; every tenth
// record deleted.
void MakeTable(const std::string &path, DbfFlavor flavor, int count)
{
    DbfTable::Create(path, flavor,
                     {{"NAME", 'C', 20}, {"N", 'N', 8, 2}, {"BORN", 'D'}, {"OK", 'L'}}, 1252);
    DbfTable table;
    DbfOpenOptions writable;
    writable.readOnly = false;
    table.Open(path, writable);
    // Appends are buffered, and FlushAppends writes them before SetDeleted marks records.
    table.SetAppendBuffering(true);
    // (i * 7919) % (count / 2) gives count / 2 names. 7919 shares no factor with 3000, 1500 or
    // 500, so each name occurs exactly twice: with count 6000, records i and i + 3000 share one. N
    // runs from -499.75 to 499.25.
    for (int i = 0; i < count; ++i)
        table.AppendRecord({DbfValue::Text("name" + std::to_string((i * 7919) % (count / 2))),
                            DbfValue::Float(((i * 31) % 1000) - 500 + 0.25),
                            DbfValue::Date(30000 + (i * 13) % 4000), DbfValue::Bool(i % 3 == 0)});
    table.FlushAppends();
    // Records 0, 10, 20 and so on are deleted: 600 of 6000, 300 of 3000 and 100 of 1000.
    for (int i = 0; i < count; i += 10)
        table.SetDeleted(static_cast<std::uint32_t>(i), true);
}

// A tag definition with no keys, the input BuildCdxFile and BuildMdxFile turn into an index that
// regeneration later fills.
DbfIndexTagKeys Definition(const char *name, const char *expression, const char *forExpression,
                           bool unique, bool descending, char type, int keyLength)
{
    DbfIndexTagKeys t;
    t.tag.name = name;
    t.tag.expression = expression;
    t.tag.forExpression = forExpression;
    t.tag.unique = unique;
    t.tag.descending = descending;
    t.tag.keyType = type;
    t.tag.keyLength = keyLength;
    return t;
}

// The records a tag must hold, in order: sorted by the values themselves, ties by record.
std::vector<std::uint32_t> Expected(DbfTable &table, const std::string &field, bool upper,
                                    bool unique, bool descending,
                                    const std::function<bool(std::uint32_t)> &accept = {})
{
    // The reference order is computed without the index: raw field values, upper-cased when the
    // tag uses UPPER, stable-sorted by CompareDbfKeys so equal keys stay in record order. For
    // unique tags only the first record of each run of equal keys is kept. Deleted records stay
    // unless accept rejects them, so a tag without a FOR clause must hold them.
    const int column = table.FindField(field);
    std::vector<std::pair<DbfValue, std::uint32_t>> rows;
    for (std::uint32_t i = 0; i < table.RecordCount(); ++i) {
        if (accept && !accept(i))
            continue;
        DbfValue v = table.Value(i, column);
        if (upper)
            std::transform(v.s.begin(), v.s.end(), v.s.begin(), ::toupper);
        rows.emplace_back(v, i + 1);
    }
    std::stable_sort(rows.begin(), rows.end(), [&](const auto &a, const auto &b) {
        const int c = CompareDbfKeys(a.first, b.first);
        return descending ? c > 0 : c < 0;
    });
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!unique || out.empty() || CompareDbfKeys(rows[i].first, rows[i - 1].first) != 0)
            out.push_back(rows[i].second);
    return out;
}

// numberLength is the key length of the numeric tag. It is 8 for the compound format and 12 for
// the multiple one, and the test also uses it to tell the two formats apart.
struct FormatCase {
    const char *name;
    DbfFlavor flavor;
    const char *index;
    int numberLength;
};

TEST(DbfRegenerateTest, BuildsTreesOfSeveralLevelsWithEveryKeyInOrder)
{
    for (const FormatCase &c : {FormatCase{"compound", DbfFlavor::VisualFoxPro, "big.cdx", 8},
                                FormatCase{"multiple", DbfFlavor::DBase4, "big.mdx", 12}}) {
        SCOPED_TRACE(c.name);
        const bool cdx = c.numberLength == 8;
        TempFolder dir;
        const std::string path = dir.File("big.dbf");
        constexpr int kCount = 6000;
        MakeTable(path, c.flavor, kCount);
        // The old index: the tag definitions, no keys.
        const std::vector<DbfIndexTagKeys> definitions = {
            Definition("NAME", "UPPER(NAME)", "", false, false, 'C', 20),
            Definition("NUM", "N", "", false, false, 'N', c.numberLength),
            Definition("BORN", "BORN", "", false, true, 'D', 8),
            Definition("ONENAME", "NAME", "", true, false, 'C', 20),
            Definition("LIVE", "NAME", ".NOT.DELETED() .AND. N > 0", false, false, 'C', 20),
        };
        // The index starts with definitions only. RegenerateDbfIndexes must fill every tag from
        // all 6000 records, and the multiple index also gets the table's base name.
        WriteBytes(dir.File(c.index),
                   cdx ? BuildCdxFile(definitions) : BuildMdxFile(definitions, "big"));
        RegenerateDbfIndexes(path);

        DbfTable table;
        table.Open(path);
        const std::vector<DbfIndexTag> tags =
            cdx ? ReadCdxTags(dir.File(c.index)) : ReadMdxTags(dir.File(c.index));
        ASSERT_EQ(tags.size(), definitions.size());
        std::map<std::string, std::vector<DbfIndexKey>> keys;
        // The key type is picked by tag name to match the definitions: N for NUM, D for BORN, C
        // for the rest.
        for (const DbfIndexTag &tag : tags)
            keys[tag.name] = ReadIndexTagKeys(tag, tag.name == "NUM"    ? 'N'
                                                   : tag.name == "BORN" ? 'D'
                                                                        : 'C');
        for (const DbfIndexTag &tag : tags) // the walk without keys finds the same records
            EXPECT_EQ(ReadIndexTagRecords(tag), Records(keys[tag.name])) << tag.name;
        EXPECT_EQ(Records(keys["NAME"]), Expected(table, "NAME", true, false, false));
        EXPECT_EQ(Records(keys["NUM"]), Expected(table, "N", false, false, false));
        // A descending multiple index keeps its keys from the greatest down; a compound index
        // keeps them ascending and marks the tag.
        EXPECT_EQ(Records(keys["BORN"]), Expected(table, "BORN", false, false, !cdx));
        EXPECT_EQ(Records(keys["ONENAME"]), Expected(table, "NAME", false, true, false));
        // Each name occurs twice, so the unique tag keeps 6000 / 2 = 3000 keys. The stable sort
        // makes the lower record of each pair the one kept.
        EXPECT_EQ(keys["ONENAME"].size(), static_cast<std::size_t>(kCount / 2));
        EXPECT_EQ(Records(keys["LIVE"]),
                  Expected(table, "NAME", false, false, false, [&](std::uint32_t i) {
                      return !table.IsDeleted(i) && table.Value(i, 1).AsDouble() > 0;
                  }));
        for (const DbfIndexTag &tag : tags) {
            EXPECT_TRUE(tag.descending == (tag.name == "BORN")) << tag.name;
            EXPECT_TRUE(tag.unique == (tag.name == "ONENAME")) << tag.name;
            EXPECT_EQ(tag.forExpression,
                      tag.name == "LIVE" ? definitions[4].tag.forExpression : "");
        }
        // NAME0 is the smallest upper-cased name, padded with spaces to the key length of 20.
        EXPECT_EQ(keys["NAME"].front().key, "NAME0               ");

        const std::string file = ReadBytes(dir.File(c.index));
        auto tagNamed = [&](const std::string &n) {
            return *std::find_if(tags.begin(), tags.end(),
                                 [&](const DbfIndexTag &t) { return t.name == n; });
        };
        const DbfIndexTag name = tagNamed("NAME");
        if (cdx) {
            EXPECT_EQ(file.size() % 512, 0u);
            // Down the leftmost branch: root, interior, leaf.
            std::uint32_t node = GetLE32(file, name.header);
            EXPECT_EQ(GetLE16(file, node) & 3, 1u); // the root, not a leaf
            int levels = 1;
            // Bit 2 of a node's first word marks a leaf. Until it is set, the walk goes down
            // through the first entry.
            while ((GetLE16(file, node) & 2) == 0) {
                // An interior node may hold at most (512 - 12) / (20 + 8) = 17 entries, each a
                // 20-byte key plus 8 bytes.
                EXPECT_LE(GetLE16(file, node + 2), (512u - 12) / (20 + 8));
                // The first entry's child is the big-endian word at byte 36: after the 12-byte
                // node header, the 20-byte key and 4 further bytes.
                node = GetBE32(file, node + 12 + 20 + 4);
                ++levels;
            }
            // 6000 keys with at most 17 entries per interior node need at least a root, an
            // interior level and leaves.
            EXPECT_GE(levels, 3);
            // Along the leaves: each is full up to less than one more key, counts add up.
            std::size_t total = 0;
            // Leaves are chained through the word at +8, and 0xFFFFFFFF ends the chain. The fill
            // check runs on every leaf but the last, which may be partly full.
            for (;;) {
                const std::uint32_t count = GetLE16(file, node + 2);
                const std::uint32_t right = GetLE32(file, node + 8);
                total += count;
                if (right == 0xFFFFFFFFu)
                    break;
                EXPECT_LT(GetLE16(file, node + 12),
                          static_cast<std::uint8_t>(file[node + 23]) + 20u);
                node = right;
            }
            // Leaf counts must add up to the number of keys read for the tag.
            EXPECT_EQ(total, keys["NAME"].size());
        } else {
            EXPECT_EQ(file[0], 2);
            // Nodes are checked below to start on 1024-byte boundaries, and (1024 - 12) / 24 = 42
            // items of 24 bytes fit in one.
            EXPECT_EQ(GetLE16(file, 22), 1024u);
            EXPECT_EQ(GetLE16(file, 28), definitions.size());
            // The word at 32 counts 512-byte pages, so times 512 it equals the file size.
            EXPECT_EQ(GetLE32(file, 32) * 512u, file.size());
            EXPECT_EQ(GetLE16(file, name.header + 18), 24u); // key item: 20 + 4
            EXPECT_EQ(GetLE16(file, name.header + 14), (1024u - 12) / 24);
            EXPECT_EQ(GetLE16(file, tagNamed("NUM").header + 12), 12u); // 12 decimal bytes
            std::uint32_t page = GetLE32(file, name.header);
            int levels = 1;
            for (;;) {
                // Page numbers count 512-byte units, so page * 512 is the node's byte offset.
                const std::size_t block = static_cast<std::size_t>(page) * 512;
                EXPECT_EQ(block % 1024, 0u);
                const std::uint32_t count = GetLE32(file, block);
                // Items of 24 bytes start at +8. The word after the last item, at 8 + count * 24,
                // is 0 in a leaf; otherwise the first item's word at +8 names the child page.
                if (GetLE32(file, block + 8 + count * 24) == 0)
                    break;
                page = GetLE32(file, block + 8);
                ++levels;
            }
            EXPECT_GE(levels, 3);
        }
    }
}

// Joins the field's text in the dataset's row order, each followed by a comma, so two orders
// compare as one string.
std::string ValuesInViewOrder(const Dataset &d, const char *field)
{
    std::string out;
    const int index = d.FieldByName(field).Index();
    for (std::int64_t row = 0; row < d.RowCount(); ++row)
        out += d.ValueAt(row, index).ToText() + ",";
    return out;
}

// With the index attached, ordering by N must use the regenerated NUM tag. Once the flag is
// removed, the same order must come from sorting, and the two must give identical rows.
TEST(DbfRegenerateTest, AnOrderOnAnIndexedFieldWalksTheIndexAndGivesTheSortedRows)
{
    for (const FormatCase &c : {FormatCase{"compound", DbfFlavor::VisualFoxPro, "big.cdx", 8},
                                FormatCase{"multiple", DbfFlavor::DBase4, "big.mdx", 12}}) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string path = dir.File("big.dbf");
        MakeTable(path, c.flavor, 3000); // every tenth record deleted
        const std::vector<DbfIndexTagKeys> definitions = {
            Definition("NUM", "N", "", false, false, 'N', c.numberLength)};
        WriteBytes(dir.File(c.index), c.numberLength == 8 ? BuildCdxFile(definitions)
                                                          : BuildMdxFile(definitions, "big"));
        RegenerateDbfIndexes(path);
        std::string walked, sorted;
        for (bool indexAttached : {true, false}) {
            if (!indexAttached)
                RemoveDbfIndexFlag(path);
            DbfDataset d;
            d.SetFileName(path);
            d.Open();
            d.SetIndexFieldNames("N");
            (indexAttached ? walked : sorted) = ValuesInViewOrder(d, "N");
            // 3000 records less 300 deleted leave 2700 rows, in both passes.
            EXPECT_EQ(d.RecordCount(), 2700);
            EXPECT_TRUE(d.Capabilities().indexOrder);
        }
        EXPECT_TRUE(walked == sorted); // long texts: compared without printing them
    }
}

TEST(DbfRegenerateTest, AnAttachedIndexThatMissesRecordsIsAnErrorNamingIt)
{
    TempFolder dir;
    const std::string path = dir.File("big.dbf");
    MakeTable(path, DbfFlavor::DBase4, 1000);
    WriteBytes(dir.File("big.mdx"),
               BuildMdxFile({Definition("NUM", "N", "", false, false, 'N', 12)}, "big"));
    RegenerateDbfIndexes(path);
    {
        // A program that keeps no index adds a record and leaves the index attached.
        DbfDataset d;
        d.SetFileName(path);
        d.Open();
        d.Append();
        d.FieldByName("N").SetAsFloat(-1000);
        d.Post();
    }
    // The flag is set again after the write, so the table claims an index that lacks the new
    // record.
    std::string bytes = ReadBytes(path);
    bytes[kDbfTableFlagsOffset] =
        static_cast<char>(bytes[kDbfTableFlagsOffset] | kDbfProductionIndex);
    WriteBytes(path, bytes);
    DbfDataset d;
    d.SetFileName(path);
    d.Open();
    // Both ways of choosing the order must notice the stale index. RecordCount is called so the
    // order is actually built, and the error names big.mdx.
    for (const bool byName : {false, true}) {
        try {
            if (byName)
                d.SetIndexName("NUM");
            else
                d.SetIndexFieldNames("N");
            d.RecordCount();
            FAIL() << "the stale index was not noticed";
        } catch (const Error &e) {
            EXPECT_NE(std::string(e.what()).find("big.mdx"), std::string::npos) << e.what();
        }
    }
    d.RegenerateIndexes();
    d.SetIndexFieldNames("N");
    // After regeneration: 1000 records, less 100 deleted, plus the appended one gives 901. -1000
    // is below every other N (the least is -499.75), so it comes first.
    EXPECT_EQ(d.RecordCount(), 901);
    EXPECT_EQ(d.ValueAt(0, d.FieldByName("N").Index()).ToText(), "-1000");
}

TEST(DbfRegenerateTest, NumberAndDateKeysOfEachFormat)
{
    struct KeyCase {
        DbfIndexFormat format;
        DbfValue value;
        char type;
        int length;
        const char *hex;
    };
    // Expected key bytes are written in hex. In each Cdx number pair the negative value's bytes
    // start lower (7F, 3F) than the positive one's (80, BF), so comparing bytes orders the values.
    const KeyCase cases[] = {
        {DbfIndexFormat::Cdx, DbfValue::Int(1), 'N', 4, "80000001"},
        {DbfIndexFormat::Cdx, DbfValue::Int(-1), 'N', 4, "7FFFFFFF"},
        {DbfIndexFormat::Cdx, DbfValue::Float(1.0), 'N', 8, "BFF0000000000000"},
        {DbfIndexFormat::Cdx, DbfValue::Float(-2.0), 'N', 8, "3FFFFFFFFFFFFFFF"},
        {DbfIndexFormat::Cdx, DbfValue::Date(0), 'D', 8, "C1426CD580000000"}, // Julian 2415019
        {DbfIndexFormat::Cdx, DbfValue::Bool(true), 'L', 1, "54"},
        {DbfIndexFormat::Mdx, DbfValue::Float(0), 'N', 12, "340100000000000000000000"},
        {DbfIndexFormat::Mdx, DbfValue::Float(123.45), 'N', 12,
         "3715123450000000000000"
         "00"},
        {DbfIndexFormat::Mdx, DbfValue::Float(-0.05), 'N', 12,
         "3389500000000000000000"
         "00"},
        {DbfIndexFormat::Mdx, DbfValue::Int(100), 'N', 12, "370D10000000000000000000"},
        {DbfIndexFormat::Mdx, DbfValue::Date(0), 'D', 8, "00000080D56C4241"},
    };
    const CodePage &cp = CodePage::Get(1252);
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.hex);
        const std::string bytes =
            EncodeDbfIndexKey(c.format, c.value, c.type, c.length, false, cp).bytes;
        std::string hex;
        // HexByte gives two upper-case hex digits per byte, matching the spelling of the expected
        // strings.
        for (const char b : bytes)
            hex += HexByte(static_cast<std::uint8_t>(b));
        EXPECT_EQ(hex, c.hex);
    }
}

TEST(DbfRegenerateTest, ATableWithoutAnIndexFileIsLeftAsItIs)
{
    TempFolder dir;
    const std::string path = dir.Copy("people.dbf");
    const std::string before = ReadBytes(path);
    // With no index file, regeneration neither changes the table's bytes nor creates any file, so
    // the folder holds only the copied table.
    RegenerateDbfIndexes(path);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(dir.Count(), 1u);
}

TEST(DbfRegenerateTest, ADamagedIndexFileIsAnErrorNamingItAndStaysAsItWas)
{
    TempFolder dir;
    const std::string path = dir.Copy("setup.dbf");
    RemoveDbfIndexFlag(path);
    const std::string damaged = ReadBytes(DbfFixture("setup.CDX")).substr(0, 1100);
    WriteBytes(dir.File("setup.CDX"), damaged);
    try {
        RegenerateDbfIndexes(path);
        ADD_FAILURE() << "no error";
    } catch (const Error &e) {
        EXPECT_NE(std::string(e.what()).find("setup.CDX"), std::string::npos) << e.what();
    }
    // A failed regeneration leaves the damaged file byte for byte as it was, and the index flag
    // cleared above stays clear.
    EXPECT_EQ(ReadBytes(dir.File("setup.CDX")), damaged);
    EXPECT_EQ(ReadBytes(path)[kDbfTableFlagsOffset] & kDbfProductionIndex, 0);

    // A tag whose tree points outside the file: reading its keys fails naming the file, and
    // regenerating (which needs only the tag headers) builds a sound tree again.
    std::string broken = ReadBytes(DbfFixture("setup.CDX"));
    // 0x7FFFFE00 lies far past the end of the small fixture file.
    PutLE32(broken, 0x600, 0x7FFFFE00u);
    WriteBytes(dir.File("setup.CDX"), broken);
    const DbfIndexTag tag = ReadCdxTags(dir.File("setup.CDX")).at(0);
    try {
        ReadIndexTagKeys(tag, 'C');
        ADD_FAILURE() << "no error";
    } catch (const Error &e) {
        EXPECT_NE(std::string(e.what()).find("setup.CDX"), std::string::npos) << e.what();
    }
    RegenerateDbfIndexes(path);
    // The setup table has 3 records, so the rebuilt tag holds 3 keys.
    EXPECT_EQ(ReadIndexTagKeys(ReadCdxTags(dir.File("setup.CDX")).at(0), 'C').size(), 3u);
}

TEST(DbfRegenerateTest, AForClauseKeepsOnlyItsRecordsInTheFileAndTheOrder)
{
    // The sample's COD tag is FOR .NOT.DELETED(); its file holds one key of nine records.
    TempFolder dir;
    const std::string path = dir.Copy("issue115.dbf");
    {
        DbfTable table;
        DbfOpenOptions writable;
        writable.readOnly = false;
        table.Open(path, writable);
        // Rows 2 and 5 are 0-based, so record numbers 3 and 6 are deleted.
        table.SetDeleted(2, true);
        table.SetDeleted(5, true);
    }
    RegenerateDbfIndexes(path);
    DbfTable table;
    table.Open(path);
    const DbfIndexTag cod = ReadCdxTags(dir.File("issue115.cdx")).at(0);
    ASSERT_EQ(cod.forExpression, ".NOT.DELETED()");
    const std::vector<std::uint32_t> inFile = Records(ReadIndexTagKeys(cod, 'C'));
    EXPECT_EQ(inFile.size(), table.RecordCount() - 2);
    // Record number 3 is row 2, which was deleted, so its key must be gone.
    EXPECT_EQ(std::count(inFile.begin(), inFile.end(), 3u), 0);
    // DbfOrderByTag gives 0-based rows. Adding 1 makes them comparable with the 1-based record
    // numbers in the file.
    std::vector<std::uint32_t> order = DbfOrderByTag(table, cod, true);
    for (std::uint32_t &r : order)
        ++r;
    EXPECT_EQ(order, inFile);
}

TEST(DbfNullFlagsTest, VarLengthBitsComeBeforeNullBitsFieldByField)
{
    // A Visual FoxPro table made byte by byte: A V(5) nullable, B C(3) nullable, C Q(4), then
    // _NullFlags. Bits: A's length 0, A's null 1, B's null 2, C's length 3.
    std::string t(32, '\0');
    t[0] = 0x32;
    t[1] = 124;
    t[2] = 1;
    t[3] = 1;
    PutLE32(t, 4, 2);
    // The header length is 32 bytes, plus four 32-byte field descriptors, the terminator and 263
    // bytes: 424, matching what is appended below.
    PutLE16(t, 8, 32 + 4 * 32 + 1 + 263);
    // A record is 14 bytes: the deletion byte, then 5, 3 and 4 for A, B and C, then 1 for
    // _NullFlags.
    PutLE16(t, 10, 14);
    t[29] = 0x03;
    struct Field {
        const char *name;
        char type;
        int offset, length, flags;
    };
    // Each descriptor holds the name at byte 0, the type at 11, the offset in the record at 12,
    // the length at 16 and the flags at 18.
    for (const Field &f : {Field{"A", 'V', 1, 5, 0x02}, Field{"B", 'C', 6, 3, 0x02},
                           Field{"C", 'Q', 9, 4, 0x04}, Field{"_NullFlags", '0', 13, 1, 0x05}}) {
        std::string d(32, '\0');
        d.replace(0, std::strlen(f.name), f.name);
        d[11] = f.type;
        PutLE32(d, 12, static_cast<std::uint32_t>(f.offset));
        d[16] = static_cast<char>(f.length);
        d[18] = static_cast<char>(f.flags);
        t += d;
    }
    t += '\r';
    t += std::string(263, '\0');
    // First record: flags 0x0D set bits 0, 2 and 3. A's last byte is its length 2, giving "ab". B
    // is null. C's last byte gives length 2, giving 01 02. In the second record the flags 0x02
    // make A null, and with bit 3 clear C keeps all 4 bytes.
    const std::string first = std::string(" ab\0\0\x02   \x01\x02\0\x02\x0D", 14);
    t += first;
    t += std::string(" \0\0\0\0\0xyz\x01\x02\x03\x04\x02", 14);
    t += '\x1A';
    TempFolder dir;
    WriteBytes(dir.File("v.dbf"), t);
    DbfTable table;
    table.Open(dir.File("v.dbf"));
    EXPECT_EQ(table.Value(0, 0), DbfValue::Text("ab"));
    EXPECT_TRUE(table.Value(0, 1).IsNull());
    EXPECT_EQ(table.Value(0, 2), DbfValue::Bytes(std::string("\x01\x02", 2)));
    EXPECT_TRUE(table.Value(1, 0).IsNull());
    EXPECT_EQ(table.Value(1, 1), DbfValue::Text("xyz"));
    EXPECT_EQ(table.Value(1, 2), DbfValue::Bytes("\x01\x02\x03\x04"));

    // Our writer sets the same bits.
    DbfTable::Create(dir.File("w.dbf"), DbfFlavor::VisualFoxPro,
                     {{"A", 'V', 5, 0, true}, {"B", 'C', 3, 0, true}, {"C", 'Q', 4}}, 1252);
    DbfTable written;
    DbfOpenOptions writable;
    writable.readOnly = false;
    written.Open(dir.File("w.dbf"), writable);
    written.AppendRecord(
        {DbfValue::Text("ab"), DbfValue::Null(), DbfValue::Bytes(std::string("\x01\x02", 2))});
    // Created with the same fields and values, the written record must match the hand-built first
    // record byte for byte, null flags included.
    EXPECT_EQ(written.RecordBytes(0), first);

    // A table written by Visual FoxPro: three varying-length fields among ten nullable ones,
    // none of them null.
    DbfTable real;
    real.Open(DbfFixture("vfp.dbf"));
    EXPECT_EQ(real.Value(0, real.FindField("VARCHAR")), DbfValue::Text("qwe"));
    EXPECT_EQ(real.Value(1, real.FindField("VARBINARY")), DbfValue::Bytes("\x12\x34"));
    EXPECT_EQ(real.Value(2, real.FindField("VARCHAR_BI")), DbfValue::Bytes(""));
    EXPECT_EQ(real.Value(2, real.FindField("INTEGER")), DbfValue::Int(2));
}

} // namespace
} // namespace vellum::engine::test
