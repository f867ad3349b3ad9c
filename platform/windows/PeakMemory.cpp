/*
 * Reports the process's peak working set, or 0 when the query fails.
 */
#include "platform/PeakMemory.h"

#include <windows.h>
#include <psapi.h>

namespace platform {

std::uint64_t PeakMemoryKilobytes()
{
    PROCESS_MEMORY_COUNTERS counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    // Bytes, rounded down: 2047 gives 1.
    return counters.PeakWorkingSetSize / 1024;
}

}  // namespace platform
