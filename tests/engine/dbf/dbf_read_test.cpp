// Reading real dBASE III/IV/7, FoxPro and Visual FoxPro tables written by other programs, and
// the errors and lenient readings of damaged files.
#include "dbf_test_util.h"

#include "engine/dbf/dbf_table.h"
#include "engine/error.h"

#include <filesystem>

namespace vellum::engine::test {
namespace {

struct ValueCase {
    const char *file;
    const char *driver;
    // Deleted records are not counted, as RecordCount hides them by default.
    int records; // visible (not deleted) records
    int recNo;   // from 1, in the table's order
    const char *field;
    const char *expected;
    // When true, only the first strlen(expected) characters of the value are compared.
    bool prefix = false; // long memos: compare the beginning
};

// gtest calls this to name the parameter in output; file and field are enough to find the case.
void PrintTo(const ValueCase &c, std::ostream *os)
{
    *os << c.file << " " << c.field;
}

class DbfValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(DbfValueTest, ReadsTheValueAsTheWritingProgramStoredIt)
{
    const ValueCase &c = GetParam();
    DbfDataset ds;
    // DbfFixture turns the name into a path to the shared test data; the test only reads it.
    ds.SetFileName(DbfFixture(c.file));
    ds.SetReadOnly(true);
    ds.Open();
    EXPECT_EQ(ds.DriverName(), c.driver);
    EXPECT_EQ(ds.RecordCount(), c.records);
    // SetRecNo is 1-based, so recNo 1 is the first visible record.
    ds.SetRecNo(c.recNo);
    const std::string value = ds.FieldByName(c.field).AsString();
    if (c.prefix)
        EXPECT_EQ(value.substr(0, std::string(c.expected).size()), c.expected);
    else
        EXPECT_EQ(value, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    RealFiles, DbfValueTest,
    ::testing::Values(
        // dBASE III: text, numbers, memo blocks ended by 0x1A.
        ValueCase{"dbase_83.dbf", "DBASE", 67, 1, "NAME", "Assorted Petits Fours"},
        ValueCase{"dbase_83.dbf", "DBASE", 67, 1, "DESC", "Our Original assortment", true},
        ValueCase{"dbase_83.dbf", "DBASE", 67, 2, "COST", "28.95"},
        ValueCase{"people.dbf", "DBASE", 2, 2, "BIRTHDATE", "1980-11-12"},
        // Text ends at a NUL byte.
        ValueCase{"dbase_03_nullchar.dbf", "DBASE", 3, 2, "TXTCOL", ""},
        ValueCase{"continents_no_header_record_terminator.dbf", "DBASE", 7, 1, "name",
                  "North America"},
        // dBASE IV: memo blocks with a length header, F fields, logicals.
        ValueCase{"dbase_8b.dbf", "DBASE", 10, 5, "MEMO", "Fifth memo"},
        ValueCase{"dbase_8b.dbf", "DBASE", 10, 2, "DATE", "1970-12-31"},
        ValueCase{"dbase_8b.dbf", "DBASE", 10, 1, "LOGICAL", "True"},
        ValueCase{"client.dbf", "DBASE", 8, 1, "CLIEN_HIST", "85-200  08/02/85", true},
        // dBASE 7: 48-byte descriptors, big-endian integers, automatic numbers, timestamps.
        ValueCase{"dBaseVII.dbf", "DBASE", 3, 1, "DATETIME", "1800-01-01 01:01:01"},
        ValueCase{"dBaseVII.dbf", "DBASE", 3, 3, "DATETIME", "2020-02-20 20:20:20"},
        ValueCase{"dBaseVII.dbf", "DBASE", 3, 3, "INTEGER", "3"},
        ValueCase{"dBaseVII.dbf", "DBASE", 3, 2, "AUTO_INC", "1"},
        ValueCase{"dBaseVII_ts.dbf", "DBASE", 9, 9, "TS", "2000-01-10"},
        ValueCase{"test_delete.dbf", "DBASE", 2, 2, "FNAME", "suzy"},
        // FoxPro 2 and Visual FoxPro: .fpt memos (block sizes 64 and 1), double, currency,
        // integer, datetime, varchar, dBASE 7 style doubles.
        ValueCase{"Foxpro2.dbf", "FOXPRO", 3, 1, "RATE", "1.2"},
        ValueCase{"vfp9_30.dbf", "FOXPRO", 2, 1, "FIELD5", "2500.55"},
        ValueCase{"vfp9_30.dbf", "FOXPRO", 2, 2, "FIELD2", "2017-08-07"},
        ValueCase{"vfp9_30_memo.dbf", "FOXPRO", 2, 1, "MEMO",
                  "Memo of record 1. Which needs to be very long to be bigger than 64 bytes "
                  "and take 2 memo blocks"},
        ValueCase{"vfp9_memo_bs1.dbf", "FOXPRO", 5, 1, "NOTES", "Some notes here", true},
        ValueCase{"foxpro_currency_01.dbf", "FOXPRO", 3, 1, "currencyn", "-20"},
        ValueCase{"dbase_31.dbf", "FOXPRO", 77, 1, "UNITPRICE", "18"},
        ValueCase{"dbase_31.dbf", "FOXPRO", 77, 2, "QUANTITYPE", "24 - 12 oz bottles"},
        ValueCase{"dbase_32.dbf", "FOXPRO", 1, 1, "NAME", "Bad Meets Evil"},
        ValueCase{"employees.dbf", "FOXPRO", 5, 2, "LASTNAME", "Fuller"},
        ValueCase{"numbers2.dbf", "FOXPRO", 8, 3, "DOUBLE2", "193786"},
        // Code page from the language driver byte (0xC9: 1251).
        ValueCase{"cp1251.dbf", "FOXPRO", 4, 2, "NAME", "больничное"}));

// physical is the code PhysicalFields reports for the field, which sits beside the logical
// FieldType.
struct TypeCase {
    const char *file;
    const char *field;
    FieldType type;
    int physical;
};

void PrintTo(const TypeCase &c, std::ostream *os)
{
    *os << c.file << " " << c.field;
}

class DbfFieldTypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(DbfFieldTypeTest, MapsTheStoredTypeToLogicalAndPhysicalCodes)
{
    const TypeCase &c = GetParam();
    DbfDataset ds;
    ds.SetFileName(DbfFixture(c.file));
    ds.SetReadOnly(true);
    ds.Open();
    const Field &field = ds.FieldByName(c.field);
    EXPECT_EQ(field.DataType(), c.type);
    // Field::Index gives the field's position in PhysicalFields.
    EXPECT_EQ(ds.PhysicalFields()[static_cast<std::size_t>(field.Index())].typeCode, c.physical);
}

INSTANTIATE_TEST_SUITE_P(
    RealFiles, DbfFieldTypeTest,
    ::testing::Values(TypeCase{"dbase_83.dbf", "NAME", FieldType::ftString, 513},
                      TypeCase{"dbase_83.dbf", "DESC", FieldType::ftMemo, 515},
                      TypeCase{"dbase_83.dbf", "PRICE", FieldType::ftFloat, 514},
                      TypeCase{"dbase_83.dbf", "TAXABLE", FieldType::ftBoolean, 516},
                      TypeCase{"people.dbf", "BIRTHDATE", FieldType::ftDate, 517},
                      TypeCase{"dbase_8b.dbf", "FLOAT", FieldType::ftFloat, 518},
                      TypeCase{"dBaseVII.dbf", "AUTO_INC", FieldType::ftAutoInc, 526},
                      TypeCase{"dBaseVII.dbf", "INTEGER", FieldType::ftInteger, 523},
                      TypeCase{"dBaseVII.dbf", "DATETIME", FieldType::ftDateTime, 524},
                      TypeCase{"dBaseVII.dbf", "BLOB", FieldType::ftBlob, 521},
                      TypeCase{"dBaseVII.dbf", "DBASE_OLE", FieldType::ftDBaseOle, 520},
                      TypeCase{"vfp9_30.dbf", "FIELD5", FieldType::ftFloat, 525},
                      TypeCase{"foxpro_currency_01.dbf", "currencyp", FieldType::ftCurrency, 525},
                      TypeCase{"dbase_31.dbf", "PRODUCTID", FieldType::ftAutoInc, 526}));

TEST(DbfReadTest, NullFlagsFieldIsHiddenAndSoftDeleteViewShowsDeletedRecords)
{
    DbfDataset ds;
    ds.SetFileName(DbfFixture("dbase_31.dbf"));
    ds.SetReadOnly(true);
    ds.Open();
    // The hidden _NullFlags column is neither found by name nor counted in FieldCount.
    EXPECT_EQ(ds.FindField("_NullFlags"), nullptr);
    EXPECT_EQ(ds.FieldCount(), 10);
    ds.Close();

    ds.SetFileName(DbfFixture("people.dbf"));
    ds.Open();
    EXPECT_EQ(Column(ds, "NAME"), (std::vector<std::string>{"Alice", "Bob"}));
    // Switching ShowDeleted on an open dataset changes which rows are visited, with no reopen.
    ds.SetShowDeleted(true);
    EXPECT_EQ(Column(ds, "NAME"), (std::vector<std::string>{"Alice", "Bob", "Deleted Guy"}));
    ds.Last();
    // With deleted records shown, Last lands on the deleted record.
    EXPECT_TRUE(ds.CurrentRecordDeleted());
}

TEST(DbfReadTest, RecallTakesBackADeletion)
{
    TempFolder dir;
    DbfDataset ds;
    ds.SetFileName(dir.Copy("people.dbf"));
    // The deleted record must be shown to be reached and recalled.
    ds.SetShowDeleted(true);
    ds.Open();
    ds.Last();
    ds.RecallCurrentRecord();
    EXPECT_FALSE(ds.CurrentRecordDeleted());
    ds.SetShowDeleted(false);
    // With deleted records hidden again, the recalled record is counted.
    EXPECT_EQ(ds.RecordCount(), 3);
}

// Damaged files: an engine::Error naming the file and what is wrong, never a crash.
struct DamageCase {
    const char *name;
    // Each damage takes a copy of the good bytes and returns the damaged file.
    std::function<std::string(std::string)> damage; // from the bytes of people.dbf
    const char *message;
};

TEST(DbfReadTest, DamagedHeadersGiveAnErrorNamingTheFile)
{
    // Returns a damage that overwrites the single byte at `at` with v.
    auto set = [](std::size_t at, char v) {
        return [=](std::string b) {
            b[at] = v;
            return b;
        };
    };
    // Twenty bytes is less than the 32-byte fixed header. Byte 9 is the high byte of the
    // little-endian header length, so 0x40 claims at least 16384 bytes. Bytes 10 and 11 are the
    // record length. Byte 0 is the version byte.
    const DamageCase cases[] = {
        {"truncated", [](std::string b) { return b.substr(0, 20); }, "shorter than a table header"},
        {"long header", set(9, '\x40'), "longer than the file"},
        {"record length 0",
         [](std::string b) {
             b[10] = b[11] = 0;
             return b;
         },
         "record length is 0"},
        {"not a table", set(0, '\x7F'), "unknown version byte"},
    };
    TempFolder dir;
    const std::string good = ReadBytes(DbfFixture("people.dbf"));
    for (const DamageCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(std::string(c.name) + ".dbf");
        WriteBytes(path, c.damage(good));
        DbfTable table;
        try {
            table.Open(path);
            ADD_FAILURE() << "no error";
        } catch (const Error &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

struct LenientCase {
    const char *file;
    int records;
    const char *warning;
};

TEST(DbfReadTest, RecoverableDamageIsReadLenientlyWithAWarning)
{
    const LenientCase cases[] = {
        // The header counts 15 records; 10 are in the file.
        {"dbase_8b_incorrect_record_count.dbf", 10, "the file holds 10"},
        // The header's record length is one byte short of its fields; the file size agrees
        // with the fields.
        {"stations_with_deleted.dbf", 5, "shorter than its fields"},
        // Memo fields without a memo file read as empty.
        {"Foxpro2.dbf", 3, "is missing"},
    };
    for (const LenientCase &c : cases) {
        SCOPED_TRACE(c.file);
        DbfDataset ds;
        ds.SetFileName(DbfFixture(c.file));
        ds.SetReadOnly(true);
        ds.Open();
        EXPECT_EQ(ds.RecordCount(), c.records);
        const std::vector<std::string> warnings = ds.Warnings();
        EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [&](const std::string &w) {
            return w.find(c.warning) != std::string::npos;
        }));
    }
    // Despite the short record length in the header, the first record's field reads whole.
    DbfDataset ds;
    ds.SetFileName(DbfFixture("stations_with_deleted.dbf"));
    ds.SetReadOnly(true);
    ds.Open();
    EXPECT_EQ(ds.FieldByName("name").AsString(), "Franconia-Springfield");
}

// Files that crashed other readers: each opens with an error or is read to the end.
TEST(DbfReadTest, FuzzFindingsNeverCrash)
{
    // Every file in the fuzz folder is tried, so adding a file there adds a case.
    for (const auto &entry :
         std::filesystem::directory_iterator(std::string(VELLUM_TEST_DATA_DIR) + "/dbf/fuzz")) {
        SCOPED_TRACE(entry.path().string());
        DbfDataset ds;
        ds.SetFileName(entry.path().string());
        ds.SetReadOnly(true);
        try {
            ds.Open();
            // Each field of each record is read, so decoding errors that show only while reading
            // are reached too.
            for (ds.First(); !ds.Eof(); ds.Next())
                for (int i = 0; i < ds.FieldCount(); ++i)
                    ds.FieldAt(i).AsString();
        } catch (const Error &e) {
            // An error must name the file it came from; any other exception fails the test.
            EXPECT_NE(std::string(e.what()).find(entry.path().filename().string()),
                      std::string::npos)
                << e.what();
        }
    }
}

} // namespace
} // namespace vellum::engine::test
