// io_uring, shared by the batched examiner and the batched reader. Inside the
// Linux platform layer only.
#pragma once

#include <liburing.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace platform {

// Submits the entries queued on `ring`, `expected` of them, and hands the
// data and result of each completion to `take`. False when the ring failed
// us: not all went in, or waiting broke down; the caller then falls back on
// the portable way for good.
template <class Take>
bool RunBatch(io_uring* ring, std::size_t expected, Take take)
{
    int submitted = io_uring_submit(ring);
    while (submitted == -EINTR)
        submitted = io_uring_submit(ring);
    bool whole = submitted == static_cast<int>(expected);
    for (int pending = std::max(submitted, 0); pending > 0;) {
        io_uring_cqe* cqe = nullptr;
        const int waited = io_uring_wait_cqe(ring, &cqe);
        if (waited == -EINTR)
            continue;
        if (waited < 0) {
            whole = false;
            break;
        }
        take(io_uring_cqe_get_data64(cqe), cqe->res);
        io_uring_cqe_seen(ring, cqe);
        --pending;
    }
    return whole;
}

}  // namespace platform
