// Benchmark: walking a 1,000,000-record Paradox table (11 fields of every common kind) with
// every field read. The table is made from the records of a real sample table.
#include "engine/field.h"
#include "engine/paradox/paradox_dataset.h"
#include "engine/paradox/paradox_table.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace vellum::engine;

namespace {

constexpr std::uint32_t kRecords = 1000000;

void Put16(std::string &s, std::size_t at, std::uint32_t v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

const std::string &BigTable()
{
    static const std::string path = [] {
        const std::string sample = std::string(VELLUM_BENCH_DATA_DIR) + "/paradox/ORDERS.DB";
        ParadoxTable t;
        t.Open(sample);
        const auto &h = t.header();
        std::ifstream in(sample, std::ios::binary);
        std::string header(static_cast<std::size_t>(h.headerSize), '\0');
        in.read(header.data(), h.headerSize);
        const std::uint32_t perBlock = (h.blockSize - 6) / h.recordSize;
        const std::uint32_t blocks = (kRecords + perBlock - 1) / perBlock;
        header[6] = static_cast<char>(kRecords & 0xFF);
        header[7] = static_cast<char>((kRecords >> 8) & 0xFF);
        header[8] = static_cast<char>((kRecords >> 16) & 0xFF);
        header[9] = static_cast<char>((kRecords >> 24) & 0xFF);
        Put16(header, 0x0A, blocks);
        Put16(header, 0x0C, blocks);
        Put16(header, 0x0E, 1);
        Put16(header, 0x10, blocks);
        const std::string out =
            (std::filesystem::temp_directory_path() / "vellum_bench_paradox.db").string();
        std::ofstream f(out, std::ios::binary | std::ios::trunc);
        f << header;
        std::uint32_t written = 0;
        std::string block(static_cast<std::size_t>(h.blockSize), '\0');
        for (std::uint32_t b = 1; b <= blocks; ++b) {
            std::fill(block.begin(), block.end(), '\0');
            const std::uint32_t n = std::min(perBlock, kRecords - written);
            Put16(block, 0, b == blocks ? 0 : b + 1);
            Put16(block, 2, b - 1);
            Put16(block, 4, (n - 1) * static_cast<std::uint32_t>(h.recordSize));
            for (std::uint32_t i = 0; i < n; ++i) {
                const auto rec = t.RecordBytes((written + i) % t.RecordCount());
                block.replace(6 + i * static_cast<std::size_t>(h.recordSize), rec.size(), rec);
            }
            written += n;
            f.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        return out;
    }();
    return path;
}

void BM_ParadoxWalkAllFields(benchmark::State &state)
{
    const std::string &path = BigTable();
    for (auto _ : state) {
        ParadoxDataset d;
        d.SetFileName(path);
        d.Open();
        std::int64_t nonNull = 0;
        for (d.First(); !d.Eof(); d.Next())
            for (int i = 0; i < d.FieldCount(); ++i)
                nonNull += d.FieldAt(i).IsNull() ? 0 : 1;
        benchmark::DoNotOptimize(nonNull);
        state.counters["records"] = static_cast<double>(d.RecordCount());
    }
}
BENCHMARK(BM_ParadoxWalkAllFields)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
