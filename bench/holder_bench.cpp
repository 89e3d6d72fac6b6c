// Loading and saving a large encrypted project file.
#include "core/string_holder.h"

#include <benchmark/benchmark.h>

#include <cstdio>

static vellum::core::TStringHolder MakeHolder(int lines)
{
    vellum::core::TStringHolder h;
    for (int i = 0; i < lines; ++i)
        h.Strings().push_back("KEY" + std::to_string(i) + " = value of line " + std::to_string(i));
    return h;
}

// Each iteration saves with encryption and loads into a new holder, so the whole round trip is
// timed. The file is deleted once the run ends.
static void BM_SaveLoadEncrypted(benchmark::State &state)
{
    const auto h = MakeHolder(static_cast<int>(state.range(0)));
    const std::string path = "/tmp/vellum-bench-holder.vpj";
    for (auto _ : state) {
        h.SaveToFile(path, true);
        vellum::core::TStringHolder back;
        back.LoadFromFile(path, true);
        benchmark::DoNotOptimize(back.Strings().size());
    }
    std::remove(path.c_str());
}
// The benchmark runs at 1,000 and 10,000 lines.
BENCHMARK(BM_SaveLoadEncrypted)->Arg(1000)->Arg(10000);
