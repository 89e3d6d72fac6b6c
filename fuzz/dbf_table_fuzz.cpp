// Reads arbitrary bytes as a dBASE/FoxPro table, with and without a memo file beside it: the
// first byte picks the memo form, the input is split at the first "\n--memo--\n" into table and
// memo bytes. Every record and field is decoded.
#include "engine/dbf/dbf_dataset.h"
#include "engine/error.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

void Write(const std::string &path, const std::string &bytes)
{
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string base = "/tmp/vellum-fuzz-dbf-" + std::to_string(getpid());
    const std::string input(reinterpret_cast<const char *>(data), size);
    const std::string marker = "\n--memo--\n";
    const auto split = input.find(marker);
    const std::string table = input.substr(0, split);
    const std::string memo =
        split == std::string::npos ? std::string() : input.substr(split + marker.size());
    std::remove((base + ".dbt").c_str());
    std::remove((base + ".fpt").c_str());
    Write(base + ".dbf", table);
    if (split != std::string::npos) {
        Write(base + ".dbt", memo);
        Write(base + ".fpt", memo);
    }
    vellum::engine::DbfDataset ds;
    ds.SetFileName(base + ".dbf");
    ds.SetReadOnly(true);
    ds.SetShowDeleted(size % 2 == 0);
    try {
        ds.Open();
        int walked = 0;
        for (ds.First(); !ds.Eof() && walked < 10000; ds.Next(), ++walked)
            for (int i = 0; i < ds.FieldCount(); ++i) {
                try {
                    ds.FieldAt(i).AsString();
                } catch (const vellum::engine::Error &) {
                }
            }
    } catch (const vellum::engine::Error &) {
    }
    return 0;
}
