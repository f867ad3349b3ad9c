// The inside of one search: its five threads' parts and the pause gate they
// share, put together, and the life of the search (run, finish, fail, halt,
// pause, stop). Only WorkerSamefold uses it; see WorkerSamefold.h for the
// search in outline.
#pragma once

#include "platform/FileFacts.h"
#include "search/Bridge.h"
#include "search/ClassHasher.h"
#include "search/ContentClassifier.h"
#include "search/FolderLister.h"
#include "search/PauseGate.h"
#include "search/Recorder.h"
#include "search/SearchCounters.h"
#include "search/SearchEnd.h"
#include "search/SearchOptions.h"
#include "search/WalkQueue.h"
#include "search/Walker.h"
#include "store/DuplicateStore.h"

#include <wx/arrstr.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class wxSQLite3Database;

class SearchPipeline {
public:
    // GUI thread. Empties the store.
    SearchPipeline(Bridge* bridge, const wxArrayString& roots, wxSQLite3Database* database,
                   const SearchOptions& options);

    // GUI thread: see WorkerSamefold.
    void PauseSearch();
    void ResumeSearch();
    bool IsSearchPaused() const;
    void RequestStop();
    void Abandon();

    // Worker thread: the whole search, from starting the helper threads to
    // joining them.
    void Run();
    // Worker thread, after Run: commits what is left, tells the Bridge the
    // search is over and makes its end value. Then the statements go, so
    // that the connection is free of this thread.
    SearchEnd Finish();

    // Worker thread, from inside the Bridge calls: see WorkerSamefold.
    wxString FindOtherMember(const wxString& path, int group);

    const SearchCounters& Counters() const { return m_counters; }
    double StoreSeconds() const { return m_recorder.StoreSeconds(); }

private:
    // Any thread of the search: ends it early, for this reason unless an
    // earlier failure already gave one.
    void Fail(SearchEnd::Cause cause, SearchEnd::Part part, const wxString& detail);
    bool Failed() const;
    void Halt();

    std::atomic<bool> m_keepGoing{true};
    wxArrayString m_roots;
    Bridge* m_bridge;

    PauseGate m_gate;
    SearchCounters m_counters;
    std::unique_ptr<DuplicateStore> m_store;
    std::atomic<bool> m_abandoned{false};
    // Tells the other threads to stop at once: the search was abandoned,
    // stopped where the recorder is, or cannot go on.
    std::atomic<bool> m_halt{false};
    WalkQueue m_queue;
    ClassHasher m_hasher;
    FolderLister m_lister;
    Walker m_walker;
    ContentClassifier m_classifier;
    Recorder m_recorder;
    SearchOptions m_options;
    // False, with SQLite's message, when the last search's rows could not be
    // cleared.
    bool m_cleared = true;
    wxString m_clearFailure;
    mutable std::mutex m_endMutex;
    SearchEnd m_end;
};
