// Counts the files of the roots ahead of the walk. The walk cannot tell how
// many files there are until near the end: it runs at most a few thousand
// files ahead of what is read and recorded. The count lists the folders the
// way the walk does (the same files, the same device, each folder once) but
// looks at no file, so it runs far ahead and the window can say early how far
// along the search is. Runs on a thread of its own, at the lowest priority;
// the search does not depend on it.
#pragma once

#include "search/PauseGate.h"
#include "search/SearchCounters.h"

#include <wx/arrstr.h>

#include <atomic>

class FileCensus {
public:
    // `keepGoing` and `halt` as the walk reads them. None of the references
    // is owned.
    FileCensus(const wxArrayString& roots, const std::atomic<bool>& keepGoing, const std::atomic<bool>& halt,
               PauseGate& gate, SearchCounters& counters);

    // Census thread: counts into SearchCounters::filesListed and sets
    // listingOver once every root was listed. Gives up, leaving it unset,
    // when the search stops or ends, and when the walk is over first.
    void Run();

private:
    bool GiveUp() const;

    wxArrayString m_roots;
    const std::atomic<bool>& m_keepGoing;
    const std::atomic<bool>& m_halt;
    PauseGate& m_gate;
    SearchCounters& m_counters;
};
