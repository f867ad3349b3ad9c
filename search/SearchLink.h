// The one road from a worker to its window. The worker holds the link, never
// the window. Once the window has detached it, nothing the worker does reaches
// the window, and a worker waiting for its report to be shown goes on at
// once: a window that closes during a search is never touched after it goes.
#pragma once

#include "search/Bridge.h"
#include "search/SearchEnd.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class SearchLink final : public Bridge, public std::enable_shared_from_this<SearchLink> {
public:
    // Called on the worker thread, under the link's lock, while the window
    // is attached. A ReportPoster hands the report to the GUI thread, which
    // calls the link's Release once the user has seen it. An EndNotice tells
    // the GUI thread that the search's thread is ending. The link must be
    // owned by a shared_ptr.
    using ReportPoster = std::function<void(const SearchEnd& end, const std::shared_ptr<SearchLink>& link)>;
    using EndNotice = std::function<void()>;

    SearchLink(Bridge* window, ReportPoster poster, EndNotice ended);

    // Worker thread: each forwards to the window while it is attached. The
    // lock is held during the forward so that Detach waits for a call in
    // flight.
    void AddNewGroup(wxString directory, wxString fileName, int groupNumber, const platform::FileIdentity& found,
                     const platform::FileIdentity& earlier) override;
    void AddToGroup(wxString directory, wxString fileName, int groupNumber,
                    const platform::FileIdentity& found) override;
    void ShowScanning(wxString fullPath) override;
    void SearchFinished() override;
    // Posts the report and waits until the GUI thread releases it or the
    // window detaches.
    void Report(const SearchEnd& end);
    // From the worker's destructor, the last thing the search does.
    void ThreadEnded();

    // GUI thread.
    void Release();
    void Detach();
    // True once ThreadEnded has been called.
    bool WaitUntilEnded(std::chrono::milliseconds limit);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Bridge* m_window;
    ReportPoster m_poster;
    EndNotice m_endNotice;
    bool m_released = false;
    bool m_ended = false;
};
