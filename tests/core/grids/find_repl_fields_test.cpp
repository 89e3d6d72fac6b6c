// Finding and replacing in fields on real dBASE and SQLite tables.
#include "core/grids/find_repl_fields.h"

#include "../datasources/datasource_fixture.h"
#include "core/abort.h"
#include "core/error.h"
#include "engine/sql/query_dataset.h"

#include <gtest/gtest.h>

using namespace vellum;
using namespace vellum::core;
using vellum::core::test::MakeDbf;
using vellum::core::test::MakeSession;
using vellum::core::test::TempFolder;

namespace {

// Checks TDBFindReplFields on a six-row dBASE people table written afresh for each test and, at
// the end, on a SQLite table. Entries are 'FIELD|find' or 'FIELD|find|replacement' lines given to
// SetFindNames before Find, FindNext, FindPrior, Replace or ReplaceAll, and the case, partial-key,
// matching-only and scope settings decide which records count. The fixture hands the opened table
// to the finder and records every OnError call as 'code: text', so tests check both where the
// cursor ends and which codes were raised. NamesOnDisk reads the file through a second dataset to
// see what was really written.
class FindReplTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = m_folder.Path("people.dbf");
        // IDs equal record numbers; two Smiths and 'sm' in other cases and positions let the case
        // and partial flags change the result.
        MakeDbf(
            m_path,
            {{1, "Smith"}, {2, "Baker"}, {3, "Osmond"}, {4, "smalls"}, {5, "Adams"}, {6, "Smith"}});
        m_table.SetFileName(m_path);
        m_table.Open();
        m_fr.SetDataset(&m_table);
        m_fr.OnError = [this](int code, const std::string &text) {
            m_errors.push_back(std::to_string(code) + ": " + text);
        };
    }

    int CurrentId() const { return m_table.FieldByName("ID").AsInteger(); }

    // The NAME column as the file holds it now.
    std::vector<std::string> NamesOnDisk()
    {
        // A second dataset on the same file, so reading it leaves m_table's position alone.
        engine::DbfDataset d;
        d.SetFileName(m_path);
        d.Open();
        std::vector<std::string> names;
        for (d.First(); !d.Eof(); d.Next())
            names.push_back(d.FieldByName("NAME").AsString());
        return names;
    }

    // An ASSERT that fails here returns from this helper only; the test itself carries on.
    void GotoId(int id) { ASSERT_TRUE(m_table.Locate("ID", engine::Value::Int(id))); }

    TempFolder m_folder;
    std::string m_path;
    engine::DbfDataset m_table;
    TDBFindReplFields m_fr;
    std::vector<std::string> m_errors;
};

struct FindCase {
    const char *entry;
    bool caseInsensitive;
    bool partial;
    std::vector<int> found; // Find, then FindNext until nothing more
};

TEST_F(FindReplTest, FindThenFindNextVisitTheMatchesAndReturnAtTheEnd)
{
    // Partial and case-insensitive 'Sm': Find stops on Smith at 1, then FindNext finds 'sm' inside
    // Osmond and at the start of smalls and of the second Smith. Case-sensitive, only the two
    // Smiths match, and a whole 'smith' in lower case finds nothing.
    const FindCase cases[] = {
        // Find begins with; FindNext finds the text anywhere.
        {"NAME|Sm", true, true, {1, 3, 4, 6}},
        {"NAME|Sm", false, true, {1, 6}},
        {"NAME|smith", true, false, {1, 6}},
        {"NAME|smith", false, false, {}},
        {"NAME|Smith", false, false, {1, 6}},
        // Two fields: exactly both values.
        {"NAME|Smith\nID|6", false, false, {6}},
    };
    for (const FindCase &c : cases) {
        SCOPED_TRACE(c.entry);
        std::vector<std::string> lines;
        // Splits the entry at '\n'; the last piece has no newline, so npos leaves rest empty and
        // ends the loop.
        for (std::string_view rest = c.entry; !rest.empty();) {
            const std::size_t nl = rest.find('\n');
            lines.emplace_back(rest.substr(0, nl));
            rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        }
        m_fr.SetFindNames(lines);
        m_fr.Find_CaseInsensitive = c.caseInsensitive;
        m_fr.Find_PartialKey = c.partial;
        m_errors.clear();
        std::vector<int> found;
        // When Find fails, only the empty list is checked, so an empty expected list means Find
        // itself found nothing.
        if (m_fr.Find()) {
            found.push_back(CurrentId());
            while (m_fr.FindNext())
                found.push_back(CurrentId());
            // Past the last match: back where the search started, code 3.
            EXPECT_EQ(CurrentId(), found.back());
            EXPECT_EQ(m_errors, std::vector<std::string>{"3: No more find field!"});
        }
        EXPECT_EQ(found, c.found);
    }
}

TEST_F(FindReplTest, FindPriorSearchesBackwards)
{
    m_fr.SetFindNames({"NAME|sm"});
    m_fr.Find_CaseInsensitive = m_fr.Find_PartialKey = true;
    m_table.Last();
    // FindPrior starts before the current record, so Smith at 6 is passed over; it then walks 4,
    // 3, 1, and at the start it returns false and stays on 1.
    EXPECT_TRUE(m_fr.FindPrior());
    EXPECT_EQ(CurrentId(), 4);
    EXPECT_TRUE(m_fr.FindPrior());
    EXPECT_EQ(CurrentId(), 3);
    EXPECT_TRUE(m_fr.FindPrior());
    EXPECT_EQ(CurrentId(), 1);
    EXPECT_FALSE(m_fr.FindPrior());
    EXPECT_EQ(CurrentId(), 1);
}

TEST_F(FindReplTest, MissingFieldReportsCodeZeroAndEnds)
{
    std::vector<std::string> events;
    m_fr.OnStart = [&](TFRFindModes m) { events.push_back("start " + std::to_string(int(m))); };
    m_fr.OnEnd = [&](TFRFindModes m) { events.push_back("end " + std::to_string(int(m))); };
    m_fr.SetFindNames({"NAME|Smith", "CITY|Paris"});
    // CITY is not a field of the table: the search raises code 0 and stops, yet OnStart and OnEnd
    // still come as a pair, both with FindNext's mode 1.
    EXPECT_FALSE(m_fr.FindNext());
    EXPECT_EQ(m_errors, std::vector<std::string>{"0: Can't find field: CITY"});
    EXPECT_EQ(events, (std::vector<std::string>{"start 1", "end 1"}));
}

TEST_F(FindReplTest, ReplaceAllReplacesEveryOccurrenceAndCountsTheRecords)
{
    // Both passes give the same names, so ReplaceAll replaces every occurrence inside a value
    // whether or not Find_PartialKey is set; Adams turns into odoms because case is ignored.
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole);
        // Closing and rebuilding the file makes the second pass start again from the four original
        // names.
        m_table.Close();
        MakeDbf(m_path, {{1, "Smith"}, {2, "Baker"}, {3, "Adams"}, {4, "banana"}});
        m_table.Open();
        m_fr.SetFindNames({"NAME|a|o"});
        m_fr.Find_CaseInsensitive = true;
        m_fr.Find_PartialKey = !whole;
        const ReplaceAllResult r = m_fr.ReplaceAll();
        EXPECT_EQ(r.changed, 3);
        EXPECT_TRUE(r.refused.empty());
        EXPECT_EQ(NamesOnDisk(), (std::vector<std::string>{"Smith", "Boker", "odoms", "bonono"}));
    }
    // Case-sensitive: the capital A stays.
    m_fr.Find_CaseInsensitive = false;
    // Boker, odoms and bonono each hold a lower-case o, so three records change again.
    m_fr.SetFindNames({"NAME|o|A"});
    EXPECT_EQ(m_fr.ReplaceAll().changed, 3);
    EXPECT_EQ(NamesOnDisk(), (std::vector<std::string>{"Smith", "BAker", "AdAms", "bAnAnA"}));
}

TEST_F(FindReplTest, ReplaceMatchingOnlyChangesRecordsThatMatchEveryEntry)
{
    // ID 6 must match as well, so only the second Smith changes; the ID entry carries no
    // replacement text.
    m_fr.SetFindNames({"NAME|Smith|Smyth", "ID|6"});
    m_fr.Replace_MatchingOnly = true;
    EXPECT_EQ(m_fr.CountMatches(), 1);
    EXPECT_EQ(m_fr.ReplaceAll().changed, 1);
    EXPECT_EQ(NamesOnDisk(),
              (std::vector<std::string>{"Smith", "Baker", "Osmond", "smalls", "Adams", "Smyth"}));
}

TEST_F(FindReplTest, ReplaceOnANonMatchingRecordChangesNothing)
{
    m_fr.SetFindNames({"NAME|Smith|Smyth"});
    m_fr.Find_PartialKey = true;
    GotoId(2);
    // Replace acts on the current record alone: Baker does not match, so code 1 is raised and the
    // file stays as it was.
    m_fr.Replace();
    EXPECT_EQ(m_errors, std::vector<std::string>{"1: Can't replace the value!"});
    EXPECT_EQ(NamesOnDisk()[1], "Baker");
    // On a match: replaced, and the next match becomes current.
    GotoId(1);
    m_fr.Replace();
    EXPECT_EQ(CurrentId(), 6);
    EXPECT_EQ(NamesOnDisk()[0], "Smyth");
}

TEST_F(FindReplTest, ProgressStopEndsWithCodeTwoAndKeepsWhatWasDone)
{
    m_fr.SetFindNames({"NAME|s|z"});
    m_fr.Find_CaseInsensitive = true;
    int steps = 0;
    // stop becomes true on the third progress call; ReplaceAll then throws Abort and raises code
    // 2, while LastReplaceAll keeps the count and the stopped flag of what ran.
    m_fr.OnProgress = [&](TFRFindModes mode, bool &stop) {
        EXPECT_EQ(mode, TFRFindModes::frmReplaceAll);
        stop = ++steps == 3;
    };
    EXPECT_THROW(m_fr.ReplaceAll(), Abort);
    EXPECT_EQ(m_errors, std::vector<std::string>{"2: User stop the search!"});
    EXPECT_TRUE(m_fr.LastReplaceAll().stopped);
    EXPECT_EQ(m_fr.LastReplaceAll().changed, 2); // Smith and Osmond; Baker had no s
    EXPECT_EQ(NamesOnDisk(),
              (std::vector<std::string>{"zmith", "Baker", "Ozmond", "smalls", "Adams", "Smith"}));
    EXPECT_EQ(CurrentId(), 3); // stays on the last record visited
}

TEST_F(FindReplTest, SelectedRowsScopeTestsAndChangesExactlyThoseRows)
{
    std::vector<engine::Bookmark> rows;
    // Bookmarks are taken in the order 5, 2, 4, and Find and FindNext visit them in that same
    // order, not in table order.
    for (const int id : {5, 2, 4}) {
        GotoId(id);
        rows.push_back(m_table.GetBookmark());
    }
    m_fr.SetSelectedRows(rows);
    m_fr.Scope = TFRScope::frsGridSelected;
    m_fr.Find_CaseInsensitive = m_fr.Find_PartialKey = true;
    m_fr.SetFindNames({"NAME|a|e"});
    std::vector<int> found;
    // Starting on record 1 changes nothing: with frsGridSelected only the bookmarked rows are
    // tried.
    GotoId(1);
    for (bool ok = m_fr.Find(); ok; ok = m_fr.FindNext())
        found.push_back(CurrentId());
    EXPECT_EQ(found, (std::vector<int>{5, 2, 4}));
    EXPECT_EQ(m_fr.ReplaceAll().changed, 3);
    EXPECT_EQ(NamesOnDisk(),
              (std::vector<std::string>{"Smith", "Beker", "Osmond", "smells", "edems", "Smith"}));
}

TEST_F(FindReplTest, TooLongReplacementRefusesThatRecordAndGoesOn)
{
    // NAME holds 10 characters.
    m_fr.SetFindNames({"NAME|m|mmm"});
    // Smith, Osmond, smalls, Adams and the second Smith each hold one m and grow by two, to 8
    // characters at most, so all five fit.
    EXPECT_EQ(m_fr.ReplaceAll().changed, 5);
    EXPECT_TRUE(m_errors.empty());
    m_fr.SetFindNames({"NAME|mmm|mmmmmm"});
    // Now each grows by three: Smmmith goes from 7 to 10 and fits, but Osmmmond and smmmalls go
    // from 8 to 11 and are refused, record 3 first.
    const ReplaceAllResult r = m_fr.ReplaceAll();
    EXPECT_EQ(r.changed, 3);
    ASSERT_EQ(r.refused.size(), 2u);
    EXPECT_EQ(r.refused[0].recNo, 3);
    EXPECT_EQ(r.refused[0].field, "NAME");
    EXPECT_EQ(r.refused[1].recNo, 4);
    EXPECT_EQ(m_errors.front(), "4: Record 3: the new text of NAME is 11 characters long, the "
                                "field holds 10; the record was left as it was");
    EXPECT_EQ(NamesOnDisk(), (std::vector<std::string>{"Smmmmmmith", "Baker", "Osmmmond",
                                                       "smmmalls", "Adammmmmms", "Smmmmmmith"}));
}

TEST_F(FindReplTest, FailureHalfWayInATableFileKeepsEveryRecordOldOrNew)
{
    // Record 3's ID cannot take "x": that record stays whole, the ones before stay changed.
    m_fr.SetFindNames({"NAME|a|o", "ID|3|x"});
    // Baker becomes Boker at record 2; record 3 has no 'a' in NAME but its ID would become x,
    // which fails, so Adams after it is never reached.
    try {
        m_fr.ReplaceAll();
        FAIL() << "a number field cannot hold x";
    } catch (const Error &e) {
        EXPECT_NE(std::string(e.what()).find("at record 3"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("1 records were changed before it"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(m_fr.LastReplaceAll().changed, 1);
    // The failed record's edit is not left open: the table is back in Browse.
    EXPECT_EQ(m_table.State(), engine::DatasetState::Browse);
    EXPECT_EQ(NamesOnDisk(),
              (std::vector<std::string>{"Smith", "Boker", "Osmond", "smalls", "Adams", "Smith"}));
}

TEST(FindReplSql, FailureHalfWayRollsTheWholeReplaceBack)
{
    TempFolder folder;
    const auto session = MakeSession(folder);
    engine::SqlConnection &lite = session->ConnectAlias("lite");
    // UNIQUE on code makes the second replacement clash: x3 becomes y3, then x1 would become y1,
    // which row 3 already holds.
    lite.Execute("CREATE TABLE t (id INTEGER PRIMARY KEY, code VARCHAR(10) UNIQUE)");
    lite.Execute("INSERT INTO t (id, code) VALUES (1, 'x3'), (2, 'x1'), (3, 'y1')");
    const std::unique_ptr<engine::QueryDataset> table = lite.OpenTable("t");
    TDBFindReplFields fr;
    fr.SetDataset(table.get());
    fr.SetFindNames({"code|x|y"});
    try {
        fr.ReplaceAll();
        FAIL() << "the duplicate code must fail";
    } catch (const Error &e) {
        EXPECT_NE(std::string(e.what()).find("at record 2"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("rolled back: no record was changed"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_TRUE(fr.LastReplaceAll().rolledBack);
    EXPECT_EQ(fr.LastReplaceAll().changed, 0);
    // After the roll back no transaction stays open, and the open dataset shows x3 again too.
    EXPECT_FALSE(lite.InTransaction());
    EXPECT_EQ(engine::QueryScalar(lite, "SELECT group_concat(code, ',') FROM t").ToText(),
              "x3,x1,y1");
    table->First();
    EXPECT_EQ(table->FieldByName("code").AsString(), "x3");
    // Without the clash the run commits.
    lite.Execute("DELETE FROM t WHERE id = 3");
    // Without row 3 nothing clashes, and x3 and x1 both change in one committed run.
    EXPECT_EQ(fr.ReplaceAll().changed, 2);
    EXPECT_EQ(engine::QueryScalar(lite, "SELECT group_concat(code, ',') FROM t").ToText(), "y3,y1");
}

} // namespace
