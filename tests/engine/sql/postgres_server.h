// A throw-away PostgreSQL server for tests: initdb in a temporary folder, started on a free
// loopback port with password logins, stopped and removed at the end. As root the server runs
// as the "postgres" user (or "nobody"), since PostgreSQL refuses to run as root.
#pragma once

#include <string>

namespace vellum::engine::test {

class PostgresServer {
public:
    static constexpr const char *kUser = "vellum";
    static constexpr const char *kPassword = "s3cret'pw";

    // Starts the server; Available() tells whether it runs, Problem() why not.
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer &) = delete;
    PostgresServer &operator=(const PostgresServer &) = delete;

    bool Available() const { return m_running; }
    const std::string &Problem() const { return m_problem; }
    int Port() const { return m_port; }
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
