/*
 * Turns progress counters into an amount of work, and a run of such amounts into a countdown.
 * WorkOf keeps nothing between calls; Add keeps the last reading, the pace and the figure shown,
 * so readings must come in time order. A reading without a total still feeds the pace.
 */
#include "search/TimeLeft.h"

#include <algorithm>
#include <cmath>

SearchWork TimeLeft::WorkOf(const SearchProgress& progress)
{
    const double recorded = static_cast<double>(progress.filesRecorded);
    const double read = static_cast<double>(progress.bytesRead);
    SearchWork work;
    work.done = recorded + read / kBytesPerUnit;
    if (progress.TotalKnown()) {
        const double files = std::max(static_cast<double>(progress.TotalFiles()), recorded);
        const double readPerFile = recorded > 0 ? read / recorded : 0;
        double toRead = readPerFile * (files - recorded);
        if (progress.walkOver) {
            const double sizeLeft = static_cast<double>(progress.sizeFound) - static_cast<double>(progress.sizeRecorded);
            const double readSince = read - static_cast<double>(progress.readAtRecord);
            // With 10 files recorded, 1000 bytes read and 2 files left, the guess is 200 bytes; if
            // those two hold 50 bytes, the cap makes it 100.
            toRead = std::min(toRead, std::max(0.0, 2 * sizeLeft - readSince));
        }
        work.total = files + (read + toRead) / kBytesPerUnit;
    }
    return work;
}

void TimeLeft::Add(double seconds, const SearchWork& work)
{
    if (!m_started) {
        m_started = true;
        m_lastSeconds = 0;
        m_lastDone = 0;
    }
    const double elapsed = seconds - m_lastSeconds;
    if (elapsed > 0) {
        const double pace = std::max(0.0, work.done - m_lastDone) / elapsed;
        // A pace of zero would bound every later one to zero, so the plain average stays until
        // some work is seen.
        if (seconds <= kSettleSeconds || m_pace <= 0) {
            m_pace = work.done / seconds;
        } else {
            const double bounded = std::min(std::max(pace, m_pace / 4), m_pace * 4);
            // Readings half a second apart move the pace about 5% of the way.
            m_pace += (1 - std::exp(-elapsed / kSettleSeconds)) * (bounded - m_pace);
        }
        m_lastSeconds = seconds;
        m_lastDone = work.done;
    }
    if (!work.total || m_pace <= 0 || seconds < kFirstFigureSeconds)
        return;
    const double left = std::max(0.0, *work.total - work.done);
    double figure = left / m_pace;
    if (m_shown && m_shownLeft > 0) {
        // Up only with the work left, and in proportion to it.
        const double most = *m_shown * std::max(1.0, left / m_shownLeft);
        // With 20 seconds shown for 100 units, 110 units left allow at most 22.
        figure = std::min(figure, most);
    }
    m_shown = figure;
    m_shownLeft = left;
}
