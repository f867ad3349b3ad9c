// The files of a search in walk order, from the scanner thread (producer) to
// the recorder thread (consumer). A file is handed over as soon as it is
// opened and its verdict follows later, so that the recorder can name a file
// in the status bar before the scanner reads a large file's bytes.
#pragma once

#include "search/FoundFile.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

class WalkQueue {
public:
    // Producer. The file stays where it is, for the producer to write its
    // verdict into, until the consumer pops it after MarkReady. Waits while
    // the queue is full; null once the queue is closed.
    FoundFile* Push(FoundFile&& file);
    // Producer, in the order of Push: the verdict of `file` is written.
    // `urgent` when the consumer is known to wait for this very file.
    void MarkReady(FoundFile* file, bool urgent);
    // Producer: no more files will come.
    void Finish();
    // Producer: waits until the consumer has announced `sequence` (made its
    // ShowScanning call); false when the queue was closed first.
    bool WaitAnnounced(std::uint64_t sequence);

    // Consumer: the first file, once it is ready or once the producer waits
    // for its announcement; null when `limit` passed first or the queue is
    // over (then `over` is set: finished and empty, or closed).
    FoundFile* WaitFront(std::chrono::milliseconds limit, bool& over);
    void Announce(std::uint64_t sequence);
    // Consumer: true once the first file is ready; false after `limit` or
    // when the queue is closed.
    bool WaitFrontReady(std::chrono::milliseconds limit);
    void Pop();

    // Any thread: both ends stop waiting and give up.
    void Close();
    bool Closed() const;

private:
    static constexpr std::size_t kCapacity = 4096;
    // A thread switch per file would cost more than the file: the consumer
    // is woken when a batch has gathered, when the producer needs it, or
    // looks again after a short while on its own.
    static constexpr std::size_t kWakeBatch = 256;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<FoundFile> m_files;
    // Files at the front whose verdict is written; they are always a prefix.
    std::size_t m_ready = 0;
    bool m_consumerWaiting = false;
    bool m_producerWaitingForSpace = false;
    // Sequence + 1 of the file the producer waits to see announced; 0: none.
    std::uint64_t m_producerWaitingFor = 0;
    // Sequence + 1 of the last file announced; 0: none.
    std::uint64_t m_announced = 0;
    bool m_finished = false;
    bool m_closed = false;
};
