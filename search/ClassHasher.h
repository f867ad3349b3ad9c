// The thread that computes the MD5 of each class of identical files while the
// classifier goes on comparing. The classifier reads a class's first member into
// buffers lent by the hasher, compares them with the new member's bytes, and
// hands over only bytes that compared equal; the hasher digests them in order
// and fills the class's slot. So a digest is only ever made of bytes that
// every member of the class was seen to hold.
#pragma once

#include "platform/Md5.h"
#include "search/DigestSlot.h"
#include "search/PauseGate.h"
#include "search/SearchCounters.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class ClassHasher {
public:
    // Bytes per buffer; also the piece size of every comparison.
    static constexpr std::size_t kPieceSize = 1 << 20;

    ClassHasher(PauseGate& gate, SearchCounters& counters);
    ~ClassHasher();

    // Hasher thread: digests until Finish or Close.
    void Run();
    // Any thread: no more jobs will come; Run returns once the queue is empty.
    void Finish();
    // Any thread: Run returns soon and every wait gives up.
    void Close();

    // The calls below are for one producer thread (the classifier).
    struct Job;
    // A new digest that will fill `slot`.
    Job* Begin(std::shared_ptr<DigestSlot> slot);
    // A free buffer of kPieceSize bytes; null once closed.
    unsigned char* Borrow();
    // The first `size` bytes of a borrowed buffer go into the job's digest,
    // and the buffer goes back to the pool once they have.
    void Feed(Job* job, unsigned char* buffer, std::size_t size);
    // A borrowed buffer goes back unused.
    void GiveBack(unsigned char* buffer);
    // The job is complete: its slot gets the digest.
    void Complete(Job* job);
    // The job is dropped: the bytes did not all compare equal.
    void Drop(Job* job);

private:
    struct Work {
        Job* job;
        unsigned char* buffer;  // null: complete, or drop
        std::size_t size;
        bool drop;
    };
    static constexpr std::size_t kBuffers = 8;

    PauseGate& m_gate;
    SearchCounters& m_counters;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Work> m_work;
    std::vector<std::unique_ptr<unsigned char[]>> m_storage;
    std::vector<unsigned char*> m_free;
    bool m_finished = false;
    bool m_closed = false;
};
