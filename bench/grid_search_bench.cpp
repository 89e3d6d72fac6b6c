// Typing a search in the search grid, timed from the timer's tick to the located row:
// on an indexed column of an SQLite table of $VELLUM_BENCH_SEARCH_ROWS rows (default
// 1,000,000) and on an unindexed column of a dBASE table of as many records (the first search
// orders the table, later ones find the row in that order). The tables are made once in
// /tmp (vellum-bench-search.sqlite, vellum-bench-search.dbf). Prints the figures.
#include "core/grids/search_grid_model.h"
#include "engine/dbf/dbf_dataset.h"
#include "engine/dbf/dbf_table.h"
#include "engine/sql/query_dataset.h"
#include "engine/sql/sqlite_connection.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace vellum;
using Clock = std::chrono::steady_clock;

namespace {

std::int64_t Rows()
{
    const char *env = std::getenv("VELLUM_BENCH_SEARCH_ROWS");
    return env ? std::atoll(env) : 1000000;
}

// "Name " and a number spread over the rows, so that prefixes find rows anywhere.
std::string NameOf(std::int64_t i)
{
    return "Name " + std::to_string((i * 7919) % 1000003);
}

void MakeDbf(const std::string &path)
{
    engine::DbfTable::Create(path, engine::DbfFlavor::DBase3,
                             {{"NAME", 'C', 20}, {"AMOUNT", 'N', 10, 2}}, 1252);
    engine::DbfDataset ds;
    ds.SetFileName(path);
    ds.Open();
    ds.BeginBatch();
    for (std::int64_t i = 1; i <= Rows(); ++i) {
        ds.Append();
        ds.FieldByName("NAME").SetAsString(NameOf(i));
        ds.FieldByName("AMOUNT").SetAsFloat(static_cast<double>(i % 100000) / 100);
        ds.Post();
    }
    ds.EndBatch();
}

// Types text into the model quickly, then times the tick that runs the search.
double SearchMs(core::SearchGridModel &model, const std::string &text)
{
    static std::int64_t now = 0;
    now += 10000;
    model.KeyPress(27, now); // back to browsing: the next key starts a new text
    for (const char c : text)
        model.KeyPress(static_cast<unsigned char>(c), now += 50);
    const auto start = Clock::now();
    model.Tick(now + 1001);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Report(const char *what, engine::Dataset &ds, core::SearchGridModel &model)
{
    for (const char *text : {"Name 5", "Name 77", "name 1234", "Name 99999", "Name 3"}) {
        const double ms = SearchMs(model, text);
        std::printf("%-34s %-12s %8.1f ms  -> row %lld: %s\n", what, text, ms,
                    static_cast<long long>(ds.CurrentRow()),
                    ds.FieldByName("NAME").AsString().c_str());
    }
}

} // namespace

int main()
{
    const std::string sqlitePath = "/tmp/vellum-bench-search.sqlite";
    const bool exists = std::filesystem::exists(sqlitePath);
    engine::SqliteConnection db(
        engine::Alias{"bench", {{"DRIVER", "SQLITE"}, {"DATABASE", sqlitePath}}});
    db.Connect();
    if (!exists) {
        db.Execute("CREATE TABLE t (ID INTEGER PRIMARY KEY, NAME VARCHAR(20), AMOUNT NUMERIC)");
        db.Execute("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < ?) "
                   "INSERT INTO t SELECT i, 'Name ' || ((i * 7919) % 1000003), (i % 100000) / "
                   "100.0 FROM s",
                   {engine::Value::Int(Rows())});
        db.Execute("CREATE INDEX t_name ON t (NAME COLLATE NOCASE)");
        db.Execute("CREATE INDEX t_name_binary ON t (NAME)");
    }
    {
        auto table = db.OpenTable("t");
        core::SearchGridModel model;
        model.SetDataset(table.get());
        model.SetGridReadOnly(true);
        model.SetSearchMode(true);
        model.SelectSearchColumn(1, table->FieldByName("NAME"));
        Report("SQLite table, indexed NAME", *table, model);
    }

    const std::string dbfPath = "/tmp/vellum-bench-search.dbf";
    if (!std::filesystem::exists(dbfPath))
        MakeDbf(dbfPath);
    engine::DbfDataset dbf;
    dbf.SetFileName(dbfPath);
    dbf.SetReadOnly(true);
    dbf.Open();
    core::SearchGridModel model;
    model.SetDataset(&dbf);
    model.SetGridReadOnly(true);
    model.SetSearchMode(true);
    model.SelectSearchColumn(0, dbf.FieldByName("NAME"));
    Report("dBASE table, unindexed NAME", dbf, model);
    return 0;
}
