/*
 * Runs the SQL manager's execute, open and script commands on a query through one batch runner.
 * The constructor sets the runner's callbacks: they time each statement, log timings and errors,
 * and pass pending user-interface work on to ProcessMessages. When a statement fails, OnError
 * records its line and throws Abort; RunGuarded turns that into a false result and lets any other
 * Abort, such as a cancel, go on. Execute and Open add the text to the history, and Execute also
 * gives back the query's SQL and open state. RunScript counts progress and honours Stop between
 * statements, and m_running stays true for the whole of each command.
 */
#include "core/sql/sql_manager_run.h"

#include "core/abort.h"
#include "core/string_helpers.h"
#include "engine/sql/query_dataset.h"

#include <string>

namespace vellum::core {

namespace {

// An empty list counts as blank too; this ends a script loop and skips reopening.
bool Blank(const std::vector<std::string> &lines)
{
    for (const std::string &line : lines)
        if (!IsBlank(line))
            return false;
    return true;
}

// Clears a flag however the scope ends.
class FlagOn {
public:
    // Sets the flag on construction and clears it in the destructor, so Running() turns false even
    // when a command throws.
    explicit FlagOn(bool &flag) : m_flag(flag) { m_flag = true; }
    ~FlagOn() { m_flag = false; }
    FlagOn(const FlagOn &) = delete;
    FlagOn &operator=(const FlagOn &) = delete;

private:
    bool &m_flag;
};

} // namespace

SqlManagerRun::SqlManagerRun()
{
    m_runner.BeforeExecuteSQL = [this](TSQLBatchRun &) {
        // Taken before each statement so that AfterExecuteSQL can measure how long it ran.
        m_started = std::chrono::steady_clock::now();
    };
    m_runner.AfterExecuteSQL = [this](TSQLBatchRun &run) {
        // Only statements run while the runner has a dataset get a timing entry.
        if (!run.Dataset())
            return;
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - m_started;
        m_log.AddTiming(run.CurrentSQLText(), run.LineStart(), elapsed.count());
    };
    // A failed statement is logged with the line of its first line and ends the command.
    m_runner.OnError = [this](const std::string &message, int lineStart, int) {
        const int statementLine = m_runner.StatementLine();
        // A StatementLine of zero or more is made one-based; a negative one falls back to the line
        // passed to the callback, used as given.
        m_failedLine = statementLine >= 0 ? statementLine + 1 : lineStart;
        m_log.AddError(m_runner.CurrentSQLText(), m_failedLine, message);
        // Abort unwinds out of the runner back to RunGuarded, which sees the set m_failedLine and
        // reports a failure instead of rethrowing.
        throw Abort();
    };
    m_runner.ProcessMessages = [this] {
        if (ProcessMessages)
            ProcessMessages();
    };
}

bool SqlManagerRun::RunGuarded(const std::function<void()> &step)
{
    // Reset before each step, so a nonzero value after Abort can only come from OnError during
    // this step.
    m_failedLine = 0;
    try {
        step();
    } catch (const Abort &) {
        if (m_failedLine == 0)
            throw; // not a failed statement: the user's cancel goes on
        return false;
    }
    return true;
}

bool SqlManagerRun::Execute(engine::QueryDataset &query, std::string_view text)
{
    const FlagOn running(m_running);
    m_runner.SetDataset(&query);
    m_runner.SetSQLTextFrom(text);
    m_history.Add(text);
    // The query's SQL and active state are saved here so they can be given back after the
    // statement has run.
    const std::vector<std::string> oldSql = query.SQL();
    const bool wasOpen = query.Active();
    bool ran = false;
    try {
        ran = RunGuarded([this] { m_runner.FirstSQL(true); });
    } catch (...) {
        // On a cancel or any other exception, the SQL is restored before rethrowing, but the query
        // is not reopened.
        query.SetSQL(oldSql);
        throw;
    }
    query.SetSQL(oldSql);
    // Opening with blank SQL would have nothing to run, so a query that was open with empty SQL
    // stays closed.
    if (wasOpen && !Blank(oldSql))
        query.Open();
    return ran;
}

bool SqlManagerRun::Open(engine::QueryDataset &query, std::string_view text)
{
    const FlagOn running(m_running);
    m_runner.SetDataset(&query);
    m_runner.SetSQLTextFrom(text);
    m_history.Add(text);
    // Unlike Execute, the query keeps the statement as its SQL, so nothing is restored.
    return RunGuarded([this] { m_runner.FirstSQL(false); });
}

SqlScriptResult SqlManagerRun::RunScript(engine::QueryDataset &query, std::string_view text)
{
    const FlagOn running(m_running);
    // A Stop left over from an earlier run must not end this one.
    m_stopRequested = false;
    m_runner.SetDataset(&query);
    m_runner.SetSQLTextFrom(text);
    SqlScriptResult result;
    // The total is the number of statement ranges the runner found in the text.
    result.total = static_cast<int>(m_runner.StatementRanges().size());
    if (OnProgress)
        OnProgress(0, result.total);
    const auto progress = [&] {
        ++result.ran;
        if (OnProgress)
            OnProgress(result.ran, result.total);
    };
    const bool ran = RunGuarded([&] {
        // If FirstSQL returns false, the run ends without counting a statement.
        if (!m_runner.FirstSQL(true))
            return;
        progress();
        // The stop flag is checked before each further statement, so a Stop that arrives while a
        // statement runs takes effect before the next one starts.
        while (!Blank(m_runner.CurrentSQL())) {
            if (m_stopRequested) {
                result.stopped = true;
                const auto ranges = m_runner.StatementRanges();
                if (result.ran < static_cast<int>(ranges.size())) {
                    std::string note = stoppedFormat;
                    const std::size_t at = note.find("%d");
                    if (at != std::string::npos)
                        note.replace(
                            at, 2,
                            std::to_string(ranges[static_cast<std::size_t>(result.ran)].first + 1));
                    m_log.AddNote(note);
                }
                return;
            }
            if (!m_runner.NextSQL(true))
                return;
            progress();
        }
    });
    // Only a failed statement sets failedLine; a stop or a normal end leaves it 0.
    if (!ran)
        result.failedLine = m_failedLine;
    return result;
}

} // namespace vellum::core
