/*
 * One mutex and one condition variable guard both the work queue and the pool of free buffers, so
 * a change wakes all waiters and each tests its own condition again. A job starts in Begin, gets
 * its bytes through Feed and ends with one Complete or Drop, which queues an entry without a
 * buffer. The queue is first in, first out, so that entry reaches Run after the job's pieces, and
 * Run can delete the job there.
 */
#include "search/ClassHasher.h"

struct ClassHasher::Job {
    std::shared_ptr<DigestSlot> slot;
    Md5 md5;
};

ClassHasher::ClassHasher(PauseGate& gate, SearchCounters& counters) : m_gate(gate), m_counters(counters)
{
    for (std::size_t i = 0; i < kBuffers; ++i) {
        m_storage.emplace_back(new unsigned char[kPieceSize]);
        m_free.push_back(m_storage.back().get());
    }
}

ClassHasher::~ClassHasher()
{
    // Jobs left behind by a search that was cut short.
    for (Work& work : m_work) {
        // Several entries may point to one job, but only its ending entry has no buffer: deleting
        // there frees the job once.
        if (!work.buffer)
            delete work.job;
    }
}

void ClassHasher::Run()
{
    for (;;) {
        Work work;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_closed || m_finished || !m_work.empty(); });
            // Close abandons what is still queued, while after Finish the loop goes on until the
            // queue is empty.
            if (m_closed || m_work.empty())
                return;
            work = m_work.front();
            m_work.pop_front();
        }
        // Between two pieces: the one safe point of this thread.
        m_gate.Pass();
        // Digested outside the lock, so that the producer can go on borrowing and queueing
        // meanwhile; only this thread touches a queued job's md5.
        if (work.buffer) {
            work.job->md5.Update(work.buffer, work.size);
            m_counters.md5Bytes += work.size;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_free.push_back(work.buffer);
            m_changed.notify_all();
        } else {
            if (!work.drop)
                work.job->slot->Fill(work.job->md5.FinishHex().ToStdString());
            delete work.job;
        }
    }
}

void ClassHasher::Finish()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_finished = true;
    m_changed.notify_all();
}

void ClassHasher::Close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
}

ClassHasher::Job* ClassHasher::Begin(std::shared_ptr<DigestSlot> slot)
{
    Job* job = new Job;
    job->slot = std::move(slot);
    return job;
}

unsigned char* ClassHasher::Borrow()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The fixed pool holds the producer back: with all 8 buffers lent or queued, it waits here
    // until Run or GiveBack returns one.
    m_changed.wait(lock, [this] { return m_closed || !m_free.empty(); });
    if (m_closed)
        return nullptr;
    unsigned char* buffer = m_free.back();
    m_free.pop_back();
    return buffer;
}

void ClassHasher::Feed(Job* job, unsigned char* buffer, std::size_t size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_work.push_back(Work{job, buffer, size, false});
    m_changed.notify_all();
}

void ClassHasher::GiveBack(unsigned char* buffer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_free.push_back(buffer);
    m_changed.notify_all();
}

void ClassHasher::Complete(Job* job)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_work.push_back(Work{job, nullptr, 0, false});
    m_changed.notify_all();
}

void ClassHasher::Drop(Job* job)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_work.push_back(Work{job, nullptr, 0, true});
    m_changed.notify_all();
}
