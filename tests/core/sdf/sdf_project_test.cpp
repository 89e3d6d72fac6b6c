// The SDF creator project's model: positions from the layout, ruler clicks and drags, schema
// files, the stored sections, the fixed-width reading and the copy into a dBASE table.
#include "core/sdf/sdf_project.h"

#include "common/temp_folder.h"
#include "core/abort.h"
#include "core/datasources/data_source.h"
#include "core/error.h"
#include "core/scripted_interaction.h"
#include "engine/dbf/dbf_dataset.h"
#include "engine/dbf/dbf_table.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vellum::core {
namespace {

using Layout = std::vector<std::string>;

// Binary mode keeps "\r\n" as written. The temporary stream is closed at the end of the statement,
// before anything reads the file.
void WriteFile(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Drops the zero slots that Positions keeps for fields no longer in the layout.
std::vector<int> Shown(const std::vector<int> &positions)
{
    std::vector<int> result;
    for (int p : positions)
        if (p > 0)
            result.push_back(p);
    return result;
}

TEST(SdfLayout, PositionsAreTheRunningSumsOfTheWidths)
{
    TStringHolder holder;
    SdfProject project(holder);
    // A new project already has two zero slots.
    EXPECT_EQ(project.Positions(), (std::vector<int>{0, 0}));
    project.SetLayout({"A=3", "B=5", "C=2"});
    // These are the running sums: 3, 3+5=8, 8+2=10.
    EXPECT_EQ(project.Positions(), (std::vector<int>{3, 8, 10}));
    // The array never shrinks: a shorter layout leaves zeros behind.
    project.SetLayout({"A=4"});
    EXPECT_EQ(project.Positions(), (std::vector<int>{4, 0, 0}));
    // An empty width counts as zero, giving 0 and then 0+2=2, and the third slot keeps its zero.
    project.SetLayout({"A=", "B=2"});
    EXPECT_EQ(project.Positions(), (std::vector<int>{0, 2, 0}));
    // A width that is not a whole number raises an Error.
    EXPECT_THROW(project.SetLayout({"A=3", "B=x2"}), Error);
}

TEST(SdfLayout, RulerClicksAddAndRemoveBoundariesAndNameTheFieldsAnew)
{
    struct Case {
        Layout before;
        int column;
        Layout after;
    };
    // Clicking on a boundary removes it, and clicking elsewhere adds one; the fields are then
    // renamed Field1, Field2 and so on. For example, boundaries 3, 8, 10 clicked at 8 leave 3 and
    // 10, widths 3 and 7. A click at 2 on boundaries 3 and 10 gives 2, 3, 10, widths 2, 1, 7.
    const Case cases[] = {
        {{"A=3", "B=5", "C=2"}, 8, {"Field1=3", "Field2=7"}},
        {{"Field1=3", "Field2=7"}, 15, {"Field1=3", "Field2=7", "Field3=5"}},
        {{"Field1=3", "Field2=7"}, 2, {"Field1=2", "Field2=1", "Field3=7"}},
        {{}, 6, {"Field1=6"}},
        {{"Field1=6"}, 6, {}},
    };
    for (const Case &c : cases) {
        TStringHolder holder;
        SdfProject project(holder);
        project.SetLayout(c.before);
        project.ClickRuler(c.column);
        EXPECT_EQ(project.Layout(), c.after) << "column " << c.column;
    }
}

TEST(SdfLayout, DraggingABoundaryMovesItAndDroppingItOnAnotherJoinsThem)
{
    TStringHolder holder;
    SdfProject project(holder);
    project.SetLayout({"A=3", "B=5", "C=2"});
    // Boundary 3 moves to 5, so boundaries 5, 8, 10 give widths 5, 3, 2.
    project.MoveBoundary(3, 5);
    EXPECT_EQ(project.Layout(), (Layout{"Field1=5", "Field2=3", "Field3=2"}));
    EXPECT_EQ(Shown(project.Positions()), (std::vector<int>{5, 8, 10}));
    // Dropping 5 onto the boundary at 8 joins them, and boundaries 8 and 10 give widths 8 and 2.
    project.MoveBoundary(5, 8);
    EXPECT_EQ(project.Layout(), (Layout{"Field1=8", "Field2=2"}));
    project.MoveBoundary(4, 9); // no boundary there: nothing changes
    EXPECT_EQ(project.Layout(), (Layout{"Field1=8", "Field2=2"}));
}

TEST(SdfLayout, TypedItemsReplaceTheirNameOrAreAppended)
{
    TStringHolder holder;
    SdfProject project(holder);
    EXPECT_TRUE(project.AddLayoutItem("NAME=20"));
    EXPECT_TRUE(project.AddLayoutItem("CITY=15"));
    // Names are matched regardless of case, so "name=12" takes the place and spelling of "NAME=20"
    // instead of adding a field.
    EXPECT_TRUE(project.AddLayoutItem("name=12"));
    // A blank item is refused with false, while a bad width throws.
    EXPECT_FALSE(project.AddLayoutItem("  "));
    EXPECT_THROW(project.AddLayoutItem("ZIP=4a"), Error);
    EXPECT_EQ(project.Layout(), (Layout{"name=12", "CITY=15"}));
    // The positions are 12, then 12+15=27.
    EXPECT_EQ(Shown(project.Positions()), (std::vector<int>{12, 27}));
    project.DeleteLayoutItem(0);
    EXPECT_EQ(Shown(project.Positions()), (std::vector<int>{15}));
    project.ClearLayout();
    EXPECT_TRUE(project.Layout().empty());
    EXPECT_TRUE(project.Boundaries().empty());
}

TEST(SdfSchemaFile, FieldLinesAreThoseWithAPositiveWidth)
{
    test::TempFolder folder;
    const std::string path = folder.Path("people.txt");
    // "[x]" has no width and CODE has width 0, so neither becomes a field. The CRLF endings read
    // like plain newlines, and the loaded layout replaces OLD=1.
    WriteFile(path, "NAME=20\r\n[x]\r\nCODE=0\r\nCITY=15\r\n");
    TStringHolder holder;
    SdfProject project(holder);
    project.SetLayout({"OLD=1"});
    project.LoadSchemaFile(path);
    EXPECT_EQ(project.Layout(), (Layout{"NAME=20", "CITY=15"}));
    EXPECT_EQ(Shown(project.Positions()), (std::vector<int>{20, 35}));
    EXPECT_EQ(project.SchemaFile(), path);

    // A width that is no number stops the reading; the lines before it stay.
    WriteFile(path, "NAME=20\nZIP=four\nCITY=15\n");
    try {
        project.LoadSchemaFile(path);
        FAIL() << "no error";
    } catch (const Error &e) {
        // The error names the line that holds the bad width.
        EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
    }
    EXPECT_EQ(project.Layout(), (Layout{"NAME=20"}));

    // Saved and read again.
    project.SetLayout({"ID=4", "NAME=20"});
    const std::string saved = folder.Path("saved.txt");
    project.SaveSchemaFile(saved);
    // A second project on the same holder reads the saved file back to the same layout.
    SdfProject other(holder);
    other.LoadSchemaFile(saved);
    EXPECT_EQ(other.Layout(), project.Layout());
    project.ForgetSchemaFile();
    EXPECT_EQ(project.SchemaFile(), "");
}

TEST(SdfPreview, LinesAreCutToTheShownLengthAndAnsiFilesDecoded)
{
    test::TempFolder folder;
    const std::string path = folder.Path("in.txt");
    WriteFile(path, "abcdef\r\nxyz\r\n\xE9t\r\nlast\r\n");
    // At most 3 lines are read, each cut to 4 characters, and they are joined with "\n" with none
    // after the last. So "abcdef" gives "abcd", the ANSI byte E9 comes back as UTF-8 é, and "last"
    // is never read.
    EXPECT_EQ(ReadSdfPreview(path, 3, 4), "abcd\nxyz\n\xC3\xA9t");
    WriteFile(path, "\xC3\xA9tel\nb");
    // Cutting counts characters, not bytes: the two-byte é and 't' are the first 2 characters of
    // "étel". A UTF-8 file is kept as it is.
    EXPECT_EQ(ReadSdfPreview(path, 10, 2), "\xC3\xA9t\nb");
    EXPECT_THROW(ReadSdfPreview(folder.Path("missing.txt"), 1, 1), std::exception);
}

TEST(SdfSections, SavedAndLoadedWithTheirDefaults)
{
    TStringHolder holder;
    SdfProject project(holder);
    // With nothing stored, loading gives the defaults checked below.
    project.LoadSections();
    EXPECT_EQ(project.Options.maxCharColumns, 1024);
    EXPECT_EQ(project.Options.gutterDigits, 3);
    EXPECT_FALSE(project.Options.trimSpace);

    // The fields in order are file name, trim spaces, maximum character columns, gutter digits and
    // gutter leading zeros.
    project.Options = SdfOptions{"/data/in.txt", true, 2048, 5, true};
    project.SetLayout({"A=3", "B=5"});
    project.SaveSections();
    TStringHolder::Lines layout;
    holder.ReadSection(kSdfLayoutSection, layout);
    EXPECT_EQ(layout, (TStringHolder::Lines{"A=3", "B=5"}));
    // Each option has its own key in the values section, and true check boxes are written as "1".
    const std::pair<const char *, const char *> keys[] = {{"EditFileN", "/data/in.txt"},
                                                          {"ChBoxTrimSpace", "1"},
                                                          {"SEditMaxCharCol", "2048"},
                                                          {"SEditDigitCountG", "5"},
                                                          {"ChBoxLeadZeroG", "1"}};
    for (const auto &[key, value] : keys)
        EXPECT_EQ(holder.ReadString(kSdfValuesSection, key, "?"), value) << key;
    SdfProject same(holder);
    same.LoadSections();
    EXPECT_EQ(same.Options.fileName, "/data/in.txt");
    EXPECT_EQ(same.Options.gutterDigits, 5);
    EXPECT_TRUE(same.Options.gutterLeadingZeros);
    EXPECT_EQ(same.Layout(), project.Layout());

    // Blank layout lines are dropped; check boxes read "y"/"i" as true.
    TStringHolder written;
    // Written by hand under the section names the project reads. There is no SEditMaxCharCol line,
    // so that value keeps its default of 1024.
    written.Strings() = {
        "[SDFValues]", "ChBoxTrimSpace=yes", "ChBoxLeadZeroG=n", "[SDFValList]", "A=3", "  ", "B=5",
        "C=2"};
    SdfProject reloaded(written);
    reloaded.LoadSections();
    EXPECT_TRUE(reloaded.Options.trimSpace);
    EXPECT_FALSE(reloaded.Options.gutterLeadingZeros);
    EXPECT_EQ(reloaded.Options.maxCharColumns, 1024);
    // The "  " line is dropped, so the positions run 3, 8, 10 as if it were not there.
    EXPECT_EQ(reloaded.Layout(), (Layout{"A=3", "B=5", "C=2"}));
    EXPECT_EQ(Shown(reloaded.Positions()), (std::vector<int>{3, 8, 10}));
}

// Fixture holding an SDF project on its own holder, a dBASE destination, and scripted answers for
// the copy's questions.
class SdfCopy : public testing::Test {
protected:
    // A dBASE table whose first three fields take the layout's three fields, and a fourth.
    void MakeTable(const std::vector<engine::DbfFieldSpec> &fields)
    {
        // Creates a DBase3 table with code page 1252, then opens it as the copy's destination.
        m_table = m_folder.Path("dest.dbf");
        engine::DbfTable::Create(m_table, engine::DbfFlavor::DBase3, fields, 1252);
        m_dest.SetFileName(m_table);
        m_dest.Open();
    }
    void MakeSdf(const std::string &text, Layout layout, bool trim)
    {
        m_project.Options.fileName = m_folder.Path("in.txt");
        WriteFile(m_project.Options.fileName, text);
        m_project.Options.trimSpace = trim;
        m_project.SetLayout(std::move(layout));
        // An ASSERT inside a helper returns only from the helper, so the calling test goes on
        // after a failed open.
        ASSERT_TRUE(m_project.OpenDataSet());
    }
    std::vector<std::string> Column(const char *field)
    {
        std::vector<std::string> values;
        // Walks the whole table from the first record, so each call moves the destination's
        // cursor.
        for (m_dest.First(); !m_dest.Eof(); m_dest.Next())
            values.push_back(m_dest.FieldByName(field).AsString());
        return values;
    }

    test::TempFolder m_folder;
    TStringHolder m_holder;
    // m_holder is declared above m_project, so it is built first and the project is handed a
    // constructed holder.
    SdfProject m_project{m_holder};
    std::string m_table;
    engine::DbfDataset m_dest;
    ScriptedInteraction m_ui;
};

TEST_F(SdfCopy, LinesAreCutByTheLayout)
{
    // The second line, "AB", ends before the first field does.
    MakeSdf("ABCDEFGHIJ\r\nAB\r\n", {"A=3", "B=5", "C=2"}, false);
    engine::Dataset &ds = m_project.DataSet();
    ds.First();
    EXPECT_EQ(ds.FieldAt(0).AsString(), "ABC");
    EXPECT_EQ(ds.FieldAt(1).AsString(), "DEFGH");
    EXPECT_EQ(ds.FieldAt(2).AsString(), "IJ");
    ds.Next();
    EXPECT_EQ(ds.FieldAt(0).AsString(), "AB");
    // No characters reach field B, so it is null rather than an empty string.
    EXPECT_TRUE(ds.FieldAt(1).IsNull());
}

TEST_F(SdfCopy, FieldsAreMatchedByPositionAndFurtherFieldsStayEmpty)
{
    MakeTable({{"CODE", 'C', 4}, {"NAME", 'C', 10}, {"AMOUNT", 'N', 6}, {"NOTE", 'C', 10}});
    std::string text;
    for (int i = 0; i < 100; ++i) {
        char line[64];
        // Each line is 20 characters: for i = 42 it is "C042" + "Name " + "42   " + "   126".
        // Widths 4, 10 and 6 cut it into "C042", "Name 42   " and "   126", and trimming leaves
        // "Name 42" and "126".
        std::snprintf(line, sizeof line, "C%03dName %-5d%6d\r\n", i, i, i * 3);
        text += line;
    }
    MakeSdf(text, {"ID=4", "WHO=10", "N=6"}, true);
    std::vector<std::int64_t> progress;
    // count is the number of lines and position the records done so far, so the last call reports
    // 100.
    m_project.OnProgress = [&](std::int64_t position, std::int64_t count) {
        EXPECT_EQ(count, 100);
        progress.push_back(position);
    };
    EXPECT_EQ(m_project.CopyToDataset(m_dest, m_ui), 100);
    EXPECT_EQ(progress.back(), 100);
    const auto codes = Column("CODE");
    ASSERT_EQ(codes.size(), 100u);
    EXPECT_EQ(codes[42], "C042");
    EXPECT_EQ(Column("NAME")[42], "Name 42");
    EXPECT_EQ(Column("AMOUNT")[42], "126");
    // NOTE is the fourth field but the layout has three, so every record leaves it empty.
    EXPECT_EQ(Column("NOTE"), std::vector<std::string>(100));
    EXPECT_TRUE(m_ui.Questions().empty());
}

TEST_F(SdfCopy, RepeatedNamesInTheLayoutStillGoByPosition)
{
    MakeTable({{"FIRST", 'C', 2}, {"SECOND", 'C', 3}});
    // Both layout fields are called A, but table fields are filled by position. FIRST gets the
    // first two characters and SECOND the next three.
    MakeSdf("abcde\r\n", {"A=2", "A=3"}, false);
    EXPECT_EQ(m_project.CopyToDataset(m_dest, m_ui), 1);
    EXPECT_EQ(Column("FIRST"), std::vector<std::string>{"ab"});
    EXPECT_EQ(Column("SECOND"), std::vector<std::string>{"cde"});
}

TEST_F(SdfCopy, AValueThatDoesNotFitAsksYesAbortOrYesToAll)
{
    struct Case {
        std::vector<Answer> answers;
        std::size_t questions;
        std::size_t records; // records in the table afterwards
        bool aborted;
    };
    // Lines 2, 3 and 4 hold no number for AMOUNT.
    const Case cases[] = {
        {{Answer::Yes, Answer::Yes, Answer::Yes}, 3, 5, false},
        {{Answer::Yes, Answer::All}, 2, 5, false},
        {{Answer::Yes, Answer::Cancel}, 2, 2, true},
    };
    // Each case starts from a fresh table and answer queue, and lines B, C and D each raise a
    // question. Yes each time keeps all five records, All at the second question silences the
    // rest, and Cancel at C's question throws Abort with only A and B written.
    for (const Case &c : cases) {
        std::filesystem::remove(m_folder.Path("dest.dbf"));
        m_dest.Close();
        MakeTable({{"CODE", 'C', 4}, {"AMOUNT", 'N', 6}});
        MakeSdf("A   1\r\nB   x\r\nC   y\r\nD   z\r\nE   5\r\n", {"ID=4", "N=1"}, true);
        m_ui.Reset();
        for (Answer a : c.answers)
            m_ui.PushAnswer(a);
        bool aborted = false;
        try {
            // The returned count is not used, because on Cancel the call throws instead of
            // returning.
            m_project.CopyToDataset(m_dest, m_ui);
        } catch (const Abort &) {
            aborted = true;
        }
        EXPECT_EQ(aborted, c.aborted);
        EXPECT_EQ(m_ui.Questions().size(), c.questions);
        EXPECT_EQ(m_ui.Questions().front().buttons, Buttons::YesAbortAll);
        EXPECT_EQ(Column("CODE").size(), c.records);
        // Checks that every queued answer was taken.
        EXPECT_TRUE(m_ui.AllAnswersUsed());
    }
}

TEST_F(SdfCopy, AStopEndsTheCopyAfterTheCurrentRecord)
{
    MakeTable({{"CODE", 'C', 4}});
    MakeSdf("A\r\nB\r\nC\r\nD\r\n", {"ID=4"}, true);
    m_project.OnProgress = [&](std::int64_t position, std::int64_t) {
        // Stop is called while the second record is reported. The copy finishes that record and
        // returns 2, so C and D are never written.
        if (position == 2)
            m_project.Stop();
    };
    EXPECT_EQ(m_project.CopyToDataset(m_dest, m_ui), 2);
    EXPECT_EQ(Column("CODE"), (std::vector<std::string>{"A", "B"}));
}

TEST_F(SdfCopy, LayoutOfATableGivesDatesEightCharacters)
{
    MakeTable({{"DT", 'D'}, {"NAME", 'C', 30}, {"AMOUNT", 'N', 8, 2}});
    // Widths come from the table's fields: the date takes 8 characters, NAME its 30, and AMOUNT
    // its full width of 8, decimals included.
    m_project.LayoutFromDataset(m_dest, true);
    EXPECT_EQ(m_project.Layout(), (Layout{"DT=8", "NAME=30", "AMOUNT=8"}));
}

} // namespace
} // namespace vellum::core
