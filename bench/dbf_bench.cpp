// A dBASE table of 1,000,000 records with six fields (ID N(10), NAME C(30), CITY C(20), BORN D,
// SALARY N(12,2), ACTIVE L): walk reading every field, append from another dataset, sort in
// place by one text field; resident memory and file size as counters.
#include "engine/dbf/dbf_dataset.h"
#include "engine/dbf/dbf_index_writer.h"
#include "engine/dbf/dbf_maintenance.h"
#include "engine/dbf/dbf_table.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace vellum::engine;

constexpr int kRecords = 1000000;
// The file is shared by every benchmark below, which either open it read-only or copy it before
// changing anything.
const std::string kSource = "/tmp/vellum-bench-1m.dbf";

// These are the same six fields as the big table. The append benchmark copies values by field
// number, so source and target both rely on this order.
const std::vector<DbfFieldSpec> kFields = {{"ID", 'N', 10},        {"NAME", 'C', 30},
                                           {"CITY", 'C', 20},      {"BORN", 'D'},
                                           {"SALARY", 'N', 12, 2}, {"ACTIVE", 'L'}};

// The file is rebuilt once per process whether or not it exists already. The static flag only
// stops later benchmarks in the same run from rebuilding it.
void MakeSource()
{
    static bool made = false;
    if (made)
        return;
    static const char *kCities[] = {"Paris", "Rome", "Oslo", "Budapest", "Wien", "Praha"};
    DbfTable::Create(kSource, DbfFlavor::DBase3, kFields, 1252);
    DbfTable table;
    DbfOpenOptions o;
    o.readOnly = false;
    table.Open(kSource, o);
    std::string block;
    char record[128];
    // The LL suffix keeps i * 7919 in 64 bits. As an int it would overflow from i = 271,182 on,
    // while the largest product here is about 7.9 billion.
    for (int i = 0; i < kRecords; ++i) {
        const int length =
            std::snprintf(record, sizeof record, " %10d%-30s%-20s%04d%02d%02d%12.2f%c", i,
                          ("Name " + std::to_string((i * 7919LL) % kRecords)).c_str(),
                          kCities[i % 6], 1950 + i % 70, 1 + i % 12, 1 + i % 28,
                          static_cast<double>((i * 31LL) % 1000000) / 100.0, i % 3 ? 'T' : 'F');
        block.append(record, static_cast<std::size_t>(length));
        // Blocks are flushed once they pass 8 MiB, plus the tail at the last record. The per-block
        // count is valid because each record is the same 82 bytes.
        if (block.size() > (8u << 20) || i == kRecords - 1) {
            table.AppendRawRecords(
                block, static_cast<std::uint32_t>(block.size() / static_cast<std::size_t>(length)));
            block.clear();
        }
    }
    made = true;
}

// The second number in statm is the resident set in pages. Multiplying by the page size in KiB
// turns 50,000 pages of 4096 bytes into 200,000 KB. The result stays 0 when the file can't be
// opened or parsed.
long ResidentKb()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Every field of every record decoded into its typed value, or also turned into text.
void Walk(benchmark::State &state, bool asText)
{
    MakeSource();
    std::string text;
    for (auto _ : state) {
        // A fresh read-only dataset is opened each iteration, so opening is part of the timed
        // work.
        DbfDataset ds;
        ds.SetFileName(kSource);
        ds.SetReadOnly(true);
        ds.Open();
        std::size_t seen = 0;
        for (ds.First(); !ds.Eof(); ds.Next())
            for (int i = 0; i < ds.FieldCount(); ++i) {
                if (asText) {
                    ds.FieldAt(i).GetText(text);
                    seen += text.size();
                } else {
                    // The value's kind is summed only so each decoded value is used. DoNotOptimize
                    // below keeps the sum alive.
                    seen += static_cast<std::size_t>(ds.FieldAt(i).GetValue().kind());
                }
            }
        benchmark::DoNotOptimize(seen);
        // This is overwritten each iteration, so the report shows resident memory after the last
        // walk.
        state.counters["rss_kb"] = static_cast<double>(ResidentKb());
    }
    // Integer division rounds the file size down to whole KiB.
    state.counters["file_kb"] = static_cast<double>(std::filesystem::file_size(kSource) / 1024);
}

void BM_DbfWalkAllFields(benchmark::State &state)
{
    Walk(state, false);
}
BENCHMARK(BM_DbfWalkAllFields)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DbfWalkAllFieldsAsText(benchmark::State &state)
{
    Walk(state, true);
}
BENCHMARK(BM_DbfWalkAllFieldsAsText)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DbfAppendFromDataset(benchmark::State &state)
{
    MakeSource();
    const std::string target = "/tmp/vellum-bench-1m-copy.dbf";
    for (auto _ : state) {
        // The target is created at the start of each iteration and opened without SetReadOnly, so
        // appends can be written to it.
        DbfTable::Create(target, DbfFlavor::DBase3, kFields, 1252);
        DbfDataset source, dest;
        source.SetFileName(kSource);
        source.SetReadOnly(true);
        source.Open();
        dest.SetFileName(target);
        dest.Open();
        dest.BeginBatch();
        for (source.First(); !source.Eof(); source.Next()) {
            dest.Append();
            for (int i = 0; i < source.FieldCount(); ++i)
                dest.FieldAt(i).SetValue(source.FieldAt(i).GetValue());
            dest.Post();
        }
        dest.EndBatch();
        state.counters["rss_kb"] = static_cast<double>(ResidentKb());
    }
    // The copy is removed only after the loop, once the counters are taken.
    std::remove(target.c_str());
}
BENCHMARK(BM_DbfAppendFromDataset)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DbfSortByName(benchmark::State &state)
{
    MakeSource();
    const std::string target = "/tmp/vellum-bench-1m-sort.dbf";
    for (auto _ : state) {
        // The copy is kept out of the timing, so only SortDbfTable is measured, each time on a
        // fresh unsorted file.
        state.PauseTiming();
        std::filesystem::copy_file(kSource, target,
                                   std::filesystem::copy_options::overwrite_existing);
        state.ResumeTiming();
        SortDbfTable(target, {{"NAME", false, true}}, false);
        state.counters["rss_kb"] = static_cast<double>(ResidentKb());
    }
    std::remove(target.c_str());
}
BENCHMARK(BM_DbfSortByName)->Unit(benchmark::kMillisecond)->Iterations(1);

// Tags on a text expression, a number and a date; arg 0 a compound index, 1 a multiple one.
void BM_DbfRegenerateIndexes(benchmark::State &state)
{
    MakeSource();
    // Arg 0 writes a .cdx file and arg 1 a .mdx named after the table, both beside the copied
    // table.
    const bool cdx = state.range(0) == 0;
    const std::string target = "/tmp/vellum-bench-1m-index.dbf";
    const std::string index = std::string("/tmp/vellum-bench-1m-index") + (cdx ? ".cdx" : ".mdx");
    std::vector<DbfIndexTagKeys> tags(3);
    const char *names[] = {"NAME", "ID", "BORN"};
    const char *expressions[] = {"UPPER(NAME)", "ID", "BORN"};
    const char types[] = {'C', 'N', 'D'};
    // The ID tag's key is 8 bytes in the compound file and 12 in the multiple one. The NAME and
    // BORN lengths are the same in both.
    const int lengths[] = {30, cdx ? 8 : 12, 8};
    for (std::size_t i = 0; i < tags.size(); ++i) {
        tags[i].tag.name = names[i];
        tags[i].tag.expression = expressions[i];
        tags[i].tag.keyType = types[i];
        tags[i].tag.keyLength = lengths[i];
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(kSource, target,
                                   std::filesystem::copy_options::overwrite_existing);
        // The index file holding the three tag definitions is written while timing is paused, so
        // only RegenerateDbfIndexes is timed.
        if (FILE *f = std::fopen(index.c_str(), "wb")) {
            const std::string bytes =
                cdx ? BuildCdxFile(tags) : BuildMdxFile(tags, "vellum-bench-1m-index");
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        state.ResumeTiming();
        RegenerateDbfIndexes(target);
        state.counters["rss_kb"] = static_cast<double>(ResidentKb());
        // This size is read after regeneration and rounded down to whole KiB.
        state.counters["index_kb"] = static_cast<double>(std::filesystem::file_size(index) / 1024);
    }
    std::remove(target.c_str());
    std::remove(index.c_str());
}
// There are two runs, one for each index format.
BENCHMARK(BM_DbfRegenerateIndexes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
