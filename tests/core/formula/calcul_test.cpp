// TCalcul beyond single cases: variables, the date variables, the tree cache, bounds.
#include "core/formula/calcul.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vellum::core;

namespace {

// Variable lines with the values of the clock variables blanked, for comparisons.
std::vector<std::string> Lines(const TCalcul &calc)
{
    std::vector<std::string> out;
    for (const std::string &line : calc.Variables()) {
        // The name is the text before the first '='; a line without '=' stays whole. The clock
        // values change between runs, so they become "?" to make lines comparable.
        const std::string name = line.substr(0, line.find('='));
        out.push_back(name == "date" || name == "now" || name == "time" ? name + "=?" : line);
    }
    return out;
}

} // namespace

// CR LF, a lone CR and a lone LF all end a line, and a final line end adds no empty entry. The
// text is rebuilt with CR LF after every line. An empty text leaves no variables, and Formula
// reads "0".
TEST(Calcul, VariablesTextSplitsAtEveryLineEnd)
{
    TCalcul calc;
    calc.SetVariablesText("a=1\r\nb=2\rc=3\nd=4\n");
    EXPECT_EQ(calc.Variables(), (std::vector<std::string>{"a=1", "b=2", "c=3", "d=4"}));
    EXPECT_EQ(calc.GetVariablesText(), "a=1\r\nb=2\r\nc=3\r\nd=4\r\n");
    calc.SetVariablesText("");
    EXPECT_TRUE(calc.Variables().empty());
    EXPECT_EQ(calc.Formula, "0");
}

// "Name=  5" comes first, so name*2 uses 5 and gives 10; the leading blanks of the value are
// dropped. The case-insensitive match also covers accented letters, and a line without '=' defines
// nothing.
TEST(Calcul, LookupIsCaseInsensitiveFirstLineWinsBlanksDropped)
{
    TCalcul calc;
    calc.SetVariablesText("Name=  5\nNAME=7\nnoequals\nárvíz=\"Á\"");
    calc.Formula = "name*2";
    EXPECT_EQ(calc.Evaluate(), "10");
    calc.Formula = "existvar(\"ÁRVÍZ\")";
    EXPECT_EQ(calc.Evaluate(), "1");
    calc.Formula = "noequals";
    calc.Evaluate();
    EXPECT_EQ(calc.ErrorText(), "Unknown variable: noequals");
}

// The first evaluation appends date, now and time after the existing lines. y=2 is added after
// them and stays last on the next run, because the three are replaced where they stand.
// date="2024/01/01" is 17 characters, and substr(5, 11) is the opening quote plus the date, which
// must start the now value before a blank.
TEST(Calcul, DateVariablesAreWrittenAndReplacedInPlace)
{
    TCalcul calc;
    calc.SetVariablesText("x=1");
    calc.Formula = "x";
    calc.Evaluate();
    ASSERT_EQ(Lines(calc), (std::vector<std::string>{"x=1", "date=?", "now=?", "time=?"}));
    const std::string &date = calc.Variables()[1];
    EXPECT_EQ(date.size(), std::string("date=\"2024/01/01\"").size()) << date;
    EXPECT_EQ(calc.Variables()[2].substr(0, 16), "now=" + date.substr(5, 11) + " ");
    calc.Variables().push_back("y=2");
    calc.Evaluate();
    EXPECT_EQ(Lines(calc), (std::vector<std::string>{"x=1", "date=?", "now=?", "time=?", "y=2"}));
    calc.Formula = "year(date)>2000";
    EXPECT_EQ(calc.Evaluate(), "1");
}

// q+r stops at q, the first unknown name. The next evaluation, of "1", clears both the failure and
// its text.
TEST(Calcul, FailureIsClearedByTheNextEvaluationAndTheFirstErrorWins)
{
    TCalcul calc;
    calc.Formula = "q+r";
    calc.Evaluate();
    EXPECT_TRUE(calc.Failed());
    EXPECT_EQ(calc.ErrorText(), "Unknown variable: q");
    calc.Formula = "1";
    EXPECT_EQ(calc.Evaluate(), "1");
    EXPECT_FALSE(calc.Failed());
    EXPECT_EQ(calc.ErrorText(), "");
}

// An evaluation from the cache must leave exactly what a first parse leaves: result, type,
// message and every variable line in its order (pending "@@" lines of failures included).
TEST(Calcul, CachedEvaluationCannotBeToldFromAFreshParse)
{
    const char *formulas[] = {
        "x:=x+1; y:=x*2; x|y",
        "q; z:=1",
        "0 and z:=1",
        "z:=existvar(\"@@w\"); w:=1",
        "x:=\"a\"; x:=x|x; x",
        "freevar(\"x\") < \"0.5x\"",
        "copy(\"abc\",1.)",
        "2 in [1,2] ; k:=3",
        "sumval(1,2,3)+copy(\"ab\",1,1,1,1,9)",
    };
    for (const char *formula : formulas) {
        SCOPED_TRACE(formula);
        // The cached calculator parses once and is then re-evaluated. Before each run, a fresh one
        // copies its current variables, so both start alike even though formulas such as x:=x+1
        // change them. The fresh one runs first, because the cached run would change what it
        // copies.
        TCalcul cached;
        cached.SetVariablesText("x=1");
        cached.Formula = formula;
        cached.Evaluate();
        for (int run = 0; run < 3; ++run) {
            TCalcul fresh;
            fresh.Variables() = cached.Variables();
            fresh.Formula = formula;
            const std::string expected = fresh.Evaluate();
            const std::string got = cached.Evaluate();
            EXPECT_EQ(got, expected);
            EXPECT_EQ(cached.Failed(), fresh.Failed());
            EXPECT_EQ(cached.ErrorText(), fresh.ErrorText());
            EXPECT_EQ(cached.ResultType(), fresh.ResultType());
            EXPECT_EQ(Lines(cached), Lines(fresh));
        }
    }
}

// Each evaluation reads the n left by the previous one, from 0 to 3, and the updated line keeps
// its first place.
TEST(Calcul, AssignmentsCarryStateFromOneFormulaToTheNext)
{
    TCalcul calc;
    calc.SetVariablesText("n=0");
    calc.Formula = "n:=n+1; n";
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(calc.Evaluate(), std::to_string(i));
    EXPECT_EQ(calc.Variables().front(), "n=3");
}

// char and ascii follow the code page. By default 138 is Š and Ő is 213; under 852, 138 is Ő.
TEST(Calcul, CodePageOfCharAndAscii)
{
    TCalcul calc;
    calc.Formula = "char(138)|ascii(\"Ő\")";
    EXPECT_EQ(calc.Evaluate(), "\"Š213\"");
    calc.SetCodePage(852);
    EXPECT_EQ(calc.Evaluate(), "\"Ő138\"");
}

// Only 65000 characters of the value are read, so 70000 x's give a length of 64999.
TEST(Calcul, VariableValuesAreReadUpTo65000Characters)
{
    TCalcul calc;
    calc.Variables().push_back("s=\"" + std::string(70000, 'x') + "\"");
    calc.Formula = "length(s)";
    EXPECT_EQ(calc.Evaluate(), "64999"); // the opening quote is one of the 65000
}

// Deep parentheses, a 4001-term sum, an eval that calls itself and a replace that grows a
// 60000-character text must each end in a reported failure.
TEST(Calcul, HostileFormulasFailCleanly)
{
    std::string longSum = "1";
    for (int i = 0; i < 4000; ++i)
        longSum += "+1";
    const struct {
        std::string formula, vars, message;
    } cases[] = {
        {std::string(20000, '(') + "1" + std::string(20000, ')'), "", "Formula nested too deeply"},
        {longSum, "", "Formula nested too deeply"},
        {"eval(s)", "s=\"eval(s)\"", "Formula nested too deeply"},
        {"eval(s)", "s=\"eval(s)+eval(s)+eval(s)\"", ""}, // too deep or too complex
        {"replace(s,\"x\",s)", "s=\"" + std::string(60000, 'x') + "\"", "Text value too long"},
    };
    for (const auto &c : cases) {
        TCalcul calc;
        calc.SetVariablesText(c.vars);
        calc.Formula = c.formula;
        calc.Evaluate();
        EXPECT_TRUE(calc.Failed()) << c.formula.substr(0, 40);
        if (!c.message.empty()) {
            EXPECT_EQ(calc.ErrorText(), c.message) << c.formula.substr(0, 40);
        }
    }
}

// There are sixty nested comparisons. If each level evaluated its operand twice, this would take
// about 2^60 steps, so finishing with 1 shows the work grows only linearly with depth.
TEST(Calcul, LongChainsOfTextComparisonsStayLinear)
{
    std::string formula = "\"a\"";
    for (int i = 0; i < 60; ++i)
        formula = "(" + formula + " < \"b\")";
    TCalcul calc;
    calc.Formula = formula;
    EXPECT_EQ(calc.Evaluate(), "1");
}
