// The base of the PostgreSQL test fixtures: the shared server (the test is skipped when its
// programs are not installed) and a session connected to it through the alias "pg".
#pragma once

#include "postgres_server.h"

#include "engine/session.h"

#include <gtest/gtest.h>

#include <memory>

namespace vellum::engine::test {

class PostgresFixture : public ::testing::Test {
protected:
    // Leaves m_db null when the test is skipped or the server did not start.
    void SetUp() override
    {
        const PostgresServer &server = PostgresServer::Shared();
        if (server.Missing())
            GTEST_SKIP() << "PostgreSQL tests skipped: " << server.Problem();
        ASSERT_TRUE(server.Available()) << server.Problem();
        m_aliases.Set(server.ConnectionAlias("pg"));
        m_session = std::make_unique<Session>(m_aliases);
        m_db = &m_session->ConnectAlias("pg", PostgresServer::kUser, PostgresServer::kPassword);
    }

    AliasStore m_aliases;
    std::unique_ptr<Session> m_session;
    SqlConnection *m_db = nullptr;
};

} // namespace vellum::engine::test
