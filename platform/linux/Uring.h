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
// the portable way for good, and may free the ring: no request is left in
// flight, since the kernel would go on writing into the caller's buffers.
template <class Take>
bool RunBatch(io_uring* ring, std::size_t expected, Take take)
{
    // A signal may interrupt either call; a system that interrupts every
    // call is not waited on for ever.
    constexpr int kMostInterruptions = 64;
    int interruptions = 0;
    int submitted = io_uring_submit(ring);
    while (submitted == -EINTR && ++interruptions < kMostInterruptions)
        submitted = io_uring_submit(ring);
    bool whole = submitted == static_cast<int>(expected);
    int pending = std::max(submitted, 0);
    while (pending > 0) {
        io_uring_cqe* cqe = nullptr;
        const int waited = io_uring_wait_cqe(ring, &cqe);
        if (waited == -EINTR && ++interruptions < kMostInterruptions)
            continue;
        if (waited < 0)
            break;
        take(io_uring_cqe_get_data64(cqe), cqe->res);
        io_uring_cqe_seen(ring, cqe);
        --pending;
    }
    if (pending == 0)
        return whole;
    // Waiting broke down with requests in flight: cancel them all and reap
    // every completion, however long the interruptions last.
    if (io_uring_sqe* cancel = io_uring_get_sqe(ring)) {
        io_uring_prep_cancel64(cancel, 0, IORING_ASYNC_CANCEL_ANY);
        io_uring_sqe_set_data64(cancel, UINT64_MAX);
        if (io_uring_submit(ring) == 1)
            ++pending;
    }
    while (pending > 0) {
        io_uring_cqe* cqe = nullptr;
        const int waited = io_uring_wait_cqe(ring, &cqe);
        if (waited == -EINTR)
            continue;
        if (waited < 0)
            break;
        const std::uint64_t which = io_uring_cqe_get_data64(cqe);
        if (which != UINT64_MAX)
            take(which, cqe->res);
        io_uring_cqe_seen(ring, cqe);
        --pending;
    }
    return false;
}

}  // namespace platform
