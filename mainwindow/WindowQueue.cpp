#include "mainwindow/WindowQueue.h"

#include <wx/window.h>
#include <wx/wupdlock.h>

#include <vector>

wxBEGIN_EVENT_TABLE(WindowQueue, wxEvtHandler)
    EVT_TIMER(wxID_ANY, WindowQueue::OnTimer)
wxEND_EVENT_TABLE()

namespace {

// About a dozen milliseconds of tree work on this kind of machine: the user's
// input is looked at between two batches.
constexpr std::size_t kBatch = 250;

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
    std::vector<std::function<void()>> batch;
    wxString status;
    bool statusChanged = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed)
            return;
        while (!m_work.empty() && batch.size() < kBatch) {
            batch.push_back(std::move(m_work.front()));
            m_work.pop_front();
        }
        std::swap(status, m_status);
        std::swap(statusChanged, m_statusChanged);
        // More left: come back once the event loop has had its turn. A call
        // queued with CallAfter would run before any input is looked at.
        m_scheduled = !m_work.empty();
        if (m_scheduled)
            m_timer.StartOnce(1);
    }
    {
        wxWindowUpdateLocker still(m_window);
        for (auto& work : batch)
            work();
    }
    if (statusChanged)
        m_showStatus(status);
}
