// Reading real Paradox tables: every field type, blobs, key order, indexes, code pages, and
// damaged files that must fail with an error naming the file.
#include "engine/error.h"
#include "engine/field.h"
#include "engine/paradox/paradox_dataset.h"
#include "engine/paradox/paradox_table.h"

#include "paradox_test_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vellum::engine;
using vellum::engine::test::Data;
using vellum::engine::test::TempDir;

namespace {

// The display texts of one field, record by record.
std::vector<std::string> Column(const std::string &file, const std::string &field)
{
    // Opens the sample in place from the test data folder, without copying it, and walks every
    // record in the table's order.
    ParadoxDataset d;
    d.SetFileName(Data(file));
    d.Open();
    std::vector<std::string> out;
    for (d.First(); !d.Eof(); d.Next())
        out.push_back(d.FieldByName(field).AsString());
    return out;
}

// Opening with in and out keeps the file's length and overwrites only the given bytes at the
// offset.
void Patch(const std::string &path, std::size_t offset, const std::string &bytes)
{
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

TEST(ParadoxRead, FieldTypesOfRealTables)
{
    struct Case {
        const char *file;
        const char *field;
        std::vector<std::string> values;
    };
    // Each case lists the first values of one column. An empty text means the file holds a blank
    // value there.
    const std::vector<Case> cases = {
        {"bcd.db", "A", {"1.23", "-1.23", "0"}},
        {"bcd.db", "B", {"1", "-1", ""}},
        {"bcd.db", "C", {"0.123", "-0.123", "0.9999"}},
        {"date35.db", "DATE", {"2018-01-01", "2018-02-01", "2018-01-02"}},
        {"date4.db", "DATE", {"2018-01-01", "2018-02-01", "2018-01-02"}},
        {"logical.db", "BOOL", {"True", "False", "True"}},
        {"long.db", "LONG", {"1", "2", ""}},
        {"time.db", "Time", {"01:00:01", ""}},
        {"GENERAL.DB", "MONEYS", {"100", "150", "75"}},
        {"GENERAL.DB", "ID", {"1", "2", "333333333"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.field);
        auto got = Column(c.file, c.field);
        // Trimming to the expected length lets a sample hold more records than the case lists. A
        // shorter column still fails, because the vector sizes then differ.
        got.resize(std::min(got.size(), c.values.size()));
        EXPECT_EQ(got, c.values);
    }
    // Only one record of each of these tables is checked; at() throws if the table has fewer
    // records.
    EXPECT_EQ(Column("timestamp.db", "Timestamp").at(1), "2020-02-01 01:00:01");
    EXPECT_EQ(Column("date7.db", "TIME").at(2), "09:25:25");
}

TEST(ParadoxRead, FieldDefinitionsAndHeader)
{
    ParadoxDataset d;
    d.SetFileName(Data("CUSTOMER.DB"));
    d.Open();
    // A counter field reads as ftAutoInc and is read-only. Field size and the number of key fields
    // come from the table's definition.
    EXPECT_EQ(d.FieldByName("CustNo").DataType(), FieldType::ftAutoInc);
    EXPECT_TRUE(d.FieldByName("CustNo").Def().readOnly);
    EXPECT_EQ(d.FieldByName("Comments").DataType(), FieldType::ftMemo);
    EXPECT_EQ(d.FieldByName("DateEntered").DataType(), FieldType::ftDate);
    EXPECT_EQ(d.FieldByName("FirstName").Size(), 51);
    EXPECT_EQ(d.table().header().keyFields, 1);

    ParadoxTable general;
    general.Open(Data("GENERAL.DB"));
    // Code page, version text and sort order are all read from the table's own header, with no
    // other file involved.
    EXPECT_EQ(general.codePage(), 936);
    EXPECT_EQ(general.VersionText(), "5.x");
    ParadoxTable roman;
    roman.Open(Data("ROMAN8.db"));
    EXPECT_EQ(roman.VersionText(), "4.x");
    EXPECT_EQ(roman.header().sortOrder, 0x14);
}

TEST(ParadoxRead, BlobsInRecordAndInBlobFile)
{
    // Memo 1 lives in a single-blob block of the .mb file, memo 2 fits the record's leader.
    const auto memo = Column("memo.db", "MEMO");
    ASSERT_EQ(memo.size(), 2u);
    // The first memo is longer than 500 bytes and both start with the same digits, so each must
    // come whole from its own place: the blob file or the record.
    EXPECT_GT(memo[0].size(), 500u);
    EXPECT_EQ(memo[0].substr(0, 11), "01234567890");
    EXPECT_EQ(memo[1].substr(0, 11), "01234567890");
    // Small memos shared in sub-allocated blocks.
    const auto comments = Column("CUSTOMER.DB", "Comments");
    EXPECT_EQ(comments.at(0), "Small comment (less 100 symbols)");
    EXPECT_NE(comments.at(2).find("Maven Central"), std::string::npos);
}

TEST(ParadoxRead, KeyOrderAndIndexes)
{
    // ORDERS.DB is keyed on Order No, so reading in the table's order must give strictly rising
    // numbers across more than 100 records.
    const auto orders = Column("ORDERS.DB", "Order No");
    ASSERT_GT(orders.size(), 100u);
    for (std::size_t i = 1; i < orders.size(); ++i)
        ASSERT_LT(std::stod(orders[i - 1]), std::stod(orders[i])) << "record " << i;

    ParadoxDataset d;
    d.SetFileName(Data("CUSTOMER.DB"));
    d.Open();
    // IndexDefs must list the primary index first, on CustNo, and then the secondary X06, on City.
    const auto indexes = d.IndexDefs();
    ASSERT_EQ(indexes.size(), 2u);
    EXPECT_TRUE(indexes[0].primary);
    EXPECT_EQ(indexes[0].FieldsText(), "CustNo");
    EXPECT_EQ(indexes[1].name, "X06");
    EXPECT_EQ(indexes[1].FieldsText(), "City");
}

TEST(ParadoxRead, DamagedFilesFailNamingTheFile)
{
    TempDir dir;
    struct Case {
        const char *what;
        std::size_t offset; // patched bytes, or the new length when bytes is empty
        std::string bytes;
    };
    // Each case starts from a fresh copy of ORDERS.DB. An empty bytes value cuts the file to
    // offset bytes; otherwise the bytes are written at offset. The case names state the damage
    // each is meant to cause.
    const std::vector<Case> cases = {
        {"truncated header", 60, ""},
        {"truncated to the header", 2048, ""},
        {"first block past the end", 0x0E, std::string("\x40\x00", 2)},
        {"block linked to itself", 2048, std::string("\x01\x00", 2)},
        {"block claims too many records", 2048 + 4, std::string("\xF0\x7F", 2)},
        {"unknown field type", 0x78, std::string("\x33", 1)},
        {"record size zero", 0, std::string("\x00\x00", 2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.Copy("ORDERS.DB");
        if (c.bytes.empty())
            fs::resize_file(path, c.offset);
        else
            Patch(path, c.offset, c.bytes);
        // Each damage must make Open throw an Error whose text contains the copy's full path.
        ParadoxTable t;
        try {
            t.Open(path);
            ADD_FAILURE() << "opened";
        } catch (const Error &e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        // Removing the copy lets the next Copy of the same name succeed, since
        // std::filesystem::copy_file by default fails when the target exists.
        fs::remove(path);
    }
}

TEST(ParadoxRead, BlobPointerOutOfRangeFailsNamingTheBlobFile)
{
    TempDir dir;
    // Both files are copied so the table finds its blob file beside it. Only the blob file is cut
    // to 4096 bytes.
    const std::string table = dir.Copy("memo.db");
    const std::string blobs = dir.Copy("memo.mb");
    fs::resize_file(blobs, 4096);
    ParadoxTable t;
    t.Open(table);
    Value v;
    try {
        // The table still opens. Decoding field 1 of record 0 reaches into the cut blob file and
        // must throw, naming that file's path.
        t.DecodeValue(t.RecordBytes(0), 1, v);
        ADD_FAILURE() << "read";
    } catch (const Error &e) {
        EXPECT_NE(std::string(e.what()).find(blobs), std::string::npos) << e.what();
    }
}

TEST(ParadoxRead, EncryptedTableIsRefusedClearly)
{
    ParadoxTable t;
    try {
        t.Open(Data("encrypted.db"));
        ADD_FAILURE() << "opened";
    } catch (const Error &e) {
        // kErrNotSupported separates an encrypted table from a damaged one, and the message names
        // the file.
        EXPECT_EQ(e.code(), kErrNotSupported);
        EXPECT_NE(std::string(e.what()).find("encrypted.db"), std::string::npos);
    }
}
