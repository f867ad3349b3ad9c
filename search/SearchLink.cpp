#include "search/SearchLink.h"

#include "platform/Platform.h"

#include <algorithm>

SearchLink::SearchLink(Bridge* window, ReportPoster poster) : m_window(window), m_poster(std::move(poster)) {}

void SearchLink::AddNewGroup(wxString directory, wxString fileName, int groupNumber)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_window)
        m_window->AddNewGroup(directory, fileName, groupNumber);
}

void SearchLink::AddToGroup(wxString directory, wxString fileName, int groupNumber)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_window)
        m_window->AddToGroup(directory, fileName, groupNumber);
}

void SearchLink::ShowScanning(wxString fullPath)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_window)
        m_window->ShowScanning(fullPath);
}

void SearchLink::SearchFinished()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_window)
        m_window->SearchFinished();
}

void SearchLink::Report(const std::optional<wxString>& text)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_workerThread = platform::CurrentThreadId();
    if (m_window && m_poster)
        m_poster(text, shared_from_this());
    m_changed.wait(lock, [this] { return m_released || !m_window; });
    m_ended = true;
    m_changed.notify_all();
}

void SearchLink::Release()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_released = true;
    m_changed.notify_all();
}

void SearchLink::Detach()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_window = nullptr;
    m_changed.notify_all();
}

bool SearchLink::WaitUntilEnded(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::uint64_t thread = 0;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_changed.wait_until(lock, deadline, [this] { return m_ended; }))
            return false;
        thread = m_workerThread;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return platform::WaitForThreadExit(thread, static_cast<int>(std::max<long long>(0, left.count())));
}
