// One search's life as the window sees it: the worker while it runs, the link
// until its thread has ended, the worker's answers about the files it
// reports, and the number that tells one search's end from its successor's.
// The window keeps one session for its whole life and asks it everything
// about the search; it owns the words and boxes, the session none.
#pragma once

#include "results/RecordedFile.h"
#include "search/SearchCounters.h"
#include "search/SearchEnd.h"

#include <wx/arrstr.h>

#include <functional>
#include <memory>
#include <optional>

class Bridge;
class SearchLink;
class WindowQueue;
class WorkerSamefold;
class wxSQLite3Database;

class SearchSession {
public:
    // GUI thread: shows how a search ended; the worker waits until it returns.
    using ShowEnd = std::function<void(const SearchEnd& end)>;
    // GUI thread: a Start that had to wait for the last search's thread may
    // now go ahead.
    using StartNow = std::function<void()>;

    // None of the references is owned; all outlive the session.
    SearchSession(Bridge& window, WindowQueue& queue, ShowEnd showEnd, StartNow startNow);
    ~SearchSession();
    SearchSession(const SearchSession&) = delete;
    SearchSession& operator=(const SearchSession&) = delete;

    // GUI thread, from here to Close.
    enum class StartAnswer {
        Resumed,   // a paused search goes on
        Busy,      // a search runs: nothing to do
        Deferred,  // the last search's thread is winding up; StartNow follows
        Ready,     // the window may ask for volumes and Begin
    };
    StartAnswer Start();
    // Empties the store (through the worker) and starts the search's thread;
    // false when the thread could not be made.
    bool Begin(const wxArrayString& roots, wxSQLite3Database* database);
    // True when a running search was paused.
    bool Pause();
    // True when there was a search to stop. A paused one is let go so that
    // it can wind down.
    bool Stop();
    // The search's SearchFinished has reached the GUI thread: the worker
    // must not be used any more.
    void Finished();
    // The window is closing: no report reaches it any more, and a worker
    // waiting for its box goes on at once; waits a bounded time for the
    // thread to end.
    void Close();
    // True when no search thread can be using the database any more.
    bool ThreadGone() const;
    // GUI thread: how far along the search is, from Begin until Finished.
    std::optional<SearchProgress> Progress() const;

    // Worker thread, from inside the window's AddNewGroup: the path of the
    // other member of the new group, from the store.
    wxString OtherMember(const wxString& path, int group) const;

private:
    void ThreadEnded(unsigned search);

    Bridge& m_window;
    WindowQueue& m_queue;
    ShowEnd m_showEnd;
    StartNow m_startNow;
    // Set from Begin until Finished; while set the worker object is alive:
    // it cannot end before its report is released or its link detached.
    WorkerSamefold* m_worker = nullptr;
    // The worker the answers are asked of: set before its thread starts and
    // left alone until that thread has ended.
    WorkerSamefold* m_reporting = nullptr;
    // The link of the last search until its thread has ended; the worker
    // holds it too (see SearchLink).
    std::shared_ptr<SearchLink> m_link;
    // Counts the searches begun, so that the end of each is told apart.
    unsigned m_searchNumber = 0;
    bool m_startWhenEnded = false;
};
