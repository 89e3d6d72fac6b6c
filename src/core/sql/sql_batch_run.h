// TSQLBatchRun: holds an SQL script as lines, cuts it into statements at separator lines and
// runs one statement at a time through a query dataset, forwards and backwards.
#pragma once

#include "engine/dataset.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellum::engine {
class SqlConnection;
}

namespace vellum::core {

class TSQLBatchRun;
using TBatchNotifyEvent = std::function<void(TSQLBatchRun &sender)>;
// A statement failed: the database's message and the statement's line range (from 1).
using TMyErrorEvent = std::function<void(const std::string &errorName, int iLnStart, int iLnEnd)>;

// Script syntax, read line by line:
// - a separator line is a line that, trimmed, is exactly the separator (";" by default);
// - a line that begins with "//" (after leading blanks) is a comment line and is skipped, and
//   so is a blank line;
// - every other line belongs to the statement unchanged.
// A line that begins inside a string literal, a quoted name, a block comment or a
// dollar-quoted body of the statement before it is statement text whatever it holds, so a
// separator-looking line inside a literal does not cut the statement.
//
// The runner never stops a batch by itself: a caller that wants a batch to end at the first
// error throws (core::Abort for a silent end) from its OnError handler.
class TSQLBatchRun {
public:
    static constexpr std::string_view kCommentMark = "//";
    static constexpr std::string_view kSeparator = ";";

    TSQLBatchRun() = default;
    TSQLBatchRun(const TSQLBatchRun &) = delete;
    TSQLBatchRun &operator=(const TSQLBatchRun &) = delete;

    // The script. Setting it copies the lines and keeps the position (only FirstSQL resets it).
    const std::vector<std::string> &SQLText() const { return m_sqlText; }
    void SetSQLText(std::vector<std::string> lines) { m_sqlText = std::move(lines); }
    // The script from one text, cut at LF, CR LF or CR.
    void SetSQLTextFrom(std::string_view text);

    // The separator line's text (";" unless changed).
    const std::string &Separator() const { return m_separator; }
    void SetSeparator(std::string separator) { m_separator = std::move(separator); }

    // The dataset that runs the statements, not owned. Only an engine::QueryDataset that is
    // not in table mode runs anything; with any other dataset, or none, nothing is run.
    engine::Dataset *Dataset() const { return m_dataset; }
    void SetDataset(engine::Dataset *dataset) { m_dataset = dataset; }
    // A dataset is going away: the reference to it is cleared.
    void Notification(const engine::Dataset *removed);

    // The line (from 0) where the current statement's range begins, and the line where reading
    // stopped: the separator behind the statement, or the line count at the script's end.
    int LineStart() const { return m_lineStart; }
    int LineEnd() const { return m_lineEnd; }

    // The lines of the statement last read, and its text as sent: each line followed by CR LF.
    const std::vector<std::string> &CurrentSQL() const { return m_currentSQL; }
    std::string CurrentSQLText() const;
    // The line (from 0) of the current statement's first line; -1 while CurrentSQL is empty.
    int StatementLine() const { return m_statementLine; }

    // Events; an unset event is skipped.
    TBatchNotifyEvent BeforeExecuteSQL; // at the start of every run attempt
    TBatchNotifyEvent AfterExecuteSQL;  // at the end of every attempt not left by an error
    TMyErrorEvent OnError;              // unset: the error reaches the caller
    // Lets pending user-interface work run after each statement.
    std::function<void()> ProcessMessages;

    // Reads the statement that begins at LineEnd into CurrentSQL; true when it is not blank.
    bool ReadSQL();
    // Runs CurrentSQL: exec true as a command (no result set); false opens the query when the
    // statement gives rows (engine::StatementReturnsRows) and runs any other statement as a
    // command, so that a script of mixed statements can run with false. False when there is
    // no query to run it.
    bool ExecuteSQL(bool exec);
    // Moves to the first, next or previous statement, reads it and, when it is not blank,
    // runs it. The result tells whether a non-blank statement was found, not whether it ran.
    bool FirstSQL(bool exec);
    bool NextSQL(bool exec);
    bool PriorSQL(bool exec);

    // The rows that the last statement run as a command changed; -1 before any run, after a
    // failure, after opening a result and when nothing was run.
    std::int64_t LastRowsChanged() const { return m_lastRowsChanged; }

    // Every non-blank statement of the script, as lines, in order (nothing is run).
    std::vector<std::vector<std::string>> Statements() const;
    // The same as line ranges: the line of each statement's first line and the line where
    // its reading stopped (a separator or the line count).
    std::vector<std::pair<int, int>> StatementRanges() const;

private:
    bool IsSeparatorLine(std::string_view line) const;
    // Reads the statement from line `from` into out; returns the line where reading stopped.
    // firstLine gets the line of its first line (-1 when none).
    int ReadStatement(int from, std::vector<std::string> &out, int *firstLine = nullptr) const;
    // Per line: whether it is a separator that cuts the script (read from the start).
    std::vector<bool> CuttingSeparators() const;

    std::vector<std::string> m_sqlText;
    std::vector<std::string> m_currentSQL;
    std::string m_separator{kSeparator};
    engine::Dataset *m_dataset = nullptr;
    int m_lineStart = 0;
    int m_lineEnd = 0;
    int m_statementLine = -1;
    std::int64_t m_lastRowsChanged = -1;
};

// Whether a script can run inside one transaction that the caller starts and commits: the
// connection is SQLite (where a failed statement undoes only itself, so the statements before
// it stay) and no statement begins with transaction control of its own (BEGIN, COMMIT, END,
// ROLLBACK, SAVEPOINT, RELEASE) or with one that SQLite refuses inside a transaction or that
// behaves differently there (VACUUM, ATTACH, DETACH, PRAGMA). One transaction spares SQLite a
// journal sync per statement.
bool ScriptFitsOneTransaction(const TSQLBatchRun &run, const engine::SqlConnection &connection);

} // namespace vellum::core
