// An SQLite table of $VELLUM_BENCH_SQL_ROWS rows (default 10,000,000; ID INTEGER PRIMARY KEY,
// NAME, CITY, AMOUNT, DATE, FLAG; an index on NAME), made once in $VELLUM_BENCH_SQL_FILE
// (default /tmp/vellum-bench-table.sqlite): open ordered by NAME and read 50 rows (the order
// runs as ORDER BY on the index), read the row in the middle right after open (a seek on
// the key), and in the NAME order the middle row right after open (it reads the sparse sample
// of the order first) and then far rows of an open dataset (a seek each).
#include "engine/sql/query_dataset.h"
#include "engine/sql/sqlite_connection.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace vellum::engine;

namespace {

std::int64_t Rows()
{
    const char *env = std::getenv("VELLUM_BENCH_SQL_ROWS");
    return env ? std::atoll(env) : 10000000;
}

SqliteConnection &Database()
{
    static std::unique_ptr<SqliteConnection> db = [] {
        const char *env = std::getenv("VELLUM_BENCH_SQL_FILE");
        const std::string path = env ? env : "/tmp/vellum-bench-table.sqlite";
        const bool exists = std::filesystem::exists(path);
        auto made = std::make_unique<SqliteConnection>(
            Alias{"bench", {{"DRIVER", "SQLITE"}, {"DATABASE", path}}});
        SqliteConnection &c = *made;
        c.Connect();
        if (!exists) {
            c.Execute("CREATE TABLE t (ID INTEGER PRIMARY KEY, NAME VARCHAR(20), CITY VARCHAR(20), "
                      "AMOUNT NUMERIC(10,2), DATE DATE, FLAG BOOLEAN)");
            c.Execute(
                "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < ?) "
                "INSERT INTO t SELECT i, 'Name ' || ((i * 7919) % 1000003), 'City' || (i % 97), "
                "(i % 100000) / 100.0, date('2000-01-01', '+' || (i % 9000) || ' days'), i % 2 "
                "FROM s",
                {Value::Int(Rows())});
            c.Execute("CREATE INDEX t_name ON t (NAME)");
        }
        return made;
    }();
    return *db;
}

void OrderedFirstRows(benchmark::State &state)
{
    for (auto _ : state) {
        auto d = Database().OpenTable("t");
        d->Close();
        d->SetOrder({OrderField{"NAME", false, false}});
        d->Open();
        int n = 0;
        for (d->First(); !d->Eof() && n < 50; d->Next(), ++n)
            benchmark::DoNotOptimize(d->FieldValue(1));
    }
}
BENCHMARK(OrderedFirstRows)->Unit(benchmark::kMillisecond);

void MiddleRowAfterOpen(benchmark::State &state)
{
    for (auto _ : state) {
        auto d = Database().OpenTable("t");
        benchmark::DoNotOptimize(d->ValueAt(d->RecordCount() / 2, 1));
    }
}
BENCHMARK(MiddleRowAfterOpen)->Unit(benchmark::kMillisecond);

std::unique_ptr<QueryDataset> OpenOrderedByName()
{
    auto d = Database().OpenTable("t");
    d->Close();
    d->SetOrder({OrderField{"NAME", false, false}});
    d->Open();
    return d;
}

void OrderedMiddleRowAfterOpen(benchmark::State &state)
{
    for (auto _ : state) {
        auto d = OpenOrderedByName();
        benchmark::DoNotOptimize(d->ValueAt(Rows() / 2, 1));
    }
}
BENCHMARK(OrderedMiddleRowAfterOpen)->Unit(benchmark::kMillisecond);

void OrderedFarRows(benchmark::State &state)
{
    auto d = OpenOrderedByName();
    benchmark::DoNotOptimize(d->ValueAt(Rows() / 2, 1));
    std::uint64_t row = static_cast<std::uint64_t>(Rows()) / 2;
    for (auto _ : state) {
        // Rows spread over the table, rarely in a window read before.
        row = (row * 48271 + 12345) % static_cast<std::uint64_t>(Rows());
        benchmark::DoNotOptimize(d->ValueAt(static_cast<std::int64_t>(row), 1));
    }
}
BENCHMARK(OrderedFarRows)->Unit(benchmark::kMillisecond);

} // namespace
