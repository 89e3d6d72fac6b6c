// What one run of a script may use: statements, memory and the size of one string.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vellum::core::script {

// 0: no limit. The defaults stop a runaway script in seconds, far above what real scripts
// use.
struct RunLimits {
    std::int64_t maxStatements = 200'000'000;
    std::size_t maxMemoryBytes = std::size_t{2} << 30; // growth of the process during the run
    std::size_t maxStringBytes = std::size_t{256} << 20;
    // Loop rounds of all loops of one formula script run together (macros of conversions).
    std::int64_t maxLoopRounds = 10'000'000;
};

} // namespace vellum::core::script
