// SQL tables with their order, filter and range run in the database against the same views
// done on the client; random access to far rows, the count, and bookmarks after a refresh.
#include "temp_folder.h"

#include "engine/sql/query_dataset.h"
#include "engine/sql/sqlite_connection.h"

#include <gtest/gtest.h>

using namespace vellum::engine;
using vellum::engine::test::TempFolder;

namespace {

struct ViewCase {
    const char *order; // "name,-amount": fields, "-" descending
    const char *filter;
    bool caseInsensitive;
    std::vector<Value> low, high;
};

std::vector<OrderField> ParseOrder(const std::string &text, bool ci)
{
    std::vector<OrderField> order;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string name = text.substr(start, end - start);
        const bool desc = name.front() == '-';
        order.push_back(OrderField{desc ? name.substr(1) : name, desc, ci});
        start = end + 1;
    }
    return order;
}

// Every row of the view as text, walked with the cursor.
std::vector<std::string> Walk(Dataset &d)
{
    std::vector<std::string> rows;
    for (d.First(); !d.Eof(); d.Next()) {
        std::string row;
        for (int i = 0; i < d.FieldCount(); ++i)
            row += d.FieldValue(i).ToText() + "|";
        rows.push_back(row);
    }
    return rows;
}

class SqlPushDownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_db = std::make_unique<SqliteConnection>(
            Alias{"t", {{"DRIVER", "SQLITE"}, {"DATABASE", m_dir.Path("push.sqlite")}}});
        m_db->Connect();
        m_db->Execute("CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT, amount REAL, "
                      "flag BOOLEAN)");
        const char *names[] = {"Smith", "smith", "Baker", "_under", "Élan", "élan", "Adams", ""};
        auto bulk = m_db->BeginBulkInsert("people", {"id", "name", "amount", "flag"});
        // Ids with gaps, so that paging cannot count on dense keys.
        for (int i = 0; i < 1500; ++i)
            bulk->Add({Value::Int(i * 3 + (i % 7 == 0 ? 1 : 0)),
                       i % 11 == 0 ? Value()
                                   : Value::Str(std::string(names[i % 8]) + std::to_string(i % 5)),
                       i % 13 == 0 ? Value() : Value::Float((i * 37 % 101) / 4.0),
                       Value::Bool(i % 2 == 0)});
        bulk->Finish();
    }

    std::unique_ptr<QueryDataset> Open(const ViewCase &c, bool pushDown)
    {
        auto d = m_db->OpenTable("people");
        d->Close();
        d->SetPushDown(pushDown);
        d->Open();
        if (*c.order)
            d->SetOrder(ParseOrder(c.order, c.caseInsensitive));
        if (!c.low.empty() || !c.high.empty())
            d->SetRange(c.low, c.high);
        if (*c.filter) {
            d->SetFilterOptions({c.caseInsensitive, false});
            d->SetFilter(c.filter);
            d->SetFiltered(true);
        }
        return d;
    }

    TempFolder m_dir;
    std::unique_ptr<SqliteConnection> m_db;
};

TEST_F(SqlPushDownTest, ViewsInTheDatabaseGiveTheClientsRows)
{
    const std::vector<ViewCase> cases = {
        {"name", "", false, {}, {}},
        {"-name", "", false, {}, {}},
        {"name", "", true, {}, {}},
        {"-amount,name", "", false, {}, {}},
        {"flag,-id", "", false, {}, {}},
        {"", "name = 'Smith1'", false, {}, {}},
        {"", "name = 'smith1'", true, {}, {}},
        {"", "name <> 'Baker2'", false, {}, {}},
        {"", "name < 'B'", false, {}, {}},
        {"", "name = 'Sm*'", false, {}, {}},
        {"", "name <> 'Sm*' and amount > 10", false, {}, {}},
        {"", "name >= 'É*' or name <= 'Ad*'", false, {}, {}},
        {"", "name is null or not (amount >= 5.5)", false, {}, {}},
        {"", "amount <> 12", false, {}, {}},
        {"", "flag = true and id < 900", false, {}, {}},
        {"", "amount * 2 > 30 and name = 'Adams*'", false, {}, {}},
        {"", "name > 'b*'", true, {}, {}},
        {"name", "", false, {Value::Str("Baker")}, {Value::Str("Smith2")}},
        {"-name", "", false, {Value::Str("smith")}, {Value()}},
        {"amount,name", "flag = false", false, {Value::Float(5)}, {Value::Float(20)}},
        {"name", "", true, {Value::Str("ADAMS")}, {Value::Str("BAKER9")}},
    };
    for (const ViewCase &c : cases) {
        SCOPED_TRACE(std::string("order '") + c.order + "' filter '" + c.filter + "'" +
                     (c.caseInsensitive ? " ci" : ""));
        auto pushed = Open(c, true);
        auto client = Open(c, false);
        const std::vector<std::string> expected = Walk(*client);
        EXPECT_EQ(Walk(*pushed), expected);
        ASSERT_EQ(pushed->RecordCount(), static_cast<std::int64_t>(expected.size()));
        // Rows read without the cursor, backwards, are the rows of the walk.
        for (std::int64_t row = pushed->RecordCount() - 1; row >= 0; row -= 97) {
            std::string text;
            for (int i = 0; i < pushed->FieldCount(); ++i)
                text += pushed->ValueAt(row, i).ToText() + "|";
            EXPECT_EQ(text, expected[static_cast<std::size_t>(row)]) << "row " << row;
        }
    }
}

TEST_F(SqlPushDownTest, FarRowsAreReachedInAnyOrder)
{
    for (const bool dense : {false, true}) {
        if (dense) {
            m_db->Execute("DELETE FROM people");
            m_db->Execute(
                "WITH RECURSIVE s(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM s "
                "WHERE i < 3009) INSERT INTO people (id, name) SELECT i, 'n' || i FROM s");
        }
        auto d = m_db->OpenTable("people");
        auto reference = m_db->NewQuery("SELECT * FROM people ORDER BY id");
        reference->Open();
        ASSERT_EQ(d->RecordCount(), reference->RecordCount());
        for (const std::int64_t row : {std::int64_t{1400}, std::int64_t{3}, std::int64_t{1499},
                                       std::int64_t{700}, std::int64_t{256}, std::int64_t{255}}) {
            d->SetRecNo(row + 1);
            reference->SetRecNo(row + 1);
            EXPECT_EQ(d->FieldValue(0), reference->FieldValue(0)) << "row " << row;
            EXPECT_EQ(d->ValueAt(row, 1), reference->FieldValue(1)) << "row " << row;
        }
    }
}

TEST_F(SqlPushDownTest, BookmarksNameTheirRecordAfterARefresh)
{
    for (const char *order : {"", "name"}) {
        SCOPED_TRACE(order);
        auto d = Open(ViewCase{order, "", false, {}, {}}, true);
        d->SetRecNo(600);
        const Bookmark mark = d->GetBookmark();
        const Value id = d->FieldValue(0);
        // Rows added behind the dataset's back, before the record in either order. (Through
        // the same connection: a result read part way holds SQLite's read lock.)
        m_db->Execute("INSERT INTO people (id, name) VALUES (-1, 'A'), (-2, NULL)");
        d->Refresh();
        EXPECT_EQ(d->FieldValue(0), id);
        d->First();
        d->GotoBookmark(mark);
        EXPECT_EQ(d->FieldValue(0), id);
        EXPECT_EQ(d->RecNo(), 602);
        d.reset();
        m_db->Execute("DELETE FROM people WHERE id < 0");
    }
}

} // namespace
