// Tables whose layout other programs read differently or that are partly damaged: they are
// read as far as they can be, with warnings for what is missing.
#include "dbf_test_util.h"

#include "engine/dbf/dbf_table.h"
#include "engine/error.h"

namespace vellum::engine::test {
namespace {

constexpr std::size_t kFirstDescriptor = 32;
constexpr std::size_t kDescriptor = 32;

// FoxPro keeps the high byte of a long character field's length in the decimal-count byte;
// FoxPro 2 tables without memos carry dBASE III's version byte.
TEST(DbfLegacyTest, FoxProCharacterFieldLongerThan255RoundTrips)
{
    const std::string longText = std::string(290, 'a') + "END";
    for (const DbfFlavor flavor : {DbfFlavor::FoxPro, DbfFlavor::VisualFoxPro}) {
        SCOPED_TRACE(std::string(DbfFlavorName(flavor)));
        TempFolder dir;
        const std::string path = dir.File("long.dbf");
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
    bytes[kFirstDescriptor + 17] = 1;
    WriteBytes(path, bytes);
    DbfDataset ds;
    ds.SetFileName(path);
    ds.SetReadOnly(true);
    ds.Open();
    EXPECT_EQ(ds.FieldByName("NAME").Size(), 44);
    EXPECT_EQ(ds.FieldByName("AFTER").AsString(), "tail");
}

} // namespace
} // namespace vellum::engine::test
