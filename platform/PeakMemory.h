#pragma once

#include <cstdint>

namespace platform {

// The most memory the process has held at once, in KiB (peak resident set
// on Linux, peak working set on Windows); 0 when unknown. For the benchmark.
std::uint64_t PeakMemoryKilobytes();

}  // namespace platform
