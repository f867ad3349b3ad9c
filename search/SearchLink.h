// The one road from a worker to its window. The worker holds the link, never
// the window: once the window has detached it, no call reaches the window,
// so a window that closes during a search is never touched after it is gone.
#pragma once

#include "search/Bridge.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class SearchLink final : public Bridge, public std::enable_shared_from_this<SearchLink> {
public:
    // Runs on the worker thread with the report text (none when there is no
    // box to show) and the link itself; it must hand the work to the GUI
    // thread, which calls Release once it has applied every earlier call and
    // the box is closed. The link must be owned by a shared_ptr.
    using ReportPoster =
        std::function<void(const std::optional<wxString>& text, const std::shared_ptr<SearchLink>& link)>;

    SearchLink(Bridge* window, ReportPoster poster);

    // Worker thread; each forwards to the window while it is attached. The
    // lock is held during the forward so that Detach waits for a call in flight.
    void AddNewGroup(wxString directory, wxString fileName, int groupNumber) override;
    void AddToGroup(wxString directory, wxString fileName, int groupNumber) override;
    void ShowScanning(wxString fullPath) override;
    void SearchFinished() override;

    // Worker thread, last of all: posts the report and waits until the GUI
    // thread releases it or the window detaches.
    void Report(const std::optional<wxString>& text);

    // GUI thread.
    void Release();
    void Detach();
    // True once Report has returned and the worker's thread is gone.
    bool WaitUntilEnded(std::chrono::milliseconds limit);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Bridge* m_window;
    ReportPoster m_poster;
    bool m_released = false;
    bool m_ended = false;
    std::uint64_t m_workerThread = 0;
};
