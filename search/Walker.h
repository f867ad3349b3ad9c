// The walker: takes the roots' folders depth-first from the FolderLister,
// looks at their files and hands every file it may read on through the
// WalkQueue. See WorkerSamefold.h for the search in outline.
#pragma once

#include "platform/FileFacts.h"
#include "platform/Listing.h"
#include "search/FolderLister.h"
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
           PauseGate& gate, FolderLister& folders, WalkQueue& out, UnseenFiles& unseen);

    // Walker thread: walks every root, then finishes the queue.
    void Run();

    // The handles the walker and the lister may each keep on the folders of
    // their current path: together a quarter of the open files the process
    // may have, the open folders of files in flight taking up to half (see
    // SearchPipeline), so that listing and reading always find room.
    static std::size_t LevelHandles();

private:
    // One folder on the way from a root down to the folder being listed.
    struct Level {
        // The name in its parent, in file-system bytes and as text; for a
        // root, its whole path.
        std::string name;
        wxString text;
        // Open while its subfolders are walked, which are then opened
        // relative to it; null where the system had no handle to spare.
        std::unique_ptr<platform::Folder> handle;
    };

    // Opens or lists `level`, the folder `listed` below those of `above`,
    // and hands its files on. False when it is not to be walked further.
    bool ListAndHandleFiles(const std::vector<Level>& above, Level& level, ListedFolder& listed);
    // The files of `listed`, taken into `listing` with the folder opened
    // again; false when it cannot be opened.
    bool TakeListedFiles(const platform::Folder* parent, const std::string& path, Level& level,
                         ListedFolder& listed, platform::DirListing& listing);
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
    FolderLister& m_folders;
    UnseenFiles& m_unseen;
    WalkQueue& m_out;
    // How many more levels may hold a handle.
    std::size_t m_spareHandles;
    std::uint64_t m_nextSequence = 0;
    std::uint64_t m_folderEntries = 0;
    // The lister passes each folder identity once, and the walker walks only
    // a folder that still has the identity it was listed with: a file with
    // one name can then only be met once, so only files with several names
    // (hard links) are kept in `m_seen`, which spares the memory of one
    // entry per file.
    std::unordered_set<platform::FileId, platform::FileIdHash> m_seen;
};
