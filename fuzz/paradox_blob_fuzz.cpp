// Reads arbitrary bytes as a Paradox blob file (.mb): the first 64 bytes give eight blob
// pointers (offset, length) to read, the rest is the file; then adds a small and a large blob
// and writes them out.
#include "engine/error.h"
#include "engine/paradox/paradox_blob_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 64)
        return 0;
    static const std::string path = [] {
        const std::string d = "/tmp/vellum-fuzz-paradox-mb-" + std::to_string(getpid());
        std::filesystem::create_directories(d);
        return d + "/t.mb";
    }();
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 64, 1, size - 64, f);
        std::fclose(f);
    }
    using namespace vellum::engine;
    try {
        ParadoxBlobFile blobs;
        blobs.Open(path);
        for (int i = 0; i < 8; ++i) {
            std::uint32_t pointer[2];
            std::memcpy(pointer, data + i * 8, 8);
            try {
                (void)blobs.Read(pointer[0], pointer[1]);
            } catch (const Error &) {
            }
        }
        blobs.Add(std::string(100, 's'));
        blobs.Add(std::string(5000, 'l'));
        blobs.Flush();
    } catch (const Error &) {
    }
    return 0;
}
