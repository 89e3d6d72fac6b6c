// A dBASE table of 10,000,000 records (six fields, ~820 MB) with a production index tag on
// NAME, as a grid uses it: open and show the first rows, jump to the middle, read scattered
// rows, and order by the indexed field. VELLUM_BENCH_RECORDS sets another record count; the
// table is made once under /tmp/vellum-bench-big and kept for later runs.
#include "engine/dbf/dbf_dataset.h"
#include "engine/dbf/dbf_index_writer.h"
#include "engine/dbf/dbf_maintenance.h"
#include "engine/dbf/dbf_table.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

using namespace vellum::engine;
using Clock = std::chrono::steady_clock;

std::int64_t RecordCount()
{
    const char *text = std::getenv("VELLUM_BENCH_RECORDS");
    return text ? std::atoll(text) : 10000000;
}

const std::string kFolder = "/tmp/vellum-bench-big";

std::string TablePath()
{
    return kFolder + "/big" + std::to_string(RecordCount()) + ".dbf";
}

// ID N(10), NAME C(30), CITY C(20), BORN D, SALARY N(12,2), ACTIVE L; names in scrambled order
// so that the NAME order differs from the natural one.
void MakeTable()
{
    static bool made = false;
    const std::string path = TablePath();
    const std::string index = path.substr(0, path.size() - 4) + ".mdx";
    if (made || (std::filesystem::exists(path) && std::filesystem::exists(index)))
        return;
    std::filesystem::create_directories(kFolder);
    static const char *kCities[] = {"Paris", "Rome", "Oslo", "Budapest", "Wien", "Praha"};
    const std::vector<DbfFieldSpec> fields = {{"ID", 'N', 10},        {"NAME", 'C', 30},
                                              {"CITY", 'C', 20},      {"BORN", 'D'},
                                              {"SALARY", 'N', 12, 2}, {"ACTIVE", 'L'}};
    DbfTable::Create(path, DbfFlavor::DBase4, fields, 1252);
    {
        DbfTable table;
        DbfOpenOptions o;
        o.readOnly = false;
        table.Open(path, o);
        const std::int64_t n = RecordCount();
        std::string block;
        char record[128];
        for (std::int64_t i = 0; i < n; ++i) {
            const int length = std::snprintf(
                record, sizeof record, " %10lld%-30s%-20s%04d%02d%02d%12.2f%c",
                static_cast<long long>(i), ("Name " + std::to_string((i * 7919) % n)).c_str(),
                kCities[i % 6], static_cast<int>(1950 + i % 70), static_cast<int>(1 + i % 12),
                static_cast<int>(1 + i % 28), static_cast<double>((i * 31) % 1000000) / 100.0,
                i % 3 ? 'T' : 'F');
            block.append(record, static_cast<std::size_t>(length));
            if (block.size() > (8u << 20) || i == n - 1) {
                table.AppendRawRecords(block, static_cast<std::uint32_t>(
                                                  block.size() / static_cast<std::size_t>(length)));
                block.clear();
            }
        }
    }
    DbfIndexTagKeys tag;
    tag.tag.name = "NAME";
    tag.tag.expression = "NAME";
    tag.tag.keyType = 'C';
    tag.tag.keyLength = 30;
    const std::string bytes = BuildMdxFile({tag}, "big" + std::to_string(RecordCount()));
    std::ofstream(index, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    RegenerateDbfIndexes(path);
    made = true;
}

// Resident memory that no file backs (heap, vectors): what the engine holds beyond the map.
double AnonymousResidentMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("RssAnon:", 0) == 0)
            return std::atof(line.c_str() + 8) / 1024.0;
    return 0;
}

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void OpenReadOnly(DbfDataset &d)
{
    d.SetFileName(TablePath());
    d.SetReadOnly(true);
    d.Open();
}

void ReadRows(const Dataset &d, std::int64_t first, std::int64_t count)
{
    std::size_t seen = 0;
    // As a walk or a grid's first page does: rows by number, not asking for the count.
    for (std::int64_t row = first; row < first + count; ++row)
        for (int f = 0; f < d.FieldCount(); ++f)
            seen += d.ValueAt(row, f).ToText().size();
    benchmark::DoNotOptimize(seen);
}

void BM_BigDbfOpenAndFirst50Rows(benchmark::State &state)
{
    MakeTable();
    for (auto _ : state) {
        const auto start = Clock::now();
        DbfDataset d;
        OpenReadOnly(d);
        ReadRows(d, 0, 50);
        state.SetIterationTime(MillisecondsSince(start) / 1000.0);
        state.counters["identity_view"] = d.IdentityView() ? 1 : 0;
    }
}
BENCHMARK(BM_BigDbfOpenAndFirst50Rows)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_BigDbfValueAtMiddleRightAfterOpen(benchmark::State &state)
{
    MakeTable();
    for (auto _ : state) {
        DbfDataset d;
        OpenReadOnly(d);
        const auto start = Clock::now();
        benchmark::DoNotOptimize(d.ValueAt(RecordCount() / 2, 1).ToText());
        state.SetIterationTime(MillisecondsSince(start) / 1000.0);
    }
}
BENCHMARK(BM_BigDbfValueAtMiddleRightAfterOpen)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(5);

void BM_BigDbf1000ScatteredRows(benchmark::State &state)
{
    MakeTable();
    std::mt19937_64 random(42);
    for (auto _ : state) {
        const double before = AnonymousResidentMb();
        DbfDataset d;
        OpenReadOnly(d);
        const auto start = Clock::now();
        for (int i = 0; i < 1000; ++i)
            ReadRows(
                d, static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(RecordCount())),
                1);
        state.SetIterationTime(MillisecondsSince(start) / 1000.0);
        state.counters["anon_rss_mb_added"] = AnonymousResidentMb() - before;
    }
}
BENCHMARK(BM_BigDbf1000ScatteredRows)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_BigDbfOrderByIndexedNameFirst50Rows(benchmark::State &state)
{
    MakeTable();
    for (auto _ : state) {
        const auto start = Clock::now();
        DbfDataset d;
        OpenReadOnly(d);
        d.SetIndexFieldNames("NAME");
        ReadRows(d, 0, 50);
        state.SetIterationTime(MillisecondsSince(start) / 1000.0);
    }
}
BENCHMARK(BM_BigDbfOrderByIndexedNameFirst50Rows)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
