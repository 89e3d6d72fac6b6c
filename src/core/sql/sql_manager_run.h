// SqlManagerRun: the SQL manager's commands on its query, without a window: execute or open
// the first statement of a text, or run the whole text as a script through the batch runner.
// Each statement's time or error goes to the log; executed and opened texts go to the history.
#pragma once

#include "core/sql/sql_batch_run.h"
#include "core/sql/sql_history.h"
#include "core/sql/sql_run_log.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace vellum::engine {
class QueryDataset;
}

namespace vellum::core {

// How a script run ended.
struct SqlScriptResult {
    int ran = 0;          // statements that ran without error
    int total = 0;        // non-blank statements of the script
    int failedLine = 0;   // the failed statement's first line (from 1); 0 when none failed
    bool stopped = false; // the user stopped the run between two statements
};

class SqlManagerRun {
public:
    SqlManagerRun();
    SqlManagerRun(const SqlManagerRun &) = delete;
    SqlManagerRun &operator=(const SqlManagerRun &) = delete;

    SqlRunLog &Log() { return m_log; }
    const SqlRunLog &Log() const { return m_log; }
    SqlHistory &History() { return m_history; }
    const SqlHistory &History() const { return m_history; }
    TSQLBatchRun &Runner() { return m_runner; }

    // The log note of a stopped run ("%d" the line of the first statement not run).
    std::string stoppedFormat = "Stopped before line %d.";

    // Lets pending user-interface work run after each statement (a Stop arrives here).
    std::function<void()> ProcessMessages;
    // Before a script's first statement and after each one: the statements done and the
    // script's total.
    std::function<void(int done, int total)> OnProgress;

    // Asks a running script to stop before its next statement.
    void Stop() { m_stopRequested = true; }
    bool Running() const { return m_running; }

    // Executes the first statement of the text as a command (no result set). The text goes to
    // the history; the query's SQL text and open state are given back afterwards. True when
    // the statement ran without error (a failure is in the log).
    bool Execute(engine::QueryDataset &query, std::string_view text);
    // Makes the first statement the query's SQL and opens it (a statement that gives no rows
    // runs as a command). The text goes to the history. True when it ran without error.
    bool Open(engine::QueryDataset &query, std::string_view text);
    // Runs every statement of the text as a command, in order, until the text's end, the
    // first empty statement, the first error or a stop. Each statement commits by itself, so a
    // failure leaves the statements before it done. No history entry is made.
    SqlScriptResult RunScript(engine::QueryDataset &query, std::string_view text);

private:
    // Runs one command of the runner; false when the statement failed.
    bool RunGuarded(const std::function<void()> &step);

    TSQLBatchRun m_runner;
    SqlRunLog m_log;
    SqlHistory m_history;
    std::chrono::steady_clock::time_point m_started;
    int m_failedLine = 0;
    bool m_stopRequested = false;
    bool m_running = false;
};

} // namespace vellum::core
