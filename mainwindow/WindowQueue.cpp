#include "mainwindow/WindowQueue.h"

#include <wx/window.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <chrono>

wxBEGIN_EVENT_TABLE(WindowQueue, wxEvtHandler)
    EVT_TIMER(wxID_ANY, WindowQueue::OnTimer)
wxEND_EVENT_TABLE()

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// A run, the toolkit's layout after it and the repaint take about this long
// (RunSizer), or at most twice as long on a tree so large that the layout
// and repaint alone take more than half of it: the user's next click is
// answered within a tenth of a second.
constexpr double kRunBudget = 0.050;
// The first runs of a search, before any has been measured, and the fewest
// a run may apply, however slow the layout has become.
constexpr long kFirstRunLimit = 256;
constexpr long kFewestPerRun = 16;
// After a run the event loop has the window for at least as long as the
// run took, and at least this long: the repaint, the user's input and the
// other timers come first, and a window that repaints a large tree several
// times a second would have time for nothing else.
constexpr long kShortestPause = 50;
// Once the search has ended, only the user's input and the repaint need the
// event loop between runs.
constexpr long kCatchUpPause = 10;
// The status bar repaints at once when its text changes: a path per file
// would keep it busy for nothing.
constexpr auto kStatusInterval = std::chrono::milliseconds(100);

}  // namespace

WindowQueue::WindowQueue(wxWindow* window, std::function<void(const wxString&)> showStatus)
    : m_window(window),
      m_showStatus(std::move(showStatus)),
      m_timer(this),
      m_sizer(kRunBudget, kFirstRunLimit, kFewestPerRun)
{
}

WindowQueue::~WindowQueue()
{
    m_timer.Stop();
}

void WindowQueue::Post(std::function<void()> work)
{
    Enqueue(std::move(work), false);
}

void WindowQueue::PostLast(std::function<void()> work)
{
    Enqueue(std::move(work), true);
}

void WindowQueue::Enqueue(std::function<void()> work, bool last)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed)
        return;
    m_work.push_back(std::move(work));
    m_lastPosted = m_lastPosted || last;
    Schedule();
}

void WindowQueue::SetStatus(const wxString& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed)
        return;
    // A deep copy: wxString may share its buffer, and this one is read on
    // another thread.
    m_status = wxString(text.wc_str());
    m_statusChanged = true;
    Schedule();
}

void WindowQueue::Close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
    m_work.clear();
    m_timer.Stop();
}

// Under the lock.
void WindowQueue::Schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    CallAfter(&WindowQueue::Run);
}

void WindowQueue::OnTimer(wxTimerEvent&)
{
    Run();
}

void WindowQueue::Run()
{
    const Clock::time_point start = Clock::now();
    long applied = 0;
    bool cut = false;
    {
        // Let go at the end of the block: the layout belongs to the run.
        wxWindowUpdateLocker still(m_window);
        for (;;) {
            // A report that takes long by itself ends the run as well.
            if (applied >= m_sizer.Limit() || (applied > 0 && Seconds(Clock::now() - start).count() >= kRunBudget)) {
                cut = true;
                break;
            }
            std::function<void()> work;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_closed)
                    return;
                if (m_work.empty())
                    break;
                work = std::move(m_work.front());
                m_work.pop_front();
            }
            work();
            ++applied;
        }
    }
    // The repaint is part of the run's cost and is paid now, where it is
    // measured, rather than at some later turn of the event loop.
    if (applied > 0)
        m_window->Update();
    const Clock::time_point end = Clock::now();
    m_sizer.Measured(applied, Seconds(end - start).count(), cut);

    wxString status;
    bool showStatus = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed)
            return;
        const bool more = !m_work.empty();
        // The last status of a burst is always shown, however soon it came.
        if (m_statusChanged && (!more || start - m_statusShown >= kStatusInterval)) {
            status = m_status;
            showStatus = true;
            m_statusChanged = false;
            m_statusShown = start;
        }
        // Anything left comes back after the pause; a post or a status that
        // arrives meanwhile finds the run already scheduled.
        if (!more)
            m_lastPosted = false;
        m_scheduled = more || m_statusChanged;
        if (m_scheduled) {
            const long spent = std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count();
            m_timer.StartOnce(static_cast<int>(m_lastPosted ? kCatchUpPause : std::max(kShortestPause, spent)));
        }
    }
    if (showStatus)
        m_showStatus(status);
}
