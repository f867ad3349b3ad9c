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

// Work applied in one go, then a pause in which the event loop handles the
// user's input and repaints. Every run ends in a layout and a repaint of the
// whole tree, which grow with it, so a few long runs a second cost far less
// than many short ones. The pause is at least as long as the run was, so the
// window spends at most half its time on the search's reports.
constexpr auto kRunBudget = std::chrono::milliseconds(30);
constexpr long kShortestPause = 20;
// The status bar repaints at once when its text changes: a path per file
// would keep it busy for nothing.
constexpr auto kStatusInterval = std::chrono::milliseconds(100);

}  // namespace

WindowQueue::WindowQueue(wxWindow* window, std::function<void(const wxString&)> showStatus)
    : m_window(window), m_showStatus(std::move(showStatus)), m_timer(this)
{
}

WindowQueue::~WindowQueue()
{
    m_timer.Stop();
}

void WindowQueue::Post(std::function<void()> work)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed)
        return;
    m_work.push_back(std::move(work));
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
    bool more = true;
    {
        wxWindowUpdateLocker still(m_window);
        while (more && Clock::now() - start < kRunBudget) {
            std::function<void()> work;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_closed)
                    return;
                more = !m_work.empty();
                if (!more)
                    break;
                work = std::move(m_work.front());
                m_work.pop_front();
            }
            work();
        }
    }
    wxString status;
    bool showStatus = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed)
            return;
        more = !m_work.empty();
        // The last status of a burst is always shown, however soon it came.
        if (m_statusChanged && (!more || start - m_statusShown >= kStatusInterval)) {
            status = m_status;
            showStatus = true;
            m_statusChanged = false;
            m_statusShown = start;
        }
        // Anything left comes back after the pause; a post or a status that
        // arrives meanwhile finds the run already scheduled.
        m_scheduled = more || m_statusChanged;
        if (m_scheduled) {
            const long spent =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            m_timer.StartOnce(static_cast<int>(std::max(kShortestPause, spent)));
        }
    }
    if (showStatus)
        m_showStatus(status);
}
