// The push-down cases on a real PostgreSQL server started for this run: views done by the
// server against the same views done on the client, far rows, counts and bookmarks.
#include "postgres_fixture.h"
#include "push_down_cases.h"

#include "engine/sql/view_to_sql.h"

#include <gtest/gtest.h>

using namespace vellum::engine;
using namespace vellum::engine::test;

namespace {

class PostgresPushDownTest : public PostgresFixture {
protected:
    void SetUp() override
    {
        PostgresFixture::SetUp();
        if (!m_db)
            return;
        for (const CaseTable &table : CaseTables())
            CreateCaseTable(*m_db, table);
    }
};

TEST_F(PostgresPushDownTest, ViewsInTheDatabaseGiveTheClientsRows)
{
    for (const CaseTable &table : CaseTables())
        ExpectViewsAgree(*m_db, table.name);
}

// The server folds ASCII letters only: case-insensitive orders stay on the client, and
// case-insensitive comparisons go to the server only with ASCII texts.
TEST_F(PostgresPushDownTest, CaseInsensitiveViewsGoToTheServerOnlyWhereItFoldsAsTheClient)
{
    struct Case {
        const char *filter;
        bool caseInsensitive;
        std::vector<Value> low; // of a range on the order by name
        bool filtered, ranged;
    };
    const std::vector<Case> cases = {
        {"name = 'smith1'", true, {}, true, false},
        {"name = 'élan2'", true, {}, false, false},
        {"name > 'b' and name < 'Ω'", true, {}, false, false},
        {"name = 'élan2'", false, {}, true, false},
        {"", true, {Value::Str("ADAMS")}, false, true},
        {"", true, {Value::Str("élan")}, false, false},
        {"", false, {Value::Str("élan")}, false, true},
    };
    const std::vector<SqlColumn> columns = {{"name", FieldType::ftString}};
    const std::vector<Value> high;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.filter) + (c.caseInsensitive ? " ci" : ""));
        const std::vector<OrderField> order = {{"name", false, c.caseInsensitive}};
        const std::string filter = c.filter;
        const ViewRequest request{order, filter, {c.caseInsensitive, false}, c.low, high};
        const SqlView view = ViewToSql(request, columns, true, *m_db);
        EXPECT_EQ(view.done.ordered, !c.caseInsensitive);
        EXPECT_EQ(view.done.filtered, c.filtered);
        EXPECT_EQ(view.done.ranged, c.ranged);
    }
}

TEST_F(PostgresPushDownTest, FarRowsAreReachedInAnyOrder)
{
    for (const CaseTable &table : CaseTables())
        ExpectFarRows(*m_db, table);
}

TEST_F(PostgresPushDownTest, BookmarksNameTheirRecordAfterARefresh)
{
    for (const CaseTable &table : CaseTables())
        if (*table.primaryKey)
            ExpectBookmarksSurviveRefresh(*m_db, table.name);
}

} // namespace
