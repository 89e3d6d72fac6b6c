// Reads arbitrary bytes as an ASCII table schema and, when it parses, reads a data file
// through it: the input up to the first NUL byte is the .sch file, the rest the .txt file.
#include "engine/ascii/ascii_dataset.h"
#include "engine/ascii/ascii_schema.h"
#include "engine/error.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

void WriteFile(const std::string &path, const uint8_t *data, size_t size)
{
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vellum::engine;
    static const std::string base = "/tmp/vellum-fuzz-ascii-" + std::to_string(getpid());
    const auto *nul = static_cast<const uint8_t *>(std::memchr(data, 0, size));
    const size_t schemaSize = nul ? static_cast<size_t>(nul - data) : size;
    try {
        const AsciiSchema schema = ParseAsciiSchema(
            std::string_view(reinterpret_cast<const char *>(data), schemaSize), base + ".sch");
        ParseAsciiSchema(FormatAsciiSchema(schema), base + ".sch", schema.tableName);
    } catch (const Error &) {
        return 0;
    }
    WriteFile(base + ".sch", data, schemaSize);
    const size_t rest = nul ? size - schemaSize - 1 : 0;
    WriteFile(base + ".txt", nul ? nul + 1 : data, rest);
    AsciiDataset t;
    t.SetFileName(base + ".txt");
    t.SetReadOnly(true);
    try {
        t.Open();
        std::string text;
        for (t.First(); !t.Eof(); t.Next())
            for (int i = 0; i < t.FieldCount(); ++i)
                t.FieldAt(i).GetText(text);
    } catch (const Error &) {
    }
    return 0;
}
