// Benchmark: walking a 1,000,000-record Paradox table (11 fields of every common kind) with
// every field read, and appending 1,000,000 records to a keyed table through the dataset. The
// records are those of a real sample table.
#include "engine/field.h"
#include "engine/paradox/paradox_dataset.h"
#include "engine/paradox/paradox_maintenance.h"
#include "engine/paradox/paradox_table.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace vellum::engine;

namespace {

// Record count written into the generated table's header and appended by BM_ParadoxAppend; the
// sample's records are repeated cyclically to reach it.
constexpr std::uint32_t kRecords = 1000000;

// Stores the low 16 bits of v little-endian at s[at] and s[at + 1]; any higher bits are dropped.
void Put16(std::string &s, std::size_t at, std::uint32_t v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

const std::string &BigTable()
{
    // Built once per process by the static initializer; every later call returns the same
    // temporary path without rewriting the file, and the file stays in the temp directory.
    static const std::string path = [] {
        const std::string sample = std::string(VELLUM_BENCH_DATA_DIR) + "/paradox/ORDERS.DB";
        ParadoxTable t;
        t.Open(sample);
        const auto &h = t.header();
        std::ifstream in(sample, std::ios::binary);
        // The sample's header bytes are copied unchanged and only the count fields below are
        // patched, so the field definitions stay those of the sample.
        std::string header(static_cast<std::size_t>(h.headerSize), '\0');
        in.read(header.data(), h.headerSize);
        // Six bytes at the start of each block come before its records. For example, a 2048-byte
        // block with 100-byte records gives perBlock = 2042 / 100 = 20 and blocks = 50,000,
        // rounded up so that a partial last block still counts.
        const std::uint32_t perBlock = (h.blockSize - 6) / h.recordSize;
        const std::uint32_t blocks = (kRecords + perBlock - 1) / perBlock;
        // kRecords goes into bytes 6 to 9 as a little-endian 32-bit number.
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
            // Cleared on every pass so that a short last block has zeros after its records, not
            // bytes left over from the previous block.
            std::fill(block.begin(), block.end(), '\0');
            // Every block is full except possibly the last, which takes whatever remains of
            // kRecords.
            const std::uint32_t n = std::min(perBlock, kRecords - written);
            // The block header holds b + 1 (0 on the last block), then b - 1, then the offset of
            // the block's last record from its first; 20 records of 100 bytes give 1900.
            Put16(block, 0, b == blocks ? 0 : b + 1);
            Put16(block, 2, b - 1);
            Put16(block, 4, (n - 1) * static_cast<std::uint32_t>(h.recordSize));
            for (std::uint32_t i = 0; i < n; ++i) {
                // Record indexes wrap around the sample, so the large table is the sample
                // repeated.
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
        // A fresh dataset on each iteration, so the time to open is part of the measurement.
        ParadoxDataset d;
        d.SetFileName(path);
        d.Open();
        std::int64_t nonNull = 0;
        // Counting the non-null fields forces every field of every record to be read;
        // DoNotOptimize then keeps the sum from being discarded.
        for (d.First(); !d.Eof(); d.Next())
            for (int i = 0; i < d.FieldCount(); ++i)
                nonNull += d.FieldAt(i).IsNull() ? 0 : 1;
        benchmark::DoNotOptimize(nonNull);
        state.counters["records"] = static_cast<double>(d.RecordCount());
    }
}
BENCHMARK(BM_ParadoxWalkAllFields)->Unit(benchmark::kMillisecond)->Iterations(3);

// Appends kRecords records (the sample's values with increasing order numbers, the key) in
// one batch: every field set through the dataset, blocks filled and written, the primary
// index built at the end.
void BM_ParadoxAppend(benchmark::State &state)
{
    const std::string sample = std::string(VELLUM_BENCH_DATA_DIR) + "/paradox/ORDERS.DB";
    ParadoxTable source;
    source.Open(sample);
    // The sample's values are decoded once, outside timing; each emplace_back adds the slot that
    // DecodeValue fills for field i.
    std::vector<std::vector<Value>> values(source.RecordCount());
    for (std::uint32_t r = 0; r < source.RecordCount(); ++r)
        for (int i = 0; i < static_cast<int>(source.fields().size()); ++i)
            source.DecodeValue(source.RecordBytes(r), i, values[r].emplace_back());
    const std::string path =
        (std::filesystem::temp_directory_path() / "vellum_bench_append.db").string();
    ParadoxCreateOptions options;
    options.keyFields = 1;
    for (auto _ : state) {
        // Creating the empty table is left out of the measured time, and recreating it on each
        // iteration means every run appends to an empty file.
        state.PauseTiming();
        CreateParadoxTable(path, source.fields(), options);
        state.ResumeTiming();
        ParadoxDataset d;
        d.SetFileName(path);
        d.Open();
        d.BeginBatch();
        for (std::uint32_t r = 0; r < kRecords; ++r) {
            const auto &row = values[r % values.size()];
            d.Append();
            // The loop below starts at field 1, so the sample's own value for field 0 is never
            // used; r + 1 gives the keys 1 to 1,000,000 with no repeats.
            d.FieldAt(0).SetAsFloat(r + 1.0);
            for (int i = 1; i < d.FieldCount(); ++i)
                d.FieldAt(i).SetValue(row[static_cast<std::size_t>(i)]);
            d.Post();
        }
        d.EndBatch();
        state.counters["records"] = static_cast<double>(d.RecordCount());
        d.Close();
    }
    // Removed once, after all iterations.
    DeleteParadoxTable(path);
}
BENCHMARK(BM_ParadoxAppend)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
