// Repeated evaluation of one formula and repeated runs of one formula script, as an
// import/export run does for every record.
#include "core/formula/calcul.h"
#include "core/formula/interpreter.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// These are name=value lines separated by CRLF, with text values quoted and holding accented
// letters. SetVariablesText loads them.
const char *kVariables = "price=12.5\r\nqty=40\r\ndiscount=0.15\r\nname=\"Kovács Péter\"\r\n"
                         "city=\"Pécs\"\r\n";

// About 200 characters, five variables, three function calls.
const char *kFormula = "((price * qty) * (1 - discount) + (price * 0.27) - (qty / 3) + 1000) * "
                       "1.05 + length(name) * 10 + pos(\"cs\", city) - abs(qty - price * 4) + "
                       "(discount * 100) + (price + qty) * (price - qty) + qty mod 7";

// Twenty lines; the loop runs 100 times with three statements in its body.
const char *kScript = "/* totals of a small loop */\n"
                      "i:=0;\n"
                      "sum:=0;\n"
                      "text:=\"\";\n"
                      "limit:=100;\n"
                      "WHILE i<limit DO {\n"
                      "  i:=i+1;\n"
                      "  sum:=sum+i*2;\n"
                      "  text:=copy(text|\"x\",1,20);\n"
                      "}\n"
                      "IF sum>100 THEN {\n"
                      "  result:=sum;\n"
                      "} ELSE {\n"
                      "  result:=0;\n"
                      "}\n"
                      "/* the result is read by the caller */\n"
                      "total:=result*2;\n"
                      "check:=length(text);\n"
                      "done:=1;\n"
                      "END.\n";

// The variables and formula are set once, so each iteration times Evaluate alone on the same
// inputs.
void BM_EvaluateFormula(benchmark::State &state)
{
    vellum::core::TCalcul calc;
    calc.SetVariablesText(kVariables);
    calc.Formula = kFormula;
    for (auto _ : state) {
        std::string result = calc.Evaluate();
        benchmark::DoNotOptimize(result);
        // A failed evaluation marks the run as an error carrying the calculator's message.
        if (calc.Failed())
            state.SkipWithError(calc.ErrorText().c_str());
    }
    // kIsRate divides the iteration count by the elapsed time, so 2,000,000 iterations in 4 s
    // report 500,000 evals/s.
    state.counters["evals/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The label carries the formula's length in characters.
    state.SetLabel(std::to_string(std::string(kFormula).size()) + " characters");
}
BENCHMARK(BM_EvaluateFormula);

void BM_ExecuteScript(benchmark::State &state)
{
    vellum::core::TCalcul calc;
    vellum::core::TInterpreter interpreter;
    // The interpreter reaches the calculator through this pointer. calc is declared first, so it
    // outlives the interpreter.
    interpreter.Calcul = &calc;
    interpreter.Script = kScript;
    for (auto _ : state) {
        // The variables are loaded again before every run, so each Execute starts from the same
        // five values.
        calc.SetVariablesText(kVariables);
        interpreter.Execute();
        if (interpreter.Failed())
            state.SkipWithError(interpreter.ErrorText().c_str());
    }
    // Runs per second are counted the same way as evals/s above.
    state.counters["runs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExecuteScript);

} // namespace
