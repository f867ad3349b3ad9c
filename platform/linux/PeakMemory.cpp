/*
 * Gives the process's peak resident memory, which Linux already counts in kilobytes; 0 means
 * unknown.
 */
#include "platform/PeakMemory.h"

#include <sys/resource.h>

namespace platform {

std::uint64_t PeakMemoryKilobytes()
{
    struct rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    return static_cast<std::uint64_t>(usage.ru_maxrss);
}

}  // namespace platform
