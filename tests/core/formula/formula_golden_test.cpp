// Runs the text files of formula and script cases in tests/data/formula.
#include "core/formula/calcul.h"
#include "core/formula/interpreter.h"
#include "engine/file_io.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace vellum::core;

namespace {

// Holds one case read from a data file. line is the 1-based line where the case starts, used in
// traces, and expect keeps keyword and text pairs in file order.
struct Case {
    int line = 0;
    std::string title, formula, script;
    std::vector<std::string> vars;
    std::vector<std::pair<std::string, std::string>> expect; // keyword, text
};

// Only the four characters \r\n become a real CR LF, so a\r\nb turns into a, CR, LF, b; other
// backslashes stay as written.
std::string Unescape(std::string text)
{
    for (std::size_t pos; (pos = text.find("\\r\\n")) != std::string::npos;)
        text.replace(pos, 4, "\r\n");
    return text;
}

// getline splits at LF only, so a CR before it stays at the end of the line.
std::vector<std::string> ReadLines(const std::string &name)
{
    std::istringstream in(
        vellum::engine::ReadWholeFile(std::string(VELLUM_TEST_DATA_DIR) + "/formula/" + name));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// "keyword rest": the keyword and the text after one blank.
std::pair<std::string, std::string> Split(const std::string &line)
{
    // A line without a blank is all keyword, with empty text. Only the first blank separates, so
    // "want  x" keeps " x".
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos)
        return {line, ""};
    return {line.substr(0, blank), line.substr(blank + 1)};
}

bool HasLine(const TCalcul &calc, const std::string &line)
{
    for (const std::string &l : calc.Variables())
        if (l == line)
            return true;
    return false;
}

bool HasName(const TCalcul &calc, const std::string &name)
{
    // Compares the part before the first '=', so a line without '=' is compared whole.
    for (const std::string &l : calc.Variables())
        if (l.substr(0, l.find('=')) == name)
            return true;
    return false;
}

// Only the line and gone keywords are checked here: line needs that exact variable line, and gone
// needs no line with that name. The callers check the other keywords.
void CheckVariables(const TCalcul &calc, const Case &c)
{
    for (const auto &[key, text] : c.expect) {
        if (key == "line") {
            EXPECT_TRUE(HasLine(calc, text)) << "missing variable line " << text << "\n"
                                             << calc.GetVariablesText();
        } else if (key == "gone") {
            EXPECT_FALSE(HasName(calc, text)) << "variable " << text << " still there";
        }
    }
}

} // namespace

// In evaluator_cases.txt, var lines pile up until the next eval, which opens a case and takes
// them. Any other keyword belongs to the latest case, and one before the first eval stops the
// test. var lines after the last eval are dropped.
TEST(FormulaGolden, EvaluatorCases)
{
    const std::vector<std::string> lines = ReadLines("evaluator_cases.txt");
    std::vector<Case> cases;
    std::vector<std::string> pendingVars;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (line.empty() || line[0] == '#')
            continue;
        auto [key, text] = Split(line);
        if (key == "var") {
            pendingVars.push_back(text);
        } else if (key == "eval") {
            Case c;
            c.line = static_cast<int>(i + 1);
            c.formula = text;
            c.vars = std::move(pendingVars);
            // A moved-from vector has unspecified contents, so it is cleared before it collects
            // the next case's variables.
            pendingVars.clear();
            cases.push_back(std::move(c));
        } else {
            ASSERT_FALSE(cases.empty()) << "line " << i + 1;
            cases.back().expect.emplace_back(key, text);
        }
    }
    // Requiring more than 100 cases stops an empty or truncated file from passing silently.
    ASSERT_GT(cases.size(), 100u);
    for (const Case &c : cases) {
        SCOPED_TRACE("evaluator_cases.txt:" + std::to_string(c.line) + ": " + c.formula);
        TCalcul calc;
        for (const std::string &v : c.vars) {
            // Variables are pushed as raw lines rather than through SetVariablesText, so each text
            // reaches the calculator unchanged.
            calc.Variables().push_back(v);
        }
        calc.Formula = c.formula;
        const std::string result = calc.Evaluate();
        bool expectFailure = false;
        for (const auto &[key, text] : c.expect) {
            if (key == "want") {
                EXPECT_FALSE(calc.Failed()) << calc.ErrorText();
                EXPECT_EQ(result, text);
            } else if (key == "type") {
                EXPECT_EQ(calc.ResultType(), std::stoi(text));
            } else if (key == "fail") {
                expectFailure = true;
                EXPECT_TRUE(calc.Failed());
                EXPECT_EQ(calc.ErrorText(), Unescape(text));
            } else {
                ASSERT_TRUE(key == "line" || key == "gone") << "unknown keyword " << key;
            }
        }
        // Without a fail keyword every case must succeed, even one that only checks variable
        // lines.
        if (!expectFailure) {
            EXPECT_FALSE(calc.Failed()) << calc.ErrorText();
        }
        CheckVariables(calc, c);
    }
}

// In interpreter_cases.txt, a "=== title" line opens a case. "script" collects the following lines
// up to the literal "expect", joined with LF, and every later keyword line belongs to that case.
TEST(FormulaGolden, InterpreterCases)
{
    const std::vector<std::string> lines = ReadLines("interpreter_cases.txt");
    std::vector<Case> cases;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (line.starts_with("=== ")) {
            Case c;
            c.line = static_cast<int>(i + 1);
            c.title = line.substr(4);
            cases.push_back(std::move(c));
            continue;
        }
        // Lines before the first title, empty lines and comment lines are skipped here, but inside
        // a script block they are kept as script text.
        if (cases.empty() || line.empty() || line[0] == '#')
            continue;
        Case &c = cases.back();
        if (line == "script") {
            std::string script;
            // The inner loop leaves i on the expect line, which the outer ++i then skips. Without
            // an expect line, the script runs to the end of the file.
            for (++i; i < lines.size() && lines[i] != "expect"; ++i)
                script += (script.empty() ? "" : "\n") + lines[i];
            c.script = script;
            continue;
        }
        auto [key, text] = Split(line);
        if (key == "var")
            c.vars.push_back(text);
        else
            c.expect.emplace_back(key, text);
    }
    ASSERT_GT(cases.size(), 30u);
    for (const Case &c : cases) {
        SCOPED_TRACE("interpreter_cases.txt:" + std::to_string(c.line) + ": " + c.title);
        TCalcul calc;
        for (const std::string &v : c.vars) {
            calc.Variables().push_back(v);
        }
        TInterpreter interpreter;
        // The interpreter evaluates through this calculator, so its assignments appear in calc's
        // variables for CheckVariables. OnBeep counts the beeps for the beeps keyword.
        interpreter.Calcul = &calc;
        interpreter.Script = c.script;
        int beeps = 0;
        interpreter.OnBeep = [&beeps] { ++beeps; };
        interpreter.Execute();
        bool expectFailure = false;
        for (const auto &[key, text] : c.expect) {
            if (key == "fail") {
                expectFailure = true;
                EXPECT_TRUE(interpreter.Failed());
                EXPECT_EQ(interpreter.ErrorText(), Unescape(text));
            } else if (key == "pos") {
                EXPECT_EQ(interpreter.ErrorPosition(), std::stoi(text));
            } else if (key == "beeps") {
                EXPECT_EQ(beeps, std::stoi(text));
            } else {
                ASSERT_TRUE(key == "line" || key == "gone") << "unknown keyword " << key;
            }
        }
        if (!expectFailure) {
            EXPECT_FALSE(interpreter.Failed()) << interpreter.ErrorText();
        }
        CheckVariables(calc, c);
    }
}
