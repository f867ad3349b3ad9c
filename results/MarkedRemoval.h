// Remove Marked: the marked files of every group, removed in steps through
// the one road, each only if at that moment it is still the very file the
// search recorded and its group still keeps a file that is not marked and is
// unchanged since the search; for a permanent delete, only a file that also
// holds byte for byte the bytes of that kept file. A file that fails is left
// where it is and counted by reason. No display: the window drives the steps
// from its event loop and shows the report. GUI thread.
#pragma once

#include "platform/Trash.h"
#include "results/RecordedFile.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// A group as the window hands it over: its recorded files, and which of them
// are marked (one flag per file).
struct MarkedGroup {
    std::vector<RecordedFile> files;
    std::vector<bool> marked;
};

enum class RemovalKind {
    MoveToTrash,
    DeletePermanently,
};

// Why a marked file was left where it is.
enum class LeftReason {
    // Not the file the search recorded there any more (written, replaced,
    // a folder of its path swapped), or recorded with no identity.
    Changed,
    // Its group has no file left that is not marked and still as recorded.
    NoKept,
    // Delete Permanently: its bytes are not those of the file kept.
    NotACopy,
    NoTrash,
    Refused,
};

class MarkedRemoval {
public:
    // Files, and bytes read for comparison, after which a step ends: a step
    // over files in the page cache stays well under the 100 ms the event
    // loop may be held. A single file larger than the byte budget is still
    // compared in one step.
    static constexpr std::size_t kFilesPerStep = 32;
    static constexpr std::uint64_t kBytesPerStep = 16 * 1024 * 1024;

    struct Done {
        std::size_t group = 0;
        std::size_t file = 0;
        RemovalResult result;
        // For a file left where it is.
        LeftReason reason = LeftReason::Changed;
    };

    MarkedRemoval(std::vector<MarkedGroup> groups, RemovalKind kind);

    // Tries the next marked files; false once none is left to try (then, or
    // after Cancel, the report is final).
    bool Step();
    // Stops after the file in hand: the files not tried yet stay, and the
    // report says how many.
    void Cancel() { m_cancelled = true; }

    std::size_t MarkedCount() const { return m_total; }
    std::size_t TriedCount() const { return m_tried; }
    RemovalKind Kind() const { return m_kind; }
    const std::vector<MarkedGroup>& Groups() const { return m_groups; }

    // Files no longer at their paths, removed or found gone, in the order
    // they were tried: the window takes them out of the tree and the store.
    const std::vector<Done>& Removed() const { return m_removed; }
    // Files left where they are, with why.
    const std::vector<Done>& Left() const { return m_left; }
    // What Move to Trash took, for Undo Removal; empty for a permanent
    // delete. In the order of the entries of Removed() whose outcome is
    // Removal::Removed, so the n-th of those says which group the n-th file
    // returns to.
    const std::vector<platform::TrashedFile>& Trashed() const { return m_trashed; }

    // The one box the window shows at the end, in the program's words.
    wxString Report() const;

private:
    // The file of group `g` to keep: its first file that is not marked and
    // is still as recorded, looked at now; -1 when there is none.
    long FindKept(std::size_t g) const;
    Done RemoveOne(std::size_t g, std::size_t f);

    std::vector<MarkedGroup> m_groups;
    RemovalKind m_kind;
    std::size_t m_total = 0;
    std::size_t m_tried = 0;
    std::uint64_t m_bytesThisStep = 0;
    bool m_cancelled = false;
    // The next file to try.
    std::size_t m_group = 0;
    std::size_t m_file = 0;
    std::vector<Done> m_removed;
    std::vector<Done> m_left;
    std::vector<platform::TrashedFile> m_trashed;
};
