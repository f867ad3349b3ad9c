// The inside of one search: its four threads' parts, the pause gate they
// share, and the recorder, which runs on the worker thread itself. Only
// WorkerSamefold uses it; see WorkerSamefold.h for the search in outline.
#pragma once

#include "platform/FileFacts.h"
#include "search/Bridge.h"
#include "search/ClassHasher.h"
#include "search/ContentClassifier.h"
#include "search/DigestMode.h"
#include "search/FolderLister.h"
#include "search/PauseGate.h"
#include "search/SearchCounters.h"
#include "search/SearchEnd.h"
#include "search/WalkQueue.h"
#include "search/Walker.h"
#include "store/DuplicateStore.h"

#include <wx/arrstr.h>
#include <wx/stopwatch.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

class wxSQLite3Database;

class SearchPipeline {
public:
    // GUI thread. Empties the store.
    SearchPipeline(Bridge* bridge, const wxArrayString& roots, wxSQLite3Database* database, DigestMode mode);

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
    double StoreSeconds() const { return m_storeWatch.Time() / 1000.0; }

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
    // The texts of the row being recorded, in UTF-8 as the store takes them.
    struct Row {
        const char* path;
        const char* created;
        std::uint64_t size;
    };
    void Record(FoundFile& file);
    const char* PathUtf8(const FoundFile& file);
    const char* CreatedUtf8(const platform::FileFacts& facts);
    void RecordByDigest(FoundFile& file, const Row& row);
    // Puts the row of the file at `sequence` in line to be inserted; the
    // line is written when full and by WriteRows.
    void Insert(const char* hash, int group, const Row& row, std::uint64_t sequence);
    // Writes the rows in line. Before anything reads the store (a Bridge
    // call, a lookup, the window) and before every commit: until then the
    // rows are in no one's sight.
    void WriteRows();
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
    DigestMode m_mode;
    // False, with SQLite's message, when the last search's rows could not be
    // cleared.
    bool m_cleared = true;
    wxString m_clearFailure;
    mutable std::mutex m_endMutex;
    SearchEnd m_end;
    // Recorder thread only, from here on.
    std::uint64_t m_folder = 0;
    // Plain mode: what the search read of the one file recorded so far with
    // each digest, until a second file makes it the earlier member of a group.
    std::unordered_map<std::string, platform::FileIdentity> m_firstWithDigest;
    // The store's row of each file, by its place in the walk.
    // In blocks, so that growing never holds two copies at once.
    std::deque<wxLongLong> m_rows;
    // Group number of each class of identical files that has one.
    std::unordered_map<std::uint32_t, int> m_groups;
    int m_lastGroup = 0;
    // Creation texts made lately, by second. Files made together share
    // their seconds, but the walk meets them in its own order, not in the
    // order they were made: one remembered second missed more often than not.
    struct CreatedText {
        bool made = false;
        std::int64_t seconds = 0;
        std::string text;
    };
    std::array<CreatedText, 256> m_createdTexts;
    // The folder whose path, ready for a name (in UTF-8, with its
    // separator), is in m_directoryUtf8; held, so that its address cannot
    // come back as another folder's.
    std::shared_ptr<const wxString> m_directory;
    std::string m_directoryUtf8;
    // Reused for every file's path.
    std::string m_pathUtf8;
    // Rows waiting to be inserted, the first m_waiting of them; their texts'
    // room is kept from row to row.
    struct WaitingRow {
        std::string hash;
        std::string path;
        int group = 0;
        std::string created;
        std::uint64_t size = 0;
        std::uint64_t sequence = 0;
    };
    std::array<WaitingRow, DuplicateStore::kMaxRowsAtOnce> m_waitingRows;
    std::size_t m_waiting = 0;
    wxStopWatch m_batchWatch;
    wxStopWatch m_storeWatch;
};
