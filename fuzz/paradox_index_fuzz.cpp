// Checks arbitrary bytes as the primary index (.px) of a small keyed Paradox table of a few
// hundred records (several data blocks, an index of two levels).
#include "engine/error.h"
#include "engine/paradox/paradox_maintenance.h"
#include "engine/paradox/paradox_primary_index.h"
#include "engine/paradox/paradox_table.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace vellum::engine;

namespace {

// Table builds its table only once per process: it creates a keyed file, fills it through a
// separate writable instance, and then opens the static read-only instance that every call gets
// back.
const ParadoxTable &Table(const std::string &dir)
{
    static ParadoxTable table;
    static const bool made = [&] {
        const std::string path = dir + "/k.db";
        ParadoxField id{"ID", ParadoxType::Long, 4, 0, 0};
        ParadoxField name{"NAME", ParadoxType::Alpha, 100, 4, 0};
        ParadoxCreateOptions options;
        // With 1024-byte blocks, 400 records fill several data blocks, so the primary index needs
        // a second level.
        options.blockSize = 1024;
        // The first field, ID, is the key.
        options.keyFields = 1;
        CreateParadoxTable(path, {id, name}, options);
        {
            ParadoxTable t;
            t.Open(path, 437, true);
            for (int i = 0; i < 400; ++i)
                t.Add(t.EncodeRecord({Value::Int(i * 3), Value::Str("n")}));
            t.Flush();
        }
        table.Open(path);
        return true;
    }();
    (void)made;
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The per-process directory is created once.
    static const std::string dir = [] {
        std::string d = "/tmp/vellum-fuzz-paradox-px-" + std::to_string(getpid());
        std::filesystem::create_directories(d);
        return d;
    }();
    const ParadoxTable &table = Table(dir);
    const std::string px = dir + "/fuzz.px";
    if (FILE *f = std::fopen(px.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    try {
        // Only the fuzzed .px file changes between calls; the table it is checked against stays as
        // built.
        CheckParadoxPrimaryIndex(table, px);
    } catch (const Error &) {
    }
    return 0;
}
