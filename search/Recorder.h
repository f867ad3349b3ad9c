// The recorder: takes the files from the WalkQueue in walk order, waits for
// each one's verdict and digest, writes its row and makes the Bridge calls,
// so that groups, numbers and calls come out exactly as a file-by-file
// search would make them. It runs on the worker thread itself. See
// WorkerSamefold.h for the search in outline.
#pragma once

#include "platform/FileFacts.h"
#include "search/Bridge.h"
#include "search/FoundFile.h"
#include "search/PauseGate.h"
#include "search/SearchCounters.h"
#include "search/WalkQueue.h"
#include "store/DuplicateStore.h"

#include <wx/stopwatch.h>
#include <wx/string.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

class Recorder {
public:
    // A write to the store failed: the search ends with SQLite's message.
    struct StoreFailure {
        wxString message;
    };
    // Another thread halted the search while the recorder waited for it.
    struct Halted {};

    // `keepGoing` is read on entering each folder, `abandoned` at every
    // file, `halt` while waiting for a digest. None of the references is
    // owned.
    Recorder(Bridge* bridge, DuplicateStore& store, WalkQueue& queue, PauseGate& gate, SearchCounters& counters,
             const std::atomic<bool>& keepGoing, const std::atomic<bool>& abandoned, const std::atomic<bool>& halt);

    // Worker thread: records the files until the queue is over, a stop is
    // seen on entering a folder, or the search is abandoned. Throws
    // StoreFailure, Halted, and what the store's statements throw.
    void Run();
    // Writes the rows in line: before anything reads the store (a Bridge
    // call, a lookup, the window), before every commit, and once Run is
    // over; until then the rows are in no one's sight. Worker thread;
    // throws StoreFailure.
    void WriteRows();

    // Seconds spent in store statements.
    double StoreSeconds() const { return m_storeWatch.Time() / 1000.0; }

private:
    // The texts of the row being recorded, in UTF-8 as the store takes them.
    struct Row {
        const char* path;
        const char* created;
        std::uint64_t size;
    };

    void AtSafePoint();
    void WhileWaiting();
    std::string WaitForDigest(FoundFile& file);
    void Record(FoundFile& file);
    void RecordByDigest(FoundFile& file, const Row& row);
    const char* PathUtf8(const FoundFile& file);
    const char* CreatedUtf8(const platform::FileFacts& facts);
    // Puts the row of the file at `sequence` in line to be inserted; the
    // line is written when full and by WriteRows.
    void Insert(const char* hash, int group, const Row& row, std::uint64_t sequence);

    Bridge* m_bridge;
    DuplicateStore& m_store;
    WalkQueue& m_queue;
    PauseGate& m_gate;
    SearchCounters& m_counters;
    const std::atomic<bool>& m_keepGoing;
    const std::atomic<bool>& m_abandoned;
    const std::atomic<bool>& m_halt;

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
    struct RecentDate {
        bool made = false;
        std::int64_t seconds = 0;
        std::string text;
    };
    std::array<RecentDate, 256> m_createdTexts;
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
