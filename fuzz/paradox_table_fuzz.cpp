// Opens arbitrary bytes as a Paradox table with a blob file and reads every field of every
// record, then opens it for writing, moves its first record to the end and writes it out.
// The first four bytes give the length of the table part; the rest is the .mb file.
#include "engine/error.h"
#include "engine/paradox/paradox_table.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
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
    if (size < 4)
        return 0;
    static const std::string dir = [] {
        std::string d = "/tmp/vellum-fuzz-paradox-" + std::to_string(getpid());
        std::filesystem::create_directories(d);
        return d;
    }();
    std::uint32_t tableSize;
    std::memcpy(&tableSize, data, 4);
    data += 4;
    size -= 4;
    tableSize = static_cast<std::uint32_t>(std::min<size_t>(tableSize, size));
    WriteFile(dir + "/t.db", data, tableSize);
    WriteFile(dir + "/t.mb", data + tableSize, size - tableSize);
    using namespace vellum::engine;
    try {
        ParadoxTable t;
        t.Open(dir + "/t.db");
        Value v;
        for (std::uint32_t r = 0; r < t.RecordCount(); ++r)
            for (int i = 0; i < static_cast<int>(t.fields().size()); ++i) {
                try {
                    t.DecodeValue(t.RecordBytes(r), i, v);
                } catch (const Error &) {
                }
            }
        if (t.RecordCount() == 0)
            return 0;
        ParadoxTable w;
        w.Open(dir + "/t.db", 437, true);
        const std::string record(w.RecordBytes(0));
        w.Remove(0);
        w.Add(record);
        w.Flush();
    } catch (const Error &) {
    }
    return 0;
}
