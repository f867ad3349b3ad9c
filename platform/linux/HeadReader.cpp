#include "platform/HeadReader.h"

#include "platform/linux/Uring.h"

#include <fcntl.h>

namespace platform {

struct HeadReader::Ring {
    io_uring ring;
    bool ok = false;
};

HeadReader::HeadReader() : m_ring(new Ring)
{
    // Each file is opened straight into a slot of the ring's own table, so
    // no descriptor of the process is used; kBatch slots, three entries each.
    if (io_uring_queue_init(static_cast<unsigned>(kBatch * 4), &m_ring->ring, 0) != 0)
        return;
    if (io_uring_register_files_sparse(&m_ring->ring, static_cast<unsigned>(kBatch)) != 0) {
        io_uring_queue_exit(&m_ring->ring);
        return;
    }
    m_ring->ok = true;
}

HeadReader::~HeadReader()
{
    if (m_ring->ok)
        io_uring_queue_exit(&m_ring->ring);
}

bool HeadReader::Batched() const
{
    return m_ring->ok;
}

void HeadReader::Read(HeadRead* reads, std::size_t count)
{
    if (!m_ring->ok) {
        ReadHeadsOneByOne(reads, count);
        return;
    }
    io_uring* ring = &m_ring->ring;
    // Open, read and close of one file are linked: a failed open cancels the
    // rest; the close follows the read even when the read comes up short,
    // which is how a small file's end is found. O_CLOEXEC is refused for a
    // ring's own slots, and meaningless there.
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    for (std::size_t i = 0; i < count; ++i) {
        HeadRead& read = reads[i];
        read.result = -1;
        const unsigned slot = static_cast<unsigned>(i);
        io_uring_sqe* open = io_uring_get_sqe(ring);
        const int dirFd = read.folder ? static_cast<int>(read.folder->Handle()) : AT_FDCWD;
        io_uring_prep_openat_direct(open, dirFd, read.name->c_str(), kFlags, 0, slot);
        open->flags |= IOSQE_IO_LINK;
        io_uring_sqe_set_data64(open, 0);
        io_uring_sqe* data = io_uring_get_sqe(ring);
        io_uring_prep_read(data, static_cast<int>(slot), read.buffer, static_cast<unsigned>(read.size), 0);
        data->flags |= IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
        io_uring_sqe_set_data64(data, i + 1);
        io_uring_sqe* done = io_uring_get_sqe(ring);
        io_uring_prep_close_direct(done, slot);
        io_uring_sqe_set_data64(done, 0);
    }
    const bool whole = RunBatch(ring, count * 3, [&](std::uint64_t which, int result) {
        if (which > 0)
            reads[which - 1].result = result >= 0 ? result : -1;
    });
    if (!whole) {
        io_uring_queue_exit(ring);
        m_ring->ok = false;
        ReadHeadsOneByOne(reads, count);
    }
}

}  // namespace platform
