// SQLite tables with their order, filter and range run in the database against the same views
// done on the client; random access to far rows, the count, and bookmarks after a refresh.
#include "push_down_cases.h"
#include "temp_folder.h"

#include "engine/sql/sqlite_connection.h"

#include <gtest/gtest.h>

using namespace vellum::engine;
using namespace vellum::engine::test;

namespace {

class SqlPushDownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_db = std::make_unique<SqliteConnection>(
            Alias{"t", {{"DRIVER", "SQLITE"}, {"DATABASE", m_dir.Path("push.sqlite")}}});
        m_db->Connect();
        for (const CaseTable &table : CaseTables())
            CreateCaseTable(*m_db, table);
    }

    TempFolder m_dir;
    std::unique_ptr<SqliteConnection> m_db;
};

TEST_F(SqlPushDownTest, ViewsInTheDatabaseGiveTheClientsRows)
{
    for (const CaseTable &table : CaseTables())
        ExpectViewsAgree(*m_db, table.name);
}

TEST_F(SqlPushDownTest, FarRowsAreReachedInAnyOrder)
{
    for (const CaseTable &table : CaseTables())
        ExpectFarRows(*m_db, table);
}

TEST_F(SqlPushDownTest, BookmarksNameTheirRecordAfterARefresh)
{
    for (const CaseTable &table : CaseTables())
        if (*table.primaryKey)
            ExpectBookmarksSurviveRefresh(*m_db, table.name);
}

} // namespace
