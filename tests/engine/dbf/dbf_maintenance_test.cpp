// Pack, empty, sort in place, rename, delete and the production index flag, on copies of real
// tables and on small tables made for the case.
#include "dbf_test_util.h"

#include "engine/dbf/dbf_header.h"
#include "engine/dbf/dbf_index.h"
#include "engine/dbf/dbf_maintenance.h"
#include "engine/dbf/dbf_table.h"
#include "engine/error.h"

#include <filesystem>

namespace vellum::engine::test {
namespace {

// NAME C(10), CITY C(10) with the rows given; a row whose name starts with "*" is deleted.
std::string MakePeople(const TempFolder &dir,
                       const std::vector<std::pair<std::string, std::string>> &rows)
{
    // Code page 1250 is stored in the table; MakePeople always writes people.dbf, so each call
    // needs its own TempFolder.
    const std::string path = dir.File("people.dbf");
    DbfTable::Create(path, DbfFlavor::DBase3, {{"NAME", 'C', 10}, {"CITY", 'C', 10}}, 1250);
    DbfTable table;
    DbfOpenOptions writable;
    writable.readOnly = false;
    // The table is opened writable through DbfOpenOptions, which DbfDataset would otherwise wrap.
    table.Open(path, writable);
    for (const auto &[name, city] : rows) {
        // An empty name is never treated as deleted, and the "*" is stripped before the name is
        // stored.
        const bool deleted = !name.empty() && name[0] == '*';
        // AppendRecord returns the new record's number, which SetDeleted then uses.
        const std::uint32_t id = table.AppendRecord(
            {DbfValue::Text(deleted ? name.substr(1) : name), DbfValue::Text(city)});
        if (deleted)
            table.SetDeleted(id, true);
    }
    return path;
}

// "NAME/CITY" of every record in file order, deleted ones marked with "*".
std::vector<std::string> Records(const std::string &path)
{
    // Deleted records are listed too, so tests can check where a rewrite placed them; columns 0
    // and 1 are NAME and CITY.
    DbfTable table;
    table.Open(path);
    std::vector<std::string> out;
    for (std::uint32_t i = 0; i < table.RecordCount(); ++i)
        out.push_back((table.IsDeleted(i) ? "*" : "") + table.Value(i, 0).s + "/" +
                      table.Value(i, 1).s);
    return out;
}

using Rows = std::vector<std::string>;

// Each DbfSortField here is a name, then a descending flag, then a case-insensitive flag, as the
// case names show.
struct SortCase {
    const char *name;
    std::vector<DbfSortField> fields;
    bool removeDuplicates;
    Rows expected;
};

TEST(DbfMaintenanceTest, SortsInPlaceByFieldsWithDirectionsCaseAndDuplicates)
{
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"smith", "Rome"},  {"Adams", "Oslo"}, {"*Zed", "Bonn"},
        {"Smith", "Paris"}, {"Adams", "Oslo"}, {"adams", "Lima"}};
    // In every case the deleted *Zed sorts last, even in case-sensitive order where "Zed" would
    // come before "adams". When duplicates are removed, the record earlier in the file is kept:
    // smith/Rome (row 1) wins over Smith/Paris (row 4).
    const SortCase cases[] = {
        {"name ascending, case-sensitive",
         {{"NAME"}},
         false,
         {"Adams/Oslo", "Adams/Oslo", "Smith/Paris", "adams/Lima", "smith/Rome", "*Zed/Bonn"}},
        {"name then city descending, case-insensitive",
         {{"NAME", false, true}, {"CITY", true, true}},
         false,
         {"Adams/Oslo", "Adams/Oslo", "adams/Lima", "smith/Rome", "Smith/Paris", "*Zed/Bonn"}},
        {"duplicates of name and city removed",
         {{"NAME", false, true}, {"CITY", false, true}},
         true,
         {"adams/Lima", "Adams/Oslo", "Smith/Paris", "smith/Rome", "*Zed/Bonn"}},
        {"name descending, duplicates of the name removed",
         {{"NAME", true, true}},
         true,
         {"smith/Rome", "Adams/Oslo", "*Zed/Bonn"}},
    };
    for (const SortCase &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string path = MakePeople(dir, rows);
        SortDbfTable(path, c.fields, c.removeDuplicates);
        EXPECT_EQ(Records(path), c.expected);
        // Only people.dbf may remain, so the work file is removed.
        EXPECT_EQ(dir.Count(), 1u); // no temporary files left behind
    }
}

TEST(DbfMaintenanceTest, SortRefusesMoreThanFiveFieldsAndUnknownFields)
{
    TempFolder dir;
    const std::string path = MakePeople(dir, {{"a", "b"}});
    const std::string before = ReadBytes(path);
    // Six sort fields exceed the five allowed; both refusals must leave the bytes untouched.
    EXPECT_THROW(SortDbfTable(path, std::vector<DbfSortField>(6, {"NAME"}), false), Error);
    EXPECT_THROW(SortDbfTable(path, {{"NOPE"}}, false), Error);
    EXPECT_EQ(ReadBytes(path), before);
}

TEST(DbfMaintenanceTest, PackDropsDeletedRecordsAndTheirMemos)
{
    TempFolder dir;
    const std::string path = dir.Copy("vfp9_30_memo.dbf");
    const auto memoBefore = std::filesystem::file_size(dir.File("vfp9_30_memo.fpt"));
    // Pack rewrites the table in place.
    PackDbfTable(path);
    DbfDataset ds;
    ds.SetFileName(path);
    // Even with deleted records shown, only IDs 1 and 3 remain, so Pack removes deleted records
    // physically.
    ds.SetShowDeleted(true);
    ds.Open();
    EXPECT_EQ(Column(ds, "ID"), (Rows{"1", "3"}));
    // The two-block memo of a kept record survives the rewrite of the .fpt.
    EXPECT_EQ(Column(ds, "MEMO")[0], "Memo of record 1. Which needs to be very long to be bigger "
                                     "than 64 bytes and take 2 memo blocks");
    EXPECT_LT(std::filesystem::file_size(dir.File("vfp9_30_memo.fpt")), memoBefore);
    // Only the .dbf and its .fpt remain; no work files are left.
    EXPECT_EQ(dir.Count(), 2u);
}

TEST(DbfMaintenanceTest, ZapEmptiesTableAndMemoFile)
{
    TempFolder dir;
    const std::string path = dir.Copy("dbase_8b.dbf");
    ZapDbfTable(path);
    DbfTable table;
    table.Open(path);
    EXPECT_EQ(table.RecordCount(), 0u);
    // Both the counted records and the header's stored count must be zero.
    EXPECT_EQ(table.header().recordCount, 0u);
    // The memo file is cut back to 512 bytes.
    EXPECT_EQ(std::filesystem::file_size(dir.File("dbase_8b.dbt")), 512u);
}

TEST(DbfMaintenanceTest, RenameAndDeleteTakeTheCompanionFilesAlong)
{
    TempFolder dir;
    const std::string path = dir.Copy("contacts.dbf");
    const std::string renamed = RenameDbfTable(path, "friends");
    EXPECT_EQ(renamed, dir.File("friends.dbf"));
    // Companion files keep the case of their extensions when renamed.
    for (const char *name : {"friends.dbf", "friends.CDX", "friends.FPT"})
        EXPECT_TRUE(std::filesystem::exists(dir.File(name))) << name;
    EXPECT_FALSE(std::filesystem::exists(path));
    DbfDataset ds;
    ds.SetFileName(renamed);
    ds.SetReadOnly(true);
    ds.Open();
    // The production index is still found under the new name.
    EXPECT_EQ(ds.IndexDefs().size(), 2u);
    ds.Close();

    dir.Copy("setup.dbf");
    EXPECT_THROW(RenameDbfTable(renamed, "setup"), Error); // the name is taken
    DeleteDbfTable(renamed);
    // Deleting friends removes every one of its files and touches no other table.
    EXPECT_EQ(dir.Count(), 2u); // setup.dbf and setup.CDX
}

TEST(DbfMaintenanceTest, MaintenanceOfATableOpenElsewhereIsRefused)
{
    TempFolder dir;
    const std::string path = dir.Copy("people.dbf");
    DbfTable open;
    // An open DbfTable in the same process blocks both pack and delete, and the table stays on
    // disk.
    open.Open(path);
    EXPECT_THROW(PackDbfTable(path), Error);
    EXPECT_THROW(DeleteDbfTable(path), Error);
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(DbfMaintenanceTest, RemoveIndexFlagClearsOnlyTheProductionIndexBit)
{
    TempFolder dir;
    const std::string path = dir.Copy("contacts.dbf");
    // In the flags byte, 0x01 is the production index and 0x02 the memo, so clearing the index
    // leaves 0x02.
    ASSERT_EQ(ReadBytes(path)[kDbfTableFlagsOffset], 0x03); // index and memo
    RemoveDbfIndexFlag(path);
    EXPECT_EQ(ReadBytes(path)[kDbfTableFlagsOffset], 0x02);
}

TEST(DbfMaintenanceTest, AWriteDetachesTheProductionIndexAndOrdersStayRight)
{
    TempFolder dir;
    const std::string path = dir.Copy("setup.dbf");
    DbfDataset ds;
    ds.SetFileName(path);
    ds.Open();
    ds.Append();
    ds.FieldByName("KEY_NAME").SetAsString("BETA");
    ds.FieldByName("VALUE").SetAsInteger(5);
    // Posting detaches the production index, which is checked below through the flags byte.
    ds.Post();
    ds.SetIndexName("KEY_NAME");
    // Even detached, ordering by KEY_NAME shows the new BETA; CONTACTS precedes CONTACT_TYPES
    // because 'S' sorts before '_' in byte order.
    EXPECT_EQ(Column(ds, "KEY_NAME"), (Rows{"BETA", "CALLS", "CONTACTS", "CONTACT_TYPES"}));
    EXPECT_EQ(ReadBytes(path)[kDbfTableFlagsOffset] & kDbfProductionIndex, 0);
    ds.RegenerateIndexes(); // rebuilds the file and marks it attached again
    EXPECT_EQ(Column(ds, "KEY_NAME").front(), "BETA");
    ds.Close();
    EXPECT_EQ(ReadBytes(path)[kDbfTableFlagsOffset] & kDbfProductionIndex, kDbfProductionIndex);
    const std::vector<DbfIndexTag> tags = ReadCdxTags(dir.File("setup.CDX"));
    ASSERT_EQ(tags.size(), 1u);
    // The rebuilt tag holds the three original keys plus BETA.
    EXPECT_EQ(ReadIndexTagKeys(tags[0], 'C').size(), 4u);
}

TEST(DbfMaintenanceTest, CreateOverAnExistingTableReplacesItsCompanions)
{
    TempFolder dir;
    const std::string path = dir.Copy("contacts.dbf");
    // Creating over contacts.dbf removes its .CDX and .FPT, so one file is left.
    DbfTable::Create(path, DbfFlavor::DBase3, {{"A", 'C', 5}}, 1252);
    EXPECT_EQ(dir.Count(), 1u);
    DbfTable table;
    table.Open(path);
    EXPECT_EQ(table.RecordCount(), 0u);
    // A field spec that Create refuses leaves no file at all.
    EXPECT_THROW(DbfTable::Create(dir.File("bad.dbf"), DbfFlavor::DBase3, {{"A", 'I'}}, 1252),
                 Error);
    EXPECT_FALSE(std::filesystem::exists(dir.File("bad.dbf")));
}

} // namespace
} // namespace vellum::engine::test

namespace vellum::engine::test {
namespace {

// Rewrites (pack, sort, zap) keep the table's permissions instead of mkstemp's 0600.
TEST(DbfMaintenanceTest, RewritesKeepTheFileMode)
{
    TempFolder dir;
    const std::string path = MakePeople(dir, {{"Smith", "Paris"}, {"*Gone", "Rome"}});
    // 0640 differs from the 0600 a fresh temporary file gets, so a lost mode would be caught.
    std::filesystem::permissions(path, std::filesystem::perms(0640));
    PackDbfTable(path);
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
    // Zap is a rewrite too and must keep the mode as well.
    ZapDbfTable(path);
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
}

} // namespace
} // namespace vellum::engine::test
