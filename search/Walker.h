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
    struct Directory {
        std::string bytes;
        std::shared_ptr<const wxString> text;
    };

    void ScanRoot(const wxString& root);
    bool ListAndHandleFiles(const Directory& directory, std::uint64_t device, std::vector<platform::DirEntry>& subdirs);
    // `examined`: what ExamineIn found, or null when the file cannot be read.
    void HandleFile(const Directory& directory, const platform::DirListing& listing, bool folderKnown,
                    platform::DirEntry& entry, const platform::FileFacts* examined);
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
