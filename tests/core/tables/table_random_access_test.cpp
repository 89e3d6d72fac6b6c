// Random access (ValueAt) against the cursor on every kind of table the opener opens, in the
// natural order, sorted, filtered and after a record left the middle of the table.
#include "core/tables/table_opener.h"
#include "core/tables/table_reference.h"

#include "common/dataset_rows.h"
#include "common/temp_folder.h"
#include "engine/file_io.h"
#include "engine/record_dataset.h"
#include "engine/session.h"
#include "engine/sql/sql_connection.h"

#include <gtest/gtest.h>

namespace vellum::core {
namespace {

using test::RowsByCursor;
using test::RowsByValueAt;

// Six rows with a lower-case name among capitalised ones, two 'Baker' rows, two ages of 30, a NULL
// city and a NULL age, so sorting by NAME or AGE has ties and NULLs to place.
const char *const kRows[] = {"('Smith', 'Paris', 40)",   "('adams', 'Rome', 30)",
                             "('Baker', 'Paris', 50)",   "('smithers', NULL, 30)",
                             "('Carter', 'Oslo', NULL)", "('Baker', 'Wien', 20)"};

// One way to look at the table: order is a semicolon-separated list of field names for
// SetIndexFieldNames, empty for the natural order, and filter is an expression, empty for none.
struct View {
    const char *order;
    const char *filter;
};
// Natural order, one key, two keys, a sort combined with a filter, and a filter alone.
const View kViews[] = {
    {"", ""}, {"NAME", ""}, {"AGE;NAME", ""}, {"CITY", "AGE >= 30"}, {"", "NAME <> 'Baker'"}};

// Every view of the open dataset read both ways.
void ExpectRandomAccessMatchesTheCursor(engine::Dataset &d, const std::string &what)
{
    for (const View &v : kViews) {
        SCOPED_TRACE(what + " order " + v.order + " filter " + v.filter);
        d.SetIndexFieldNames(v.order);
        d.SetFilter(v.filter);
        // Filtering is switched on only when the view has filter text.
        d.SetFiltered(*v.filter != '\0');
        const std::string byValueAt = RowsByValueAt(d);
        // RowsByValueAt reads by position and RowsByCursor walks the cursor; both must give the
        // same text in the same order.
        EXPECT_EQ(byValueAt, RowsByCursor(d));
        EXPECT_EQ(d.RowCount(), d.RecordCount());
        // Guards against both readers returning nothing, which would also compare equal.
        EXPECT_FALSE(byValueAt.empty());
    }
    // Back to the natural, unfiltered order, so the caller's next reads and deletes see every
    // record.
    d.SetIndexFieldNames("");
    d.SetFiltered(false);
}

class TableRandomAccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One alias per file driver, each named after the driver it defaults to; all four point at
        // the same temporary folder, so each test table needs its own name.
        for (const char *kind : {"DBASE", "PARADOX", "DELIMITED", "ASCII"}) {
            engine::Alias folder{kind, {}};
            folder.SetParam(engine::kParamDriver, std::string(engine::kDriverStandard));
            folder.SetParam(engine::kParamPath, m_folder.Path());
            folder.SetParam(engine::kParamDefaultDriver, kind);
            m_aliases.Set(folder);
        }
        engine::Alias lite{"lite", {}};
        lite.SetParam(engine::kParamDriver, std::string(engine::kDriverSqlite));
        lite.SetParam(engine::kParamDatabase, m_folder.Path("lite.sqlite"));
        m_aliases.Set(lite);
        // The session is made only after every alias is stored.
        m_session = std::make_unique<engine::Session>(m_aliases);
    }

    // Makes the people table in the alias's database; returns its reference.
    std::string MakePeople(const std::string &alias, const std::string &table)
    {
        engine::SqlConnection &db = m_session->GetConnection(alias);
        // Even the file aliases get their table through SQL, so every kind holds the same six
        // rows.
        db.Execute("CREATE TABLE " + table + " (NAME VARCHAR(20), CITY VARCHAR(20), AGE INTEGER)");
        for (const char *row : kRows)
            db.Execute("INSERT INTO " + table + " VALUES " + row);
        // The ALIAS:TABLE text that ParseTableReference reads.
        return alias + ":" + table;
    }

    test::TempFolder m_folder;
    engine::AliasStore m_aliases;
    std::unique_ptr<engine::Session> m_session;
};

TEST_F(TableRandomAccessTest, EveryKindOfTableGivesTheCursorsRows)
{
    const struct {
        const char *alias, *table;
    } kinds[] = {{"DBASE", "people_dbf"},
                 {"PARADOX", "people_px"},
                 {"DELIMITED", "people_csv"},
                 {"ASCII", "people_ascii"},
                 {"lite", "people"}};
    for (const auto &k : kinds) {
        const std::string ref = MakePeople(k.alias, k.table);
        const TableReference parsed = ParseTableReference(ref, m_aliases);
        {
            // The inner block closes this dataset before the table is opened again below.
            auto d = OpenTable(*m_session, parsed, TableAccess{false});
            ASSERT_EQ(d->RecordCount(), 6) << ref;
            const auto *records = dynamic_cast<const engine::RecordDataset *>(d.get());
            ASSERT_NE(records, nullptr);
            // IdentityView is reached through RecordDataset rather than the base dataset, hence
            // the cast.
            EXPECT_TRUE(records->IdentityView()) << ref << ": opened without listing its records";
            ExpectRandomAccessMatchesTheCursor(*d, ref);
            // A record leaves the middle of the table.
            d->SetRecNo(3);
            d->Delete();
            EXPECT_EQ(d->RecordCount(), 5) << ref;
            ExpectRandomAccessMatchesTheCursor(*d, ref + " after a delete");
        }
        // Opened again: a dBASE table keeps the deleted record in its file and hides it.
        auto d = OpenTable(*m_session, parsed);
        // Checked once before the view loop, in the state the fresh open leaves the dataset in.
        EXPECT_EQ(RowsByValueAt(*d), RowsByCursor(*d)) << ref;
        EXPECT_EQ(d->RecordCount(), 5) << ref;
        ExpectRandomAccessMatchesTheCursor(*d, ref + " opened again");
    }
}

TEST_F(TableRandomAccessTest, FixedWidthTextGivesTheCursorsRows)
{
    // Columns are 8, 6 and 2 characters wide, as the layout file says; the last line leaves the
    // age blank.
    engine::WriteFileAtomically(m_folder.Path("people.txt"), "Smith   Paris 40\r\n"
                                                             "adams   Rome  30\r\n"
                                                             "Baker   Paris 50\r\n"
                                                             "smithersOslo   \r\n");
    engine::WriteFileAtomically(m_folder.Path("people.lay"), "NAME=8\nCITY=6\nAGE=2\n");
    TableOpenOptions options;
    options.type = "fixed";
    options.schemaFile = m_folder.Path("people.lay");
    options.trim = true;
    auto d =
        OpenTable(*m_session, ParseTableReference(m_folder.Path("people.txt"), m_aliases, options));
    EXPECT_EQ(d->RecordCount(), 4);
    EXPECT_EQ(RowsByValueAt(*d), RowsByCursor(*d));
    d->SetIndexFieldNames("CITY;NAME");
    EXPECT_EQ(RowsByValueAt(*d), RowsByCursor(*d));
    // Sorted by CITY then NAME, Oslo comes before Paris and Rome, so row 0 is the smithers record
    // and column 0, NAME, reads 'smithers'.
    EXPECT_EQ(d->ValueAt(0, 0).ToText(), "smithers");
}

} // namespace
} // namespace vellum::core
