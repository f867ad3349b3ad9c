/*
 * Lists the folders below the roots depth-first, ahead of the walk that consumes them, and queues
 * one entry per folder, readable or not. Step does one unit of this work and Queue appends its
 * result to m_ahead; Run repeats Step on a thread, while Next takes entries from the front and
 * calls Step itself as long as no thread has begun. m_mutex guards the queue and its flags,
 * m_stepMutex the traversal: the stack of levels and the next root. Where both are needed,
 * m_stepMutex is taken first.
 */
#include "search/FolderLister.h"

#include "platform/OpenFileLimit.h"
#include "platform/Paths.h"

#include <chrono>
#include <thread>

namespace {

// What a queued folder costs in memory, roughly.
std::size_t SizeOf(const ListedFolder& folder)
{
    // Queue adds this and Next subtracts it, so a folder must not change while it is queued, or
    // m_aheadSize drifts.
    return sizeof(ListedFolder) + folder.name.size() + folder.listing.names.size() + folder.listing.unnamed.size() +
           folder.listing.unnamedDirs.size();
}

}  // namespace

// `handles` bounds how many levels keep their folder open at once. With `aheadBytes` 1000, a
// threaded lister drops the files' names once 1000 bytes are queued and pauses at 2000. With 0 it
// never pauses and drops them for every folder.
FolderLister::FolderLister(const wxArrayString& roots, const std::atomic<bool>& keepGoing,
                           const std::atomic<bool>& halt, PauseGate& gate, SearchCounters& counters,
                           std::size_t handles, std::size_t aheadBytes)
    : m_roots(roots),
      m_keepGoing(keepGoing),
      m_halt(halt),
      m_gate(gate),
      m_counters(counters),
      m_aheadBytes(aheadBytes),
      m_spareHandles(handles)
{
}

bool FolderLister::GiveUp() const
{
    return !m_keepGoing || m_halt;
}

void FolderLister::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
}

void FolderLister::Run()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_threaded = true;
    }
    bool more = true;
    while (more) {
        m_gate.Pass();
        {
            // Far enough ahead: names cost memory, and the walk has plenty to
            // do. Looked at again now and then, for a stop.
            std::unique_lock<std::mutex> lock(m_mutex);
            while (m_aheadSize >= 2 * m_aheadBytes && m_aheadBytes > 0 && !m_closed && !GiveUp())
                m_changed.wait_for(lock, std::chrono::milliseconds(50));
            if (m_closed)
                break;
        }
        if (GiveUp())
            break;
        std::lock_guard<std::mutex> step(m_stepMutex);
        more = Step();
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_changed.notify_all();
}

bool FolderLister::Next(ListedFolder& folder)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // Looked at before the flags, so that folders queued before the end still reach the walk.
        if (!m_ahead.empty()) {
            folder = std::move(m_ahead.front());
            m_ahead.pop_front();
            const bool wasFull = m_aheadSize >= 2 * m_aheadBytes;
            m_aheadSize -= SizeOf(folder);
            // Only the pop that crosses the limit, say from 2100 to 1800 with a limit of 2000, can
            // end the pause in Run; other pops wake nobody.
            if (wasFull && m_aheadSize < 2 * m_aheadBytes) {
                lock.unlock();
                m_changed.notify_all();
            }
            return true;
        }
        if (m_done || m_closed || GiveUp())
            return false;
        if (m_threaded) {
            m_changed.wait_for(lock, std::chrono::milliseconds(50));
            continue;
        }
        // No thread lists ahead (none could be had, or it has not started
        // yet): the walker lists the next folder itself.
        lock.unlock();
        bool more;
        {
            // m_mutex must be free here, since Step reaches Queue, which locks it. Run may start
            // at this very moment; m_stepMutex then keeps the two from stepping at once.
            std::lock_guard<std::mutex> step(m_stepMutex);
            more = Step();
        }
        lock.lock();
        if (!more)
            m_done = true;
    }
}

void FolderLister::Queue(ListedFolder&& folder)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Too far ahead to keep the files' names: only their number goes on,
        // and the walk lists the folder again when it comes to it.
        if (folder.listing.filesCarried && m_aheadSize >= m_aheadBytes && m_threaded) {
            folder.listing.filesCarried = false;
            // Swapping with an empty string gives the memory back, where clear() could keep the
            // capacity.
            std::string().swap(folder.listing.names);
            std::string().swap(folder.listing.unnamed);
            std::string().swap(folder.listing.unnamedDirs);
        }
        m_aheadSize += SizeOf(folder);
        m_ahead.push_back(std::move(folder));
    }
    m_changed.notify_all();
}

std::string FolderLister::PathOf(const std::string& name) const
{
    std::string path;
    for (const Level& level : m_levels) {
        path += level.name;
        path += '/';
    }
    path += name;
    return path;
}

bool FolderLister::Step()
{
    for (;;) {
        if (m_levels.empty()) {
            // The finished state is stable: a further call, from Run after Next or the reverse,
            // returns false again.
            if (m_nextRoot == m_roots.size()) {
                m_counters.listingOver.store(true, std::memory_order_release);
                return false;
            }
            const std::string root = platform::PathBytes(m_roots[m_nextRoot++]);
            if (!platform::DirectoryDevice(root, m_device)) {
                ListedFolder folder;
                folder.state = ListedFolder::State::Unreadable;
                folder.name = root;
                Queue(std::move(folder));
                return true;
            }
            ListOne(root);
            return true;
        }
        Level& level = m_levels.back();
        if (level.next >= level.subdirs.size()) {
            if (level.handle)
                ++m_spareHandles;
            m_levels.pop_back();
            continue;
        }
        // ListOne may push onto m_levels, so `level` must not be used after this call.
        ListOne(std::string(platform::NextName(level.subdirs, level.next)));
        return true;
    }
}

void FolderLister::ListOne(const std::string& name)
{
    ListedFolder folder;
    folder.depth = static_cast<std::uint32_t>(m_levels.size());
    folder.device = m_device;
    folder.name = name;
    const platform::Folder* parent = m_levels.empty() ? nullptr : m_levels.back().handle.get();
    const std::string path = m_levels.empty() ? name : PathOf(name);
    bool listed = platform::ListNames(parent, name, path, m_device, folder.listing);
    // The files waiting for their verdicts hold folders open; one of them
    // closes soon. Only a stop ends the wait, so that no folder is left out
    // with everything below it for want of a moment.
    while (!listed && platform::LastFailureWasNoRoom() && !GiveUp()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        listed = platform::ListNames(parent, name, path, m_device, folder.listing);
    }
    if (!listed) {
        folder.state = ListedFolder::State::Unreadable;
        folder.listing = platform::NameListing();
        Queue(std::move(folder));
        return;
    }
    // A folder reached a second time, perhaps through an overlapping root, is queued without
    // names, adds nothing to the count and is not descended into. An inode of 0 identifies
    // nothing, so such folders are never taken for repeats.
    if (folder.listing.id.inode != 0 && !m_seenFolders.insert(folder.listing.id).second) {
        folder.state = ListedFolder::State::ListedAlready;
        folder.listing = platform::NameListing();
        Queue(std::move(folder));
        return;
    }
    m_filesListed += folder.listing.files;
    m_counters.filesListed.store(m_filesListed, std::memory_order_relaxed);
    std::unique_ptr<platform::Folder> handle = std::move(folder.listing.folder);
    if (folder.listing.dirs > 0) {
        // The subfolders follow the files among the names.
        std::size_t start = 0;
        // With two files and one subfolder, two calls move `start` past the files; the rest goes
        // to the level and the names are cut there. Without carried files `start` stays 0 and
        // everything goes to the level. This must precede Queue, which takes the names away.
        if (folder.listing.filesCarried) {
            for (std::uint32_t i = 0; i < folder.listing.files; ++i)
                platform::NextName(folder.listing.names, start);
        }
        Level level;
        level.name = name;
        level.subdirs = folder.listing.names.substr(start);
        folder.listing.names.resize(start);
        // A level takes one spare handle and Step returns it when the level is popped. Once none
        // is left, deeper levels go without, and their subfolders are listed with a null parent
        // and the full path.
        if (m_spareHandles > 0 && handle && handle->Handle() >= 0) {
            level.handle = std::move(handle);
            --m_spareHandles;
        }
        Queue(std::move(folder));
        m_levels.push_back(std::move(level));
        return;
    }
    Queue(std::move(folder));
}
