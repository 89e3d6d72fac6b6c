// Paradox tables with values that other programs write and our reader once misread: blank BCD
// fields, timestamps before year 1 and before 1899-12-30, tables whose blob file is missing.
#include "engine/error.h"
#include "engine/field.h"
#include "engine/paradox/paradox_dataset.h"
#include "engine/paradox/paradox_maintenance.h"
#include "engine/paradox/paradox_table.h"

#include "paradox_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace vellum::engine;
using vellum::engine::test::TempDir;

namespace {

// Builds a field definition for CreateParadoxTable; size and decimals default to 0 for types that
// take neither.
ParadoxField PxField(const std::string &name, ParadoxType type, int size = 0, int decimals = 0)
{
    ParadoxField f;
    f.name = name;
    f.type = type;
    f.size = size;
    f.decimals = decimals;
    return f;
}

// A new unkeyed table with one record of the values.
std::string OneRecordTable(const TempDir &dir, const std::vector<ParadoxField> &fields,
                           const std::vector<Value> &values)
{
    // Creates t.db in the folder with default options, opens it writable, adds one encoded record
    // and flushes it, so the record's bytes are on disk before a caller reads or patches them.
    const std::string path = dir.Path("t.db");
    CreateParadoxTable(path, fields, {});
    ParadoxTable t;
    t.Open(path, 1252, true);
    t.Add(t.EncodeRecord(values));
    t.Flush();
    return path;
}

// Where a field of the first record lies in the file.
std::size_t FieldOffset(const std::string &path, int field)
{
    ParadoxTable t;
    // The first record is taken to start six bytes past the header, and the field's offset within
    // the record is added to that.
    t.Open(path);
    return static_cast<std::size_t>(t.header().headerSize) + 6 +
           static_cast<std::size_t>(t.fields()[static_cast<std::size_t>(field)].offset);
}

void Patch(const std::string &path, std::size_t offset, const std::string &bytes)
{
    // Opening with both in and out does not truncate the file, so only the bytes at the offset
    // change.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadAt(const std::string &path, std::size_t offset, std::size_t size)
{
    // The result is zero-filled first, then size bytes from the offset are read over it.
    std::ifstream f(path, std::ios::binary);
    f.seekg(static_cast<std::streamoff>(offset));
    std::string out(size, '\0');
    f.read(out.data(), static_cast<std::streamsize>(size));
    return out;
}

// A double as Paradox stores it: big-endian, positive values with the sign bit set, negative
// values with every bit inverted.
std::string StoredDouble(double v)
{
    std::uint64_t raw = 0;
    std::memcpy(&raw, &v, 8);
    // Worked example: 1.0 is 0x3FF0000000000000 and gains the sign bit, giving 0xBFF0000000000000;
    // -1.0 is 0xBFF0000000000000 and is inverted whole, giving 0x400FFFFFFFFFFFFF.
    raw = v < 0 ? ~raw : raw | (std::uint64_t{1} << 63);
    std::string out(8, '\0');
    // The lowest byte goes into the last position, so the string is big-endian: 1.0 becomes BF F0
    // 00 00 00 00 00 00.
    for (int i = 7; i >= 0; --i, raw >>= 8)
        out[static_cast<std::size_t>(i)] = static_cast<char>(raw & 0xFF);
    return out;
}

std::string FirstValue(const std::string &path, const std::string &field)
{
    // Opens read-only, so reading a patched table writes nothing back, and returns the field's
    // display text in the first record.
    ParadoxDataset d;
    d.SetFileName(path);
    d.SetReadOnly(true);
    d.Open();
    d.First();
    return d.FieldByName(field).AsString();
}

} // namespace

TEST(ParadoxLegacy, BcdFieldWithoutSignOrFilledBitIsBlank)
{
    struct Case {
        unsigned char first; // sign bit 0x80, filled bit 0x40, decimals in the low bits
        const char *expected;
    };
    // 0xC2 and 0x82 both read as 1.5, so the sign bit alone is enough. 0x02 has neither bit and
    // must read blank even though the remaining digits are unchanged. All three keep 2 in the low
    // bits, which matches the field's decimals.
    const Case cases[] = {{0xC2, "1.5"}, {0x82, "1.5"}, {0x02, ""}};
    TempDir dir;
    const std::string path =
        OneRecordTable(dir, {PxField("AMOUNT", ParadoxType::Bcd, 17, 2)}, {Value::Float(1.5)});
    const std::size_t at = FieldOffset(path, 0);
    // Keeps the 17 bytes the writer stored for 1.5. Each case swaps only the first byte, so it
    // differs from a valid field in that byte alone.
    const std::string stored = ReadAt(path, at, 17);
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.first));
        std::string bytes = stored;
        bytes[0] = static_cast<char>(c.first);
        Patch(path, at, bytes);
        EXPECT_EQ(FirstValue(path, "AMOUNT"), c.expected);
    }
}

// Timestamps count milliseconds from the start of day 0 (day 1 is 0001-01-01). Years before 1
// are shown in astronomical numbering: "0000" is 1 BC, "-0001" is 2 BC.
TEST(ParadoxLegacy, TimestampsBeforeYearOneAndBefore1899KeepTheirDayAndTime)
{
    struct Case {
        double ms;
        const char *expected;
    };
    constexpr double kDay = 86400000.0;
    // kDay alone is the start of day 1 and shows as a date without a time. One hour falls on day
    // 0, the last day of year 0. Minus 366 days plus an hour falls on the last day of year -1,
    // because year 0 has 366 days. 657072 days plus 12 hours is noon on 1800-01-01.
    const Case cases[] = {
        {kDay, "0001-01-01"},
        {3600000.0, "0000-12-31 01:00:00"},
        {-366 * kDay + 3600000.0, "-0001-12-31 01:00:00"},
        {657072 * kDay + 43200000.0, "1800-01-01 12:00:00"},
    };
    TempDir dir;
    // The record is written with an empty timestamp; each case then overwrites its 8 bytes, so
    // only decoding is tested here.
    const std::string path =
        OneRecordTable(dir, {PxField("STAMP", ParadoxType::TimeStamp)}, {Value()});
    const std::size_t at = FieldOffset(path, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        Patch(path, at, StoredDouble(c.ms));
        EXPECT_EQ(FirstValue(path, "STAMP"), c.expected);
    }
}

TEST(ParadoxLegacy, TimestampBefore1899IsStoredAsItsDayAndTime)
{
    TempDir dir;
    ParadoxDataset d;
    const std::string path =
        OneRecordTable(dir, {PxField("STAMP", ParadoxType::TimeStamp)}, {Value()});
    // This dataset opens writable. Edit, SetAsString and Post make the engine encode the text
    // itself, and Close comes before the raw read so the posted bytes are in the file.
    d.SetFileName(path);
    d.Open();
    d.First();
    d.Edit();
    d.FieldByName("STAMP").SetAsString("1800-01-01 12:00:00");
    d.Post();
    d.Close();
    // The encoded bytes must equal 657072 days and 12 hours, the same value the reading test
    // decodes, and reading them back must give the text that was set.
    EXPECT_EQ(ReadAt(path, FieldOffset(path, 0), 8),
              StoredDouble(657072 * 86400000.0 + 43200000.0));
    EXPECT_EQ(FirstValue(path, "STAMP"), "1800-01-01 12:00:00");
}

TEST(ParadoxLegacy, MissingBlobFileShowsTheBlobsInTheRecordsAndRefusesWrites)
{
    TempDir dir;
    const std::string path = dir.Path("notes.db");
    CreateParadoxTable(
        path, {PxField("ID", ParadoxType::Long), PxField("NOTE", ParadoxType::Memo, 15)}, {});
    {
        ParadoxTable t;
        t.Open(path, 1252, true);
        t.Add(t.EncodeRecord({Value::Int(1), Value::Str("abc")})); // fits the 5-byte leader
        t.Add(t.EncodeRecord({Value::Int(2), Value::Str("a memo longer than the leader")}));
        t.Flush();
    }
    const std::string mb = dir.Path("notes.mb");
    // Without the .mb, the table still refers to blobs it can no longer load.
    std::filesystem::remove(mb);

    ParadoxDataset d;
    d.SetFileName(path);
    d.Open();
    std::vector<std::string> notes;
    for (d.First(); !d.Eof(); d.Next())
        notes.push_back(d.FieldByName("NOTE").AsString());
    // The short memo is read from the record itself and survives. The long one needed the blob
    // file and reads blank. Opening produces exactly one warning, and it names the missing file's
    // path.
    EXPECT_EQ(notes, (std::vector<std::string>{"abc", ""}));
    ASSERT_EQ(d.Warnings().size(), 1u);
    EXPECT_NE(d.Warnings()[0].find(mb), std::string::npos) << d.Warnings()[0];

    d.First();
    // Edit must throw before anything changes, with a message containing "is missing".
    try {
        d.Edit();
        ADD_FAILURE() << "no error";
    } catch (const Error &e) {
        EXPECT_NE(std::string(e.what()).find("is missing"), std::string::npos) << e.what();
    }
    d.Close();
    // Opening, reading and the refused edit must not create a blob file in place of the missing
    // one.
    EXPECT_FALSE(std::filesystem::exists(mb));
}

namespace {

// A pack keeps the table's permissions (a 0640 table must not become world-readable).
TEST(ParadoxLegacy, PackKeepsTheFileMode)
{
    TempDir dir;
    const std::string path =
        OneRecordTable(dir, {PxField("NAME", ParadoxType::Alpha, 10)}, {Value::Str("Smith")});
    // 0640 is read-write for the owner and read-only for the group, with nothing for others.
    std::filesystem::permissions(path, std::filesystem::perms(0640));
    // Pack rewrites the table, and the mode read afterwards must still be exactly 0640.
    PackParadoxTable(path);
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
}

} // namespace
