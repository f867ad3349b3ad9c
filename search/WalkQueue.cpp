/*
 * Holds files in walk order in one deque while three threads work on them, split by m_ready into a
 * front part with verdicts and a rest without. Push adds at the back, MarkReady moves the split by
 * one and PopFront erases at the front, so pointers to the other elements stay valid. One mutex
 * guards this state and one condition variable serves every wait; flags set under the mutex tell
 * whether a notify is worth making.
 */
#include "search/WalkQueue.h"

#include <algorithm>

FoundFile* WalkQueue::Push(FoundFile&& file)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_files.size() >= kCapacity) {
        m_producerWaitingForSpace = true;
        // The others may be asleep until a batch gathers, which cannot happen while the walker is
        // stopped here.
        if (m_consumerWaiting || m_classifierWaiting)
            m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_closed || m_files.size() < kCapacity; });
        m_producerWaitingForSpace = false;
    }
    if (m_closed)
        return nullptr;
    m_counters.sizeFound.fetch_add(file.facts.size, std::memory_order_relaxed);
    m_counters.filesFound.fetch_add(1, std::memory_order_relaxed);
    m_files.push_back(std::move(file));
    if (m_classifierWaiting && m_files.size() - m_ready >= kClassifyBatch)
        m_changed.notify_all();
    return &m_files.back();
}

void WalkQueue::LimitOpenFolders(int most)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // At least 1, since with 0 the walker would wait for room when no folder is open to close: 0
    // becomes 1, and 1000 becomes 256.
    m_maxOpenFolders = std::max(1, std::min(most, kMaxOpenFolders));
}

bool WalkQueue::WaitForFolderRoom()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_openFolders >= m_maxOpenFolders && !m_closed) {
        m_walkerWaitingForFolders = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_closed || m_openFolders < m_maxOpenFolders; });
        m_walkerWaitingForFolders = false;
    }
    return !m_closed;
}

bool WalkQueue::WaitForAFolderToClose()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_openFolders == 0 || m_closed)
        return false;
    // Any one close is enough, so the wait is for fewer than were open on entry, not for the
    // limit.
    const int open = m_openFolders;
    m_walkerWaitingForFolders = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this, open] { return m_closed || m_openFolders < open; });
    m_walkerWaitingForFolders = false;
    return !m_closed;
}

std::shared_ptr<const platform::Folder> WalkQueue::Counted(std::shared_ptr<const platform::Folder> folder)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_openFolders;
    }
    const platform::Folder* raw = folder.get();
    // The deleter owns the original pointer and drops it before the count falls, so a walker woken
    // by the count does not run ahead of that release. It also keeps `this`: the queue must
    // outlive every copy.
    return std::shared_ptr<const platform::Folder>(raw, [this, held = std::move(folder)](const platform::Folder*) mutable {
        held.reset();
        ReleaseFolder();
    });
}

// Runs in whichever thread drops the last copy, and takes the mutex, so that copy must go while
// the mutex is free.
void WalkQueue::ReleaseFolder()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_openFolders;
    if (m_walkerWaitingForFolders)
        m_changed.notify_all();
}

std::size_t WalkQueue::WaitUnclassified(FoundFile** files, std::size_t most)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    auto available = [this] { return m_closed || m_finished || m_files.size() > m_ready; };
    while (!available()) {
        // The walker may be held up (a slow folder, a full queue of folders):
        // what it has pushed is taken after a short while even if no batch
        // has gathered.
        m_classifierWaiting = true;
        if (m_producerWaitingForSpace || m_walkerWaitingForFolders)
            m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::milliseconds(2), available);
        m_classifierWaiting = false;
    }
    std::size_t count = 0;
    // Nothing is moved or marked here: a second call before MarkReady gives the same files again.
    for (std::size_t i = m_ready; !m_closed && i < m_files.size() && count < most; ++i)
        files[count++] = &m_files[i];
    return count;
}

void WalkQueue::MarkReady(FoundFile*, bool urgent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The file is not looked at; the count alone says which files are ready, hence one call per
    // file, in walk order.
    ++m_ready;
    if (m_consumerWaiting && (urgent || m_ready >= kWakeBatch))
        m_changed.notify_all();
}

void WalkQueue::Finish()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_finished = true;
    // Stored after the walker's last additions, so a thread that reads true with acquire order
    // also sees the final counts.
    m_counters.walkOver.store(true, std::memory_order_release);
    m_changed.notify_all();
}

bool WalkQueue::WaitAnnounced(std::uint64_t sequence)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Both fields hold sequence + 1, so that 0 can mean none: announcing file 0 stores 1, which is
    // greater than 0.
    if (m_announced > sequence)
        return !m_closed;
    m_producerWaitingFor = sequence + 1;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_closed || m_announced > sequence; });
    m_producerWaitingFor = 0;
    return !m_closed;
}

std::size_t WalkQueue::WaitFront(std::chrono::milliseconds limit, FoundFile** files, std::size_t most, bool& announce,
                                 bool& over)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    auto available = [this] {
        return m_closed || (m_finished && m_files.empty()) || m_ready > 0 ||
               (!m_files.empty() && m_producerWaitingFor == m_files.front().sequence + 1) ||
               // The walker cannot go on: take what is ready.
               (m_producerWaitingForSpace && m_ready > 0);
    };
    if (!available()) {
        m_consumerWaiting = true;
        // One ready file satisfies the condition, but MarkReady notifies only for 256 or an urgent
        // one; fewer are picked up when the limit passes or another thread notifies.
        m_changed.wait_for(lock, limit, available);
        m_consumerWaiting = false;
    }
    announce = false;
    over = m_closed || (m_finished && m_files.empty());
    if (over || m_files.empty())
        return 0;
    // Ready files go first: the file waiting to be announced comes to the front only once those
    // before it are popped.
    if (m_ready > 0) {
        const std::size_t count = std::min(m_ready, most);
        for (std::size_t i = 0; i < count; ++i)
            files[i] = &m_files[i];
        return count;
    }
    if (m_producerWaitingFor == m_files.front().sequence + 1) {
        files[0] = &m_files.front();
        announce = true;
        return 1;
    }
    // Woken by the timeout with nothing ready: come back.
    return 0;
}

void WalkQueue::Announce(std::uint64_t sequence)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_announced = sequence + 1;
    if (m_producerWaitingFor != 0 && m_producerWaitingFor <= m_announced)
        m_changed.notify_all();
}

// The end of the walk is not checked, so on a finished, empty queue this waits out the whole
// limit.
bool WalkQueue::WaitFrontReady(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_ready == 0 && !m_closed) {
        m_consumerWaiting = true;
        m_changed.wait_for(lock, limit, [this] { return m_closed || m_ready > 0; });
        m_consumerWaiting = false;
    }
    return !m_closed && m_ready > 0;
}

void WalkQueue::PopFront(std::size_t count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A file without a verdict may still be in the classifier's hands, so it is never erased.
    count = std::min(count, m_ready);
    m_files.erase(m_files.begin(), m_files.begin() + static_cast<std::ptrdiff_t>(count));
    m_ready -= count;
    // Wakes the walker once 3840 files or fewer remain, not for each free place.
    if (m_producerWaitingForSpace && m_files.size() + kWakeBatch <= kCapacity)
        m_changed.notify_all();
}

void WalkQueue::Close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The files stay in the deque, so pointers already handed out remain valid.
    m_closed = true;
    m_changed.notify_all();
}

bool WalkQueue::Closed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}
