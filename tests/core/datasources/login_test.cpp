// Connecting aliases with stored logins, the login dialog loop and the secret store, against
// a private PostgreSQL server.
#include "core/abort.h"
#include "core/datasources/data_source_descriptor.h"
#include "core/scripted_interaction.h"
#include "postgres_server.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vellum;
using namespace vellum::core;
using vellum::engine::test::PostgresServer;

namespace {

// One PostgreSQL server serves the whole suite. Each test gets a fresh session with alias "pg" and
// two descriptors, DbSource and DbDest, both of type 2 pointing at that alias. m_writes counts
// holder writes so a test can tell whether the project was modified.
class LoginTest : public ::testing::Test {
protected:
    // Starting the server once per suite avoids a start-up per test, and the teardown resets it.
    static void SetUpTestSuite() { s_server = std::make_unique<PostgresServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    // Missing means skip the test, while present but unavailable means fail it.
    void SetUp() override
    {
        if (s_server->Missing())
            GTEST_SKIP() << "PostgreSQL tests skipped: " << s_server->Problem();
        ASSERT_TRUE(s_server->Available()) << s_server->Problem();
        engine::AliasStore aliases;
        aliases.Set(engine::Alias{"pg",
                                  {{"DRIVER", "POSTGRESQL"},
                                   {"SERVER NAME", "127.0.0.1"},
                                   {"PORT", std::to_string(s_server->Port())},
                                   {"DATABASE NAME", "postgres"}}});
        m_session = std::make_unique<engine::Session>(aliases);
        // Both descriptor sections are cleared before rewriting, so every test starts from the
        // same two descriptors.
        for (const char *n : {"DbSource", "DbDest"}) {
            m_holder.ClearSection(n);
            m_holder.WriteString(n, DBS_DBTYPE, "2");
            m_holder.WriteString(n, DBS_BDEQALIAS, "pg");
        }
        // The write hook is installed after the setup writes above, so those writes are never
        // counted.
        m_holder.OnStringsWrite = [this](TStringHolder &) { ++m_writes; };
    }

    // Writes a login section with USER_NAME, and with PASSWORD only when one is given. It then
    // zeroes m_writes so only writes made by the code under test count.
    void StoreLogin(const char *section, const std::string &user, const std::string &password)
    {
        m_holder.ClearSection(section);
        m_holder.WriteString(section, USER_NAME, user);
        if (!password.empty())
            m_holder.WriteString(section, PASSWORD, password);
        m_writes = 0;
    }

    // A dialog answer for the server's user with the given password and "save" choice.
    static LoginAnswer Login(const std::string &password, bool save)
    {
        return LoginAnswer{PostgresServer::kUser, password, save};
    }

    static std::unique_ptr<PostgresServer> s_server;
    std::unique_ptr<engine::Session> m_session;
    TStringHolder m_holder;
    MemorySecretStore m_secrets;
    ScriptedInteraction m_ui;
    int m_writes = 0;
};

std::unique_ptr<PostgresServer> LoginTest::s_server;

TEST_F(LoginTest, WrongStoredPasswordShowsErrorThenLoginWithStoredUser)
{
    // A stored wrong password must lead to an error message, then one login dialog prefilled with
    // the stored user for database "pg".
    StoreLogin(SDBLOGIN, PostgresServer::kUser, "wrong");
    m_ui.PushLogin(Login(PostgresServer::kPassword, false));
    engine::SqlConnection &c =
        ConnectAlias(m_holder, "DbSource", SourceKind::Query, *m_session, m_secrets, m_ui);
    EXPECT_TRUE(c.Connected());
    ASSERT_EQ(m_ui.Questions().size(), 1u);
    EXPECT_EQ(m_ui.Questions()[0].kind, MessageKind::Error);
    ASSERT_EQ(m_ui.LoginRequests().size(), 1u);
    EXPECT_EQ(m_ui.LoginRequests()[0].databaseName, "pg");
    EXPECT_EQ(m_ui.LoginRequests()[0].userName, PostgresServer::kUser);
    EXPECT_EQ(m_writes, 0); // "Save variables" not ticked: the project stays unmodified
    // Without "save", nothing goes into the secret store either.
    EXPECT_FALSE(m_secrets.Lookup("pg", PostgresServer::kUser));
}

TEST_F(LoginTest, SavedLoginGoesToTheSecretStoreNotTheProject)
{
    // The first answer fails, so the dialog is shown again, and the second answer succeeds with
    // "save" ticked.
    m_ui.PushLogin(LoginAnswer{"nobody", "bad", true});
    m_ui.PushLogin(Login(PostgresServer::kPassword, true));
    ConnectAlias(m_holder, "DbDest", SourceKind::Query, *m_session, m_secrets, m_ui);
    EXPECT_EQ(m_ui.LoginRequests().size(), 2u);
    EXPECT_GT(m_writes, 0);
    std::vector<std::string> login;
    // Only the user name reaches the project's login section, and the password appears nowhere in
    // the holder text.
    m_holder.ReadSection(DDBLOGIN, login);
    EXPECT_EQ(login, std::vector<std::string>{std::string("USER_NAME = ") + PostgresServer::kUser});
    EXPECT_EQ(m_holder.Text().find(PostgresServer::kPassword), std::string::npos);
    // The lookup uses "PG", which matches because the store ignores the alias's case (see the
    // SecretStore test).
    EXPECT_EQ(m_secrets.Lookup("PG", PostgresServer::kUser), PostgresServer::kPassword);

    // A new run with the same holder and store connects without asking.
    engine::Session again(m_session->Aliases());
    ScriptedInteraction quiet;
    EXPECT_TRUE(
        ConnectAlias(m_holder, "DbDest", SourceKind::Query, again, m_secrets, quiet).Connected());
    EXPECT_TRUE(quiet.Questions().empty());
    EXPECT_TRUE(quiet.LoginRequests().empty());
}

TEST_F(LoginTest, TwoDescriptorsShareOneConnectionAndAskOnce)
{
    m_ui.PushLogin(Login(PostgresServer::kPassword, false));
    engine::SqlConnection &a =
        ConnectAlias(m_holder, "DbSource", SourceKind::Query, *m_session, m_secrets, m_ui);
    engine::SqlConnection &b =
        ConnectAlias(m_holder, "DbDest", SourceKind::Query, *m_session, m_secrets, m_ui);
    // The session keeps one connection per alias, and FindConnection finds it whatever case the
    // alias is given in.
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(&a, FindConnection(*m_session, "PG"));
    EXPECT_EQ(m_ui.LoginRequests().size(), 1u);
}

TEST_F(LoginTest, LegacyPasswordStillConnects)
{
    // A password stored in the project itself still connects without a dialog or message.
    StoreLogin(SDBLOGIN, PostgresServer::kUser, PostgresServer::kPassword);
    EXPECT_TRUE(ConnectAlias(m_holder, "DbSource", SourceKind::Query, *m_session, m_secrets, m_ui)
                    .Connected());
    EXPECT_TRUE(m_ui.Questions().empty());
}

TEST_F(LoginTest, CancelIsASilentAbort)
{
    // nullopt answers the dialog as cancelled. This raises Abort while the session keeps an
    // unconnected connection for the alias.
    m_ui.PushLogin(std::nullopt);
    EXPECT_THROW(ConnectAlias(m_holder, "DbSource", SourceKind::Query, *m_session, m_secrets, m_ui),
                 Abort);
    EXPECT_FALSE(FindConnection(*m_session, "pg")->Connected());
}

TEST(SecretStore, MemoryStoreKeysByAliasIgnoringCaseAndUser)
{
    MemorySecretStore store;
    store.Store("Pg", "ann", "x");
    EXPECT_EQ(store.Lookup("PG", "ann"), "x");
    EXPECT_FALSE(store.Lookup("pg", "bob"));
    store.Remove("pg", "ann");
    EXPECT_FALSE(store.Lookup("pg", "ann"));
}

} // namespace
