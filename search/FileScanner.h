// The search in outline. Three threads share one search:
//   - the scanner (FileScanner, this file) walks the roots depth-first, opens
//     each file, hands it to the recorder at once through the WalkQueue, and
//     then decides what earlier file holds the same bytes (ContentClassifier),
//     reading only files that share a size and then a prefix with another;
//   - the hasher (ClassHasher) computes one MD5 per class of identical files,
//     from the bytes the scanner compared equal;
//   - the recorder (WorkerSamefold) takes the files in walk order, names each
//     in the status before the scanner reads a large one, writes the store
//     and makes every Bridge call, so groups and calls come out exactly as a
//     file-by-file search would make them.
// All three wait at one PauseGate between pieces of work.
#pragma once

#include "platform/Platform.h"
#include "search/ContentClassifier.h"
#include "search/DigestMode.h"
#include "search/PauseGate.h"
#include "search/WalkQueue.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class FileScanner {
public:
    // `keepGoing` is read on entering each directory and before large reads;
    // `halt` at every file and piece read. None of the references is owned.
    FileScanner(const wxArrayString& roots, DigestMode mode, const std::atomic<bool>& keepGoing,
                const std::atomic<bool>& halt, PauseGate& gate, SearchCounters& counters, ClassHasher& hasher,
                WalkQueue& out);

    // Scanner thread: walks every root, then finishes the queue.
    void Run();

private:
    struct Directory {
        std::string bytes;
        std::shared_ptr<const wxString> text;
    };

    void ScanRoot(const wxString& root);
    bool ListAndHandleFiles(const Directory& directory, std::uint64_t device, std::vector<platform::DirEntry>& subdirs);
    void HandleFile(const Directory& directory, std::uint32_t folderNumber, const platform::DirListing& listing,
                    platform::DirEntry& entry);
    bool Halted() const { return m_halt; }

    wxArrayString m_roots;
    DigestMode m_mode;
    const std::atomic<bool>& m_keepGoing;
    const std::atomic<bool>& m_halt;
    PauseGate& m_gate;
    WalkQueue& m_out;
    ContentClassifier m_classifier;
    std::uint64_t m_nextSequence = 0;
    std::uint64_t m_folderEntries = 0;
    // Files already seen in this search: a file reached again through a hard
    // link or another mount is not recorded twice.
    std::unordered_set<platform::FileId, platform::FileIdHash> m_seen;
};
