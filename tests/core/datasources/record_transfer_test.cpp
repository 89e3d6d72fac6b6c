// Imports and exports on real tables: clipboard text, CSV with quoting, the Excel sheet's
// exact bytes, XML, XLSX and the selected-records question.
#include "core/datasources/record_transfer.h"

#include "core/datasources/biff_writer.h"
#include "core/scripted_interaction.h"
#include "datasource_fixture.h"
#include "engine/text/delimited_text_dataset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace vellum;
using namespace vellum::core;
using vellum::core::test::MakeDbf;
using vellum::core::test::ReadText;
using vellum::core::test::TempFolder;
using vellum::core::test::WriteText;

namespace {

// Uppercase two-digit hex with single spaces, so byte layouts can be compared as readable strings.
std::string Hex(const std::string &bytes)
{
    static const char *digits = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Each test gets a one-record dBASE table (ID 5, NAME "Ab") and an interaction that replays
// scripted answers.
class TransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeDbf(m_folder.Path("p.dbf"), {{5, "Ab"}});
        m_dbf.SetFileName(m_folder.Path("p.dbf"));
        m_dbf.Open();
    }

    // Writes the content to t.csv and opens it as a ";"-delimited text table whose first line
    // names the fields.
    engine::TSdfDataSet &TextTable(const std::string &content)
    {
        WriteText(m_folder.Path("t.csv"), content);
        m_text.SetFileName(m_folder.Path("t.csv"));
        m_text.SetDelimiter(';');
        m_text.Open();
        return m_text;
    }

    TempFolder m_folder;
    engine::DbfDataset m_dbf;
    engine::TSdfDataSet m_text;
    ScriptedInteraction m_ui;
};

TEST_F(TransferTest, ExcelSheetBytesFollowTheRecordLayout)
{
    const std::string file = m_folder.Path("p.xls");
    // ExportExcel asks the interaction for the target file and must offer "xls" as the default
    // extension.
    m_ui.PushFile(file);
    ASSERT_TRUE(ExportExcel({m_dbf, {}}, m_ui));
    EXPECT_EQ(m_ui.FileChoices()[0].defaultExt, "xls");
    EXPECT_EQ(Hex(ReadText(file)),
              "09 08 08 00 00 00 10 00 00 00 00 00 "                   // BOF
              "04 02 0A 00 00 00 00 00 00 00 02 00 49 44 "             // LABEL "ID"
              "04 02 0C 00 00 00 01 00 00 00 04 00 4E 41 4D 45 "       // LABEL "NAME"
              "04 02 0E 00 00 00 02 00 00 00 06 00 41 4D 4F 55 4E 54 " // "AMOUNT"
              "7E 02 0A 00 01 00 00 00 00 00 16 00 00 00 "             // RK 5 -> 22
              "04 02 0A 00 01 00 01 00 00 00 02 00 41 62 "             // LABEL "Ab"
              "03 02 0E 00 01 00 02 00 00 00 00 00 00 00 00 00 1E 40 " // NUMBER 7.5
              "0A 00 00 00");                                          // EOF
}

TEST(BiffWriter, IntegersBeyondThirtyBitsBecomeNumberCells)
{
    const struct {
        std::int64_t value;
        const char *bytes;
    } cases[] = {
        {-1, "7E 02 0A 00 00 00 00 00 00 00 FE FF FF FF"},
        {BiffWriter::kRkMax, "7E 02 0A 00 00 00 00 00 00 00 FE FF FF 7F"},
        {BiffWriter::kRkMax + 1, "03 02 0E 00 00 00 00 00 00 00 00 00 00 00 00 00 C0 41"},
    };
    // The kRkMax pair pins where Integer switches from the short RK record to the longer NUMBER
    // record. -1 checks that negative values stay RK.
    for (const auto &c : cases) {
        BiffWriter w;
        w.Integer(0, 0, c.value);
        EXPECT_EQ(Hex(w.Bytes()), c.bytes) << c.value;
    }
}

TEST_F(TransferTest, CsvExportQuotesAndImportReadsItBack)
{
    engine::TSdfDataSet &t = TextTable("ID;NAME\r\n1;plain\r\n");
    // Appending from the last record puts the new row at the end of the file.
    t.Last();
    t.Append();
    t.FieldByName("ID").SetAsString("2");
    t.FieldByName("NAME").SetAsString("a;b \"q\"");
    t.Post();
    const std::string file = m_folder.Path("out.csv");
    ExportCSVFile(t, {}, file);
    // A value containing the delimiter or quotes is wrapped in quotes with its inner quotes
    // doubled, while "plain" is written bare.
    EXPECT_EQ(ReadText(file), "ID;NAME\r\n1;plain\r\n2;\"a;b \"\"q\"\"\"\r\n");

    // A dBASE table with the fixture's fields and no records receives the import.
    MakeDbf(m_folder.Path("in.dbf"), {});
    engine::DbfDataset in;
    in.SetFileName(m_folder.Path("in.dbf"));
    in.Open();
    ImportCSVFile(in, file);
    ASSERT_EQ(in.RecordCount(), 2);
    in.Last();
    EXPECT_EQ(in.FieldByName("ID").AsInteger(), 2);
    EXPECT_EQ(in.FieldByName("NAME").AsString(), "a;b \"q\"");
}

// Into an SQL table the import is one transaction: a record that fails half-way leaves the
// table as it was, and a whole file is committed once.
TEST_F(TransferTest, CsvImportIntoAnSqlTableIsAllOrNothing)
{
    auto session = core::test::MakeSession(m_folder);
    engine::SqlConnection &db = session->ConnectAlias("lite");
    db.Execute("CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(20))");
    db.Execute("INSERT INTO people VALUES (2, 'existing')");
    const std::string clash = m_folder.Path("clash.csv");
    core::test::WriteText(clash, "ID;NAME\r\n1;first\r\n2;clash\r\n3;third\r\n");
    auto table = session->OpenTable("lite", "people");
    table->Open();
    // Row 1 inserts, then id 2 clashes with the existing row. The whole import is rolled back and
    // the transaction is closed.
    EXPECT_THROW(ImportCSVFile(*table, clash), std::exception);
    EXPECT_FALSE(db.InTransaction());
    auto count = [&] {
        auto q = session->NewQuery("lite", "SELECT COUNT(*) FROM people");
        q->Open();
        return q->FieldAt(0).AsInteger();
    };
    EXPECT_EQ(count(), 1); // neither 1 nor 3 went in

    const std::string good = m_folder.Path("good.csv");
    core::test::WriteText(good, "ID;NAME\r\n5;five\r\n6;six\r\n");
    ImportCSVFile(*table, good);
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(count(), 3);
}

TEST_F(TransferTest, ClipboardImportSkipsUnknownColumnsAndStopsAtABlankPiece)
{
    engine::TSdfDataSet &t = TextTable("ID;NAME;CITY\r\n");
    // The unknown XX column is skipped. In the second line the blank XX piece ends that record, so
    // ID is 2 and NAME stays null even though "Baker" follows.
    ImportClipboard(t, std::string("ID\tXX\tNAME\r\n1\tq\tSmith\r\n2\t \tBaker\r\n"), m_ui);
    ASSERT_EQ(t.RecordCount(), 2);
    t.First();
    EXPECT_EQ(t.FieldByName("NAME").AsString(), "Smith");
    t.Next();
    EXPECT_EQ(t.FieldByName("ID").AsString(), "2");
    EXPECT_TRUE(t.FieldByName("NAME").IsNull());
    // No clipboard text is reported with a message rather than an exception.
    ImportClipboard(t, std::nullopt, m_ui);
    EXPECT_EQ(m_ui.TakeTexts(), std::vector<std::string>{"Not a valid format!"});
}

TEST_F(TransferTest, ClipboardExportOfSelectedRecordsAfterTheQuestion)
{
    engine::TSdfDataSet &t = TextTable("ID;NAME\r\n1;a\r\n2;b\r\n3;c\r\n");
    t.SetRecNo(3);
    const engine::Bookmark third = t.GetBookmark();
    t.First();
    const engine::Bookmark first = t.GetBookmark();
    m_ui.PushAnswer(Answer::Yes);
    // Answering Yes exports only the selected records, in the order their bookmarks were given (3
    // then 1). Every line, the header included, ends with a tab before CRLF.
    EXPECT_EQ(ExportClipboard({t, {third, first}}, m_ui), "ID\tNAME\t\r\n3\tc\t\r\n1\ta\t\r\n");
    m_ui.PushAnswer(Answer::No);
    std::vector<std::string> progress;
    // Answering No exports every record in table order. The progress callback's last report is an
    // empty string.
    EXPECT_EQ(
        ExportClipboard({t, {third}}, m_ui, [&](const std::string &p) { progress.push_back(p); }),
        "ID\tNAME\t\r\n1\ta\t\r\n2\tb\t\r\n3\tc\t\r\n");
    EXPECT_EQ(m_ui.TakeTexts()[0],
              "The dataset includes selected records.\r\nCsak ezeket mozgatja át?");
    EXPECT_EQ(progress.back(), "");
}

TEST_F(TransferTest, XmlTagsAndEscapedValues)
{
    // The display label, not the field name, becomes the tag, and &, < and > in values are
    // escaped.
    engine::TSdfDataSet &t = TextTable("ID;NAME\r\n1;Fish & <Chips>\r\n");
    t.FieldByName("NAME").SetDisplayLabel("First name");
    const std::string file = m_folder.Path("out.xml");
    ExportXMLFile(t, {}, file);
    EXPECT_EQ(ReadText(file),
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n"
              "<datatbl>\r\n\t<record>\r\n\t\t<ID>1</ID>\r\n"
              "\t\t<First_name>Fish &amp; &lt;Chips&gt;</First_name>\r\n\t</record>\r\n"
              "</datatbl>\r\n");
    // A leading digit gets a "_" prefix, and space and "/" become "_".
    EXPECT_EQ(XmlTagName("2nd a/b"), "_2nd_a_b");
}

TEST_F(TransferTest, XlsxIsAZipWorkbook)
{
    const std::string file = m_folder.Path("p.xlsx");
    ExportXLSXFile(m_dbf, {}, file);
    // An XLSX workbook is a zip archive, whose bytes start with "PK".
    EXPECT_EQ(ReadText(file).substr(0, 2), "PK");
}

TEST_F(TransferTest, LibreOfficeReadsTheExcelSheet)
{
    // The check runs only when soffice is on the path. HOME points at the temp folder so
    // LibreOffice keeps its profile there.
    if (std::system("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "LibreOffice (soffice) is not installed; the .xls check is skipped";
    const std::string file = m_folder.Path("p.xls");
    ExportExcelFile(m_dbf, {}, file);
    const std::string command = "cd '" + m_folder.Path() + "' && HOME='" + m_folder.Path() +
                                "' soffice --headless --convert-to csv p.xls >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadText(m_folder.Path("p.csv")), "ID,NAME,AMOUNT\n5,Ab,7.5\n");
}

} // namespace
