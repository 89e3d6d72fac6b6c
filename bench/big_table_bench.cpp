// A dBASE table of 10,000,000 records (six fields, ~820 MB) with a production index tag on
// NAME, as a grid uses it: open and show the first rows, jump to the middle, read scattered
// rows, and order by the indexed field. VELLUM_BENCH_RECORDS sets another record count; the
// table is made once under /tmp/vellum-bench-big and kept for later runs.
#include "big_table.h"
#include "engine/dbf/dbf_dataset.h"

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
using namespace vellum::bench;
using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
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
    MakeBigTable();
    for (auto _ : state) {
        const auto start = Clock::now();
        DbfDataset d;
        OpenBigTableReadOnly(d);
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
    MakeBigTable();
    for (auto _ : state) {
        DbfDataset d;
        OpenBigTableReadOnly(d);
        const auto start = Clock::now();
        benchmark::DoNotOptimize(d.ValueAt(BigTableRecordCount() / 2, 1).ToText());
        state.SetIterationTime(MillisecondsSince(start) / 1000.0);
    }
}
BENCHMARK(BM_BigDbfValueAtMiddleRightAfterOpen)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(5);

void BM_BigDbf1000ScatteredRows(benchmark::State &state)
{
    MakeBigTable();
    std::mt19937_64 random(42);
    for (auto _ : state) {
        const double before = AnonymousResidentMb();
        DbfDataset d;
        OpenBigTableReadOnly(d);
        const auto start = Clock::now();
        for (int i = 0; i < 1000; ++i)
            ReadRows(d,
                     static_cast<std::int64_t>(random() %
                                               static_cast<std::uint64_t>(BigTableRecordCount())),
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
    MakeBigTable();
    for (auto _ : state) {
        const auto start = Clock::now();
        DbfDataset d;
        OpenBigTableReadOnly(d);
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
