// What a search has cost so far, for measurements. Written by the search's
// threads, read by anyone.
#pragma once

#include <atomic>
#include <cstdint>

struct SearchCounters {
    // Bytes read from files.
    std::atomic<std::uint64_t> bytesRead{0};
    // Bytes given to MD5.
    std::atomic<std::uint64_t> md5Bytes{0};
};
