// SQL engine figures: a bulk insert of a million rows into SQLite, opening a million-row
// query and showing rows 500,000 to 500,050, and a SELECT with WHERE over a million-record
// table file through local SQL against the same data in a native SQLite table.
// The table file is a delimited text file (people.csv) and a dBASE table (people.dbf).
// Rows: $VELLUM_BENCH_ROWS (default 1,000,000).
#include "engine/dbf/dbf_table.h"
#include "engine/file_io.h"
#include "engine/sql/local_sql_connection.h"
#include "engine/sql/query_dataset.h"
#include "engine/sql/sqlite_connection.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace vellum::engine;

namespace {

// Read again on every call, including in loop conditions. An unset variable gives 1,000,000, and a
// non-numeric value makes atoll return 0, which means no rows.
std::int64_t Rows()
{
    const char *env = std::getenv("VELLUM_BENCH_ROWS");
    return env ? std::atoll(env) : 1000000;
}

// The data: ID, NAME, CITY, AMOUNT; one city in ten is "Paris".
struct Data {
    // A fresh directory from mkdtemp that holds native.sqlite, people.csv and people.dbf, all
    // three with the same rows.
    std::string dir;
    std::unique_ptr<SqliteConnection> native;
    std::unique_ptr<LocalSqlConnection> folder;

    Data()
    {
        // mkdtemp replaces the XXXXXX in place, so the template has to be a writable array and not
        // a string literal.
        char tmpl[] = "/tmp/vellum-bench-sql-XXXXXX";
        dir = mkdtemp(tmpl);
        native = std::make_unique<SqliteConnection>(
            Alias{"native", {{"DRIVER", "SQLITE"}, {"DATABASE", dir + "/native.sqlite"}}});
        native->Execute("CREATE TABLE people (ID INTEGER, NAME TEXT, CITY TEXT, AMOUNT TEXT)");
        std::string csv = "ID,NAME,CITY,AMOUNT\r\n";
        auto bulk = native->BeginBulkInsert("people", {"ID", "NAME", "CITY", "AMOUNT"});
        for (std::int64_t i = 0; i < Rows(); ++i) {
            // For i = 3 this gives ID "3", NAME "Name 23757" (3 × 7919 = 23757, below 100003),
            // CITY "Paris" and AMOUNT "3"; i = 13 gives "Name 2944" (102947 - 100003) and is also
            // "Paris".
            const std::string id = std::to_string(i),
                              name = "Name " + std::to_string(i * 7919 % 100003),
                              city = i % 10 == 3 ? "Paris" : "City" + std::to_string(i % 97),
                              amount = std::to_string(i % 1000);
            bulk->Add({Value::Str(id), Value::Str(name), Value::Str(city), Value::Str(amount)});
            // The whole CSV is built in memory and written in one call after the loop.
            csv += id + "," + name + "," + city + "," + amount + "\r\n";
        }
        bulk->Finish();
        WriteFileAtomically(dir + "/people.csv", csv);
        // The same values again, with ID and AMOUNT as numeric fields here, while SQLite stores
        // AMOUNT as TEXT.
        DbfTable::Create(dir + "/people.dbf", DbfFlavor::DBase3,
                         {{"ID", 'N', 8, 0, false, false},
                          {"NAME", 'C', 20, 0, false, false},
                          {"CITY", 'C', 10, 0, false, false},
                          {"AMOUNT", 'N', 6, 0, false, false}},
                         1252);
        DbfTable dbf;
        DbfOpenOptions writable;
        writable.readOnly = false;
        dbf.Open(dir + "/people.dbf", writable);
        dbf.SetAppendBuffering(true);
        for (std::int64_t i = 0; i < Rows(); ++i)
            dbf.AppendRecord(
                {DbfValue::Int(i), DbfValue::Text("Name " + std::to_string(i * 7919 % 100003)),
                 DbfValue::Text(i % 10 == 3 ? "Paris" : "City" + std::to_string(i % 97)),
                 DbfValue::Int(i % 1000)});
        // Called after the last AppendRecord and before Close.
        dbf.FlushAppends();
        dbf.Close();
        // The folder connection is made last, once the table files it reads are complete.
        folder = std::make_unique<LocalSqlConnection>(
            Alias{"folder", {{"DRIVER", "STANDARD"}, {"PATH", dir}}});
    }
    ~Data()
    {
        // Both connections are released before the directory is removed, and the error_code
        // overload keeps a failed removal from throwing in the destructor.
        folder.reset();
        native.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Data &Shared()
{
    // Built on first use by whichever benchmark needs it first and shared by the rest;
    // BM_BulkInsertSqlite does not use it.
    static Data data;
    return data;
}

std::int64_t CountWhere(SqlConnection &c, const std::string &table = "people")
{
    // The table name is double-quoted so that a file name such as people.csv works as an
    // identifier; only the count is returned, and the sum is computed and dropped.
    auto q = c.NewQuery("SELECT count(*), sum(AMOUNT) FROM \"" + table +
                        "\" WHERE CITY = 'Paris' AND NAME LIKE 'Name 1%'");
    q->Open();
    return q->FieldAt(0).AsLargeInt();
}

void BM_BulkInsertSqlite(benchmark::State &state)
{
    char tmpl[] = "/tmp/vellum-bench-bulk-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    for (auto _ : state) {
        state.PauseTiming();
        // Any file from the previous iteration is removed outside timing, so each insert goes into
        // a new database.
        std::filesystem::remove(dir + "/bulk.sqlite");
        SqliteConnection db(Alias{"b", {{"DRIVER", "SQLITE"}, {"DATABASE", dir + "/bulk.sqlite"}}});
        db.Execute("CREATE TABLE t (id INTEGER, name TEXT, amount REAL, born DATE)");
        state.ResumeTiming();
        auto bulk = db.BeginBulkInsert("t", {"id", "name", "amount", "born"});
        // One row vector is reused for every Add, with its four values overwritten on each pass.
        std::vector<Value> row(4);
        for (std::int64_t i = 0; i < Rows(); ++i) {
            row[0].SetInt(i);
            row[1].SetText("name of record " + std::to_string(i));
            row[2].SetFloat(static_cast<double>(i) / 4);
            row[3].SetDateTime(36526 + static_cast<double>(i % 9000));
            bulk->Add(row);
        }
        bulk->Finish();
    }
    std::filesystem::remove_all(dir);
    state.SetItemsProcessed(state.iterations() * Rows());
}
BENCHMARK(BM_BulkInsertSqlite)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenQueryAndShowMiddleRows(benchmark::State &state)
{
    Data &d = Shared();
    for (auto _ : state) {
        auto q = d.native->NewQuery("SELECT * FROM people");
        q->Open();
        // RecordCount joins the sum so that its result is used.
        std::int64_t sum = q->RecordCount();
        // Reads 51 rows, from Rows() / 2 through Rows() / 2 + 50, and never goes past Rows(); with
        // 1,000,000 rows that is 500,000 to 500,050.
        for (std::int64_t r = Rows() / 2; r <= Rows() / 2 + 50 && r <= Rows(); ++r) {
            q->SetRecNo(r);
            sum += q->FieldAt(0).AsLargeInt();
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_OpenQueryAndShowMiddleRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SelectWhereNativeSqlite(benchmark::State &state)
{
    Data &d = Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(CountWhere(*d.native));
}
BENCHMARK(BM_SelectWhereNativeSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first statement opens the table file (reads and indexes the whole file).
void BM_SelectWhereLocalSqlFirstOpen(benchmark::State &state)
{
    Data &d = Shared();
    for (auto _ : state) {
        // Disconnecting on each iteration makes the next statement open the file again.
        d.folder->Disconnect();
        benchmark::DoNotOptimize(CountWhere(*d.folder, "people.csv"));
    }
}
BENCHMARK(BM_SelectWhereLocalSqlFirstOpen)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SelectWhereLocalSql(benchmark::State &state)
{
    Data &d = Shared();
    CountWhere(*d.folder, "people.csv"); // the table file is open
    for (auto _ : state)
        benchmark::DoNotOptimize(CountWhere(*d.folder, "people.csv"));
}
BENCHMARK(BM_SelectWhereLocalSql)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same statement on the dBASE table: records are read in place from the mapped file.
void BM_SelectWhereLocalSqlDbf(benchmark::State &state)
{
    Data &d = Shared();
    CountWhere(*d.folder, "people.dbf"); // the table file is open
    for (auto _ : state)
        benchmark::DoNotOptimize(CountWhere(*d.folder, "people.dbf"));
}
BENCHMARK(BM_SelectWhereLocalSqlDbf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
