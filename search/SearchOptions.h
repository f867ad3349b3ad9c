// How one search runs: what the program leaves at the defaults, and tests and
// benchmarks vary. Given to WorkerSamefold and passed down to the parts.
#pragma once

#include "search/DigestMode.h"

#include <cstddef>

struct SearchOptions {
    DigestMode digestMode = DigestMode::OnDemand;
    // How many bytes of names the lister may keep ahead of the walk. Beyond
    // it the folders ahead are only counted (the walk lists them again),
    // beyond twice it the lister waits. 0: the walk lists every folder again.
    std::size_t listAheadBytes = 32u << 20;
    // Whether the folders are listed ahead on a thread of their own, or by
    // the walker, folder by folder, as it comes to them.
    bool listerThread = true;
};
