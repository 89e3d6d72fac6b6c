// The conversion run of an import/export project: validation, confirmation, the record walk
// with a value computed for every destination field from its conversion row, and the log.
#pragma once

#include "core/formula/calcul.h"
#include "core/formula/interpreter.h"
#include "core/impexp/char_change_tables.h"
#include "core/impexp/imp_exp_project.h"
#include "core/impexp/plugin_library.h"
#include "core/impexp/rec_copy_data_set.h"
#include "core/interaction.h"
#include "core/script/script_limits.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vellum::core {

// One line of the log with its colour (0xRRGGBB) and style.
struct LogLine {
    std::string text;
    std::uint32_t colour = 0;
    bool bold = false;
    bool italic = false;
};
inline constexpr std::uint32_t kLogBlue = 0x0000FF;
inline constexpr std::uint32_t kLogRed = 0xFF0000;

// Runs the Pascal script of a kind 4 row on the run's source and destination records.
class ScriptRowRunner {
public:
    virtual ~ScriptRowRunner() = default;
    virtual void Begin(engine::Dataset &source, engine::Dataset &destination) = 0;
    // Asked now and then while one script runs long; false stops that run silently.
    std::function<bool()> KeepRunning;
    // What one run of a script may use.
    script::RunLimits Limits;
    // Errors of the script are the runner's to show; they do not end the walk.
    virtual void Run(const std::string &script) = 0;
    virtual void End() = 0;
};

// A field's value written as a formula value for the macro variables.
std::string FormatFieldVariable(const engine::Field &field);
// The same, appended to out.
void AppendFieldVariable(std::string &out, const engine::Field &field);

// The log as plain text (one line each, CR LF) and as rich text (a colour table, Arial 8 pt,
// one paragraph per line).
std::string LogPlainText(const std::vector<LogLine> &log);
std::string LogRichText(const std::vector<LogLine> &log);
// Writes the log under program folder + "Temp/Log" with a random name and the extension
// ("txt" or "rtf"); returns the full path.
std::string SaveLog(const std::vector<LogLine> &log, const std::string &extension);

class ImpExpRun {
public:
    ImpExpRun(ImpExpProject &project, engine::Dataset *source, engine::Dataset *destination,
              Interaction &interaction);
    ~ImpExpRun();

    TStringHolder *CharTables = nullptr;     // the character change tables, when any
    ScriptRowRunner *ScriptRunner = nullptr; // runs kind 4 rows; none: such rows fail validation
    std::function<void(const std::string &)> OnStatus;
    // Progress 0 to 100 after every record; the owner may call Stop() from here.
    std::function<void(int percent)> OnProgress;
    // Called now and then while the macro or script of one record runs long (every 65,536
    // loop rounds or statements); the owner may handle its events and call Stop() from here,
    // which ends that macro or script at once.
    std::function<void()> OnBusy;
    // What one macro or script run may use (loop rounds of macros; statements and memory of
    // scripts); set before Start.
    script::RunLimits Limits;
    // The current date-time text for the log.
    std::function<std::string()> Now;
    // Asked once per run for every plug-in library the rows name, after the validation and
    // before anything is loaded (loading a library runs its code); false: nothing runs.
    std::function<bool(const std::string &path)> ConfirmLibrary;

    // Algorithm of "Start the conversion": Boolean types, validation, the confirmation, the
    // walk. Returns false when nothing ran (validation failed or the answer was No).
    bool Start();
    bool Validate();
    // Start() with an SQL destination inside one transaction of its own (when none is open):
    // committed when the walk ends, also after a stop, so the records written so far stay;
    // rolled back when an error leaves the run.
    bool StartInTransaction();
    void Stop() { m_stopFlag = true; }

    const std::vector<LogLine> &Log() const { return m_log; }
    // Records whose copy step failed, and errors 3 to 6 of the walk.
    int FailedRecords() const { return m_failedRecords; }
    int WalkErrors() const { return m_walkErrors; }
    // Source records the walk reached, stopped or not.
    std::uint32_t ProcessedRecords() const { return m_processed; }

private:
    void AddLog(std::string text, std::uint32_t colour, bool bold, bool italic);
    // OnBusy, then whether the run goes on (no stop asked).
    bool KeepRunning();
    void Walk();
    // Steps 1 to 3 of a row's value; false when the row gives no value.
    bool ComputeValue(const std::string &entry, const ConvRow *&row);
    void TextToValue(const std::string &text, char letter);
    std::string RunMacro(const ConvRow &row);
    // Sets the macro variables of the current records: "s" + source field, "d" + destination
    // field, result; written into the evaluator's variable lines in place.
    void SetMacroVariables();
    // The value of variable line j after a macro ran; result holds "result"'s value.
    void ReadMacroVariable(std::size_t j, std::string &result);
    std::string RunPlugin(const ConvRow &row);
    void StoreValue(char assign, engine::Field &field);
    engine::Value KeyValue(char assign) const;
    std::string CharChange(const std::string &text, const std::string &table) const;

    ImpExpProject &m_project;
    engine::Dataset *m_source;
    engine::Dataset *m_dest;
    Interaction &m_interaction;
    TConvValueRec m_rec;
    TCalcul m_calcul;
    TInterpreter m_interpreter;
    std::map<std::string, std::unique_ptr<PluginLibrary>> m_libraries;
    // Looked up once for a walk: the source field of every kind 0 row (nullptr: missing).
    std::vector<engine::Field *> m_rowSources;
    // The macro variables: the name part ("sNAME=") of every line, the values written into
    // them for the current record, and how many lines there were.
    std::vector<std::string> m_varNames;
    std::vector<std::string> m_varValues;
    std::size_t m_sourceVars = 0;
    std::vector<int> m_destFieldOf; // per destination line: the field it names
    bool m_namesBreak = false;      // a name has a line break (the text form splits it)
    bool m_varsInPlace = false;     // the lines are the ones written, one per variable
    bool m_stopFlag = false;
    bool m_scriptStarted = false;
    std::vector<LogLine> m_log;
    int m_failedRecords = 0;
    int m_walkErrors = 0;
    std::uint32_t m_processed = 0;
};

} // namespace vellum::core
