// The big dBASE table of the benchmarks: 10,000,000 records (ID N(10), NAME C(30), CITY C(20),
// BORN D, SALARY N(12,2), ACTIVE L; ~820 MB) with a production index tag on NAME, made once
// under /tmp/vellum-bench-big and kept for later runs. VELLUM_BENCH_RECORDS sets another
// record count.
#pragma once

#include "engine/dbf/dbf_dataset.h"

#include <cstdint>
#include <string>

namespace vellum::bench {

std::int64_t BigTableRecordCount();
std::string BigTablePath();
// Makes the table unless it is there already.
void MakeBigTable();
void OpenBigTableReadOnly(engine::DbfDataset &d);

// Resident memory that no file backs (heap, vectors): what the engine holds beyond the map.
double AnonymousResidentMb();
// Resident memory of the process (VmRSS), mapped file pages included.
double ResidentMb();

} // namespace vellum::bench
