// One search: a detached thread that records, in walk order, the files its
// scanner finds, numbers the groups of copies in the store and reports
// through a Bridge. See FileScanner.h for how the search's threads divide
// the work.
#pragma once

#include "search/Bridge.h"
#include "search/ClassHasher.h"
#include "search/ContentClassifier.h"
#include "search/DigestMode.h"
#include "search/FileScanner.h"
#include "search/PauseGate.h"
#include "search/SearchCounters.h"
#include "search/SearchEnd.h"
#include "search/WalkQueue.h"
#include "store/DuplicateStore.h"

#include <wx/arrstr.h>
#include <wx/stopwatch.h>
#include <wx/thread.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

class wxSQLite3Database;

class WorkerSamefold : public wxThread {
public:
    // Called once on the worker thread after SearchFinished. It returns once
    // the user has closed the box; the thread ends afterwards.
    using ReportFunction = std::function<void(const SearchEnd& end)>;
    // Called on the worker thread as the very last thing the search does,
    // once the toolkit's own code for the thread has run too: the signal
    // that the thread is ending. A worker whose thread never ran calls it
    // from its destructor.
    using EndFunction = std::function<void()>;
    using DigestMode = ::DigestMode;

    // GUI thread. Empties the store; the caller then runs Create and Run.
    // Neither `bridge` nor `database` is owned; both must outlive the thread.
    WorkerSamefold(Bridge* bridge, const wxArrayString& roots, wxSQLite3Database* database,
                   ReportFunction report = ReportFunction(), EndFunction ended = EndFunction(),
                   DigestMode mode = DigestMode::OnDemand);
    ~WorkerSamefold() override;

    // GUI thread. Within a fraction of a second no thread of the search
    // reads, hashes or writes, until ResumeSearch. RequestStop and Abandon
    // release a paused search so that it can wind down.
    void PauseSearch();
    void ResumeSearch();
    bool IsSearchPaused() const;

    // GUI thread. The walk notices on entering its next directory; the files
    // of the directory it is in are still handled, but no file larger than
    // ContentClassifier::kReadAheadBytes is read any more (such files are
    // recorded without a group), and a read of one in progress ends.
    void RequestStop();
    // GUI thread, when the window goes: the search ends at the next file or
    // piece read, without reporting further.
    void Abandon();

    // Worker thread only, from inside AddNewGroup.
    wxString FindOtherMember(const wxString& path, int group);
    // Worker thread only, from inside AddNewGroup or AddToGroup: the
    // identity the walk saw of the file being reported; false where the
    // system gave none.
    bool ReportedFileId(platform::FileId& id) const;

    // Any thread; for measurements.
    std::uint64_t BytesRead() const { return m_counters.bytesRead; }
    std::uint64_t Md5Bytes() const { return m_counters.md5Bytes; }
    // Worker thread, or after the report: seconds spent in store statements.
    double StoreSeconds() const { return m_storeWatch.Time() / 1000.0; }

protected:
    ExitCode Entry() override;
    void OnExit() override;

private:
    // A write to the store failed: the search ends with SQLite's message.
    struct StoreFailure {
        wxString message;
    };
    // Another thread halted the search while the recorder waited for it.
    struct Halted {};

    // Any thread of the search: ends it early, for this reason unless an
    // earlier failure already gave one.
    void Fail(SearchEnd::Cause cause, SearchEnd::Part part, const wxString& detail);
    bool Failed() const;

    void RecordAll();
    void AtSafePoint();
    void WhileWaiting();
    std::string WaitForDigest(FoundFile& file);
    void Record(FoundFile& file, const wxString& path);
    const wxString& CreatedText(std::int64_t seconds);
    void RecordByDigest(FoundFile& file, const wxString& path, const wxString& created, const wxString& size);
    wxLongLong Insert(const wxString& hash, const wxString& path, int group, const wxString& created,
                      const wxString& size);
    void Halt();

    std::atomic<bool> m_keepGoing{true};
    wxArrayString m_roots;
    Bridge* m_bridge;

    ReportFunction m_report;
    EndFunction m_ended;
    PauseGate m_gate;
    SearchCounters m_counters;
    std::unique_ptr<DuplicateStore> m_store;
    std::atomic<bool> m_abandoned{false};
    // Tells the other threads to stop at once: the search was abandoned,
    // stopped where the recorder is, or cannot go on.
    std::atomic<bool> m_halt{false};
    WalkQueue m_queue;
    ClassHasher m_hasher;
    FileScanner m_scanner;
    ContentClassifier m_classifier;
    DigestMode m_mode;
    // False, with SQLite's message, when the last search's rows could not be
    // cleared.
    bool m_cleared = true;
    wxString m_clearFailure;
    mutable std::mutex m_endMutex;
    SearchEnd m_end;
    // Recorder thread only, from here on.
    std::uint64_t m_folder = 0;
    // The file whose Bridge call is in progress, for ReportedFileId.
    const platform::FileFacts* m_reported = nullptr;
    // The store's row of each file, by its place in the walk.
    // In blocks, so that growing never holds two copies at once.
    std::deque<wxLongLong> m_rows;
    // Group number of each class of identical files that has one.
    std::unordered_map<std::uint32_t, int> m_groups;
    int m_lastGroup = 0;
    bool m_hasLastCreated = false;
    std::int64_t m_lastCreated = 0;
    wxString m_lastCreatedText;
    wxStopWatch m_batchWatch;
    wxStopWatch m_storeWatch;
};
