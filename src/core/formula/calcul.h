// TCalcul: evaluates one formula of the formula language against a list of variable lines.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::core {

namespace formula {
struct ParsedFormula;
class FormulaCache;
struct Value;
struct EvalBudget;
} // namespace formula

// Values are texts: a number as its decimal text, a string without quotes (quoted only in the
// final result). Variables are lines "name=value": a string value in double quotes, a number
// bare. Evaluate never throws: a failure sets Failed() and the first error's ErrorText().
//
// Parsing is done once per formula text: parsed trees are kept in a cache keyed by the text
// (shared with the fresh evaluators that assignments and eval() use). Everything that parsing
// does to the variables (the "@@name=[expression]" lines of assignments) is replayed on every
// evaluation, so a cached evaluation cannot be told from a fresh parse.
class TCalcul {
public:
    TCalcul();
    ~TCalcul();
    TCalcul(const TCalcul &) = delete;
    TCalcul &operator=(const TCalcul &) = delete;

    // The formula that Evaluate reads; "0" after creation.
    std::string Formula = "0";

    // Replaces all variable lines by the lines of text (lines end at CR LF, CR or LF).
    void SetVariablesText(std::string_view text);
    // Every variable line followed by CR LF.
    std::string GetVariablesText() const;
    const std::vector<std::string> &Variables() const { return m_variables; }
    std::vector<std::string> &Variables() { return m_variables; }

    // Evaluates Formula. Rewrites the variables date, now and time, and every variable that
    // the formula assigns. A string result comes back in double quotes.
    std::string Evaluate();

    bool Failed() const { return m_failed; }
    const std::string &ErrorText() const { return m_errorText; }
    // 1 numeric, 2 string: the type of the last result.
    int ResultType() const { return m_resultType; }

    // Code page of the character codes of char() and ascii(); Windows-1250 by default.
    void SetCodePage(int codePage);

    // Number of parsed formulas kept; the cache is emptied when it grows past this.
    static constexpr std::size_t kCacheLimit = 4096;

private:
    friend class FormulaEvaluator;
    TCalcul(std::shared_ptr<formula::FormulaCache> cache, formula::EvalBudget *budget,
            int codePage);

    std::string EvaluateParsed();
    void Report(std::string message);
    // Index of the first line whose name (text before the first "=") equals name, ignoring
    // case; -1 when none.
    int FindVariable(std::string_view name) const;
    void WriteVariable(std::string_view name, std::string_view value);
    void WriteDateVariables();
    // Evaluates text in the child evaluator, which gets a copy of the variables; false and
    // the child's message reported when it fails.
    bool EvaluateFresh(std::string_view text, std::string &result, int &type);

    std::vector<std::string> m_variables;
    std::vector<std::string> m_params; // the parameter stack of collecting calls
    std::string m_errorText;
    bool m_failed = false;
    int m_resultType = 1;
    int m_codePage;
    std::shared_ptr<formula::FormulaCache> m_cache;
    std::unique_ptr<formula::EvalBudget> m_ownBudget;
    formula::EvalBudget *m_budget; // shared by the whole chain of fresh evaluators
    std::unique_ptr<TCalcul> m_child;
    std::string m_lastFormula;
    std::shared_ptr<const formula::ParsedFormula> m_lastParsed;
};

} // namespace vellum::core
