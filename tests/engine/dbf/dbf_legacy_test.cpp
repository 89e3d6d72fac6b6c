// Tables whose layout other programs read differently or that are partly damaged: they are
// read as far as they can be, with warnings for what is missing.
#include "dbf_test_util.h"

#include "engine/dbf/dbf_maintenance.h"
#include "engine/dbf/dbf_table.h"
#include "engine/error.h"

#include <algorithm>
#include <filesystem>

namespace vellum::engine::test {
namespace {

// The fixed part of the header is 32 bytes, so the first field descriptor begins at offset 32;
// each descriptor here is 32 bytes as well, so descriptor n starts at 32 + 32 * n.
constexpr std::size_t kFirstDescriptor = 32;
constexpr std::size_t kDescriptor = 32;

// FoxPro keeps the high byte of a long character field's length in the decimal-count byte;
// FoxPro 2 tables without memos carry dBASE III's version byte.
TEST(DbfLegacyTest, FoxProCharacterFieldLongerThan255RoundTrips)
{
    // The text is 293 characters, so it only survives if the field keeps all 300 bytes; if the
    // high length byte were dropped, the field would read as 300 % 256 = 44 bytes and lose "END".
    const std::string longText = std::string(290, 'a') + "END";
    for (const DbfFlavor flavor : {DbfFlavor::FoxPro, DbfFlavor::VisualFoxPro}) {
        SCOPED_TRACE(std::string(DbfFlavorName(flavor)));
        TempFolder dir;
        const std::string path = dir.File("long.dbf");
        // AFTER follows the long field, so a wrong LONGTEXT length would shift AFTER's offset and
        // make it read part of LONGTEXT instead of "tail".
        DbfTable::Create(path, flavor, {{"LONGTEXT", 'C', 300}, {"AFTER", 'C', 5}}, 1252);
        {
            DbfDataset ds;
            ds.SetFileName(path);
            ds.Open();
            ds.Append();
            ds.FieldByName("LONGTEXT").SetValue(Value::Str(longText));
            ds.FieldByName("AFTER").SetValue(Value::Str("tail"));
            ds.Post();
        }
        const std::string bytes = ReadBytes(path);
        // Byte 16 of a descriptor is the length and byte 17 the decimal count: 300 = 44 + 1 * 256,
        // so they must hold 44 and 1.
        EXPECT_EQ(static_cast<unsigned char>(bytes[kFirstDescriptor + 16]), 300 % 256);
        EXPECT_EQ(static_cast<unsigned char>(bytes[kFirstDescriptor + 17]), 300 / 256);

        DbfDataset ds;
        ds.SetFileName(path);
        ds.SetReadOnly(true);
        ds.Open();
        EXPECT_EQ(ds.FieldByName("LONGTEXT").Size(), 300);
        EXPECT_EQ(ds.FieldByName("LONGTEXT").AsString(), longText);
        EXPECT_EQ(ds.FieldByName("AFTER").AsString(), "tail");
    }
}

// In dBASE tables the byte keeps its meaning: the character field is 44 bytes long.
// More fields than a format holds are refused (5,000 fields used to wrap the header length
// and write a corrupt table); the limits themselves can be created and read back.
TEST(DbfLegacyTest, CreateRefusesMoreFieldsThanTheFormatHolds)
{
    // limit is the highest field count the flavor accepts; limit + 1 must be refused.
    struct Case {
        DbfFlavor flavor;
        std::size_t limit;
    };
    // Four limits are checked: 128 for dBASE III, 255 for dBASE IV and both FoxPro flavors, and
    // 1024 for dBASE 7.
    for (const Case c :
         {Case{DbfFlavor::DBase3, 128}, Case{DbfFlavor::DBase4, 255}, Case{DbfFlavor::FoxPro, 255},
          Case{DbfFlavor::VisualFoxPro, 255}, Case{DbfFlavor::DBase7, 1024}}) {
        SCOPED_TRACE(std::string(DbfFlavorName(c.flavor)));
        TempFolder dir;
        // Builds n two-byte character fields named F0, F1 and so on, so names stay unique at any
        // count.
        auto fields = [](std::size_t n) {
            std::vector<DbfFieldSpec> specs;
            for (std::size_t i = 0; i < n; ++i)
                specs.push_back({"F" + std::to_string(i), 'C', 2});
            return specs;
        };
        const std::string path = dir.File("wide.dbf");
        // Creating one field over the limit must throw, and the message must name the limit, as in
        // "at most 128".
        try {
            DbfTable::Create(path, c.flavor, fields(c.limit + 1), 1252);
            ADD_FAILURE() << "created " << c.limit + 1 << " fields";
        } catch (const Error &e) {
            EXPECT_NE(std::string(e.what()).find("at most " + std::to_string(c.limit)),
                      std::string::npos)
                << e.what();
        }
        // A refused create must not leave a partly written file behind.
        EXPECT_FALSE(std::filesystem::exists(path));
        // Exactly the limit is accepted, and the table reopens with every field.
        DbfTable::Create(path, c.flavor, fields(c.limit), 1252);
        DbfDataset ds;
        ds.SetFileName(path);
        ds.SetReadOnly(true);
        ds.Open();
        EXPECT_EQ(static_cast<std::size_t>(ds.FieldCount()), c.limit);
    }
    // 5,000 one-byte fields is far past dBASE 7's 1,024; Create must still throw an engine Error
    // rather than write a file.
    TempFolder dir;
    std::vector<DbfFieldSpec> many;
    for (int i = 0; i < 5000; ++i)
        many.push_back({"F" + std::to_string(i), 'C', 1});
    EXPECT_THROW(DbfTable::Create(dir.File("huge.dbf"), DbfFlavor::DBase7, many, 1252), Error);
}

TEST(DbfLegacyTest, DBaseCharacterFieldKeepsItsLengthByte)
{
    TempFolder dir;
    const std::string path = dir.File("dbase.dbf");
    DbfTable::Create(path, DbfFlavor::DBase3, {{"NAME", 'C', 44}, {"AFTER", 'C', 5}}, 1252);
    {
        DbfDataset ds;
        ds.SetFileName(path);
        ds.Open();
        ds.Append();
        ds.FieldByName("NAME").SetValue(Value::Str("name"));
        ds.FieldByName("AFTER").SetValue(Value::Str("tail"));
        ds.Post();
    }
    std::string bytes = ReadBytes(path);
    // Sets NAME's decimal-count byte to 1. Read the FoxPro way, NAME would be 44 + 256 = 300 bytes
    // and AFTER would fall past the 50-byte record; dBASE keeps NAME at 44, so AFTER still reads
    // "tail".
    bytes[kFirstDescriptor + 17] = 1;
    WriteBytes(path, bytes);
    DbfDataset ds;
    ds.SetFileName(path);
    ds.SetReadOnly(true);
    ds.Open();
    EXPECT_EQ(ds.FieldByName("NAME").Size(), 44);
    EXPECT_EQ(ds.FieldByName("AFTER").AsString(), "tail");
}

// The message of the error that f throws ("" when it throws none).
template <typename F> std::string ErrorOf(F f)
{
    try {
        f();
    } catch (const Error &e) {
        return e.what();
    }
    return {};
}

// Substring match; an empty list gives false.
bool AnyContains(const std::vector<std::string> &texts, const std::string &part)
{
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string &t) { return t.find(part) != std::string::npos; });
}

TEST(DbfLegacyTest, TableWithoutFieldsAndRecordsOpensEmpty)
{
    TempFolder dir;
    const std::string path = dir.File("empty.dbf");
    // All 32 header bytes start at zero, so the record count in bytes 4 to 7 is 0.
    std::string bytes(32, '\0');
    // Byte 0 is the version byte; 0x03 is the plain dBASE III value.
    bytes[0] = 0x03;
    bytes[8] = 33; // header length: the fixed part and the terminator
    bytes[10] = 1; // record length: the deleted flag
    // 0x0D ends the header, so it is byte 32, and 0x1A is the end-of-file marker.
    WriteBytes(path, bytes + "\x0D\x1A");

    DbfDataset ds;
    ds.SetFileName(path);
    ds.Open();
    EXPECT_EQ(ds.FieldCount(), 0);
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_TRUE(ds.Eof());
    // The empty table opens, but adding a record to it is refused.
    EXPECT_NE(ErrorOf([&] { ds.Append(); }).find("has no fields"), std::string::npos);
    ds.Close();

    // The record count becomes 1, and the appended space serves as that record's deletion flag.
    bytes[4] = 1; // a record without fields cannot be told from damage
    WriteBytes(path, bytes + "\x0D \x1A");
    // The same dataset object is reopened after Close and must now refuse the file.
    EXPECT_NE(ErrorOf([&] { ds.Open(); }).find("no field descriptors"), std::string::npos);
    // Create refuses an empty field list outright.
    EXPECT_NE(ErrorOf([&] {
                  DbfTable::Create(dir.File("new.dbf"), DbfFlavor::DBase3, {}, 1252);
              }).find("at least one field"),
              std::string::npos);
}

TEST(DbfLegacyTest, FieldOfUnknownTypeShowsItsBytesAndKeepsTheTableFromWrites)
{
    TempFolder dir;
    const std::string path = dir.File("unknown.dbf");
    DbfTable::Create(path, DbfFlavor::DBase3,
                     {{"NAME", 'C', 10}, {"CODE", 'C', 4}, {"AGE", 'N', 3}}, 1252);
    {
        DbfDataset ds;
        ds.SetFileName(path);
        ds.Open();
        ds.Append();
        ds.FieldByName("NAME").SetValue(Value::Str("Alice"));
        ds.FieldByName("AGE").SetValue(Value::Int(42));
        ds.Post();
    }
    std::string bytes = ReadBytes(path);
    // Byte 11 of the second descriptor is CODE's type; 'Z' (0x5A) is a type the reader does not
    // know.
    bytes[kFirstDescriptor + kDescriptor + 11] = 'Z';
    // The header is 32 + 3 * 32 + 1 = 129 bytes, where the 1 is the 0x0D terminator.
    const std::size_t headerLength = kFirstDescriptor + 3 * kDescriptor + 1;
    // The first record starts at 129. Skipping its deletion flag (1) and NAME (10) reaches CODE's
    // 4 bytes, which become two control bytes followed by "AB".
    bytes.replace(headerLength + 1 + 10, 4,
                  std::string("\x01\x02"
                              "AB",
                              4));
    WriteBytes(path, bytes);

    DbfDataset ds;
    ds.SetFileName(path);
    ds.Open();
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Alice");
    EXPECT_EQ(ds.FieldByName("AGE").AsString(), "42");
    // The unknown field is shown as raw bytes, non-printable ones included.
    EXPECT_EQ(ds.FieldByName("CODE").DataType(), FieldType::ftBytes);
    EXPECT_EQ(ds.FieldByName("CODE").AsString(), std::string("\x01\x02"
                                                             "AB",
                                                             4));
    EXPECT_TRUE(AnyContains(ds.Warnings(), "unknown type 0x5A"));
    // Edit is refused, and the message names both the cause and the table's path.
    const std::string refused = ErrorOf([&] { ds.Edit(); });
    EXPECT_NE(refused.find("unknown type"), std::string::npos) << refused;
    EXPECT_NE(refused.find(path), std::string::npos) << refused;
    ds.Close();
    // Neither the refused Edit nor Close writes to the file.
    EXPECT_EQ(ReadBytes(path), bytes);
}

TEST(DbfLegacyTest, MemoPointerPastTheMemoFileReadsEmptyWithAWarningAndStopsPack)
{
    TempFolder dir;
    const std::string path = dir.Copy("dbase_8b.dbf");
    // Cutting the .dbt to 1024 bytes still leaves record 1's memo readable but puts the block that
    // record 5 points to past the end of the file.
    std::filesystem::resize_file(dir.File("dbase_8b.dbt"), 1024);
    DbfDataset ds;
    ds.SetFileName(path);
    ds.SetReadOnly(true);
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 10);
    ds.SetRecNo(1);
    EXPECT_FALSE(ds.FieldByName("MEMO").AsString().empty());
    ds.SetRecNo(5);
    // A memo that cannot be read comes back empty, and the warning names the record, the field and
    // the memo file.
    EXPECT_EQ(ds.FieldByName("MEMO").AsString(), "");
    EXPECT_TRUE(AnyContains(ds.Warnings(), "record 5, field MEMO"));
    EXPECT_TRUE(AnyContains(ds.Warnings(), "dbase_8b.dbt"));
    ds.Close();

    const std::string before = ReadBytes(path);
    // Pack must refuse the table rather than drop the memo, and must leave the .dbf unchanged.
    const std::string refused = ErrorOf([&] { PackDbfTable(path); });
    EXPECT_NE(refused.find("record 5, field MEMO"), std::string::npos) << refused;
    EXPECT_EQ(ReadBytes(path), before);
}

// Tables in UTF-8 (code page 65001): field sizes count bytes, and a text longer than its field
// is cut before the character that does not fit whole.
TEST(DbfLegacyTest, Utf8TablesCutTextsAtCharacters)
{
    TempFolder dir;
    const std::string path = dir.File("utf8.dbf");
    // NAME holds 5 bytes, and 65001 marks the table as UTF-8.
    DbfTable::Create(path, DbfFlavor::DBase3, {{"NAME", 'C', 5}}, 65001);
    // In bytes: "ab€" is 2 + 3 = 5 and fits. "abc€" is 6, so the 3-byte € is dropped, giving
    // "abc". "aÖdön" is 7: a, Ö and d take 4 bytes, and ö would need 2 more, so it becomes "aÖd".
    const char *texts[] = {"ab€", "abc€", "aÖdön"};
    {
        DbfDataset ds;
        ds.SetFileName(path);
        ds.SetDefaultCodePage(65001);
        ds.Open();
        for (const char *text : texts) {
            ds.Append();
            ds.FieldByName("NAME").SetValue(Value::Str(text));
            ds.Post();
        }
    }
    std::string bytes = ReadBytes(path);
    // Records start after the 32-byte fixed part, one 32-byte descriptor and the terminator: 65.
    const std::size_t firstRecord = kFirstDescriptor + kDescriptor + 1;
    EXPECT_EQ(bytes.substr(firstRecord + 1, 5), "ab€");
    // The second record begins 6 bytes later (flag plus 5 bytes); the extra 1 skips its flag, so
    // the 'a' of "abc" is overwritten.
    bytes[firstRecord + 6 + 1] = '\xff'; // a byte that is no UTF-8
    WriteBytes(path, bytes);
    DbfDataset ds;
    ds.SetFileName(path);
    ds.SetDefaultCodePage(65001);
    ds.SetReadOnly(true);
    ds.Open();
    // The invalid byte reads as the replacement character U+FFFD (EF BF BD), and the rest of the
    // record is kept.
    EXPECT_EQ(Column(ds, "NAME"), (std::vector<std::string>{"ab€",
                                                            "\xef\xbf\xbd"
                                                            "bc",
                                                            "aÖd"}));
}

} // namespace
} // namespace vellum::engine::test
