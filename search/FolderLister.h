// Lists the roots' folders ahead of the walk, on a thread of its own, so that
// reading the folders and looking at their files take two cores, and so that
// the number of files is known long before the walk reaches the last of them.
// The walk takes the folders from here in its own order (depth-first, each
// folder's subfolders in listing order) and no longer lists them itself,
// unless they were listed too far ahead to keep their files' names.
#pragma once

#include "platform/FileFacts.h"
#include "platform/Listing.h"
#include "search/PauseGate.h"
#include "search/SearchCounters.h"

#include <wx/arrstr.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

// One folder, as the walk is to take it.
struct ListedFolder {
    enum class State : std::uint8_t {
        Listed,
        // Could not be opened or read: the walk says so and goes on.
        Unreadable,
        // Its identity was met before in this search (a bind mount, a root
        // inside another root, a loop): not walked again.
        ListedAlready,
    };
    State state = State::Listed;
    // Folders above it on the way from its root: 0 for a root. The next
    // folder of the walk is at most one deeper than this one.
    std::uint32_t depth = 0;
    std::uint64_t device = 0;
    // Its name in its parent, in file-system bytes; a root's whole path.
    std::string name;
    // Without its handle, which stays with the lister while it lists the
    // subfolders. `names` holds the files only.
    platform::NameListing listing;
};

class FolderLister {
public:
    // `handles`: how many folders on the current path may stay open for
    // opening their subfolders relative to them; `aheadBytes`: see
    // SearchOptions::listAheadBytes. None of the references is owned.
    FolderLister(const wxArrayString& roots, const std::atomic<bool>& keepGoing, const std::atomic<bool>& halt,
                 PauseGate& gate, SearchCounters& counters, std::size_t handles, std::size_t aheadBytes);

    // Lister thread. Without it, the walker lists each folder itself when it
    // needs the next one.
    void Run();
    // Walker: the next folder in walk order; false once every root is
    // listed, the search stops or ends, or the lister is closed.
    bool Next(ListedFolder& folder);
    // Any thread: every side stops waiting and gives up.
    void Close();

private:
    struct Level {
        std::string name;
        // Null where no handle was to spare: the subfolders are then opened
        // by their whole path.
        std::unique_ptr<platform::Folder> handle;
        // The subfolders' names, each ended by '\0', and where the next one
        // starts.
        std::string subdirs;
        std::size_t next = 0;
    };

    // Lists the next folder in walk order and queues it; false when every
    // root was listed. Under m_stepMutex.
    bool Step();
    void ListOne(const std::string& name);
    std::string PathOf(const std::string& name) const;
    void Queue(ListedFolder&& folder);
    bool GiveUp() const;

    wxArrayString m_roots;
    const std::atomic<bool>& m_keepGoing;
    const std::atomic<bool>& m_halt;
    PauseGate& m_gate;
    SearchCounters& m_counters;
    const std::size_t m_aheadBytes;

    // Held by whichever thread lists: the lister's, or the walker's when
    // the lister has no thread (yet).
    std::mutex m_stepMutex;
    std::size_t m_nextRoot = 0;
    std::uint64_t m_device = 0;
    std::vector<Level> m_levels;
    std::size_t m_spareHandles;
    std::uint64_t m_filesListed = 0;
    std::unordered_set<platform::FileId, platform::FileIdHash> m_seenFolders;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<ListedFolder> m_ahead;
    std::size_t m_aheadSize = 0;
    bool m_threaded = false;
    bool m_done = false;
    bool m_closed = false;
};
