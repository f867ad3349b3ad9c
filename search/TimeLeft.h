// How long a search has left, from what remains to be done and the pace seen
// so far. A model with no toolkit and no clock of its own: the caller feeds
// it readings a few times a second.
//
// The work. Files and bytes are counted in one unit: recording a file is one
// unit, and so is reading kBytesPerUnit bytes (about what one file costs the
// store on small files, in time). What remains is the files not yet recorded
// and the bytes the classifier has still to read. Which files it will read is
// known only when each is met (only files that share their size are read), so
// the bytes still to read are the bytes read per recorded file so far, times
// the files left. Once the walk is over, the sizes of all the files left are
// known, and no file is read more than twice over (itself and the earlier
// file it is compared with): the bytes still to read are then at most twice
// the size of the files left, less what was read since the last file was
// recorded (the file in hand). A few files, one of them large, would
// otherwise give a figure per file that no file left could need.
//
// The pace. Work done per second of search, pauses left out: the average
// since the start for the first kSettleSeconds, then an exponentially
// weighted average with that time constant, in which no reading may count
// for more than four times, or less than a quarter of, the pace before it
// (a burst of tiny files after a large one moves the figure, it does not
// throw it).
//
// The figure shown is the work left over the pace, but it never goes up
// unless the work left went up, and then by no more than that work did: a
// slower pace holds the figure where it is instead of raising it.
#pragma once

#include "search/SearchCounters.h"

#include <optional>

struct SearchWork {
    double done = 0;
    // Unknown until the search knows how many files it will record.
    std::optional<double> total;
};

class TimeLeft {
public:
    static constexpr double kBytesPerUnit = 64 * 1024;
    static constexpr double kSettleSeconds = 10;
    // No figure before the search has run this long: a pace from a few
    // milliseconds says nothing.
    static constexpr double kFirstFigureSeconds = 1;

    static SearchWork WorkOf(const SearchProgress& progress);

    // `seconds`: how long the search has run, pauses left out; never less
    // than at the last reading.
    void Add(double seconds, const SearchWork& work);
    // The time left to show, in seconds; empty while there is no honest
    // figure (the total is unknown, or too little has been seen).
    std::optional<double> Seconds() const { return m_shown; }

private:
    bool m_started = false;
    double m_lastSeconds = 0;
    double m_lastDone = 0;
    // Units a second.
    double m_pace = 0;
    std::optional<double> m_shown;
    // The work left when m_shown was set.
    double m_shownLeft = 0;
};
