// Finding, replacing and removing duplicates in a dBASE table of 1,000,000 records (ID N(10),
// NAME C(30) all different, CITY C(20) of six values): FindNext without a match, ReplaceAll
// in one text field, duplicate removal by one key.
#include "core/datasources/duplicate_removal.h"
#include "core/grids/find_repl_fields.h"
#include "engine/dbf/dbf_dataset.h"
#include "engine/dbf/dbf_table.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace vellum;

constexpr int kRecords = 1000000;
const std::string kSource = "/tmp/vellum-bench-frep-1m.dbf";
const std::string kWork = "/tmp/vellum-bench-frep-work.dbf";

void MakeSource()
{
    static bool made = false;
    if (made)
        return;
    static const char *kCities[] = {"Paris", "Rome", "Oslo", "Budapest", "Wien", "Praha"};
    engine::DbfTable::Create(kSource, engine::DbfFlavor::DBase3,
                             {{"ID", 'N', 10}, {"NAME", 'C', 30}, {"CITY", 'C', 20}}, 1252);
    engine::DbfTable table;
    engine::DbfOpenOptions o;
    o.readOnly = false;
    table.Open(kSource, o);
    std::string block;
    char record[128];
    for (int i = 0; i < kRecords; ++i) {
        const int length = std::snprintf(
            record, sizeof record, " %10d%-30s%-20s", i,
            ("Name " + std::to_string((i * 7919LL) % kRecords)).c_str(), kCities[i % 6]);
        block.append(record, static_cast<std::size_t>(length));
        if (block.size() > (8u << 20) || i == kRecords - 1) {
            table.AppendRawRecords(
                block, static_cast<std::uint32_t>(block.size() / static_cast<std::size_t>(length)));
            block.clear();
        }
    }
    made = true;
}

// A fresh copy of the table to change, opened for writing.
void OpenWorkCopy(engine::DbfDataset &d)
{
    std::filesystem::copy_file(kSource, kWork, std::filesystem::copy_options::overwrite_existing);
    d.SetFileName(kWork);
    d.Open();
}

// From the first record to the end without a match (arg: 1 ignoring case, 0 exactly).
void BM_FindNextWithoutMatch(benchmark::State &state)
{
    MakeSource();
    engine::DbfDataset d;
    d.SetFileName(kSource);
    d.SetReadOnly(true);
    d.Open();
    core::TDBFindReplFields fr;
    fr.SetDataset(&d);
    fr.SetFindNames({"NAME|no such name"});
    fr.Find_PartialKey = true;
    fr.Find_CaseInsensitive = state.range(0) == 1;
    bool stop = false;
    fr.OnProgress = [&](core::TFRFindModes, bool &s) { s = stop; };
    for (auto _ : state) {
        d.First();
        benchmark::DoNotOptimize(fr.FindNext());
    }
}
BENCHMARK(BM_FindNextWithoutMatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// "Name" becomes "N." in every record's NAME (arg: 1 ignoring case, 0 exactly).
void BM_ReplaceAllInOneField(benchmark::State &state)
{
    MakeSource();
    for (auto _ : state) {
        state.PauseTiming();
        engine::DbfDataset d;
        OpenWorkCopy(d);
        state.ResumeTiming();
        core::TDBFindReplFields fr;
        fr.SetDataset(&d);
        fr.SetFindNames({"NAME|Name|N."});
        fr.Find_CaseInsensitive = state.range(0) == 1;
        const core::ReplaceAllResult r = fr.ReplaceAll();
        d.Close();
        state.counters["changed"] = static_cast<double>(r.changed);
    }
    std::remove(kWork.c_str());
}
BENCHMARK(BM_ReplaceAllInOneField)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// By CITY (six keys: all but six records removed) and by NAME (all different: none removed).
void BM_RemoveDuplicates(benchmark::State &state)
{
    MakeSource();
    const char *key = state.range(0) == 0 ? "CITY" : "NAME";
    for (auto _ : state) {
        state.PauseTiming();
        engine::DbfDataset d;
        OpenWorkCopy(d);
        state.ResumeTiming();
        const std::int64_t removed = core::RemoveDuplicateRecords(d, {key});
        d.Close();
        state.counters["removed"] = static_cast<double>(removed);
    }
    std::remove(kWork.c_str());
}
BENCHMARK(BM_RemoveDuplicates)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
