// A throw-away PostgreSQL server for tests: initdb in a temporary folder, started on a free
// loopback port with password logins, stopped and removed at the end. As root the server runs
// as the "postgres" user (or "nobody"), since PostgreSQL refuses to run as root.
#pragma once

#include "engine/sql/sql_connection.h"

#include <string>

namespace vellum::engine::test {

class PostgresServer {
public:
    static constexpr const char *kUser = "vellum";
    static constexpr const char *kPassword = "s3cret'pw";

    // The one server of the test program, started at first use and stopped at exit.
    static PostgresServer &Shared();

    // Starts the server; Available() tells whether it runs, Problem() why not.
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer &) = delete;
    PostgresServer &operator=(const PostgresServer &) = delete;

    bool Available() const { return m_running; }
    const std::string &Problem() const { return m_problem; }
    int Port() const { return m_port; }
    // An alias of the server's "postgres" database (without a login).
    Alias ConnectionAlias(const std::string &name) const;
    // True when the PostgreSQL programs are not installed (the only reason to skip).
    bool Missing() const { return m_missing; }

private:
    bool Run(const std::string &command);

    std::string m_bin, m_dir, m_runAs;
    int m_port = 0;
    bool m_running = false;
    bool m_missing = false;
    std::string m_problem;
};

} // namespace vellum::engine::test
