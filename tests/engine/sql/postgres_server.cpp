// Starting and stopping a private PostgreSQL server for the tests.
#include "postgres_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vellum::engine::test {

namespace {

namespace fs = std::filesystem;

// Takes the folder from VELLUM_PG_BIN if that is set. Otherwise it keeps the greatest path, by
// string comparison, among the folders under /usr/lib/postgresql whose bin holds both initdb and
// pg_ctl, and returns empty if there is none.
std::string FindBinaries()
{
    if (const char *env = std::getenv("VELLUM_PG_BIN"))
        return env;
    std::error_code ec;
    std::string best;
    // With the error_code overload, a missing folder ends the loop instead of throwing.
    for (const auto &e : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const fs::path bin = e.path() / "bin";
        if (fs::exists(bin / "initdb", ec) && fs::exists(bin / "pg_ctl", ec) && bin.string() > best)
            best = bin.string();
    }
    return best;
}

// Binding to port 0 makes the system choose an unused loopback port, which getsockname reads back.
// Returns 0 if the socket or the bind fails.
int FreePort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(s);
    return port;
}

} // namespace

PostgresServer &PostgresServer::Shared()
{
    // This function-local static is made on first use and shared by every test. Its destructor
    // stops the server at program exit.
    static PostgresServer server;
    return server;
}

// Each failed step sets m_problem and returns with m_running false. Only missing programs set
// m_missing, which makes the fixture skip rather than fail.
PostgresServer::PostgresServer()
{
    m_bin = FindBinaries();
    if (m_bin.empty()) {
        m_missing = true;
        m_problem = "the PostgreSQL server programs (initdb, pg_ctl) are not installed";
        return;
    }
    char tmpl[] = "/tmp/vellum-pg-XXXXXX";
    if (!mkdtemp(tmpl)) {
        m_problem = "cannot make a temporary folder";
        return;
    }
    m_dir = tmpl;
    uid_t uid = getuid();
    gid_t gid = getgid();
    // initdb and the server will not run as root, so under root they run as postgres, or as nobody
    // if postgres does not exist.
    if (geteuid() == 0) {
        for (const char *user : {"postgres", "nobody"})
            if (const passwd *pw = getpwnam(user)) {
                m_runAs = user;
                uid = pw->pw_uid;
                gid = pw->pw_gid;
                break;
            }
        if (m_runAs.empty()) {
            m_problem = "running as root and there is no unprivileged user for the server";
            return;
        }
    }
    {
        // The inner scope closes the file before it is chowned and read by initdb through
        // --pwfile.
        std::ofstream pw(m_dir + "/pw");
        pw << kPassword << "\n";
    }
    if (chown(m_dir.c_str(), uid, gid) != 0 || chown((m_dir + "/pw").c_str(), uid, gid) != 0) {
        m_problem = "cannot give the temporary folder to " + m_runAs;
        return;
    }
    m_port = FreePort();
    const std::string log = m_dir + "/server.log";
    // scram-sha-256 makes a wrong password fail the login, and UTF8 is the encoding that SHOW
    // server_encoding reports.
    if (!Run("'" + m_bin + "/initdb' -D '" + m_dir + "/data' -U " + kUser + " --pwfile='" + m_dir +
             "/pw' -A scram-sha-256 -E UTF8 --no-locale --no-sync >'" + log + "' 2>&1")) {
        m_problem = "initdb failed (see " + log + ")";
        return;
    }
    // -w waits up to 30 seconds for startup. The socket folder is the temporary folder, and fsync
    // is off.
    if (!Run("'" + m_bin + "/pg_ctl' -D '" + m_dir + "/data' -l '" + log + "' -w -t 30 -o '-p " +
             std::to_string(m_port) + " -k " + m_dir +
             " -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off' start "
             ">/dev/null 2>&1")) {
        m_problem = "pg_ctl start failed (see " + log + ")";
        return;
    }
    m_running = true;
}

PostgresServer::~PostgresServer()
{
    // The immediate stop waits for the server to end before its folder is removed, and any removal
    // error is ignored.
    if (m_running)
        Run("'" + m_bin + "/pg_ctl' -D '" + m_dir + "/data' -m immediate -w stop >/dev/null 2>&1");
    if (!m_dir.empty()) {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
}

// The alias uses the port that was chosen when the server started.
Alias PostgresServer::ConnectionAlias(const std::string &name) const
{
    return Alias{name,
                 {{"DRIVER", "POSTGRESQL"},
                  {"SERVER NAME", "127.0.0.1"},
                  {"PORT", std::to_string(m_port)},
                  {"DATABASE NAME", "postgres"}}};
}

bool PostgresServer::Run(const std::string &command)
{
    // The command holds only our own paths and numbers.
    const std::string full =
        m_runAs.empty() ? command : "runuser -u " + m_runAs + " -- sh -c \"" + command + "\"";
    // Success means only an exit status of 0.
    return std::system(full.c_str()) == 0;
}

} // namespace vellum::engine::test
