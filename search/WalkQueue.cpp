#include "search/WalkQueue.h"

FoundFile* WalkQueue::Push(FoundFile&& file)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_files.size() >= kCapacity) {
        m_producerWaitingForSpace = true;
        if (m_consumerWaiting || m_classifierWaiting)
            m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_closed || m_files.size() < kCapacity; });
        m_producerWaitingForSpace = false;
    }
    if (m_closed)
        return nullptr;
    m_files.push_back(std::move(file));
    if (m_classifierWaiting && m_files.size() - m_ready >= kClassifyBatch)
        m_changed.notify_all();
    return &m_files.back();
}

bool WalkQueue::WaitForFolderRoom()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_openFolders >= kMaxOpenFolders && !m_closed) {
        m_walkerWaitingForFolders = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_closed || m_openFolders < kMaxOpenFolders; });
        m_walkerWaitingForFolders = false;
    }
    return !m_closed;
}

std::shared_ptr<const platform::Folder> WalkQueue::Counted(std::shared_ptr<const platform::Folder> folder)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_openFolders;
    }
    const platform::Folder* raw = folder.get();
    return std::shared_ptr<const platform::Folder>(raw, [this, held = std::move(folder)](const platform::Folder*) mutable {
        held.reset();
        ReleaseFolder();
    });
}

void WalkQueue::ReleaseFolder()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_openFolders;
    if (m_walkerWaitingForFolders)
        m_changed.notify_all();
}

FoundFile* WalkQueue::WaitUnclassified()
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
        if (m_files.size() > m_ready)
            break;
    }
    if (m_closed || m_files.size() == m_ready)
        return nullptr;
    return &m_files[m_ready];
}

void WalkQueue::MarkReady(FoundFile*, bool urgent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_ready;
    if (m_consumerWaiting && (urgent || m_ready >= kWakeBatch))
        m_changed.notify_all();
}

void WalkQueue::Finish()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_finished = true;
    m_changed.notify_all();
}

bool WalkQueue::WaitAnnounced(std::uint64_t sequence)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_announced > sequence)
        return !m_closed;
    m_producerWaitingFor = sequence + 1;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_closed || m_announced > sequence; });
    m_producerWaitingFor = 0;
    return !m_closed;
}

FoundFile* WalkQueue::WaitFront(std::chrono::milliseconds limit, bool& over)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    auto available = [this] {
        return m_closed || (m_finished && m_files.empty()) || m_ready > 0 ||
               (!m_files.empty() && m_producerWaitingFor == m_files.front().sequence + 1) ||
               // The producer cannot go on: let the consumer take what is ready.
               (m_producerWaitingForSpace && m_ready > 0);
    };
    if (!available()) {
        m_consumerWaiting = true;
        m_changed.wait_for(lock, limit, available);
        m_consumerWaiting = false;
    }
    over = m_closed || (m_finished && m_files.empty());
    if (over || m_files.empty())
        return nullptr;
    if (m_ready > 0 || m_producerWaitingFor == m_files.front().sequence + 1)
        return &m_files.front();
    // Woken by the timeout with something not yet ready: come back.
    return nullptr;
}

void WalkQueue::Announce(std::uint64_t sequence)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_announced = sequence + 1;
    if (m_producerWaitingFor != 0 && m_producerWaitingFor <= m_announced)
        m_changed.notify_all();
}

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

void WalkQueue::Pop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_files.empty() || m_ready == 0)
        return;
    m_files.pop_front();
    --m_ready;
    if (m_producerWaitingForSpace && m_files.size() + kWakeBatch <= kCapacity)
        m_changed.notify_all();
}

void WalkQueue::Close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
}

bool WalkQueue::Closed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}
