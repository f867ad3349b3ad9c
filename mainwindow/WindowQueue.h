// The one funnel from the search to the window. The worker's reports arrive
// here on the worker thread and are applied on the GUI thread in the order
// they were made, in timed runs, so a search that finds thousands of groups a
// second neither floods the event loop nor waits for it. The status text is a
// slot: only its latest value is shown.
#pragma once

#include "mainwindow/RunSizer.h"

#include <wx/event.h>
#include <wx/string.h>
#include <wx/timer.h>

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>

class wxWindow;

class WindowQueue : public wxEvtHandler {
public:
    // `window` is held still while a batch is applied; `showStatus` applies
    // the latest status text. Both are used on the GUI thread only and must
    // outlive the queue.
    WindowQueue(wxWindow* window, std::function<void(const wxString&)> showStatus);
    ~WindowQueue() override;

    // Any thread.
    void Post(std::function<void()> work);
    // Any thread: the search's last report. The reports still waiting before
    // it are applied with short pauses: no search thread needs the cores
    // any more, and a click still waits for one run at most.
    void PostLast(std::function<void()> work);
    void SetStatus(const wxString& text);

    // GUI thread: drops what is queued; nothing posted later runs.
    void Close();

private:
    void Enqueue(std::function<void()> work, bool last);
    void Schedule();
    void Run();
    void OnTimer(wxTimerEvent& event);

    wxWindow* m_window;
    std::function<void(const wxString&)> m_showStatus;
    wxTimer m_timer;

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_work;
    wxString m_status;
    bool m_statusChanged = false;
    std::chrono::steady_clock::time_point m_statusShown;
    // A run is queued or its timer is set; the next post need not ask again.
    bool m_scheduled = false;
    bool m_closed = false;
    // The last report is queued: the runs up to it pause only briefly.
    bool m_lastPosted = false;
    // GUI thread: how many reports the next run may apply.
    RunSizer m_sizer;

    wxDECLARE_EVENT_TABLE();
};
