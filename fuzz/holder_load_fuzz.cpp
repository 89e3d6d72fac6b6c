// Loads arbitrary bytes as a plain and as an encrypted holder file, then reads them back.
#include "core/string_holder.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The process id keeps parallel fuzzing processes on separate files.
    static const std::string path = "/tmp/vellum-fuzz-holder-" + std::to_string(getpid());
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    // The same bytes are loaded once as a plain file and once as an encrypted file; a load that
    // fails skips the reads.
    for (bool encrypted : {false, true}) {
        vellum::core::TStringHolder h;
        h.SeparateChar = '|';
        if (!h.LoadFromFile(path, encrypted))
            continue;
        vellum::core::TStringHolder::Lines names, body;
        h.GetSections(names);
        for (const std::string &name : names) {
            h.ReadSection(name, body);
            h.ReadString(name, "KEY", "");
            // Writing into each section comes after that section is read, and the names were
            // gathered before the loop.
            h.WriteString(name, "KEY", "v");
        }
        // GetField and SetField run only when there is at least one string.
        if (!h.Strings().empty()) {
            h.GetField(0, 2);
            h.SetField(0, 1, "x");
        }
        h.ClearSection("Z");
    }
    return 0;
}
