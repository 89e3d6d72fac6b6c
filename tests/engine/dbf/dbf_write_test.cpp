// Tables made by our writer: read back by our reader and by an independent one (dbfread),
// and the promises of writing: nothing written to read-only tables, locks, crash safety.
#include "dbf_test_util.h"

#include "engine/date_time.h"
#include "engine/dbf/dbf_rewrite.h"
#include "engine/dbf/dbf_table.h"
#include "engine/error.h"

#include <cstdio>
#include <filesystem>

namespace vellum::engine::test {
namespace {

// One parameter of the writer tests: the flavor and code page of the new table, the fields
// appended after kCommon, and, per row, the values written into those fields and the texts
// expected back. extraValues and extraTexts must each hold exactly three entries, one per row of
// Rows(), because CreateAndFill and the read-back test index them by row.
struct FlavorCase {
    const char *name;
    DbfFlavor flavor;
    int codePage;
    std::vector<DbfFieldSpec> extra;             // fields beyond the common six
    std::vector<std::vector<Value>> extraValues; // per row
    std::vector<std::vector<std::string>> extraTexts;
    // When false, AnIndependentReaderReadsOurTables skips this case.
    bool dbfread; // the independent reader knows this format
};

// Returns the engine's date-time number for the given calendar parts, with milliseconds fixed at
// zero. The time parts default to midnight, so a plain date needs only three arguments.
double Stamp(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return EncodeDateTime(DateParts{y, mo, d, h, mi, s, 0});
}

const std::string kLongMemo(2000, 'x'); // spans several memo blocks

// Long texts compare by their length, so that a failure stays readable.
std::string Shown(std::string s)
{
    // Any text longer than 100 bytes becomes a length mark, so kLongMemo's 2000 bytes turn into
    // "<2000 bytes>". Both sides of a compare go through Shown: kTexts stores Shown(kLongMemo),
    // and the read-back test passes each field text through it.
    return s.size() > 100 ? "<" + std::to_string(s.size()) + " bytes>" : s;
}

// The common fields and rows; the name fits code pages 852 and 1250.
const std::vector<DbfFieldSpec> kCommon = {{"ID", 'N', 10}, {"NAME", 'C', 30},
                                           {"BORN", 'D'},   {"SALARY", 'N', 12, 2},
                                           {"ACTIVE", 'L'}, {"NOTE", 'M'}};
// A function-local static, built on first use. Row 2 holds a null date and a null memo. Row 3
// holds an empty name, a leap day, a null salary, a null flag and the long memo. Every flavor
// therefore writes nulls and edge values into each common field.
const std::vector<std::vector<Value>> &Rows()
{
    static const std::vector<std::vector<Value>> rows = {
        {Value::Int(1), Value::Str("Árvíztűrő tükörfúrógép"), Value::Date(Stamp(1980, 5, 17)),
         Value::Float(1234.56), Value::Bool(true), Value::Str("first memo\r\nline two")},
        {Value::Int(2), Value::Str("Smith"), Value(), Value::Float(-0.5), Value::Bool(false),
         Value()},
        {Value::Int(3), Value::Str(""), Value::Date(Stamp(2000, 2, 29)), Value(), Value(),
         Value::Str(kLongMemo)},
    };
    return rows;
}
// The AsString texts expected back, in the order of kCommon. A null date, number, flag or memo
// reads as empty, and a flag reads as True or False. A number shows without trailing zeros even in
// the N 12,2 field: -0.5 comes back as "-0.5", not "-0.50".
const std::vector<std::vector<std::string>> kTexts = {
    {"1", "Árvíztűrő tükörfúrógép", "1980-05-17", "1234.56", "True", "first memo\r\nline two"},
    {"2", "Smith", "", "-0.5", "False", ""},
    {"3", "", "2000-02-29", "", "", Shown(kLongMemo)},
};

// Creates an empty table with the common fields followed by the case's extra fields, then appends
// each row through a writable dataset and posts it. Values for the extra fields go to positions
// that start right after the common six, at Rows()[r].size(). An extra field that the dataset
// reports as read-only is left unset.
void CreateAndFill(const std::string &path, const FlavorCase &c)
{
    std::vector<DbfFieldSpec> specs = kCommon;
    specs.insert(specs.end(), c.extra.begin(), c.extra.end());
    DbfTable::Create(path, c.flavor, specs, c.codePage);
    DbfDataset ds;
    ds.SetFileName(path);
    // SetReadOnly is not called, so this dataset is open for writing, which Append and Post
    // require.
    ds.Open();
    for (std::size_t r = 0; r < Rows().size(); ++r) {
        ds.Append();
        for (std::size_t i = 0; i < Rows()[r].size(); ++i)
            ds.FieldAt(static_cast<int>(i)).SetValue(Rows()[r][i]);
        for (std::size_t i = 0; i < c.extraValues[r].size(); ++i)
            if (!ds.FieldAt(static_cast<int>(Rows()[r].size() + i)).ReadOnly())
                ds.FieldAt(static_cast<int>(Rows()[r].size() + i)).SetValue(c.extraValues[r][i]);
        ds.Post();
    }
}

void PrintTo(const FlavorCase &c, std::ostream *os)
{
    *os << c.name;
}

class DbfWriterTest : public ::testing::TestWithParam<FlavorCase> {};

// Writes a table, reopens it read-only, and compares every field's text record by record with
// kTexts followed by the case's extra texts. The code page stored in the header must also equal
// the one passed to Create.
TEST_P(DbfWriterTest, WrittenTablesReadBackWithEveryValue)
{
    const FlavorCase &c = GetParam();
    TempFolder dir;
    const std::string path = dir.File("t.dbf");
    CreateAndFill(path, c);

    DbfDataset ds;
    ds.SetFileName(path);
    ds.SetReadOnly(true);
    ds.Open();
    EXPECT_EQ(ds.Table().codePage(), c.codePage);
    // ASSERT rather than EXPECT: a wrong count stops the test here, so the loop never indexes
    // kTexts past its three rows.
    ASSERT_EQ(ds.RecordCount(), 3);
    int r = 0;
    // r counts from 0 so it can index kTexts and extraTexts, while the failure message reports the
    // record number from 1.
    for (ds.First(); !ds.Eof(); ds.Next(), ++r) {
        std::vector<std::string> expected = kTexts[static_cast<std::size_t>(r)];
        expected.insert(expected.end(), c.extraTexts[static_cast<std::size_t>(r)].begin(),
                        c.extraTexts[static_cast<std::size_t>(r)].end());
        std::vector<std::string> actual;
        for (int i = 0; i < ds.FieldCount(); ++i)
            actual.push_back(Shown(ds.FieldAt(i).AsString()));
        EXPECT_EQ(actual, expected) << "record " << r + 1;
    }
}

// Runs a small dbfread script over a table our writer made and compares its printed lines byte for
// byte. The test is skipped for flavors dbfread cannot read, and when the import fails, which the
// exit status of the probe command reveals.
TEST_P(DbfWriterTest, AnIndependentReaderReadsOurTables)
{
    const FlavorCase &c = GetParam();
    if (!c.dbfread)
        GTEST_SKIP() << "dbfread does not read this format";
    if (std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-dbfread is not installed";
    TempFolder dir;
    const std::string path = dir.File("t.dbf");
    CreateAndFill(path, c);
    const std::string script = dir.File("read.py");
    // For each record the script prints the first six values joined by "|", with None printed as
    // empty and the memo printed as its length after trailing NUL bytes are stripped. The lengths
    // are 20 for "first memo\r\nline two" (10 + 2 + 8), 0 for the null memo and 2000 for
    // kLongMemo.
    WriteBytes(script, "import dbfread, sys\n"
                       "for r in dbfread.DBF(sys.argv[1]):\n"
                       "    v = list(r.values())[:6]\n"
                       "    v = ['' if x is None else x for x in v]\n"
                       // dBASE IV memo lengths count their 8-byte block header; dbfread
                       // reads that many bytes of text, so the block's padding follows.
                       "    v[5] = len(v[5].rstrip('\\x00'))\n"
                       "    print('|'.join(str(x) for x in v))\n");
    const std::string command = "/usr/bin/python3 " + script + " " + path + " > " + dir.File("out");
    // Output goes to a file in the temporary folder, so ReadBytes compares the script's exact
    // bytes, including line ends.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadBytes(dir.File("out")), "1|Árvíztűrő tükörfúrógép|1980-05-17|1234.56|True|20\n"
                                          "2|Smith||-0.5|False|0\n"
                                          "3||2000-02-29|||2000\n");
}

// Five flavors. The dBASE III and FoxPro cases add no fields, so their per-row vectors are three
// empty ones. A currency value is scaled by 10000: 123456 shows as "12.3456" and -5 as "-0.0005".
// The name generator turns "dBASE III" into "dBASE_III", because gtest accepts only letters,
// digits and underscores in test names.
INSTANTIATE_TEST_SUITE_P(
    Flavors, DbfWriterTest,
    ::testing::Values(
        FlavorCase{"dBASE III", DbfFlavor::DBase3, 852, {}, {{}, {}, {}}, {{}, {}, {}}, true},
        FlavorCase{"dBASE IV",
                   DbfFlavor::DBase4,
                   1250,
                   {{"RATE", 'F', 12, 3}},
                   {{Value::Float(1.5)}, {Value::Float(-2.25)}, {Value()}},
                   {{"1.5"}, {"-2.25"}, {""}},
                   true},
        FlavorCase{
            "dBASE 7",
            DbfFlavor::DBase7,
            1250,
            {{"CNT", 'I'}, {"STAMP", '@'}, {"RATIO", 'O'}, {"AUTO", '+'}},
            {{Value::Int(-5), Value::Date(Stamp(2001, 2, 3, 4, 5, 6)), Value::Float(-199.9),
              Value()},
             {Value::Int(7), Value::Date(Stamp(1800, 1, 1, 1, 1, 1)), Value::Float(0), Value()},
             {Value::Int(0), Value(), Value::Float(78.2), Value()}},
            {{"-5", "2001-02-03 04:05:06", "-199.9", "1"},
             {"7", "1800-01-01 01:01:01", "0", "2"},
             {"0", "", "78.2", "3"}},
            false},
        FlavorCase{"FoxPro", DbfFlavor::FoxPro, 852, {}, {{}, {}, {}}, {{}, {}, {}}, true},
        FlavorCase{
            "Visual FoxPro",
            DbfFlavor::VisualFoxPro,
            1250,
            {{"CNT", 'I'},
             {"PRICE", 'Y'},
             {"STAMP", 'T'},
             {"RATIO", 'B'},
             {"VNAME", 'V', 20, 0, true}},
            {{Value::Int(-5), Value::Money(Currency::FromScaled(123456)),
              Value::Date(Stamp(2001, 2, 3, 4, 5, 6)), Value::Float(-199.9), Value::Str("short")},
             {Value::Int(7), Value(), Value(), Value::Float(0), Value()},
             {Value::Int(0), Value::Money(Currency::FromScaled(-5)), Value(), Value::Float(1e10),
              Value::Str("exactly twenty chars")}},
            {{"-5", "12.3456", "2001-02-03 04:05:06", "-199.9", "short"},
             {"7", "0", "", "0", ""}, // not nullable: null currency is 0
             {"0", "-0.0005", "", "10000000000", "exactly twenty chars"}},
            true}),
    [](const ::testing::TestParamInfo<FlavorCase> &param) {
        std::string n = param.param.name;
        // The cast to unsigned char keeps isalnum defined for the UTF-8 bytes of a non-ASCII name.
        for (char &ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

// Every write path of a read-only DbfTable and of a read-only DbfDataset must throw Error. After
// both close, the file's bytes must equal those read before the first open.
TEST(DbfWriteSafetyTest, AReadOnlyTableIsNeverWritten)
{
    TempFolder dir;
    const std::string path = dir.Copy("people.dbf");
    const std::string before = ReadBytes(path);
    DbfTable table;
    table.Open(path); // read-only by default
    EXPECT_THROW(table.SetDeleted(0, true), Error);
    EXPECT_THROW(table.AppendRecord({DbfValue::Text("x"), DbfValue::Null()}), Error);
    // Detaching the production index also changes the file, so it is refused as well.
    EXPECT_THROW(table.DetachProductionIndex(), Error);
    table.Close();

    DbfDataset ds;
    ds.SetFileName(path);
    ds.SetReadOnly(true);
    ds.Open();
    EXPECT_THROW(ds.Edit(), Error);
    EXPECT_THROW(ds.Delete(), Error);
    ds.Close();
    EXPECT_EQ(ReadBytes(path), before);
}

// While one DbfTable holds an exclusive open, a second open must fail with kDbfLockedCode and a
// message that contains the path, whether the second open is exclusive or shared. Once the first
// table closes, a new exclusive open succeeds, which shows that Close releases the lock.
TEST(DbfWriteSafetyTest, ASecondExclusiveOpenIsAnEngineError)
{
    TempFolder dir;
    const std::string path = dir.Copy("people.dbf");
    DbfOpenOptions exclusive;
    exclusive.exclusive = true;
    DbfTable first;
    first.Open(path, exclusive);
    for (bool secondExclusive : {true, false}) {
        DbfTable second;
        DbfOpenOptions o;
        o.exclusive = secondExclusive;
        try {
            second.Open(path, o);
            // ADD_FAILURE rather than FAIL, so the loop still goes on to try the shared open.
            ADD_FAILURE() << "the second open succeeded";
        } catch (const Error &e) {
            EXPECT_EQ(e.code(), kDbfLockedCode);
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
        }
    }
    first.Close();
    DbfTable again;
    EXPECT_NO_THROW(again.Open(path, exclusive));
}

TEST(DbfWriteSafetyTest, AnInterruptedAppendLeavesTheTableAsItWas)
{
    TempFolder dir;
    const std::string path = dir.Copy("people.dbf");
    // A record written without its header count: what a crash between the two writes leaves.
    std::string bytes = ReadBytes(path);
    // Drops the file's last byte. The appended bytes then end with a fresh 0x1A mark, so the file
    // stays terminated while its header still counts 3 records.
    bytes.pop_back(); // the end mark
    bytes += " Half Written    20010101\x1A";
    WriteBytes(path, bytes);
    DbfTable table;
    DbfOpenOptions writable;
    writable.readOnly = false;
    table.Open(path, writable);
    // The open trusts the header count, 3, and not the file length.
    EXPECT_EQ(table.RecordCount(), 3u);
    // The append must land over the half-written bytes, which makes Carol record index 3. The
    // values follow the field order of people.dbf: a text, then a date.
    table.AppendRecord({DbfValue::Text("Carol"), DbfValue::Date(0)});
    table.Close();
    table.Open(path);
    ASSERT_EQ(table.RecordCount(), 4u);
    EXPECT_EQ(table.Value(3, 0).s, "Carol");
    // Checks the count stored in the header itself, apart from what RecordCount reports.
    EXPECT_EQ(table.header().recordCount, 4u);
}

TEST(DbfWriteSafetyTest, AnOldFormJournalIsCompletedByTheNextOpenFromAnyWorkingFolder)
{
    // Journals of the older form name files as the writing command gave them, here relative
    // to its working folder (the table's parent). The table's rename was done, the memo's not.
    TempFolder dir;
    std::filesystem::create_directory(dir.File("data"));
    dir.Copy("calls.dbf");
    // Copy brings every file with the base name "calls". These three are moved into data/ so the
    // journal's relative names resolve from dir, the table's parent, and not from the process's
    // working folder.
    for (const char *name : {"calls.dbf", "calls.FPT", "calls.CDX"})
        std::filesystem::rename(dir.File(name), dir.File(std::string("data/") + name));
    const std::string path = dir.File("data/calls.dbf");
    const std::string memo = dir.File("data/calls.FPT");
    // The new memo differs from the old one only by 64 trailing zero bytes, so finding it in place
    // proves the journal's memo step ran.
    const std::string newMemo = ReadBytes(memo) + std::string(64, '\0');
    WriteBytes(memo + ".tmp-ABCDEF", newMemo);
    WriteBytes(DbfRewriteJournalPath(path), "data/calls.dbf.tmp-UVWXYZ\tdata/calls.dbf\n"
                                            "data/calls.FPT.tmp-ABCDEF\tdata/calls.FPT\n");

    DbfTable t;
    // Even a read-only open completes the pending journal: the memo is replaced, and both its
    // temporary file and the journal are removed.
    t.Open(path); // read-only, by absolute name, from another working folder
    EXPECT_EQ(ReadBytes(memo), newMemo);
    EXPECT_FALSE(std::filesystem::exists(memo + ".tmp-ABCDEF"));
    EXPECT_FALSE(std::filesystem::exists(DbfRewriteJournalPath(path)));
}

TEST(DbfWriteSafetyTest, AnOldFormRenameJournalIsFoundFromTheOldName)
{
    // A rename journal of the older form lies only under the new name; the memo file was
    // renamed, the table not yet.
    TempFolder dir;
    const std::string path = dir.Copy("calls.dbf");
    const std::string target = dir.File("renamed.dbf");
    const std::string memos = ReadBytes(dir.File("calls.FPT"));
    std::filesystem::rename(dir.File("calls.FPT"), dir.File("renamed.FPT"));
    // The journal sits only under the target name and lists moves for the memo, the index and the
    // table. Only the memo has been moved so far.
    WriteBytes(DbfRewriteJournalPath(target),
               dir.File("calls.FPT") + "\t" + dir.File("renamed.FPT") + "\n" +
                   dir.File("calls.CDX") + "\t" + dir.File("renamed.CDX") + "\n" + path + "\t" +
                   target + "\n");
    DbfTable t;
    try {
        t.Open(path);
        ADD_FAILURE() << "the old name opened without its memo file";
    } catch (const Error &e) {
        // Opening the old name must fail with a message that names the new one.
        EXPECT_NE(std::string(e.what()).find("renamed to \"" + target), std::string::npos)
            << e.what();
    }
    t.Open(target);
    EXPECT_EQ(ReadBytes(dir.File("renamed.FPT")), memos);
    EXPECT_TRUE(t.warnings().empty());
    // Opening the new name completes the rename. The memo keeps its bytes, no warnings are raised,
    // and exactly three files remain, so the index and the table were moved and the journal was
    // removed.
    EXPECT_EQ(dir.Count(), 3u); // the table, its memo file and its index; no journal
}

TEST(DbfWriteSafetyTest, AJournalWhoseStepCannotBeDoneIsKeptAndNamed)
{
    TempFolder dir;
    const std::string path = dir.Copy("people.dbf");
    // The temporary file is gone and the table is not the file that replaced it.
    const std::string journal = DbfRewriteJournalPath(path);
    // A version 2 journal line whose temporary file does not exist, while the table is not the
    // file it names.
    WriteBytes(journal, "vellum-rewrite 2\nmove\tpeople.dbf.tmp-ABCDEF\tpeople.dbf\t7\n");
    // Both read-only and writable opens must refuse the table, name the journal and the temporary
    // file, and leave the journal on disk.
    for (const bool readOnly : {true, false}) {
        DbfTable t;
        DbfOpenOptions options;
        options.readOnly = readOnly;
        try {
            t.Open(path, options);
            ADD_FAILURE() << "opened a table with an unfinished rewrite";
        } catch (const Error &e) {
            EXPECT_NE(std::string(e.what()).find(journal), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("people.dbf.tmp-ABCDEF"), std::string::npos);
        }
        EXPECT_TRUE(std::filesystem::exists(journal));
    }
}

// 5000 appends between BeginBatch and EndBatch. After Close, a fresh DbfTable must see the full
// count and the last value.
TEST(DbfWriteSafetyTest, BatchedAppendsAreAllWrittenAtTheEnd)
{
    TempFolder dir;
    const std::string path = dir.File("b.dbf");
    DbfTable::Create(path, DbfFlavor::DBase3, {{"N", 'N', 6}}, 1252);
    DbfDataset ds;
    ds.SetFileName(path);
    ds.Open();
    ds.BeginBatch();
    for (int i = 0; i < 5000; ++i) {
        ds.Append();
        ds.FieldAt(0).SetAsInteger(i);
        ds.Post();
    }
    ds.EndBatch();
    ds.Close();
    DbfTable table;
    table.Open(path);
    EXPECT_EQ(table.header().recordCount, 5000u);
    EXPECT_EQ(table.Value(4999, 0).i, 4999);
    // Expected size = header + 5000 records × 7 bytes + 1 end-mark byte. Each record is 7 bytes:
    // the deletion flag byte plus the 6-wide N field.
    EXPECT_EQ(std::filesystem::file_size(path),
              static_cast<std::uintmax_t>(table.header().headerLength) + 5000 * 7 + 1);
}

} // namespace
} // namespace vellum::engine::test
