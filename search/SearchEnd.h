// How a search ended, as one value: what it found, or why it could not go
// on. The engine says what happened; the window alone puts it into words.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

struct SearchCounts {
    // Groups of identical files, and the files in them, as the store holds
    // them at the end.
    int groups = 0;
    int groupedFiles = 0;
    bool operator==(const SearchCounts& other) const
    {
        return groups == other.groups && groupedFiles == other.groupedFiles;
    }
};

struct SearchEnd {
    enum class Outcome {
        // Walked to the end, or stopped by the user: the counts say what it found.
        Complete,
        Stopped,
        // Could not go on; `cause` and `detail` say why.
        EndedEarly,
        // The window went away: nobody is told anything.
        Abandoned,
    };
    enum class Cause {
        None,
        // The last search's rows could not be removed before this one.
        NotCleared,
        // A row could not be written or committed.
        NotWritten,
        // Any other statement of the store failed.
        StoreFailed,
        // A thread of the search could not be started.
        NoThread,
        // A part of the search failed: `part` names it.
        PartFailed,
    };
    enum class Part { None, Walking, Reading, Hashing, Recording };

    Outcome outcome = Outcome::Complete;
    Cause cause = Cause::None;
    Part part = Part::None;
    // The system's or SQLite's own message, shown as it is.
    wxString detail;
    // Absent when they could not be counted (`countFailure` says why) or
    // the search was abandoned.
    std::optional<SearchCounts> counts;
    wxString countFailure;
    // The size in bytes of the files of each group, by group number, counted
    // with `counts` (empty without them). The files of a group have equal
    // content, so one size stands for all.
    std::vector<std::pair<int, std::uint64_t>> groupSizes;
    // Files and folders the search could not look at (so copies among them
    // may be missing), and the first of them in a sentence for the user.
    std::uint64_t unseen = 0;
    wxString firstUnseen;
};
