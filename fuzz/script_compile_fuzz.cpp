// Compiles arbitrary text as a script (with includes answered from the same text) and lists
// what compiles; the compiler must report errors, never crash or hang.
#include "core/script/script_engine.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    vellum::core::script::ScriptEngine engine;
    engine.SetIncludeHandler([&](const std::string &name) {
        if (name == "missing.inc")
            throw std::runtime_error("not found");
        return text.substr(0, text.size() / 2);
    });
    if (engine.Compile(text))
        engine.Disassemble();
    return 0;
}
