#include "search/FileCensus.h"

#include "platform/FileFacts.h"
#include "platform/Listing.h"
#include "platform/Paths.h"
#include "platform/Threads.h"

#include <string>
#include <unordered_set>
#include <vector>

FileCensus::FileCensus(const wxArrayString& roots, const std::atomic<bool>& keepGoing, const std::atomic<bool>& halt,
                       PauseGate& gate, SearchCounters& counters)
    : m_roots(roots), m_keepGoing(keepGoing), m_halt(halt), m_gate(gate), m_counters(counters)
{
}

bool FileCensus::GiveUp() const
{
    return !m_keepGoing || m_halt || m_counters.walkOver.load(std::memory_order_relaxed);
}

void FileCensus::Run()
{
    // The search comes first: the count takes only what time it leaves, and
    // is the later for it when the machine is busy.
    platform::RunWhenIdle();
    std::uint64_t listed = 0;
    std::unordered_set<platform::FileId, platform::FileIdHash> seenFolders;
    platform::FileId id;
    std::uint64_t files = 0;
    std::vector<std::string> subdirs;
    for (const wxString& root : m_roots) {
        const std::string top = platform::PathBytes(root);
        std::uint64_t device = 0;
        if (!platform::DirectoryDevice(top, device))
            continue;
        // Depth-first like the walk, with an explicit stack: the order does
        // not change the count, but it keeps the stack as small as the
        // walk's.
        std::vector<std::string> pending{top};
        while (!pending.empty()) {
            m_gate.Pass();
            if (GiveUp())
                return;
            const std::string folder = std::move(pending.back());
            pending.pop_back();
            // A folder the walk cannot read either counts nothing.
            if (!platform::CountDirectory(folder, device, id, files, subdirs))
                continue;
            if (id.inode != 0 && !seenFolders.insert(id).second)
                continue;
            listed += files;
            m_counters.filesListed.store(listed, std::memory_order_relaxed);
            for (auto sub = subdirs.rbegin(); sub != subdirs.rend(); ++sub)
                pending.push_back(folder + "/" + *sub);
        }
    }
    m_counters.listingOver.store(true, std::memory_order_release);
}
