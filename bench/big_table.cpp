// The big dBASE table of the benchmarks, made once and kept for later runs.
#include "big_table.h"

#include "engine/dbf/dbf_index_writer.h"
#include "engine/dbf/dbf_maintenance.h"
#include "engine/dbf/dbf_table.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vellum::bench {

using namespace vellum::engine;

// Read again on every call, so the path and the table follow the variable. Without it the count is
// 10,000,000. Text that atoll cannot parse gives 0.
std::int64_t BigTableRecordCount()
{
    const char *text = std::getenv("VELLUM_BENCH_RECORDS");
    return text ? std::atoll(text) : 10000000;
}

namespace {
const std::string kFolder = "/tmp/vellum-bench-big";

} // namespace

// The record count is part of the file name, so tables of different sizes sit side by side. The
// default gives /tmp/vellum-bench-big/big10000000.dbf.
std::string BigTablePath()
{
    return kFolder + "/big" + std::to_string(BigTableRecordCount()) + ".dbf";
}

// ID N(10), NAME C(30), CITY C(20), BORN D, SALARY N(12,2), ACTIVE L; names in scrambled order
// so that the NAME order differs from the natural one.
void MakeBigTable()
{
    // Within one process the static flag skips even the file checks. Across runs the table is kept
    // only when both the .dbf and its .mdx exist; otherwise it is built again.
    static bool made = false;
    const std::string path = BigTablePath();
    // Dropping the four characters of ".dbf" names the production index beside the table.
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
        const std::int64_t n = BigTableRecordCount();
        std::string block;
        char record[128];
        for (std::int64_t i = 0; i < n; ++i) {
            // Each record is 82 bytes. The leading space is the dBASE deletion flag, followed by
            // ID 10, NAME 30, CITY 20, BORN as YYYYMMDD, SALARY 12 and ACTIVE 1. For example, i =
            // 1 gives Name 7919, Rome, 19510202, 0.31 and T. Because 7919 is prime and does not
            // divide 10,000,000, (i * 7919) % n hits each value once, so names are unique but out
            // of ID order.
            const int length = std::snprintf(
                record, sizeof record, " %10lld%-30s%-20s%04d%02d%02d%12.2f%c",
                static_cast<long long>(i), ("Name " + std::to_string((i * 7919) % n)).c_str(),
                kCities[i % 6], static_cast<int>(1950 + i % 70), static_cast<int>(1 + i % 12),
                static_cast<int>(1 + i % 28), static_cast<double>((i * 31) % 1000000) / 100.0,
                i % 3 ? 'T' : 'F');
            block.append(record, static_cast<std::size_t>(length));
            // Blocks go out once they pass 8 MiB, plus the remainder at the last record. With
            // 82-byte records the first flush holds 102,301 records (8,388,682 bytes).
            if (block.size() > (8u << 20) || i == n - 1) {
                // The count is the block size over one record's length, which holds because every
                // record has the same length.
                table.AppendRawRecords(block, static_cast<std::uint32_t>(
                                                  block.size() / static_cast<std::size_t>(length)));
                block.clear();
            }
        }
    }
    // The single tag's key type and length match the NAME C(30) field. The .mdx is built with the
    // table's base name, big plus the count.
    DbfIndexTagKeys tag;
    tag.tag.name = "NAME";
    tag.tag.expression = "NAME";
    tag.tag.keyType = 'C';
    tag.tag.keyLength = 30;
    const std::string bytes = BuildMdxFile({tag}, "big" + std::to_string(BigTableRecordCount()));
    // The temporary stream closes at the end of this statement, so the index file is complete
    // before regeneration is given the table path.
    std::ofstream(index, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    RegenerateDbfIndexes(path);
    // This is set only after regeneration, so an exception midway leaves later calls in this
    // process free to try again.
    made = true;
}

// Resident memory that no file backs (heap, vectors): what the engine holds beyond the map.
double AnonymousResidentMb()
{
    // RssAnon is given in kB. atof skips the spaces after the 8-character prefix and stops at the
    // unit, so "RssAnon:  204800 kB" gives 200.0. The result is 0 when no such line is read.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("RssAnon:", 0) == 0)
            return std::atof(line.c_str() + 8) / 1024.0;
    return 0;
}

// Resident memory of the process, file-backed pages included.
double ResidentMb()
{
    // This is the same parse as above, using the 6-character VmRSS prefix.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// This only opens the table, which must already exist; every caller runs MakeBigTable first.
void OpenBigTableReadOnly(DbfDataset &d)
{
    d.SetFileName(BigTablePath());
    d.SetReadOnly(true);
    d.Open();
}

} // namespace vellum::bench
