// TInterpreter beyond single cases: no evaluator, repeated runs, line ends.
#include "core/formula/calcul.h"
#include "core/formula/interpreter.h"

#include <gtest/gtest.h>

using namespace vellum::core;

namespace {

// Runs TInterpreter scripts against a TCalcul and checks the failure flag, the error text and
// position, and the calculator's variable lines, which HasLine looks up whole. The cases cover a
// missing calculator, running one interpreter again after success and after failure, CRLF line
// ends and tabs, BREAK reached through a procedure, a long flat run of statements and the round
// limit shared by nested loops.
bool HasLine(const TCalcul &calc, const std::string &line)
{
    // Each line is 'name=value', and only a whole-line match counts, so 'i=3' does not match
    // 'i=30'.
    for (const std::string &l : calc.Variables())
        if (l == line)
            return true;
    return false;
}

} // namespace

TEST(Interpreter, WithoutAnEvaluator)
{
    TInterpreter interpreter;
    interpreter.Script = "x:=1; END.";
    interpreter.Execute();
    EXPECT_TRUE(interpreter.Failed());
    EXPECT_EQ(interpreter.ErrorText(), "Error, CALCUL object is nil");
    EXPECT_EQ(interpreter.ErrorPosition(), 0);
}

TEST(Interpreter, RunsAgainFromACleanState)
{
    TCalcul calc;
    TInterpreter interpreter;
    interpreter.Calcul = &calc;
    interpreter.Script = "IF n<2 THEN { EXEC P; } ELSE { q; } END. PROCEDURE P { n:=n+1; }";
    // n starts at 0: the first two runs take THEN, and P raises n to 1 and then 2; the third run
    // sees n=2, takes ELSE and fails on q.
    calc.SetVariablesText("n=0");
    interpreter.Execute();
    EXPECT_FALSE(interpreter.Failed()) << interpreter.ErrorText();
    interpreter.Execute();
    EXPECT_FALSE(interpreter.Failed()) << interpreter.ErrorText();
    EXPECT_EQ(calc.Variables().front(), "n=2");
    interpreter.Execute(); // now the ELSE branch runs and fails
    EXPECT_TRUE(interpreter.Failed());
    // The message and the failing formula are joined by CRLF.
    EXPECT_EQ(interpreter.ErrorText(), "Unknown variable: q\r\n Formula: q;");
    interpreter.Script = "END.";
    interpreter.Execute();
    // A successful run clears the error text and position that the failed run left.
    EXPECT_FALSE(interpreter.Failed());
    EXPECT_EQ(interpreter.ErrorText(), "");
    EXPECT_EQ(interpreter.ErrorPosition(), 0);
}

TEST(Interpreter, WindowsLineEndsAndTabs)
{
    TCalcul calc;
    TInterpreter interpreter;
    interpreter.Calcul = &calc;
    interpreter.Script = "i:=0;\r\nWHILE i<3 DO\r\n{\r\n\ti:=i+1;\r\n}\r\nELSE\r\n{ }\r\nEND.";
    interpreter.Execute();
    // A WHILE that ends by its condition leaves no IF block behind for ELSE.
    EXPECT_TRUE(interpreter.Failed());
    EXPECT_EQ(interpreter.ErrorText(), "Incorrect syntax ?ELSE from 38");
    // Without the ELSE the same loop runs, so CR, LF and tab count only as spacing.
    interpreter.Script = "i:=0;\r\nWHILE i<3 DO\r\n{\r\n\ti:=i+1;\r\n}\r\nEND.";
    interpreter.Execute();
    EXPECT_FALSE(interpreter.Failed()) << interpreter.ErrorText();
    EXPECT_TRUE(HasLine(calc, "i=3"));
}

TEST(Interpreter, BreakInsideAProcedureCalledFromALoopEndsTheLoop)
{
    TCalcul calc;
    TInterpreter interpreter;
    interpreter.Calcul = &calc;
    // P raises i by one each round; at i=3 the IF runs BREAK and the loop ends, yet j:=1 after it
    // still runs. EXIT in P waits for i=100, which never comes.
    interpreter.Script = "i:=0; WHILE i<10 DO { EXEC P; IF i>2 THEN { BREAK } } j:=1; END.\n"
                         "PROCEDURE P { i:=i+1; IF i=100 THEN { EXIT } }";
    interpreter.Execute();
    EXPECT_FALSE(interpreter.Failed()) << interpreter.ErrorText();
    EXPECT_TRUE(HasLine(calc, "i=3"));
    EXPECT_TRUE(HasLine(calc, "j=1"));
}

// A long run of plain statements is a sequence, not nesting.
TEST(Interpreter, TwoThousandStatementsRun)
{
    TCalcul calc;
    TInterpreter interpreter;
    interpreter.Calcul = &calc;
    std::string script = "x:=0;";
    for (int i = 0; i < 2000; ++i)
        script += " x:=x+1;";
    interpreter.Script = script + " END.";
    interpreter.Execute();
    // Only 80 characters of a failure are printed, since the error text also quotes the failing
    // formula.
    EXPECT_FALSE(interpreter.Failed()) << interpreter.ErrorText().substr(0, 80);
    EXPECT_TRUE(HasLine(calc, "x=2000"));
}

TEST(Interpreter, NestedLoopsStopAtTheRoundLimitOfTheRun)
{
    // Each loop stays under the WHILE limit; together they would run 1000^3 rounds.
    TCalcul calc;
    TInterpreter interpreter;
    interpreter.Calcul = &calc;
    // The first pass of i alone needs a million k rounds, so the limit of 100000 is hit long
    // before the loops could end.
    interpreter.RoundLimit = 100000;
    interpreter.Script = "i:=0; WHILE i<1000 DO { i:=i+1; j:=0; WHILE j<1000 DO { j:=j+1; "
                         "k:=0; WHILE k<1000 DO { k:=k+1; } } } END.";
    interpreter.Execute();
    EXPECT_TRUE(interpreter.Failed());
    EXPECT_EQ(interpreter.ErrorText(), "Overflow loop round limit of the script (set max. 100000)");
    // The count starts again with every run.
    interpreter.Script = "i:=0; WHILE i<60000 DO { i:=i+1; } END.";
    interpreter.Execute();
    EXPECT_FALSE(interpreter.Failed()) << interpreter.ErrorText();
    // 60000 rounds fit in one run, but two runs together would pass 100000; this second run
    // succeeds only because the count restarts.
    interpreter.Execute();
    EXPECT_FALSE(interpreter.Failed()) << interpreter.ErrorText();
}
