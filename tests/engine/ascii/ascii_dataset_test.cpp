// The ASCII table driver: fixed and varying files of every type, code pages, quotes, writing
// (append at the end, rewrite through a temporary file), create, rename, delete, registration.
#include "common/dataset_rows.h"
#include "engine/ascii/ascii_dataset.h"
#include "engine/ascii/ascii_table_driver.h"
#include "engine/date_time.h"
#include "engine/error.h"
#include "engine/file_io.h"
#include "engine/file_table_drivers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>

using namespace vellum::engine;
namespace fs = std::filesystem;

namespace {

// Read-only fixtures live under VELLUM_TEST_DATA_DIR; tests that write copy them first with Copy.
std::string Fixture(const std::string &name)
{
    return std::string(VELLUM_TEST_DATA_DIR) + "/engine/ascii/" + name;
}

// A fresh folder per test with copies of the named fixtures.
class AsciiTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder name carries the process id and the test name, so concurrent runs and
        // separate tests do not share a folder; remove_all first clears anything left by an
        // earlier run of the same test.
        m_dir = fs::temp_directory_path() /
                ("vellum-ascii-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        // Owner rights are restored before removing, so remove_all can enter and empty the folder
        // whatever rights a test left it with.
        fs::permissions(m_dir, fs::perms::owner_all);
        fs::remove_all(m_dir);
    }
    // Copies the data file and its schema side by side and returns the data file's path; copy_file
    // throws if the target already exists.
    std::string Copy(const std::string &base)
    {
        for (const char *ext : {".txt", ".sch"})
            fs::copy_file(Fixture(base + ext), m_dir / (base + ext));
        return (m_dir / (base + ".txt")).string();
    }
    std::string Path(const std::string &name) const { return (m_dir / name).string(); }

    fs::path m_dir;
};

// Date, time and date-time fields are rendered with the engine's text helpers, as 1994-04-03,
// 09:30:00 and 1994-04-03 14:05:09 in the expectations below; NULL shows as <null>.
std::string Cell(const Field &f)
{
    if (f.IsNull())
        return "<null>";
    switch (f.DataType()) {
    case FieldType::ftDate:
        return DateToText(f.AsDateTime());
    case FieldType::ftTime:
        return TimeToText(f.AsDateTime());
    case FieldType::ftDateTime:
        return DateTimeToText(f.AsDateTime());
    default:
        return f.AsString();
    }
}

// Walks the whole table with the cursor and joins each record's fields with '|', leaving the
// cursor at Eof.
std::vector<std::string> Rows(Dataset &d)
{
    std::vector<std::string> out;
    for (d.First(); !d.Eof(); d.Next()) {
        std::string row;
        for (int i = 0; i < d.FieldCount(); ++i)
            row += (i ? "|" : "") + Cell(d.FieldAt(i));
        out.push_back(row);
    }
    return out;
}

std::string FileText(const std::string &path)
{
    return ReadWholeFile(path);
}

} // namespace

TEST_F(AsciiTableTest, ReadsVaryingFileOfEveryTypeInItsCodePage)
{
    AsciiDataset t;
    // Opened straight from the fixture folder, since nothing is written.
    t.SetFileName(Fixture("customer.txt"));
    t.Open();
    EXPECT_EQ(t.FieldNames(),
              (std::vector<std::string>{"Customer No", "Name", "Visits", "Active", "First Contact",
                                        "Opens", "Last Call", "Small", "Big"}));
    const FieldType types[] = {FieldType::ftFloat,    FieldType::ftString,   FieldType::ftSmallint,
                               FieldType::ftBoolean,  FieldType::ftDate,     FieldType::ftTime,
                               FieldType::ftDateTime, FieldType::ftSmallint, FieldType::ftInteger};
    // Checks each field's type in schema order; types holds one entry per expected field.
    for (int i = 0; i < t.FieldCount(); ++i)
        EXPECT_EQ(t.FieldAt(i).DataType(), types[i]) << i;
    EXPECT_EQ(t.FieldByName("Name").Size(), 30);
    // The third record gives only its first two values; every field after them reads as NULL.
    EXPECT_EQ(Rows(t),
              (std::vector<std::string>{
                  "1221|Kauai \"Dive\" Shoppe|12|True|1994-04-03|09:30:00|1994-04-03 14:05:09|-5|"
                  "123456789",
                  "1231.5|Ünisco, Ltd|<null>|False|1994-02-28|21:30:00|1994-02-28 08:00:00|<null>|"
                  "<null>",
                  "1351|Sight Diver|<null>|<null>|<null>|<null>|<null>|<null>|<null>"}));
}

TEST_F(AsciiTableTest, ReadsFixedFileByOffsets)
{
    AsciiDataset t;
    t.SetFileName(Fixture("stock.txt"));
    t.Open();
    EXPECT_EQ(t.FieldNames(), (std::vector<std::string>{"Code", "Café", "Price", "Sold"}));
    EXPECT_EQ(Rows(t), (std::vector<std::string>{"17|Crème|4.5|1999-12-31", "42|Tea|12|<null>",
                                                 "7|<null>|<null>|<null>"}));
    // The code page comes from the stock schema.
    EXPECT_EQ(t.Schema().codePage, 1252);
}

TEST_F(AsciiTableTest, BadValueNamesFileLineAndField)
{
    const std::string path = Copy("stock");
    // One fixed-width line whose Price columns hold text; Open, First and the field read share the
    // try block, so the error is caught whichever of them raises it.
    WriteFileAtomically(path, "    17xxxxxxTea         abc");
    AsciiDataset t;
    t.SetFileName(path);
    try {
        t.Open();
        t.First();
        t.FieldAt(0).AsString();
        FAIL();
    } catch (const Error &e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(path), std::string::npos) << what;
        EXPECT_NE(what.find("line 1"), std::string::npos) << what;
        EXPECT_NE(what.find("field Price"), std::string::npos) << what;
    }
}

TEST_F(AsciiTableTest, MissingOrDamagedSchemaFailsNamingTheFile)
{
    const std::string path = Copy("stock");
    // Without its schema the data file cannot be read, and the error names the data file.
    fs::remove(Path("stock.sch"));
    AsciiDataset t;
    t.SetFileName(path);
    try {
        t.Open();
        FAIL();
    } catch (const Error &e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    // Written with an upper-case name, the schema is still found; the error now names it and
    // reports that the fields overlap.
    WriteFileAtomically(Path("STOCK.SCH"), "[stock]\nfiletype=fixed\nfield1=Code,long,6,0,0\n"
                                           "field2=Name,char,10,0,3\n");
    try {
        t.Open();
        FAIL();
    } catch (const Error &e) {
        EXPECT_NE(std::string(e.what()).find("STOCK.SCH"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("overlaps"), std::string::npos) << e.what();
    }
}

TEST_F(AsciiTableTest, AppendsAtTheEndUpdatesAndDeletesRewrite)
{
    const std::string path = Copy("customer");
    const std::string before = FileText(path);
    AsciiDataset t;
    t.SetFileName(path);
    t.Open();
    t.Append();
    t.FieldByName("Customer No").SetAsFloat(2000.125);
    t.FieldByName("Name").SetAsString("Say \"hi\", Ödön");
    t.FieldByName("Active").SetAsBoolean(true);
    t.FieldByName("First Contact").SetAsDateTime(EncodeDateTime({2024, 2, 29}));
    t.FieldByName("Last Call").SetAsDateTime(EncodeDateTime({2001, 1, 2, 3, 4, 5}));
    t.FieldByName("Big").SetAsInteger(-7);
    t.Post();
    // An append leaves the file's lines as they were, blank line and all.
    const std::string after = FileText(path);
    ASSERT_EQ(after.substr(0, before.size()), before);
    // The appended line shows the written form: floats with four decimals (2000.125 becomes
    // 2000.1250), quotes doubled inside a quoted string, text in the file's code page, booleans as
    // T, dates as month/day/year, and nothing between the commas of unset fields.
    EXPECT_EQ(
        after.substr(before.size()),
        "2000.1250,\"Say \"\"hi\"\", \x99\x64\x94n\",,T,02/29/2024,,01/02/2001 03:04:05,,-7\r\n");

    t.First();
    t.Edit();
    t.FieldByName("Visits").SetAsInteger(13);
    t.Post();
    t.Next();
    // Deleting the second record, the one whose name holds 'nisco', makes the whole file be
    // written again.
    t.Delete();
    const std::string rewritten = FileText(path);
    EXPECT_EQ(rewritten.find("\r\n\r\n"), std::string::npos); // the blank line is gone
    EXPECT_EQ(rewritten.find("nisco"), std::string::npos);
    // The edited record is written anew, the untouched one as it stood.
    EXPECT_NE(rewritten.find("1221.0000,\"Kauai \"\"Dive\"\" Shoppe\",13,T,04/03/1994,09:30:00,"
                             "04/03/1994 14:05:09,-5,123456789\r\n"),
              std::string::npos)
        << rewritten;
    EXPECT_NE(rewritten.find("1351.0000,\"Sight Diver\"\r\n"), std::string::npos);
    t.Close();

    // Three records: the original three, plus the appended one, less the deleted one.
    t.Open();
    EXPECT_EQ(t.RecordCount(), 3);
    t.Last();
    EXPECT_EQ(t.FieldByName("Name").AsString(), "Say \"hi\", Ödön");
    EXPECT_DOUBLE_EQ(t.FieldByName("Customer No").AsFloat(), 2000.125);
}

TEST_F(AsciiTableTest, FixedRecordsArePaddedAndTooWideValuesRefused)
{
    const std::string path = Copy("stock");
    AsciiDataset t;
    t.SetFileName(path);
    t.Open();
    t.Append();
    t.FieldByName("Code").SetAsInteger(5);
    t.FieldByName("Café").SetAsString("Crêpe");
    t.FieldByName("Price").SetAsFloat(3.456);
    t.FieldByName("Sold").SetAsDateTime(EncodeDateTime({2003, 7, 1}));
    t.Post();
    // Each value is padded to its column width; the price 3.456 is written as 3.46, the date with
    // a two-digit year, and lines in this file end in a bare newline.
    const std::string added =
        "5     " + std::string(6, ' ') + "Cr\xEApe     " + "3.46    " + "07/01/03\n";
    EXPECT_NE(FileText(path).find(added), std::string::npos) << FileText(path);
    t.Append();
    // 123456789.0 does not fit the Price width, so Post refuses it; Cancel then drops the pending
    // record.
    t.FieldByName("Price").SetAsFloat(123456789.0);
    EXPECT_THROW(t.Post(), Error);
    t.Cancel();
    t.Close();
    t.Open();
    // Three from the fixture plus the one appended; the refused record never reached the file.
    EXPECT_EQ(t.RecordCount(), 4);
    t.Last();
    EXPECT_EQ(Cell(t.FieldByName("Sold")), "2003-07-01");
}

// While it lives, files cannot grow past a size (for root too): writes past it fail.
class FileSizeLimit {
public:
    // Lowers only the soft limit and keeps the hard one, so the destructor may raise it back;
    // SIGXFSZ is ignored because its default action ends the process, and while ignored the
    // oversized write fails with an error instead.
    explicit FileSizeLimit(std::size_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit low = m_old;
        low.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &low);
    }
    // Restores the saved limit first, then the previous signal handler.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_old{};
    void (*m_handler)(int) = nullptr;
};

TEST_F(AsciiTableTest, FailedWritesLeaveTheFileAndKeepTheChange)
{
    const std::string path = Copy("customer");
    const std::string before = FileText(path);
    AsciiDataset t;
    t.SetFileName(path);
    t.Open();
    t.Append();
    t.FieldByName("Name").SetAsString("appended");
    {
        // The limit equals the file's current size, so appending even one byte fails.
        const FileSizeLimit limit(before.size());
        EXPECT_THROW(t.Post(), Error);
        EXPECT_EQ(FileText(path), before); // no half record at the end
    }
    t.Post(); // tries the append again
    const std::string appended = FileText(path);
    // Only Name was set, so the other eight fields are empty between the commas.
    EXPECT_EQ(appended, before + ",\"appended\",,,,,,,\r\n");

    t.First();
    t.Edit();
    t.FieldByName("Name").SetAsString("a much longer name than before");
    {
        // Capped at the current size, the rewrite with the longer name cannot fit; the file must
        // stay as it was, and the folder must hold only the data file and its schema.
        const FileSizeLimit limit(appended.size());
        EXPECT_THROW(t.Post(), Error);
        EXPECT_EQ(FileText(path), appended);
        EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 2)
            << "a temporary file was left";
    }
    // With the cap gone, the kept edit is written.
    t.Post();
    EXPECT_NE(FileText(path).find("1221.0000,\"a much longer name than before\","),
              std::string::npos);
}

TEST_F(AsciiTableTest, CreateAppendReadRoundTrip)
{
    // One field for each type the rows below write, created once as a varying file and once as a
    // fixed-width one.
    std::vector<FieldDef> defs(7);
    defs[0] = {"ID", FieldType::ftInteger};
    defs[1] = {"NAME", FieldType::ftString, 16};
    defs[2] = {"PRICE", FieldType::ftFloat, 0, 2};
    defs[3] = {"OK", FieldType::ftBoolean};
    defs[4] = {"BORN", FieldType::ftDate};
    defs[5] = {"AT", FieldType::ftTime};
    defs[6] = {"STAMP", FieldType::ftDateTime};
    for (const bool fixed : {false, true}) {
        const std::string path = Path(fixed ? "fixed.txt" : "varying.txt");
        AsciiCreateOptions options;
        options.fixed = fixed;
        // Accented names must survive code page 852 in both forms.
        options.codePage = 852;
        CreateAsciiTable(path, defs, options);
        // A second create on an existing table throws and must leave the empty file alone.
        EXPECT_THROW(CreateAsciiTable(path, defs, options), Error);
        EXPECT_EQ(FileText(path), "");
        AsciiDataset t;
        t.SetFileName(path);
        t.Open();
        // The appends go between BeginBatch and EndBatch; the reopen below reads what the batch
        // wrote.
        t.BeginBatch();
        for (int i = 0; i < 3; ++i) {
            t.Append();
            t.FieldByName("ID").SetAsInteger(i + 1);
            t.FieldByName("NAME").SetAsString(i == 0 ? "Árvíztűrő, \"x\"" : "n");
            t.FieldByName("PRICE").SetAsFloat(i * 1.25);
            t.FieldByName("OK").SetAsBoolean(i % 2 == 0);
            // BORN takes 1950 + i, giving 1950, 1951 and 1952; PRICE is i * 1.25, giving 0, 1.25
            // and 2.5.
            t.FieldByName("BORN").SetAsDateTime(EncodeDateTime({1950 + i, 12, 31}));
            t.FieldByName("AT").SetAsDateTime(EncodeDateTime({1899, 12, 30, 23, 59, 58}));
            t.FieldByName("STAMP").SetAsDateTime(EncodeDateTime({2020, 1, 2, 3, 4, 5}));
            // The third record's NAME is cleared after being set, so it must read back as NULL.
            if (i == 2)
                t.FieldByName("NAME").Clear();
            t.Post();
        }
        t.EndBatch();
        t.Close();
        t.Open();
        EXPECT_EQ(Rows(t), (std::vector<std::string>{
                               "1|Árvíztűrő, \"x\"|0|True|1950-12-31|23:59:58|2020-01-02 03:04:05",
                               "2|n|1.25|False|1951-12-31|23:59:58|2020-01-02 03:04:05",
                               "3|<null>|2.5|True|1952-12-31|23:59:58|2020-01-02 03:04:05"}))
            << FileText(path);
    }
}

TEST_F(AsciiTableTest, RegisteredForTxtFilesWithASchema)
{
    // ForPath picks a driver from the path and the files beside it.
    const FileTableDrivers drivers = FileTableDrivers::Standard();
    const std::string path = Copy("stock");
    ASSERT_NE(drivers.ForPath(path), nullptr);
    EXPECT_EQ(drivers.ForPath(path)->names.front(), "ASCII");
    // Looking up by name ignores case and returns the same driver entry that ForPath gives.
    EXPECT_EQ(drivers.ByName("ascii"), drivers.ForPath(path));
    auto table = drivers.ForPath(path)->open(path);
    table->Open();
    EXPECT_EQ(table->DriverName(), "ASCII");
    EXPECT_EQ(table->RecordCount(), 3);
    table->Close();

    // A .txt without a schema falls back to the delimited driver.
    WriteFileAtomically(Path("plain.txt"), "A,B\r\n1,2\r\n");
    EXPECT_EQ(drivers.ForPath(Path("plain.txt"))->names.front(), "DELIMITED");
    // A layout of name=width lines beside a .txt, or a table schema beside a .csv, is no
    // ASCII table.
    WriteFileAtomically(Path("plain.sch"), "A=5\r\nB=3\r\n");
    EXPECT_EQ(drivers.ForPath(Path("plain.txt"))->names.front(), "DELIMITED");
    WriteFileAtomically(Path("other.csv"), "A\r\n");
    fs::copy_file(Path("stock.sch"), Path("other.sch"));
    EXPECT_EQ(drivers.ForPath(Path("other.csv"))->names.front(), "DELIMITED");

    // Renaming moves both files and rewrites the schema's section name to the new base name while
    // keeping its field lines.
    const std::string moved = RenameAsciiTable(path, "goods");
    EXPECT_EQ(moved, Path("goods.txt"));
    EXPECT_FALSE(FileExists(Path("stock.sch")));
    EXPECT_NE(FileText(Path("goods.sch")).find("[goods]"), std::string::npos);
    EXPECT_NE(FileText(Path("goods.sch")).find("field2 = Caf"), std::string::npos);
    // The driver's remove deletes the schema along with the data file.
    drivers.ForPath(moved)->remove(moved);
    EXPECT_FALSE(FileExists(moved));
    EXPECT_FALSE(FileExists(Path("goods.sch")));
}

TEST_F(AsciiTableTest, PackRewritesRecordsInTheirSchemaForm)
{
    const std::string path = Copy("stock");
    // Packing writes each record in the schema's fixed form, 38 characters each (6 + 6 + 10 + 8 +
    // 8): prices with two decimals, dates with two-digit years, NULLs as spaces; the last record
    // is '7' followed by 37 spaces.
    PackAsciiTable(path);
    const std::string rec1 =
        "17    " + std::string(6, ' ') + "Cr\xE8me     " + "4.50    " + "12/31/99";
    const std::string rec2 =
        "42    " + std::string(6, ' ') + "Tea       " + "12.00   " + std::string(8, ' ');
    const std::string rec3 = "7" + std::string(37, ' ');
    EXPECT_EQ(FileText(path), rec1 + "\n" + rec2 + "\n" + rec3 + "\n");
}

TEST_F(AsciiTableTest, OpensWithoutAListAndReadsRightAfterEveryWrite)
{
    const std::string path = Copy("customer");
    AsciiDataset t;
    t.SetFileName(path);
    t.Open();
    // The table opens without building a list of its records, as in the opener test.
    EXPECT_TRUE(t.IdentityView());
    EXPECT_TRUE(t.Capabilities().cheapCount);
    const std::string opened = vellum::test::RowsByCursor(t);
    EXPECT_EQ(vellum::test::RowsByValueAt(t), opened);
    EXPECT_EQ(t.RecordCount(), 3);

    t.Append(); // written at the end of the file
    t.FieldByName("Name").SetAsString("Appended");
    t.Post();
    t.First();
    t.Edit(); // the whole file written again
    t.FieldByName("Visits").SetAsInteger(99);
    t.Post();
    const std::string edited = vellum::test::RowsByCursor(t);
    EXPECT_EQ(vellum::test::RowsByValueAt(t), edited);
    EXPECT_NE(edited.find(",99,"), std::string::npos) << edited;
    EXPECT_NE(edited.find("Appended"), std::string::npos) << edited;
    // Cutting at the first '|' drops the first row, the edited one; what remains must equal the
    // opened rows with the appended row added, its eight unset fields NULL.
    EXPECT_EQ(edited.substr(edited.find('|')), opened.substr(opened.find('|')) +
                                                   "|<null>,Appended,<null>,<null>,<null>,"
                                                   "<null>,<null>,<null>,<null>");
    t.Close();

    // A fresh open still needs no list and reads the edited file the same way both ways.
    t.Open();
    EXPECT_TRUE(t.IdentityView());
    EXPECT_EQ(vellum::test::RowsByValueAt(t), edited);
    EXPECT_EQ(vellum::test::RowsByCursor(t), edited);
}

TEST_F(AsciiTableTest, AnEmptyDataFileIsAnEmptyTable)
{
    const std::string path = Copy("customer");
    // The schema stays in place; only the data file is emptied.
    WriteFileAtomically(path, "");
    AsciiDataset t;
    t.SetFileName(path);
    t.Open();
    EXPECT_TRUE(t.IsEmpty());
    t.Append();
    t.FieldByName("Name").SetAsString("First");
    t.Post();
    t.Close();
    t.Open();
    // After the reopen the cursor sits on the single record, so its Name reads back directly.
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.FieldByName("Name").AsString(), "First");
}
