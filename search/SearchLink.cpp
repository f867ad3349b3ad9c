/*
 * Passes a worker's calls to its window under one mutex, which guards the window pointer and the
 * flags m_released and m_ended. Report holds the worker until Release or Detach, and
 * WaitUntilEnded holds its caller until ThreadEnded or the time limit. Both waits share one
 * condition variable, so each checks its own condition on waking.
 */
#include "search/SearchLink.h"

SearchLink::SearchLink(Bridge* window, ReportPoster poster, EndNotice ended)
    : m_window(window), m_poster(std::move(poster)), m_endNotice(std::move(ended))
{
}

void SearchLink::AddNewGroup(wxString directory, wxString fileName, int groupNumber,
                             const platform::FileIdentity& found, const platform::FileIdentity& earlier)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_window)
        m_window->AddNewGroup(directory, fileName, groupNumber, found, earlier);
}

void SearchLink::AddToGroup(wxString directory, wxString fileName, int groupNumber,
                            const platform::FileIdentity& found)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_window)
        m_window->AddToGroup(directory, fileName, groupNumber, found);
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

void SearchLink::Report(const SearchEnd& end)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_window && m_poster)
        m_poster(end, shared_from_this());
    else
        m_released = true;
    // The lock is held from the posting until this wait gives it up, so a quick Release cannot
    // slip in between. A poster that called Release itself would deadlock.
    m_changed.wait(lock, [this] { return m_released || !m_window; });
}

void SearchLink::ThreadEnded()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_window && m_endNotice)
        m_endNotice();
    // Set even when the window has detached, so that WaitUntilEnded still works after Detach.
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
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, limit, [this] { return m_ended; });
}
