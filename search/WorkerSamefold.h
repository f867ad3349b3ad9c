// One search: a detached thread that records the files its scanner finds,
// numbers the groups of copies in the store and reports through a Bridge.
#pragma once

#include "search/Bridge.h"
#include "search/SearchReport.h"
#include "search/FileScanner.h"
#include "store/DuplicateStore.h"

#include <wx/arrstr.h>
#include <wx/stopwatch.h>
#include <wx/thread.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class wxSQLite3Database;

class WorkerSamefold : public wxThread {
public:
    // Called once on the worker thread after SearchFinished. It returns once
    // the user has closed the box; the thread ends afterwards.
    using ReportFunction = std::function<void(const SearchReport& report)>;
    // Called on the worker thread as the very last thing it does, once
    // nothing of the search or the toolkit runs on it any more (or from the
    // destructor, for a worker whose thread never ran).
    using EndFunction = std::function<void()>;
    using DigestMode = ::DigestMode;

    // GUI thread. Empties the store; the caller then runs Create and Run.
    // Neither `bridge` nor `database` is owned; both must outlive the thread.
    WorkerSamefold(Bridge* bridge, const wxArrayString& roots, wxSQLite3Database* database,
                   ReportFunction report = ReportFunction(), EndFunction ended = EndFunction(),
                   DigestMode mode = DigestMode::OnDemand);
    ~WorkerSamefold() override;

    // GUI thread. The walk notices on entering its next directory; the files
    // of the directory it is in are still handled.
    void RequestStop();
    // GUI thread, when the window goes: the search ends at the next file or
    // piece read, without reporting further.
    void Abandon();

    // GUI thread. A paused search reads, hashes and writes nothing until it
    // is resumed, stopped or abandoned.
    void PauseSearch();
    void ResumeSearch();
    bool IsSearchPaused() const;

    // Worker thread only, from inside AddNewGroup.
    wxString FindOtherMember(const wxString& path, int group);

    // Bytes read from files so far; for measurements.
    std::uint64_t BytesRead() const { return m_scanner.BytesRead(); }

protected:
    ExitCode Entry() override;
    void OnExit() override;

private:
    bool ShouldQuit();
    void Record(ScannedFile& file);
    // Records the file by its digest, as the store's decision table says.
    // Returns the new row, or a negative value when none was written.
    wxLongLong Decide(const wxString& digest, const wxString& directory, const wxString& name,
                      const wxString& path, const wxString& created, const wxString& size);
    wxLongLong Insert(const wxString& hash, const wxString& path, int group, const wxString& created,
                      const wxString& size);

    std::atomic<bool> m_keepGoing{true};
    wxArrayString m_roots;
    wxSQLite3Database* m_database;
    Bridge* m_bridge;

    ReportFunction m_report;
    EndFunction m_ended;
    std::unique_ptr<DuplicateStore> m_store;
    std::atomic<bool> m_abandoned{false};
    // Tells the scanner to stop at once: the search was abandoned or the
    // recorder could not go on.
    std::atomic<bool> m_halt{false};
    ScanQueue m_queue;
    FileScanner m_scanner;
    // The store's row of each file, by its place in the walk.
    std::vector<wxLongLong> m_rows;
    std::uint64_t m_folder = 0;
    // The recorder's own buffer for the digests it completes.
    std::vector<unsigned char> m_buffer;
    wxStopWatch m_batchWatch;
};
