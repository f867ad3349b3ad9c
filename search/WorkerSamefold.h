// One search: a detached thread that walks the chosen roots, fingerprints
// files, records them in the store and reports through a Bridge.
#pragma once

#include "platform/Platform.h"
#include "search/Bridge.h"
#include "store/DuplicateStore.h"

#include <wx/arrstr.h>
#include <wx/stopwatch.h>
#include <wx/thread.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class wxSQLite3Database;
class Md5;

class WorkerSamefold : public wxThread {
public:
    // Called once on the worker thread after SearchFinished, with the
    // "Result" text (none when the counts could not be made). It returns once
    // the user has closed the box; the thread ends afterwards.
    using ReportFunction = std::function<void(const std::optional<wxString>& text)>;

    // OnDemand fingerprints a file only once another file could share its
    // content; Plain fingerprints every file. Both give the same rows, groups
    // and calls; Plain is kept as the reference the other is measured against.
    enum class DigestMode { OnDemand, Plain };

    // GUI thread. Empties the store; the caller then runs Create and Run.
    // Neither `bridge` nor `database` is owned; both must outlive the thread.
    WorkerSamefold(Bridge* bridge, const wxArrayString& roots, wxSQLite3Database* database,
                   ReportFunction report = ReportFunction(), DigestMode mode = DigestMode::OnDemand);
    ~WorkerSamefold() override;

    // GUI thread. The walk notices on entering its next directory; the files
    // of the directory it is in are still handled.
    void RequestStop();
    // GUI thread, when the window goes: the walk ends at the next file or
    // piece read, without reporting further.
    void Abandon();

    // Worker thread only, from inside AddNewGroup.
    wxString FindOtherMember(const wxString& path, int group);

    // Bytes read from files so far; for measurements.
    std::uint64_t BytesRead() const { return m_bytesRead; }

protected:
    ExitCode Entry() override;
    void OnExit() override;

private:
    struct Candidate;
    struct Directory {
        std::string bytes;
        wxString text;
    };

    void ScanDirectory(const wxString& directory);
    bool ListAndHandleFiles(const Directory& directory, std::uint64_t device, std::vector<platform::DirEntry>& subdirs);
    bool ShouldQuit();
    void HandleFile(const Directory& directory, const platform::DirListing& listing, const platform::DirEntry& entry);
    void HandleOnDemand(platform::OpenFile& file, const wxString& directory, const wxString& name,
                        const wxString& created, const wxString& size);
    // Records the file by its digest, as the store's decision table says.
    // Returns the new row, or a negative value when none was written.
    wxLongLong Decide(const wxString& digest, const wxString& directory, const wxString& name,
                      const wxString& created, const wxString& size);
    wxLongLong RecordUngrouped(const wxString& hash, const wxString& directory, const wxString& name,
                               const wxString& created, const wxString& size);
    // Feeds `md5` with the rest of the file; false on a read error or abandon.
    bool ReadRest(platform::OpenFile& file, Md5& md5);
    // The digest of the whole file once `md5` has the rest of it; empty
    // when it could not be read.
    wxString DigestRest(platform::OpenFile& file, Md5& md5);
    long ReadPiece(platform::OpenFile& file, std::size_t size);
    struct PartRead;
    // The digest of an earlier file; continues `partRead` when it holds
    // that file's start, so the start is not read twice.
    wxString DigestOfRow(wxLongLong row, PartRead* partRead);
    // Reads an earlier file's start and keeps the file open in `partRead`.
    bool PrefixOfRow(Candidate& candidate, PartRead& partRead);

    std::atomic<bool> m_keepGoing{true};
    wxArrayString m_roots;
    wxSQLite3Database* m_database;
    Bridge* m_bridge;

    ReportFunction m_report;
    DigestMode m_mode;
    std::unique_ptr<DuplicateStore> m_store;
    std::atomic<bool> m_abandoned{false};
    std::atomic<std::uint64_t> m_bytesRead{0};
    std::vector<unsigned char> m_buffer;
    wxStopWatch m_batchWatch;
    // Files already recorded in this search, so a file reached again through
    // a hard link or another mount gets no second row.
    std::unordered_set<platform::FileId, platform::FileIdHash> m_seen;
    std::unordered_map<std::uint64_t, std::vector<Candidate>> m_bySize;
};
