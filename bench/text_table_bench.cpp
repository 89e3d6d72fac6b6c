// Delimited and fixed-width text tables of 1,000,000 six-column lines: open and walk reading
// every field as text, open and read the first 50 rows, a filter over the records, an order by
// one field; memory as a counter. (bench/csv_open_bench.sh compares opening a 10,000,000-line
// CSV with `wc -l`.)
// The fixed-width file is also read as an ASCII table with typed fields (a .sch beside it).
#include "engine/ascii/ascii_dataset.h"
#include "engine/text/delimited_text_dataset.h"
#include "engine/text/fixed_width_text_dataset.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Number of data lines in both generated files; the CSV also has a header line.
constexpr int kLines = 1000000;
const char *kCsvPath = "/tmp/vellum-bench-1m.csv";
const char *kFixedPath = "/tmp/vellum-bench-1m.txt";

// ID, NAME, CITY, AMOUNT, DATE, NOTE.
void MakeFiles()
{
    // The files are written once per process, and later calls return at once; files left by an
    // earlier process are overwritten on the first call.
    static bool made = false;
    if (made)
        return;
    static const char *kCities[] = {"Paris", "Rome", "Oslo", "Budapest", "Wien", "Praha"};
    std::ofstream csv(kCsvPath, std::ios::binary);
    std::ofstream fixed(kFixedPath, std::ios::binary);
    csv << "ID,NAME,CITY,AMOUNT,DATE,NOTE\r\n";
    char line[256];
    for (int i = 0; i < kLines; ++i) {
        const char *city = kCities[i % 6];
        // For i = 1 the CSV line is "1,Name 0000031,Rome,7919.01,1951-02-02,note 1": amount 7919,
        // cents i % 100 = 1, year 1951, month 2, day 2, and name number 31.
        const int amount = static_cast<int>((i * 7919LL) % 100000);
        const int day = 1 + i % 28, month = 1 + i % 12, year = 1950 + i % 70;
        std::snprintf(line, sizeof line, "%d,Name %07d,%s,%d.%02d,%04d-%02d-%02d,note %d\r\n", i,
                      static_cast<int>((i * 31LL) % kLines), city, amount, i % 100, year, month,
                      day, i % 997);
        csv << line;
        // Column widths are 8, 13, 10, 12 (nine digits, a point and two digits), 10 and 10.
        // Columns therefore start at 0, 8, 21, 31, 43 and 53, and each line has 63 characters
        // before the CR LF; both schemas below use these widths.
        std::snprintf(line, sizeof line, "%-8d%-13s%-10s%9d.%02d%04d-%02d-%02d%-10s\r\n", i,
                      ("Name " + std::to_string(static_cast<int>((i * 31LL) % kLines))).c_str(),
                      city, amount, i % 100, year, month, day,
                      ("note " + std::to_string(i % 997)).c_str());
        fixed << line;
    }
    made = true;
}

long ResidentKb()
{
    long pages = 0, resident = 0;
    // The second number in /proc/self/statm is the count of resident pages; a file that cannot be
    // opened or read gives 0.
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    // Pages converted to KB; with 4096-byte pages, for example, each page counts as 4 KB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long FileKb(const char *path)
{
    // Opening at the end makes tellg return the file size in bytes.
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    return static_cast<long>(f.tellg() / 1024);
}

void Walk(vellum::engine::Dataset &d, benchmark::State &state)
{
    // One string is reused for every GetText, and the summed lengths keep the reads from being
    // optimized out.
    std::string text;
    std::size_t bytes = 0;
    for (d.First(); !d.Eof(); d.Next())
        for (int i = 0; i < d.FieldCount(); ++i) {
            d.FieldAt(i).GetText(text);
            bytes += text.size();
        }
    benchmark::DoNotOptimize(bytes);
    state.counters["records"] = static_cast<double>(d.RecordCount());
}

void OpenCsv(vellum::engine::TSdfDataSet &t)
{
    t.SetFileName(kCsvPath);
    t.SetReadOnly(true);
    t.Open();
}

} // namespace

static void BM_SdfOpenAndWalk(benchmark::State &state)
{
    MakeFiles();
    for (auto _ : state) {
        const long before = ResidentKb();
        vellum::engine::TSdfDataSet t;
        OpenCsv(t);
        Walk(t, state);
        // Resident growth divided by file size: a rise of 80,000 KB on a 40,000 KB file gives 2.0.
        state.counters["memory_x_file"] =
            static_cast<double>(ResidentKb() - before) / static_cast<double>(FileKb(kCsvPath));
    }
}
BENCHMARK(BM_SdfOpenAndWalk)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_SdfOpenAndFirst50Rows(benchmark::State &state)
{
    MakeFiles();
    for (auto _ : state) {
        const long before = ResidentKb();
        vellum::engine::TSdfDataSet t;
        OpenCsv(t);
        std::size_t bytes = 0;
        // ValueAt reads by row number without moving a cursor.
        for (std::int64_t row = 0; row < 50; ++row)
            for (int i = 0; i < t.FieldCount(); ++i)
                bytes += t.ValueAt(row, i).ToText().size();
        benchmark::DoNotOptimize(bytes);
        // Records whether IdentityView holds after these reads, as 1 or 0.
        state.counters["identity_view"] = t.IdentityView() ? 1 : 0;
        state.counters["memory_x_file"] =
            static_cast<double>(ResidentKb() - before) / static_cast<double>(FileKb(kCsvPath));
    }
}
BENCHMARK(BM_SdfOpenAndFirst50Rows)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_SdfFilter(benchmark::State &state)
{
    MakeFiles();
    vellum::engine::TSdfDataSet t;
    OpenCsv(t);
    int n = 0;
    for (auto _ : state) {
        // A new text each time, so that every iteration parses and runs the filter.
        t.SetFilter(n++ % 2 ? "CITY = 'Bud*' and AMOUNT > 5000"
                            : "CITY = 'Bud*' and AMOUNT > 5001");
        t.SetFiltered(true);
        state.counters["records"] = static_cast<double>(t.RecordCount());
        // Turned off again so that each iteration starts from the unfiltered dataset.
        t.SetFiltered(false);
    }
}
BENCHMARK(BM_SdfFilter)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_SdfOrderByText(benchmark::State &state)
{
    MakeFiles();
    vellum::engine::TSdfDataSet t;
    OpenCsv(t);
    for (auto _ : state) {
        // Set and then cleared, so each iteration builds the NAME order anew, and the timing
        // includes the return to file order.
        t.SetIndexFieldNames("NAME");
        t.SetIndexFieldNames("");
    }
}
BENCHMARK(BM_SdfOrderByText)->Unit(benchmark::kMillisecond)->Iterations(2);

static void BM_FixedOpenAndWalk(benchmark::State &state)
{
    MakeFiles();
    for (auto _ : state) {
        const long before = ResidentKb();
        vellum::engine::TFixedFormatDataSet t;
        t.SetFileName(kFixedPath);
        // The widths match the fixed file's columns, and trimming drops the padding from the text
        // values.
        t.SetSchema({"ID=8", "NAME=13", "CITY=10", "AMOUNT=12", "DATE=10", "NOTE=10"});
        t.SetTrimSpace(true);
        t.Open();
        Walk(t, state);
        state.counters["memory_x_file"] =
            static_cast<double>(ResidentKb() - before) / static_cast<double>(FileKb(kFixedPath));
    }
}
BENCHMARK(BM_FixedOpenAndWalk)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_AsciiFixedOpenAndWalk(benchmark::State &state)
{
    MakeFiles();
    {
        // The scoped stream closes the .sch before Open reads it. Its section name and file name
        // match the data file's base name, and the last number on each FIELD line is that column's
        // start offset.
        std::ofstream sch("/tmp/vellum-bench-1m.sch", std::ios::binary);
        sch << "[vellum-bench-1m]\r\nFILETYPE = FIXED\r\nCHARSET = ANSIINTL\r\n"
               "FIELD1 = ID,LONG,8,00,00\r\nFIELD2 = NAME,CHAR,13,00,08\r\n"
               "FIELD3 = CITY,CHAR,10,00,21\r\nFIELD4 = AMOUNT,FLOAT,12,02,31\r\n"
               "FIELD5 = DATE,DATE,10,00,43\r\nFIELD6 = NOTE,CHAR,10,00,53\r\n";
    }
    for (auto _ : state) {
        vellum::engine::AsciiDataset t;
        t.SetFileName(kFixedPath);
        t.SetReadOnly(true);
        t.Open();
        Walk(t, state);
    }
}
BENCHMARK(BM_AsciiFixedOpenAndWalk)->Unit(benchmark::kMillisecond)->Iterations(3);
