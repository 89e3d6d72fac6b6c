// Runs arbitrary bytes as a formula script against a few variables.
#include "core/formula/calcul.h"
#include "core/formula/interpreter.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vellum::core::TCalcul calc;
    calc.SetVariablesText("a=1\nb=2.5\ns=\"text\"\nresult=\"\"");
    vellum::core::TInterpreter interpreter;
    interpreter.Calcul = &calc;
    interpreter.WhileLimit = 50; // nested loops at the full limit would take hours
    interpreter.Script.assign(reinterpret_cast<const char *>(data), size);
    interpreter.Execute();
    if (interpreter.Failed() && interpreter.ErrorText().empty())
        __builtin_trap();
    return 0;
}
