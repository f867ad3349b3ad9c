// The walker: lists the roots depth-first and hands every file it may read
// on through the WalkQueue. See WorkerSamefold.h for the search in outline.
#pragma once

#include "platform/FileFacts.h"
#include "platform/Files.h"
#include "platform/Listing.h"
#include "search/PauseGate.h"
#include "search/SearchCounters.h"
#include "search/WalkQueue.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class Walker {
public:
    // `keepGoing` is read on entering each directory; `halt` at every file.
    // None of the references is owned.
    Walker(const wxArrayString& roots, const std::atomic<bool>& keepGoing, const std::atomic<bool>& halt,
           PauseGate& gate, WalkQueue& out, UnseenFiles& unseen);

    // Walker thread: walks every root, then finishes the queue.
    void Run();

private:
    // One folder on the way from a root down to the folder being listed.
    struct Level {
        // The name in its parent, in file-system bytes and as text; for a
        // root, its whole path.
        std::string name;
        wxString text;
        // Open while subfolders remain to be listed, which are then opened
        // relative to it; null where the system had no handle to spare.
        std::unique_ptr<platform::Folder> handle;
        std::vector<platform::DirEntry> subdirs;
        std::size_t next = 0;
    };

    void ScanRoot(const wxString& root);
    // Lists `level`, the folder below those of `above`, and hands its files
    // on. False when it is not to be walked further.
    bool ListAndHandleFiles(const std::vector<Level>& above, Level& level, std::uint64_t device);
    // `examined`: what ExamineIn found, or null when the file cannot be read.
    void HandleFile(const std::shared_ptr<const wxString>& directory, const platform::DirListing& listing,
                    bool folderKnown, platform::DirEntry& entry, const platform::FileFacts* examined);
    static std::string PathBytes(const std::vector<Level>& above, const Level& level);
    static wxString PathText(const std::vector<Level>& above, const Level& level);
    bool Halted() const { return m_halt; }
    // Logs and counts a file or folder the search could not look at.
    void Unseen(const wxString& why);

    wxArrayString m_roots;
    const std::atomic<bool>& m_keepGoing;
    const std::atomic<bool>& m_halt;
    PauseGate& m_gate;
    UnseenFiles& m_unseen;
    WalkQueue& m_out;
    platform::FileExaminer m_examiner;
    // How many more levels may hold a handle.
    std::size_t m_spareHandles;
    std::uint64_t m_nextSequence = 0;
    std::uint64_t m_folderEntries = 0;
    // Folders already listed in this search: one reached again (a bind
    // mount, a root inside another root, a loop) is not walked twice. A file
    // with one name can then only be met once, so only files with several
    // names (hard links) are kept in `m_seen`, which spares the memory of
    // one entry per file.
    std::unordered_set<platform::FileId, platform::FileIdHash> m_seenFolders;
    std::unordered_set<platform::FileId, platform::FileIdHash> m_seen;
};
