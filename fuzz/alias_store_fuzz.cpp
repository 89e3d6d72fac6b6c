// Reads arbitrary bytes as an alias file and resolves and writes back what it read.
#include "engine/alias_store.h"
#include "engine/error.h"
#include "engine/file_io.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vellum::engine;
    static const std::string path = "/tmp/vellum-fuzz-aliases-" + std::to_string(getpid());
    try {
        WriteFileAtomically(path, std::string_view(reinterpret_cast<const char *>(data), size));
        AliasStore store = AliasStore::Load(path);
        for (const std::string &name : store.Names())
            store.Resolve(name);
        store.Save(path);
        AliasStore::Load(path);
    } catch (const Error &) {
    }
    std::remove(path.c_str());
    return 0;
}
