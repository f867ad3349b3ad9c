#include "mainwindow/SearchSession.h"

#include "mainwindow/WindowQueue.h"
#include "search/SearchLink.h"
#include "search/WorkerSamefold.h"

#include <chrono>

SearchSession::SearchSession(Bridge& window, WindowQueue& queue, ShowEnd showEnd, StartNow startNow)
    : m_window(window), m_queue(queue), m_showEnd(std::move(showEnd)), m_startNow(std::move(startNow))
{
}

SearchSession::~SearchSession() = default;

SearchSession::StartAnswer SearchSession::Start()
{
    if (m_worker) {
        if (!m_worker->IsSearchPaused())
            return StartAnswer::Busy;
        m_worker->ResumeSearch();
        return StartAnswer::Resumed;
    }
    // The previous search has reported but its thread is still winding up
    // (a matter of milliseconds): the new one begins as soon as it is gone,
    // so the store is never emptied under it.
    if (!ThreadGone()) {
        m_startWhenEnded = true;
        return StartAnswer::Deferred;
    }
    return StartAnswer::Ready;
}

bool SearchSession::Begin(const wxArrayString& roots, wxSQLite3Database* database)
{
    m_link.reset();
    // Both notices run on the worker thread under the link's lock, so the
    // session is still there.
    auto link = std::make_shared<SearchLink>(
        &m_window,
        [this](const SearchEnd& end, const std::shared_ptr<SearchLink>& self) {
            m_queue.Post([this, end, self] {
                // Out of the queue's run, whose tree updates are held still
                // while it runs; still after every earlier report.
                m_queue.CallAfter([this, end, self] {
                    m_showEnd(end);
                    self->Release();
                });
            });
        },
        [this, search = ++m_searchNumber] { m_queue.Post([this, search] { ThreadEnded(search); }); });
    m_link = link;

    auto* worker = new WorkerSamefold(link.get(), roots, database,
                                      [link](const SearchEnd& end) { link->Report(end); },
                                      [link] { link->ThreadEnded(); });
    m_reporting = worker;
    if (worker->Create() != wxTHREAD_NO_ERROR || worker->Run() != wxTHREAD_NO_ERROR) {
        // Never ran, so it will not delete itself.
        delete worker;
        m_reporting = nullptr;
        m_link.reset();
        return false;
    }
    m_worker = worker;
    return true;
}

bool SearchSession::Pause()
{
    if (!m_worker || m_worker->IsSearchPaused())
        return false;
    m_worker->PauseSearch();
    return true;
}

bool SearchSession::Stop()
{
    if (!m_worker)
        return false;
    m_worker->RequestStop();
    return true;
}

void SearchSession::Finished()
{
    m_worker = nullptr;
}

void SearchSession::ThreadEnded(unsigned search)
{
    // The notice of a search whose successor has already begun (Start came
    // after its thread had ended, before this notice was applied) concerns
    // a link that is gone; the current one must stay until its own end.
    if (search != m_searchNumber)
        return;
    m_link.reset();
    m_reporting = nullptr;
    if (m_startWhenEnded) {
        m_startWhenEnded = false;
        m_startNow();
    }
}

bool SearchSession::ThreadGone() const
{
    return !m_link || m_link->WaitUntilEnded(std::chrono::milliseconds(0));
}

std::optional<SearchProgress> SearchSession::Progress() const
{
    if (!m_worker)
        return std::nullopt;
    return m_worker->Progress();
}

void SearchSession::Close()
{
    m_startWhenEnded = false;
    if (m_worker) {
        m_worker->Abandon();
        m_worker = nullptr;
    }
    if (m_link) {
        // After this no report reaches the window, and a worker waiting for
        // its box goes on at once. The abandoned walk ends within one file
        // piece; the wait is bounded in case a read hangs.
        m_link->Detach();
        m_link->WaitUntilEnded(std::chrono::seconds(5));
    }
}

wxString SearchSession::OtherMember(const wxString& path, int group) const
{
    return m_reporting->FindOtherMember(path, group);
}
