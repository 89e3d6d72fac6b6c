// TInterpreter: runs a formula script (statements, IF/ELSE, WHILE, procedures) through a TCalcul.
#pragma once

#include "core/script/script_limits.h"
#include <cstddef>
#include <cstdint>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vellum::core {

class TCalcul;

// The script is scanned character by character with a stack of open blocks; the statement
// text between two boundaries (a keyword or a brace) runs as one formula of the attached
// evaluator. Data goes in and out only through the evaluator's variables. Execute never
// throws; the first error stops the run. Positions are 1-based and count characters of the
// UTF-8 script.
class TInterpreter {
public:
    std::string Script;
    TCalcul *Calcul = nullptr; // not owned
    // Called by BEEP; the desktop program sounds the system's beep.
    std::function<void()> OnBeep;

    void Execute();

    bool Failed() const { return m_failed; }
    const std::string &ErrorText() const { return m_errorText; }
    int ErrorPosition() const { return m_errorPosition; }

    // A loop condition found true again at the end of the body more often than this fails.
    static constexpr int kWhileLimit = 65000;
    // The limit in force; the program keeps kWhileLimit, fuzzing lowers it to stay fast.
    int WhileLimit = kWhileLimit;
    // Loop rounds of all loops of one run together: nested loops multiply, and each stays
    // under WhileLimit. 0: no limit.
    static constexpr std::int64_t kRoundLimit = script::RunLimits{}.maxLoopRounds;
    std::int64_t RoundLimit = kRoundLimit;
    // Asked every 65,536 loop rounds of a run: the host handles its events there; false ends
    // the run (failed, "Stopped by the user") as the host's stop command.
    std::function<bool()> KeepRunning;
    // Open blocks (procedure calls included) at most; deeper recursion fails.
    static constexpr int kMaxBlocks = 10000;

private:
    struct Block {
        int depth = 0;  // brace depth outside the block
        int active = 0; // 0 skipped; else 1, the condition start (WHILE) or the return position
        int kind = 0;   // 0 outer/IF/ELSE, >0 WHILE (position after DO), -1 procedure call
        int count = 0;  // WHILE: times the condition was true again
    };

    void PreScan();
    void Run();
    void Fail(std::string message, std::size_t byteIndex);
    void FailAtPosition(std::string message, int position);
    int Position(std::size_t byteIndex) const; // 1-based character position
    bool RunPending(std::size_t from, std::size_t to, std::size_t errorAt);
    // Evaluates logic(condition): 1 true, 0 false, -1 failed (the run's error is set).
    int Test(const std::string &condition, std::size_t errorAt, bool withFormula);
    bool FindKeyword(const char *keyword, std::size_t from, std::size_t &at);
    std::string Segment(std::size_t from, std::size_t to) const; // comments blanked, trimmed
    int Keyword(std::size_t i) const;
    bool Push(const Block &block, std::size_t at);
    int FindBlock(bool whileBlock) const;

    std::vector<std::pair<std::string, std::size_t>> m_procedures; // NAME, index of its "{"
    std::vector<Block> m_blocks; // slots above m_top keep the blocks popped last
    int m_top = 0;
    std::int64_t m_rounds = 0;
    // Counts a loop round of the run; false (after failing) past RoundLimit.
    bool CountRound(std::size_t at);
    bool m_failed = false;
    std::string m_errorText;
    int m_errorPosition = 0;
};

} // namespace vellum::core
