// The delimited text table: reading CSV forms, schemas, code pages, and safe write-back.
#include "common/dataset_rows.h"
#include "engine/error.h"
#include "engine/file_io.h"
#include "engine/text/delimited_text_dataset.h"

#include <gtest/gtest.h>

#include <set>

#include <filesystem>

using namespace vellum::engine;
namespace fs = std::filesystem;

namespace {

// Each test gets its own new folder under /tmp, removed with everything in it by TearDown. Tests
// can therefore write and rewrite table files, and count what lies beside them, without touching
// the shared fixtures or each other.
class SdfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/vellum-sdf-XXXXXX";
        // mkdtemp hands back the same buffer, now holding the created folder's path, and that path
        // is copied into m_dir.
        m_dir = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // A copy of a fixture in the test's own folder.
    std::string Copy(const char *fixture)
    {
        const fs::path to = m_dir / fixture;
        // copy_file throws if the target already exists, so each fixture can be copied only once
        // per test. Tests that write back then change the copy and never the file under
        // VELLUM_TEST_DATA_DIR.
        fs::copy_file(fs::path(VELLUM_TEST_DATA_DIR) / "engine" / fixture, to);
        return to.string();
    }
    std::string Write(const char *name, const std::string &content)
    {
        const std::string path = (m_dir / name).string();
        // Test input is written with the engine's own atomic writer, the same one used for
        // write-back.
        WriteFileAtomically(path, content);
        return path;
    }

    fs::path m_dir;
};

// Reads the fields of the current record only. Nulls become "<null>", so a null field and an empty
// string give different results.
std::vector<std::string> Row(Dataset &d)
{
    std::vector<std::string> out;
    for (int i = 0; i < d.FieldCount(); ++i)
        out.push_back(d.FieldAt(i).IsNull() ? "<null>" : d.FieldAt(i).AsString());
    return out;
}

} // namespace

TEST_F(SdfTest, ReadsQuotesLineBreaksAndUnevenLines)
{
    TSdfDataSet t;
    t.SetFileName(Copy("sdf_quoted_crlf.csv"));
    t.Open();
    EXPECT_EQ(t.FieldNames(), (std::vector<std::string>{"NAME", "CITY", "NOTE"}));
    EXPECT_EQ(t.FieldAt(0).DataType(), FieldType::ftString);
    // With no schema, every field from the header is a string of size 255.
    EXPECT_EQ(t.FieldAt(0).Size(), 255);
    const std::vector<std::vector<std::string>> expected = {
        {"Smith", "Paris", "likes \"tea\", coffee"},
        {"Baker, Jr.", "Rome", "two\r\nlines"},
        {"short", "<null>", "<null>"}, // too few fields: the rest are null
        {"Adams", "Oslo", "x"},        // too many: the extra one is ignored
        {"Carter", "<null>", "<null>"},
    };
    std::vector<std::vector<std::string>> rows;
    for (t.First(); !t.Eof(); t.Next())
        rows.push_back(Row(t));
    EXPECT_EQ(rows, expected);
}

TEST_F(SdfTest, SchemaGivesNamesAndSizes)
{
    const std::string file = Write("plain.txt", "a|b|c\nd|e|f\n");
    TSdfDataSet t;
    t.SetFileName(file);
    t.SetDelimiter(SdfSeparatorFromText("|x"));
    // The first line is data here, so the field names come from the schema alone.
    t.SetFirstLineAsSchema(false);
    // Spaces around '=' are allowed and empty entries are dropped. An entry without a size gets
    // 255. So these four entries give three fields: ONE 3, TWO 10, THREE 255.
    t.SetSchema({"ONE=3", "", "TWO = 10", "THREE"});
    t.Open();
    EXPECT_EQ(t.FieldNames(), (std::vector<std::string>{"ONE", "TWO", "THREE"}));
    EXPECT_EQ(t.FieldByName("TWO").Size(), 10);
    EXPECT_EQ(t.FieldByName("THREE").Size(), 255);
    // Both lines are records, because no line is taken as the header.
    EXPECT_EQ(t.RecordCount(), 2);
    t.Close();

    // With a header line, sizes are taken by name.
    const std::string withHeader = Write("header.txt", "Y;X\n1;2\n");
    TSdfDataSet h;
    h.SetFileName(withHeader);
    h.SetDelimiter(';');
    // Sizes are matched to header names regardless of case and order. "x=7" sizes the second
    // column X, and "y=9" sizes the first column Y.
    h.SetSchema({"x=7", "y=9"});
    h.Open();
    EXPECT_EQ(h.FieldByName("Y").Size(), 9);
    EXPECT_EQ(h.FieldByName("X").Size(), 7);

    // Separator names are matched regardless of case. Esc gives byte 27, and empty text gives
    // '\0'.
    EXPECT_EQ(SdfSeparatorFromText("TAB"), '\t');
    EXPECT_EQ(SdfSeparatorFromText("Esc"), 27);
    EXPECT_EQ(SdfSeparatorFromText("space"), ' ');
    EXPECT_EQ(SdfSeparatorFromText(""), '\0');
}

TEST_F(SdfTest, EditAppendInsertDeleteWriteTheFileBack)
{
    const std::string file = Copy("sdf_quoted_crlf.csv");
    {
        TSdfDataSet t;
        t.SetFileName(file);
        t.Open();
        t.Locate("NAME", Value::Str("Adams"));
        t.Edit();
        t.FieldByName("CITY").SetAsString("Oslo; \"Norway\", North");
        t.Post();
        t.Locate("NAME", Value::Str("short"));
        // The cursor is on "short" after the Locate, so that record goes. Inserting at the first
        // record puts "First" before Smith.
        t.Delete();
        t.First();
        t.Insert();
        t.FieldByName("NAME").SetAsString("First");
        t.Post();
        t.Append();
        t.FieldByName("NAME").SetAsString("Last");
        t.FieldByName("NOTE").SetAsString("a\nb");
        t.Post();
    }
    // Untouched records stay byte for byte; changed ones are quoted where needed; CR LF stays.
    EXPECT_EQ(ReadWholeFile(file), "NAME,CITY,NOTE\r\n"
                                   "First,,\r\n"
                                   "Smith,Paris,\"likes \"\"tea\"\", coffee\"\r\n"
                                   "\"Baker, Jr.\",Rome,\"two\r\nlines\"\r\n"
                                   "Adams,\"Oslo; \"\"Norway\"\", North\",x\r\n"
                                   "Carter,,\r\n"
                                   "Last,,\"a\nb\"\r\n");
    TSdfDataSet back;
    back.SetFileName(file);
    back.Open();
    // Five records, minus the deleted one, plus the inserted and appended ones, gives 6.
    EXPECT_EQ(back.RecordCount(), 6);
    back.Locate("NAME", Value::Str("Adams"));
    EXPECT_EQ(back.FieldByName("CITY").AsString(), "Oslo; \"Norway\", North");
    // Only the table file is left in the folder, so write-back leaves no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(SdfTest, CodePagesAreReadAndWrittenBack)
{
    const std::string file = Copy("sdf_cp1250.txt");
    TSdfDataSet t;
    t.SetFileName(file);
    t.SetDelimiter(';');
    t.Open(); // not valid UTF-8: read as Windows-1250
    // The header is decoded from Windows-1250 into UTF-8 field names.
    EXPECT_EQ(t.FieldAt(1).FieldName(), "VÁROS");
    EXPECT_EQ(t.FieldByName("NÉV").AsString(), "Árvíztűrő");
    t.Edit();
    t.FieldAt(1).SetAsString("Pécs");
    t.Post();
    t.Close();
    // A \x escape takes every following hex digit, and 'c' is one. The literal is therefore split
    // after \xE9, or the é and the c would merge into one escape.
    EXPECT_EQ(ReadWholeFile(file), "N\xC9V;V\xC1ROS\r\n\xC1rv\xEDzt\xFBr\xF5;P\xE9"
                                   "cs\r\n");

    TSdfDataSet utf8;
    utf8.SetFileName(file);
    utf8.SetDelimiter(';');
    utf8.SetCodePage(kCodePageUtf8); // forced: invalid bytes read as U+FFFD
    utf8.Open();
    EXPECT_EQ(utf8.FieldAt(1).FieldName(), "V\uFFFDROS");
}

TEST_F(SdfTest, BatchWritesOnceAndFailedWritesAreRetried)
{
    const std::string file = Write("t.csv", "A,B\n1,2\n");
    TSdfDataSet t;
    t.SetFileName(file);
    t.Open();
    // Inside a batch, each Post only changes memory. The file stays as it was until EndBatch.
    t.BeginBatch();
    for (int i = 0; i < 100; ++i) {
        t.Append();
        t.FieldAt(0).SetAsInteger(i);
        t.Post();
    }
    EXPECT_EQ(ReadWholeFile(file), "A,B\n1,2\n");
    t.EndBatch();
    // The appended records are "i,\n", since B stays null and the file's LF is kept. The numbers 0
    // to 9 give 10 × 3 bytes, and 10 to 99 give 90 × 4 bytes, which makes 390. The original
    // "A,B\n1,2\n" adds 8.
    EXPECT_EQ(ReadWholeFile(file).size(), 8 + 390u);

    // The file's place is taken by a folder: the write fails, the change stays in memory.
    fs::remove(file);
    // A folder at the file's path makes the next write fail.
    fs::create_directory(file);
    t.First();
    t.Edit();
    t.FieldAt(1).SetAsString("changed");
    try {
        t.Post();
        FAIL() << "no error";
    } catch (const Error &e) {
        EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    }
    // The failed Post keeps the edited value, and the record stays in edit mode. That is why the
    // second Post below can write it again.
    EXPECT_EQ(t.FieldAt(1).AsString(), "changed");
    fs::remove(file);
    t.Post(); // tries the write again
    // "A,B\n" is 4 bytes and "1,changed\n" is 10, so 14 bytes cover the header and the edited
    // record.
    EXPECT_EQ(ReadWholeFile(file).substr(0, 14), "A,B\n1,changed\n");
}

TEST_F(SdfTest, MissingOrUnreadableFilesGiveErrorsNamingTheFile)
{
    TSdfDataSet t;
    t.SetFileName((m_dir / "nothing.csv").string());
    try {
        t.Open();
        FAIL();
    } catch (const Error &e) {
        EXPECT_NE(std::string(e.what()).find("nothing.csv"), std::string::npos);
    }
    // A failed Open leaves the table closed.
    EXPECT_FALSE(t.Active());
    t.SetFileName(m_dir.string());
    EXPECT_THROW(t.Open(), Error);

    // Without FileMustExist a missing file is an empty table created by the first post.
    TSdfDataSet n;
    n.SetFileName((m_dir / "new.csv").string());
    // With this off, a missing file opens as an empty table with the schema's fields.
    n.SetFileMustExist(false);
    n.SetSchema({"ID=5", "NAME=20"});
    n.Open();
    EXPECT_TRUE(n.IsEmpty());
    n.Append();
    n.FieldAt(0).SetAsString("1");
    n.Post();
    // The new file's header comes from the schema names and uses CR LF. NAME was never set, so it
    // is written empty.
    EXPECT_EQ(ReadWholeFile((m_dir / "new.csv").string()), "ID,NAME\r\n1,\r\n");

    // An empty file with nothing to name the fields.
    TSdfDataSet e;
    e.SetFileName(Write("empty.csv", ""));
    try {
        e.Open();
        FAIL();
    } catch (const Error &err) {
        EXPECT_EQ(err.code(), kErrBadFile);
        EXPECT_NE(std::string(err.what()).find("empty.csv"), std::string::npos);
    }
    // n is still open, and the delimiter cannot change while the table is open.
    EXPECT_THROW(n.SetDelimiter(';'), Error); // not while open
}

TEST_F(SdfTest, OddHeaderNamesGetUsableNamesAndTheHeaderIsKept)
{
    // The header has an empty name and a name that repeats NAME apart from case. The last line
    // opens a quote that is never closed.
    const std::string file = Write("odd.csv", ",NAME,name\n1,2,\"3\n");
    TSdfDataSet t;
    t.SetFileName(file);
    t.Open();
    // An empty name becomes Field plus its 1-based position. A name repeating another, ignoring
    // case, gets a suffix.
    EXPECT_EQ(t.FieldNames(), (std::vector<std::string>{"Field1", "NAME", "name_2"}));
    EXPECT_EQ(t.FieldAt(2).AsString(), "3"); // a quote left open at the end of the file
    t.Edit();
    t.FieldAt(0).SetAsString("one");
    t.Post();
    // Only the edited record is rewritten. The header keeps its empty and lower-case names, the LF
    // line end stays, and "3" needs no quotes.
    EXPECT_EQ(ReadWholeFile(file), ",NAME,name\none,2,3\n");
}

TEST_F(SdfTest, RepeatedNamesGetSuffixesNoOtherNameHas)
{
    // "a" would be a_2, which another field has (ignoring case): a_3; the last A takes A_4.
    const std::string file = Write("dups.csv", "A,a,,A_2,A\n1,2,3,4,5\n");
    TSdfDataSet t;
    t.SetFileName(file);
    t.Open();
    // The empty third name gets Field3 by position.
    EXPECT_EQ(t.FieldNames(), (std::vector<std::string>{"A", "a_3", "Field3", "A_2", "A_4"}));

    // Thousands of equal names (read in linear time; the names are what is checked here).
    std::string header = "X";
    // A header of 5000 equal names, X,X,…,X.
    for (int i = 1; i < 5000; ++i)
        header += ",X";
    TSdfDataSet many;
    many.SetFileName(Write("many.csv", header + "\n"));
    many.Open();
    const std::vector<std::string> names = many.FieldNames();
    ASSERT_EQ(names.size(), 5000u);
    EXPECT_EQ(names[1], "X_2");
    EXPECT_EQ(names[4999], "X_5000");
    // All 5000 names are distinct from one another.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 5000u);
}

TEST_F(SdfTest, OpensWithoutAListAndValueAtReadsAsTheCursor)
{
    TSdfDataSet t;
    t.SetFileName(Copy("sdf_quoted_crlf.csv"));
    t.Open();
    // Just opened, the records are read in the file's own order, with no order list.
    EXPECT_TRUE(t.IdentityView());
    EXPECT_TRUE(t.Capabilities().cheapCount);
    const std::string rows = "Smith,Paris,likes \"tea\", coffee|Baker, Jr.,Rome,two\r\nlines|"
                             "short,<null>,<null>|Adams,Oslo,x|Carter,<null>,<null>";
    // Fields are joined by ',' and records by '|'. Reading by index and by cursor must give the
    // same text.
    EXPECT_EQ(vellum::test::RowsByValueAt(t), rows);
    EXPECT_EQ(vellum::test::RowsByCursor(t), rows);

    // A record inserted between others: the natural order is a list from now on.
    t.BeginBatch();
    t.First();
    t.Next();
    // The cursor is on the second record (Baker), so "New" goes before it.
    t.Insert();
    t.FieldAt(0).SetAsString("New");
    t.Post();
    // Turning the filter on and off again must not bring back the file's own order.
    t.SetFilter("NAME <> 'x'");
    t.SetFiltered(true);
    t.SetFiltered(false);
    EXPECT_FALSE(t.IdentityView());
    const std::string inserted = "Smith,Paris,likes \"tea\", coffee|New,<null>,<null>|"
                                 "Baker, Jr.,Rome,two\r\nlines|short,<null>,<null>|Adams,Oslo,x|"
                                 "Carter,<null>,<null>";
    EXPECT_EQ(vellum::test::RowsByValueAt(t), inserted);
    EXPECT_EQ(vellum::test::RowsByCursor(t), inserted);
    t.EndBatch();

    // Read again from the written file: its own order, no list.
    t.Refresh();
    EXPECT_TRUE(t.IdentityView());
    EXPECT_EQ(vellum::test::RowsByValueAt(t), inserted);
}

TEST_F(SdfTest, ARewrittenFileReadsRightBeforeAndAfterOpeningItAgain)
{
    // Many records, some over two lines, some in Windows-1250.
    std::string file = "ID,NOTE\r\n", rows;
    for (int i = 0; i < 300; ++i) {
        const std::string note = i % 7 == 0   ? "\"two\r\nlines " + std::to_string(i) + "\""
                                 : i % 5 == 0 ? "\xC1rv\xEDz " + std::to_string(i)
                                              : "note " + std::to_string(i);
        file += std::to_string(i) + "," + note + "\r\n";
        rows += (i ? "|" : "") + std::to_string(i) + "," +
                (i % 7 == 0   ? "two\r\nlines " + std::to_string(i)
                 : i % 5 == 0 ? "Árvíz " + std::to_string(i)
                              : "note " + std::to_string(i));
    }
    const std::string path = Write("many.csv", file);
    // Swaps the first place in rows where from occurs for to, keeping the expected reading in step
    // with the edits.
    const auto replace = [&rows](const std::string &from, const std::string &to) {
        rows.replace(rows.find(from), from.size(), to);
    };
    TSdfDataSet t;
    t.SetFileName(path);
    t.Open();
    // 300 records, even though some span two lines of the file.
    ASSERT_EQ(t.RecordCount(), 300);
    // Record numbers start at 1, so RecNo 11 is id 10. Since 10 % 5 == 0, its note was "Árvíz 10".
    t.SetRecNo(11);
    t.Edit();
    t.FieldAt(1).SetAsString("Pécs, \"changed\"");
    t.Post(); // the whole file is written
    replace("10,Árvíz 10|", "10,Pécs, \"changed\"|");
    EXPECT_EQ(vellum::test::RowsByValueAt(t), rows);
    // RecNo 250 is id 249, a plain "note 249".
    t.SetRecNo(250);
    t.Edit();
    t.FieldAt(1).SetAsString("again");
    t.Post(); // written again, from the first write's records and the edits
    replace("249,note 249|", "249,again|");
    EXPECT_EQ(vellum::test::RowsByCursor(t), rows);
    t.Close();

    // The edited note is quoted, with its quotes doubled, and written in Windows-1250. The records
    // after it come back as they were, including the two-line note 14 and the Windows-1250 note
    // 15.
    EXPECT_NE(
        ReadWholeFile(path).find(
            "\r\n10,\"P\xE9"
            "cs, \"\"changed\"\"\"\r\n11,note 11\r\n12,note 12\r\n13,note 13\r\n14,\"two\r\nlines "
            "14\"\r\n15,\xC1rv\xEDz 15\r\n"),
        std::string::npos);
    t.Open();
    EXPECT_EQ(vellum::test::RowsByValueAt(t), rows);
    EXPECT_EQ(vellum::test::RowsByCursor(t), rows);
}
