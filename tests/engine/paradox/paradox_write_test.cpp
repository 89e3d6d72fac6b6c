// Writing Paradox tables: every field type written and read back, key order through block
// splits, key violations, the primary index, pack, create, and interrupted writes.
#include "engine/error.h"
#include "engine/field.h"
#include "engine/file_io.h"
#include "engine/file_table_drivers.h"
#include "engine/paradox/paradox_dataset.h"
#include "engine/paradox/paradox_maintenance.h"
#include "engine/paradox/paradox_primary_index.h"
#include "engine/paradox/paradox_table.h"

#include "paradox_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vellum::engine;
using vellum::engine::test::Data;
using vellum::engine::test::TempDir;

namespace {

// Every field's display text, record by record, in the table's natural order.
std::vector<std::vector<std::string>> Rows(const std::string &path)
{
    // Opens read-only so reading never writes to the table. Returns one vector per record, each
    // holding every field's display text in field order.
    ParadoxDataset d;
    d.SetFileName(path);
    d.SetReadOnly(true);
    d.Open();
    std::vector<std::vector<std::string>> rows;
    for (d.First(); !d.Eof(); d.Next()) {
        rows.emplace_back();
        for (int i = 0; i < d.FieldCount(); ++i)
            rows.back().push_back(d.FieldAt(i).AsString());
    }
    return rows;
}

// Builds a field definition for CreateParadoxTable; size and decimals default to 0.
ParadoxField PxField(const std::string &name, ParadoxType type, int size = 0, int decimals = 0)
{
    ParadoxField f;
    f.name = name;
    f.type = type;
    f.size = size;
    f.decimals = decimals;
    return f;
}

// A keyed table of a long integer key and a wide text, in small blocks so that a few
// thousand records make hundreds of blocks and a primary index of two levels.
std::string KeyedTable(const TempDir &dir, int blockSize = 1024)
{
    // keyFields 1 makes ID the key, so the table's order is ID order. A 100-byte NAME makes
    // records wide, so few of them fit in a 1024-byte block.
    const std::string path = dir.Path("keyed.db");
    ParadoxCreateOptions o;
    o.blockSize = blockSize;
    o.keyFields = 1;
    CreateParadoxTable(
        path, {PxField("ID", ParadoxType::Long), PxField("NAME", ParadoxType::Alpha, 100)}, o);
    return path;
}

void AddRow(ParadoxTable &t, std::int64_t id, const std::string &name)
{
    // Encodes ID then NAME in field order; Add places the record by its key.
    t.Add(t.EncodeRecord({Value::Int(id), Value::Str(name)}));
}

std::vector<std::int64_t> Keys(const std::string &path)
{
    // Parses the first column of every row. A blank ID would make std::stoll throw.
    std::vector<std::int64_t> keys;
    for (const auto &row : Rows(path))
        keys.push_back(std::stoll(row[0]));
    return keys;
}

void CheckIndex(const std::string &path)
{
    // Opens the table read-only and checks its .px against the records; a mismatch throws Error.
    ParadoxTable t;
    t.Open(path);
    CheckParadoxPrimaryIndex(t, ParadoxSiblingFile(path, ".px"));
}

} // namespace

TEST(ParadoxWrite, EveryFieldTypeRoundTrips)
{
    TempDir dir;
    const std::string path = dir.Path("types.db");
    const FileTableDrivers drivers = FileTableDrivers::Standard();
    // The driver is chosen from the path alone, before the table exists.
    const FileTableDriver *driver = drivers.ForPath(path);
    ASSERT_NE(driver, nullptr);
    struct Column {
        FieldDef def;
        std::vector<std::string> values; // written with SetEditText, read with AsString
    };
    // Builds an engine FieldDef; size and precision default to 0.
    auto def = [](const char *name, FieldType type, int size = 0, int precision = 0) {
        FieldDef d;
        d.name = name;
        d.type = type;
        d.size = size;
        d.precision = precision;
        return d;
    };
    const std::string bigMemo(5000, 'm');  // a block of its own in the .mb
    const std::string smallMemo(300, 's'); // a slot of a shared block
    const std::string binary("\x00\x01\xFF\x00z", 5);
    // Each column holds the texts of three records, and each text must read back unchanged.
    // Together they cover blanks, non-ASCII text, zero bytes in BYTES and BINARY, and the largest
    // values that are still storable.
    const std::vector<Column> columns = {
        {def("ALPHA", FieldType::ftString, 12), {"Grüße, café", "", "x"}},
        {def("SHORT", FieldType::ftSmallint), {"-32767", "0", "32767"}},
        {def("LONG", FieldType::ftInteger), {"-2147483647", "", "123456789"}},
        {def("NUMBER", FieldType::ftFloat), {"-1.5", "0", "3.25e+100"}},
        {def("MONEY", FieldType::ftCurrency), {"-12.34", "", "1000000.5"}},
        {def("BCD", FieldType::ftBCD, 0, 2), {"-1.23", "0", "12345.67"}},
        {def("DATE", FieldType::ftDate), {"1899-12-30", "", "2024-02-29"}},
        {def("TIME", FieldType::ftTime), {"00:00:00", "23:59:59", ""}},
        {def("STAMP", FieldType::ftDateTime), {"2020-02-01 01:00:01", "", "1601-01-01 12:00:00"}},
        {def("BOOL", FieldType::ftBoolean), {"True", "False", ""}},
        {def("BYTES", FieldType::ftBytes, 4),
         {"abcd", std::string(4, '\0'), std::string("ab\0\0", 4)}},
        {def("MEMO", FieldType::ftMemo, 10), {bigMemo, "short", smallMemo}},
        {def("FMEMO", FieldType::ftFmtMemo, 10), {"{\\rtf1 x}", "", smallMemo}},
        {def("BINARY", FieldType::ftBlob, 10), {"", binary, bigMemo}},
        {def("GRAPHIC", FieldType::ftGraphic, 10), {smallMemo, "", ""}},
        {def("OLE", FieldType::ftParadoxOle, 10), {"", "", "ole"}},
    };
    std::vector<FieldDef> defs;
    for (const auto &c : columns)
        defs.push_back(c.def);
    driver->create(path, defs);
    {
        auto d = driver->open(path);
        d->Open();
        // Each record is appended, filled with edit text field by field, and posted. Leaving the
        // block releases the dataset before the file is read back.
        for (std::size_t r = 0; r < 3; ++r) {
            d->Append();
            for (const auto &c : columns)
                d->FieldByName(c.def.name).SetEditText(c.values[r]);
            d->Post();
        }
    }
    const auto rows = Rows(path);
    ASSERT_EQ(rows.size(), 3u);
    // rows[r][i] relies on the created fields keeping the order of defs. EXPECT reports the field
    // and record and goes on, so one failing type does not hide the others.
    for (std::size_t i = 0; i < columns.size(); ++i)
        for (std::size_t r = 0; r < 3; ++r)
            EXPECT_EQ(rows[r][i], columns[i].values[r]) << columns[i].def.name << " row " << r;
    // The memos and blobs too long for the record produced a blob file beside the table.
    EXPECT_FALSE(ParadoxSiblingFile(path, ".mb").empty());

    // The smallest integers mean "empty" in the file and cannot be stored.
    auto d = driver->open(path);
    d->Open();
    d->Append();
    // Post must reject -32768 rather than store a value that would read back blank.
    d->FieldByName("SHORT").SetAsInteger(-32768);
    EXPECT_THROW(d->Post(), Error);
}

TEST(ParadoxWrite, RandomInsertsKeepKeyOrderThroughBlockSplits)
{
    TempDir dir;
    const std::string path = KeyedTable(dir);
    // Keys run from -5000 to 15993 in steps of 7 (i from 0 to 2999), with no duplicates. The fixed
    // seed makes the shuffled order the same on every run.
    std::vector<std::int64_t> keys(3000);
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i] = static_cast<std::int64_t>(i) * 7 - 5000; // negative and positive keys
    std::mt19937 random(42);
    std::shuffle(keys.begin(), keys.end(), random);
    {
        ParadoxTable t;
        t.Open(path, 437, true);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            AddRow(t, keys[i], "name " + std::to_string(keys[i]));
            // Flushes after records 0, 500, …, 2500, so later inserts split blocks that are
            // already on disk.
            if (i % 500 == 0)
                t.Flush(); // some changes written in the middle of the run
        }
        // Remove every third key again: blocks empty out and leave the chain.
        std::vector<std::uint32_t> ids;
        // ChainOrder lists record ids in the table's order, which is key order. Removing every
        // third id from index 0 therefore drops the keys at sorted positions 0, 3, 6 and so on.
        t.ChainOrder(ids);
        for (std::size_t i = 0; i < ids.size(); i += 3)
            t.Remove(ids[i]);
        t.Flush();
        // After the removals, more than 300 blocks must still be linked in the chain.
        EXPECT_GT(t.Chain().size(), 300u);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<std::int64_t> kept;
    // Repeats the removal on the sorted keys: of 3000 keys, the 1000 at positions divisible by 3
    // go, leaving 2000.
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (i % 3 != 0)
            kept.push_back(keys[i]);
    // Reading in natural order must give exactly the kept keys, ascending.
    EXPECT_EQ(Keys(path), kept);
    ParadoxTable t;
    t.Open(path);
    // The header's record count must match the 2000 records actually left.
    EXPECT_EQ(t.header().recordCount, kept.size());
    EXPECT_NO_THROW(CheckParadoxPrimaryIndex(t, ParadoxSiblingFile(path, ".px")));
    // Deletions down to nothing and new records after that.
    {
        ParadoxTable w;
        w.Open(path, 437, true);
        std::vector<std::uint32_t> ids;
        w.ChainOrder(ids);
        // All ids were collected before the first Remove, which leaves the table with no records.
        for (const auto id : ids)
            w.Remove(id);
        // Adding 5 before 1 checks that an emptied table still places records by key.
        AddRow(w, 5, "five");
        AddRow(w, 1, "one");
        w.Flush();
    }
    EXPECT_EQ(Keys(path), (std::vector<std::int64_t>{1, 5}));
    CheckIndex(path);
}

TEST(ParadoxWrite, DuplicateKeyIsAKeyViolationAndWritesNothing)
{
    TempDir dir;
    const std::string path = KeyedTable(dir);
    {
        ParadoxTable t;
        t.Open(path, 437, true);
        AddRow(t, 1, "one");
        AddRow(t, 2, "two");
        t.Flush();
    }
    // Snapshot of the bytes on disk, compared after both refused posts.
    const std::string before = ReadWholeFile(path);
    ParadoxDataset d;
    d.SetFileName(path);
    d.Open();
    d.Append();
    d.FieldByName("ID").SetAsInteger(2);
    d.FieldByName("NAME").SetAsString("again");
    try {
        // Key 2 is already in use, so Post must throw with kErrKeyViolation.
        d.Post();
        ADD_FAILURE() << "posted";
    } catch (const Error &e) {
        EXPECT_EQ(e.code(), kErrKeyViolation) << e.what();
    }
    // Cancel drops the rejected append so the dataset can move to a record.
    d.Cancel();
    // Changing a key to one in use fails the same way.
    d.First();
    // First is the record with key 1, and changing it to the used key 2 must be refused as well.
    d.Edit();
    d.FieldByName("ID").SetAsInteger(2);
    EXPECT_THROW(d.Post(), Error);
    d.Cancel();
    d.Close();
    // Neither refusal wrote anything: the file is byte for byte as before.
    EXPECT_EQ(ReadWholeFile(path), before);
    // A changed key that is free moves the record to its place.
    d.Open();
    d.First();
    d.Edit();
    // 9 is free, so the record that had key 1 moves behind key 2 and the index has to follow.
    d.FieldByName("ID").SetAsInteger(9);
    d.Post();
    d.Close();
    // Only keys 2 and 9 remain, in that order, and the rewritten index must agree.
    EXPECT_EQ(Keys(path), (std::vector<std::int64_t>{2, 9}));
    CheckIndex(path);
}

TEST(ParadoxWrite, ChangesToRealTablesKeepTheirIndexAndBlobs)
{
    TempDir dir;
    // The companions are copied so the table is edited with its blob file and both index files as
    // supplied. The sample's index must pass before any change is made.
    const std::string path = dir.Copy("CUSTOMER.DB");
    dir.Copy("CUSTOMER.MB");
    dir.Copy("CUSTOMER.PX");
    dir.Copy("CUSTOMER.X06");
    CheckIndex(path);
    auto rows = Rows(path);
    const std::size_t count = rows.size();
    {
        ParadoxDataset d;
        d.SetFileName(path);
        d.Open();
        // A table with all its companions opens without warnings.
        EXPECT_TRUE(d.Warnings().empty());
        d.First();
        // Deletes the first record, gives the last one a 3000-byte comment, and appends a record
        // with only FirstName set.
        d.Delete();
        d.Last();
        d.Edit();
        d.FieldByName("Comments").SetAsString(std::string(3000, 'c'));
        d.Post();
        d.Append();
        d.FieldByName("FirstName").SetAsString("New");
        d.Post();
        // Post fills CustNo from the table's counter.
        EXPECT_EQ(d.FieldByName("CustNo").AsInteger(), 45); // the table's counter was 44
    }
    // Changing other fields leaves the blobs where they are.
    const auto blobSize = fs::file_size(ParadoxSiblingFile(path, ".mb"));
    {
        ParadoxDataset d;
        d.SetFileName(path);
        d.Open();
        for (d.First(); !d.Eof(); d.Next()) {
            d.Edit();
            // Every record is edited, but only City changes, so the blob file must keep its size.
            d.FieldByName("City").SetAsString("Szeged");
            d.Post();
        }
    }
    EXPECT_EQ(fs::file_size(ParadoxSiblingFile(path, ".mb")), blobSize);
    rows = Rows(path);
    // One record deleted and one appended leaves the count unchanged.
    ASSERT_EQ(rows.size(), count);
    // The new record has the highest CustNo, so it comes last in key order; the check expects its
    // FirstName in column 1.
    EXPECT_EQ(rows.back()[1], "New");
    ParadoxDataset d;
    d.SetFileName(path);
    d.Open();
    d.Locate("FirstName", Value::Str("New"));
    EXPECT_EQ(d.FieldByName("CustNo").AsString(), "45");
    d.Last();
    // Prior from the last record lands on the record that was last before the append, the one with
    // the long comment.
    d.Prior();
    EXPECT_EQ(d.FieldByName("Comments").AsString(), std::string(3000, 'c'));
    EXPECT_TRUE(d.Warnings().empty());
    CheckIndex(path);
}

TEST(ParadoxWrite, InterruptedWritesLeaveAReadableTable)
{
    TempDir dir;
    // Twenty records with even keys 0 to 38 make the first image. The second run adds odd keys 1
    // to 23 among them and 1000 after them all.
    const std::string path = KeyedTable(dir, 1024);
    {
        ParadoxTable t;
        t.Open(path, 437, true);
        for (int i = 0; i < 20; ++i)
            AddRow(t, i * 2, "old");
        t.Flush();
    }
    // before and after are whole-file images. Each case joins parts of them to mimic a write that
    // stopped part way.
    const std::string before = ReadWholeFile(path);
    const auto oldKeys = Keys(path);
    {
        ParadoxTable t;
        t.Open(path, 437, true);
        for (int i = 0; i < 12; ++i)
            AddRow(t, i * 2 + 1, "new"); // splits blocks in the middle of the chain
        AddRow(t, 1000, "new");          // and starts a block at the end
        t.Flush();
    }
    const std::string after = ReadWholeFile(path);
    ASSERT_GT(after.size(), before.size());
    struct Case {
        const char *what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        // The blocks were written, the header not.
        {"old header", before.substr(0, 0x78) + after.substr(0x78)},
        // Only the new blocks at the end were written.
        {"new blocks only", before + after.substr(before.size())},
        // The file was cut in the middle of the last new block.
        {"cut block", before + after.substr(before.size(), 300)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case is written as a fresh copy.db, with no index beside it.
        const std::string copy = dir.Path("copy.db");
        std::ofstream(copy, std::ios::binary | std::ios::trunc) << c.bytes;
        std::vector<std::int64_t> keys;
        // ASSERT ends the case if the copy cannot be read at all.
        ASSERT_NO_THROW(keys = Keys(copy));
        for (const auto k : oldKeys)
            EXPECT_TRUE(std::binary_search(keys.begin(), keys.end(), k)) << k;
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
        // The table takes new records after the interruption.
        ParadoxTable t;
        t.Open(copy, 437, true);
        // 5000 is above every key written, so it must read back last.
        AddRow(t, 5000, "later");
        t.Flush();
        EXPECT_EQ(Keys(copy).back(), 5000);
        fs::remove(copy);
        // Flush may have written copy.px. It is removed so the next case starts from the table
        // file alone.
        fs::remove(dir.Path("copy.px"));
    }
}

TEST(ParadoxWrite, DamagedPrimaryIndexFailsNamingIt)
{
    TempDir dir;
    const std::string path = dir.Copy("ORDERS.DB");
    const std::string px = dir.Copy("ORDERS.PX");
    // The sample index must pass before any damage is applied.
    CheckIndex(path);
    struct Case {
        const char *what;
        std::size_t offset;
        std::string bytes; // empty: cut the file there
    };
    const std::vector<Case> cases = {
        {"cut short", 2100, ""},
        {"root outside the file", 0x1E, std::string("\x09\x00", 2)},
        {"wrong entry size", 0x00, std::string("\x20\x00", 2)},
        {"wrong record count", 2048 + 6 + 8 + 2, std::string("\x80\x05", 2)},
        {"wrong first key", 2048 + 6, std::string("\x00", 1)},
        {"not an index", 0x04, std::string("\x00", 1)},
    };
    const std::string good = ReadWholeFile(px);
    // Each case starts from the good index image, then either cuts it to offset bytes or
    // overwrites bytes at offset.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        if (c.bytes.empty())
            bytes.resize(c.offset);
        else
            bytes.replace(c.offset, c.bytes.size(), c.bytes);
        std::ofstream(px, std::ios::binary | std::ios::trunc) << bytes;
        ParadoxTable t;
        // The table itself opens; only the index check must fail, naming the .px path.
        t.Open(path);
        try {
            CheckParadoxPrimaryIndex(t, px);
            ADD_FAILURE() << "accepted";
        } catch (const Error &e) {
            EXPECT_NE(std::string(e.what()).find(px), std::string::npos) << e.what();
        }
        // The dataset still reads the table and says what is wrong.
        ParadoxDataset d;
        d.SetFileName(path);
        d.SetReadOnly(true);
        // A read-only open still works despite the damaged index, and gives exactly one warning
        // that names the index.
        d.Open();
        ASSERT_EQ(d.Warnings().size(), 1u);
        EXPECT_NE(d.Warnings()[0].find(px), std::string::npos);
    }
    // The next change writes a fresh index.
    ParadoxDataset d;
    // After the loop, the .px still holds the last damaged image. A writable open and a delete
    // must replace it with one that CheckIndex accepts.
    d.SetFileName(path);
    d.Open();
    d.First();
    d.Delete();
    d.Close();
    CheckIndex(path);
}

TEST(ParadoxWrite, PackKeepsTheLiveRecordsAndDropsTheEmptySpace)
{
    TempDir dir;
    const std::string path = dir.Copy("CUSTOMER.DB");
    dir.Copy("CUSTOMER.MB");
    dir.Copy("CUSTOMER.PX");
    {
        ParadoxDataset d;
        d.SetFileName(path);
        d.Open();
        for (int i = 0; i < 12; ++i) { // empties blocks and leaves holes in the others
            d.First();
            d.Delete();
        }
        d.Last();
        d.Edit();
        // 6000 bytes of 'p' in the last record's comment add to the blob file, next to the space
        // freed by the deletions.
        d.FieldByName("Comments").SetAsString(std::string(6000, 'p'));
        d.Post();
    }
    const auto rows = Rows(path);
    // Size before the pack. Pack must keep every row identical and in the same order, shrink the
    // .db, and keep the .mb under 64 KiB.
    const auto dbSize = fs::file_size(path);
    PackParadoxTable(path);
    EXPECT_EQ(Rows(path), rows);
    EXPECT_LT(fs::file_size(path), dbSize);
    EXPECT_LT(fs::file_size(ParadoxSiblingFile(path, ".mb")), 65536u);
    CheckIndex(path);
    ParadoxTable t;
    t.Open(path);
    EXPECT_EQ(t.header().recordCount, rows.size());
    // Pack keeps the counter at 44 even though records were deleted.
    EXPECT_EQ(t.header().autoIncrement, 44u);
    // No temporary file stays behind.
    for (const auto &e : fs::directory_iterator(fs::path(path).parent_path()))
        EXPECT_EQ(e.path().filename().string().find("pack"), std::string::npos) << e.path();

    // An unkeyed table with blobs in the record and in the blob file.
    const std::string memo = dir.Copy("memo.db");
    dir.Copy("memo.mb");
    const auto memoRows = Rows(memo);
    // An unkeyed table must also pack with its rows unchanged.
    PackParadoxTable(memo);
    EXPECT_EQ(Rows(memo), memoRows);
}

TEST(ParadoxWrite, CreateWritesTheVersionsThatAreRead)
{
    TempDir dir;
    struct Case {
        int version;
        int blockSize;
        const char *text;
    };
    // Each pair of version and block size must read back with the given version text; version 12
    // is tried with two block sizes.
    const std::vector<Case> cases = {
        {12, 4096, "7.x"}, {12, 16384, "7.x"}, {10, 2048, "5.x"},
        {5, 1024, "4.x"},  {4, 2048, "3.5"},   {3, 3072, "3.0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = dir.Path("v" + std::to_string(c.version) + ".db");
        ParadoxCreateOptions o;
        o.version = c.version;
        o.blockSize = c.blockSize;
        // Two key fields make A and then N the key.
        o.keyFields = 2;
        CreateParadoxTable(path,
                           {PxField("A", ParadoxType::Alpha, 10), PxField("N", ParadoxType::Short),
                            PxField("M", ParadoxType::Memo, 20)},
                           o);
        {
            ParadoxTable t;
            t.Open(path, 437, true);
            EXPECT_EQ(t.VersionText(), c.text);
            EXPECT_EQ(t.header().blockSize, c.blockSize);
            EXPECT_EQ(t.header().keyFields, 2);
            // Records go in with N at 3, 2, 1, all with A "k", and memos of 300, 200 and 100
            // bytes. Keyed on A then N, they read back with N 1 first and the 300-byte memo last.
            for (int i = 3; i > 0; --i)
                t.Add(t.EncodeRecord(
                    {Value::Str("k"), Value::Int(i), Value::Str(std::string(i * 100, 'x'))}));
            t.Flush();
        }
        const auto rows = Rows(path);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0][1], "1");
        EXPECT_EQ(rows[2][2], std::string(300, 'x'));
        CheckIndex(path);
    }
    // Replacing a table removes the old table's companions.
    const std::string path = dir.Copy("CUSTOMER.DB");
    dir.Copy("CUSTOMER.PX");
    dir.Copy("CUSTOMER.X06");
    // Creating over CUSTOMER.DB must leave only the new, empty .db, with the copied .PX and .X06
    // gone.
    CreateParadoxTable(path, {PxField("A", ParadoxType::Alpha, 10)}, {});
    EXPECT_EQ(ParadoxTableFiles(path), std::vector<std::string>{path});
    EXPECT_TRUE(Rows(path).empty());

    // Definitions that no table can have.
    const std::vector<std::vector<ParadoxField>> bad = {
        {},
        {PxField("", ParadoxType::Alpha, 10)},
        {PxField("A", ParadoxType::Alpha, 0)},
        {PxField("A", ParadoxType::Alpha, 255), PxField("B", ParadoxType::Alpha, 255),
         PxField("C", ParadoxType::Alpha, 255), PxField("D", ParadoxType::Alpha, 255),
         PxField("E", ParadoxType::Alpha, 255)},
    };
    // The cases are no fields, an empty name, a zero-size alpha field, and five 255-byte alpha
    // fields (1275 bytes) in 1024-byte blocks. Each must throw.
    for (const auto &fields : bad) {
        ParadoxCreateOptions o;
        o.blockSize = 1024;
        EXPECT_THROW(CreateParadoxTable(dir.Path("bad.db"), fields, o), Error);
    }
    // A failed create leaves no bad.db behind.
    EXPECT_FALSE(FileExists(dir.Path("bad.db")));
}

TEST(ParadoxWrite, DriverDeletesTheCompanionFiles)
{
    TempDir dir;
    const std::string path = dir.Copy("CUSTOMER.DB");
    dir.Copy("CUSTOMER.MB");
    dir.Copy("CUSTOMER.PX");
    dir.Copy("CUSTOMER.X06");
    std::ofstream(dir.Path("CUSTOMER.VAL")) << "v";
    // CUSTOMERS.PX shares the prefix but belongs to another table name. It must be neither counted
    // nor removed.
    std::ofstream(dir.Path("CUSTOMERS.PX")) << "another table's";
    const FileTableDrivers drivers = FileTableDrivers::Standard();
    const FileTableDriver *driver = drivers.ByName("paradox");
    ASSERT_NE(driver, nullptr);
    // The five are the .DB, .MB, .PX, .X06 and .VAL that the table now has.
    EXPECT_EQ(ParadoxTableFiles(path).size(), 5u);
    driver->remove(path);
    EXPECT_TRUE(ParadoxTableFiles(path).empty());
    EXPECT_TRUE(FileExists(dir.Path("CUSTOMERS.PX")));
}

// Inputs the table fuzz target found (a table length, the table, its blob file): reading,
// then moving the first record to the end, fails cleanly or works.
TEST(ParadoxWrite, FuzzFindingsStayFixed)
{
    TempDir dir;
    // Every file in the fuzz data folder is one input, replayed in turn.
    for (const auto &entry : fs::directory_iterator(Data("fuzz"))) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string input = ReadWholeFile(entry.path().string());
        ASSERT_GE(input.size(), 4u);
        std::uint32_t tableSize = 0;
        // The first four bytes are read as a little-endian length: bytes 00 08 00 00 give 0x800,
        // which is 2048.
        for (int i = 3; i >= 0; --i)
            tableSize =
                (tableSize << 8) | static_cast<unsigned char>(input[static_cast<std::size_t>(i)]);
        // Clamped to what follows the length, so substr gets a valid count. The ASSERT above keeps
        // size() - 4 from wrapping.
        tableSize =
            std::min<std::uint32_t>(tableSize, static_cast<std::uint32_t>(input.size() - 4));
        const std::string path = dir.Path("t.db");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << input.substr(4, tableSize);
        // Whatever remains after the table, possibly nothing, becomes t.mb.
        std::ofstream(dir.Path("t.mb"), std::ios::binary | std::ios::trunc)
            << input.substr(4 + tableSize);
        try {
            ParadoxTable t;
            t.Open(path, 437, true);
            Value v;
            // Errors from single fields are swallowed, so every field of every record is still
            // tried.
            for (std::uint32_t r = 0; r < t.RecordCount(); ++r)
                for (int i = 0; i < static_cast<int>(t.fields().size()); ++i)
                    try {
                        t.DecodeValue(t.RecordBytes(r), i, v);
                    } catch (const Error &) {
                    }
            // Moving record 0 to the end runs removal, insertion and flushing on whatever the
            // input opened as.
            if (t.RecordCount() > 0) {
                const std::string record(t.RecordBytes(0));
                t.Remove(0);
                t.Add(record);
                t.Flush();
            }
        } catch (const Error &e) {
            // Any error that escapes must name t.db or t.mb, both of which start with the folder's
            // "t." path.
            EXPECT_NE(std::string(e.what()).find(dir.Path("t.")), std::string::npos) << e.what();
        }
    }
}
