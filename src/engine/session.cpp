// Shared connections by alias and their logins.
#include "engine/session.h"

#include "engine/error.h"
#include "engine/sql/local_sql_connection.h"
#include "engine/unicode.h"

namespace vellum::engine {

namespace {

// Keeps one connection object per alias, found by its name ignoring case and created on first use
// from the settings the alias store resolves. GetConnection creates connections and applies
// logins, and ConnectAlias connects only when not already connected. OpenTable and NewQuery both
// go through ConnectAlias. The session's vector owns every connection until CloseAll, which the
// destructor also runs.
bool IsBlank(const std::string &t)
{
    // Every byte at or below space counts as blank, so a login of only spaces or control
    // characters leaves the stored parameter unchanged.
    for (const char c : t)
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    return true;
}

} // namespace

Session::Session(AliasStore aliases) : m_aliases(std::move(aliases)) {}

Session::~Session()
{
    CloseAll();
}

SqlConnection *Session::FindConnection(std::string_view alias) const
{
    for (const auto &c : m_connections)
        if (EqualsNoCase(c->Name(), alias))
            return c.get();
    return nullptr;
}

SqlConnection &Session::GetConnection(std::string_view alias, const std::string &user,
                                      const std::string &password)
{
    SqlConnection *c = FindConnection(alias);
    if (!c) {
        const auto resolved = m_aliases.Resolve(alias);
        if (!resolved)
            throw Error(kErrConnect, "Unknown database alias '" + std::string(alias) + "'");
        // The vector keeps ownership, so a later lookup of this alias, in any case, returns this
        // same object.
        m_connections.push_back(MakeConnection(*resolved));
        c = m_connections.back().get();
    }
    // Blank values keep earlier logins, so a retry with just a new password keeps the user name.
    if (!IsBlank(user))
        c->SetParam(kParamUserName, user);
    if (!IsBlank(password))
        c->SetParam(kParamPassword, password);
    return *c;
}

SqlConnection &Session::ConnectAlias(std::string_view alias, const std::string &user,
                                     const std::string &password)
{
    SqlConnection &c = GetConnection(alias, user, password);
    if (!c.Connected())
        c.Connect();
    return c;
}

std::unique_ptr<Dataset> Session::OpenTable(std::string_view alias, const std::string &table)
{
    SqlConnection &c = ConnectAlias(alias);
    // A local folder connection's file table is opened here before it is returned.
    if (auto *folder = dynamic_cast<LocalSqlConnection *>(&c)) {
        std::unique_ptr<Dataset> t = folder->OpenFileTable(table);
        t->Open();
        return t;
    }
    return c.OpenTable(table);
}

std::unique_ptr<QueryDataset> Session::NewQuery(std::string_view alias, const std::string &sql)
{
    return ConnectAlias(alias).NewQuery(sql);
}

void Session::CloseAll()
{
    for (const auto &c : m_connections) {
        // Errors are swallowed so that every connection is tried and the list is still cleared.
        try {
            c->Disconnect();
        } catch (...) {
        }
    }
    m_connections.clear();
}

std::vector<std::string> Session::ConnectionNames() const
{
    std::vector<std::string> names;
    for (const auto &c : m_connections)
        names.push_back(c->Name());
    return names;
}

} // namespace vellum::engine
