// Script engine speed: an integer loop, a script walking 100,000 records (three fields read,
// two written), and the same work as a per-record row script the way the import/export run
// calls it.
#include "core/script/engine_script_dataset.h"
#include "core/script/script_engine.h"
#include "core/script/script_row_runner.h"
#include "engine/memory_dataset.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace vellum;
using namespace vellum::core::script;

namespace {

// Rows in the source table; also the per-iteration item count reported by both record benchmarks.
constexpr int kRecords = 100000;

std::unique_ptr<engine::MemoryDataset> MakeSource()
{
    // ID runs from 0 to 99,999, NAME is "name " plus that number, and PRICE is half of it; row 7
    // is 7, "name 7", 3.5.
    auto ds = std::make_unique<engine::MemoryDataset>(
        std::vector<engine::FieldDef>{{"ID", engine::FieldType::ftInteger},
                                      {"NAME", engine::FieldType::ftString, 30},
                                      {"PRICE", engine::FieldType::ftFloat}},
        "SOURCE");
    for (int i = 0; i < kRecords; ++i)
        ds->AddRow({engine::Value::Int(i), engine::Value::Str("name " + std::to_string(i)),
                    engine::Value::Float(i * 0.5)});
    ds->Open();
    return ds;
}

// Empty each time it is made, so a run never appends onto rows left by an earlier run.
std::unique_ptr<engine::MemoryDataset> MakeTarget()
{
    auto ds = std::make_unique<engine::MemoryDataset>(
        std::vector<engine::FieldDef>{{"CODE", engine::FieldType::ftString, 40},
                                      {"TOTAL", engine::FieldType::ftFloat}},
        "TARGET");
    ds->Open();
    return ds;
}

void BM_IntegerAdditions(benchmark::State &state)
{
    ScriptEngine engine;
    // Compiled once; each iteration only executes, so compile time is not measured.
    if (!engine.Compile("var i: Integer; s: Int64;\nbegin\n  s := 0;\n"
                        "  for i := 1 to 10000000 do\n    s := s + i;\nend."))
        state.SkipWithError("compile failed");
    for (auto _ : state)
        engine.Execute();
    // Ten million additions per execution, so the reported rate is additions per second.
    state.SetItemsProcessed(state.iterations() * 10000000LL);
}
BENCHMARK(BM_IntegerAdditions)->Unit(benchmark::kMillisecond);

void BM_RecordLoopScript(benchmark::State &state)
{
    auto source = MakeSource();
    ScriptEngine engine;
    EngineScriptDataset sourceDB(*source);
    engine.SetSourceDB(&sourceDB);
    // The script rewinds SourceDB itself with First, so each Execute reads all 100,000 rows again.
    // For row 7 it writes CODE "7:name 7" and TOTAL 7.
    if (!engine.Compile(R"(
var code: string; total: Double;
begin
  SourceDB.First;
  while not SourceDB.Eof do
  begin
    TargetDB.Append;
    code := IntToStr(SourceDB.FieldByName('ID').AsInteger) + ':' + SourceDB.FieldByName('NAME').AsString;
    total := SourceDB.FieldByName('PRICE').AsFloat * 2;
    TargetDB.FieldByName('CODE').AsString := code;
    TargetDB.FieldByName('TOTAL').AsFloat := total;
    TargetDB.Post;
    SourceDB.Next;
  end;
end.)"))
        state.SkipWithError("compile failed");
    for (auto _ : state) {
        // A new target is made and bound outside timing, because each run fills it with 100,000
        // rows.
        state.PauseTiming();
        auto target = MakeTarget();
        EngineScriptDataset targetDB(*target);
        engine.SetTargetDB(&targetDB);
        state.ResumeTiming();
        // A runtime failure becomes a skip, with the engine's error line text as the message.
        if (engine.Execute() != RunResult::Success)
            state.SkipWithError(engine.RuntimeErrorLine().c_str());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RecordLoopScript)->Unit(benchmark::kMillisecond);

void BM_RowScriptPerRecord(benchmark::State &state)
{
    auto source = MakeSource();
    const std::string script = R"(
begin
  TargetDB.Append;
  TargetDB.FieldByName('CODE').AsString :=
    IntToStr(SourceDB.FieldByName('ID').AsInteger) + ':' + SourceDB.FieldByName('NAME').AsString;
  TargetDB.FieldByName('TOTAL').AsFloat := SourceDB.FieldByName('PRICE').AsFloat * 2;
  TargetDB.Post;
end.)";
    for (auto _ : state) {
        state.PauseTiming();
        auto target = MakeTarget();
        // Built outside timing around the new target. The C++ loop below moves the source, and the
        // script, which has no loop of its own, handles only the current record, so the cost of
        // each call is counted for every record.
        ScriptRowRunner runner(source.get(), target.get());
        state.ResumeTiming();
        for (source->First(); !source->Eof(); source->Next())
            runner.Run(script);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RowScriptPerRecord)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
