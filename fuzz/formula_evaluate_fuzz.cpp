// Evaluates arbitrary bytes as a formula (twice: parsed, then from the cache). Bytes before a
// NUL, if any, are the variable lines.
#include "core/formula/calcul.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view input(reinterpret_cast<const char *>(data), size);
    vellum::core::TCalcul calc;
    const std::size_t nul = input.find('\0');
    if (nul != std::string_view::npos) {
        calc.SetVariablesText(input.substr(0, nul));
        input.remove_prefix(nul + 1);
    } else {
        calc.SetVariablesText("a=1\nb=2.5\ns=\"text\"\nd=\"2024/02/29 10:00\"\nset=\"[1,2]\"");
    }
    calc.Formula = std::string(input);
    for (int i = 0; i < 2; ++i) {
        calc.Evaluate();
        if (calc.Failed() && calc.ErrorText().empty())
            __builtin_trap();
    }
    return 0;
}
