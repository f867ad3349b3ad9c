// Shared by the search and window tests: temporary trees on disk and a
// search run to its end on a real thread.
#pragma once

#include "search/Bridge.h"
#include "search/WorkerSamefold.h"

#include <wx/arrstr.h>
#include <wx/string.h>
#include <wx/wxsqlite3.h>

#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// A folder in the system's temporary folder, removed with everything in it
// when the object goes. Relative names are written with "/".
class TempDir {
public:
    TempDir();
    ~TempDir();
    const wxString& Path() const { return m_path; }
    // Where `relative` is, made or not, with the program's separator.
    wxString PathOf(const wxString& relative) const;
    // Creates the file (and its folders) with `content`; returns its path.
    wxString File(const wxString& relative, const std::string& content) const;
    wxString Dir(const wxString& relative) const;
    // Gives the file at `existing` the second name `relative` (folders
    // made); false when the system would not.
    bool HardLink(const wxString& existing, const wxString& relative) const;

private:
    // The unique name the system gave, held as an empty file for as long as
    // the folder lives: on Windows the name is unique only while it exists,
    // and test programs run side by side.
    wxString m_reserved;
    wxString m_path;
};

// The lines RecordingBridge records, in UTF-8, paths as the window would
// make them from what the worker tells it.
std::string ScanLine(const wxString& fullPath);
std::string NewGroupLine(int group, const wxString& path, const wxString& other);
std::string AddLine(int group, const wxString& path);
inline const char* FinishedLine()
{
    return "finished";
}

// Records every Bridge call as a line of text, in order.
class RecordingBridge : public Bridge {
public:
    WorkerSamefold* worker = nullptr;
    // Called on the worker thread inside ShowScanning, before it is recorded.
    std::function<void(const wxString& fullPath)> onScanning;
    // Called on the worker thread as a new group is reported, before
    // anything is asked or recorded: what another user might do at that very
    // moment.
    std::function<void(const wxString& path)> onNewGroup;
    void AddNewGroup(wxString directory, wxString fileName, int groupNumber, const platform::FileIdentity& found,
                     const platform::FileIdentity& earlier) override;
    void AddToGroup(wxString directory, wxString fileName, int groupNumber,
                    const platform::FileIdentity& found) override;
    void ShowScanning(wxString fullPath) override;
    void SearchFinished() override;
    std::vector<std::string> Calls() const;
    // What each group report said the search read of each file, by path.
    std::map<wxString, platform::FileIdentity> Identities() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
    std::map<wxString, platform::FileIdentity> m_identities;
};

// One row of the store's table, as a search left it.
struct StoreRow {
    wxString path;
    // ID_COPY: the group's number, 0 for a file in no group.
    int group = 0;
    // The digest text; empty when the search had no need to read the file.
    std::string hash;
};

// For the test framework's messages: the path in UTF-8.
void PrintTo(const StoreRow& row, std::ostream* out);

struct SearchOutcome {
    std::vector<std::string> calls;
    SearchEnd end;
    // Every row, in ID order.
    std::vector<StoreRow> rows;
    std::uint64_t bytesRead = 0;
    std::uint64_t md5Bytes = 0;
};

// What a search that ran to its end reports, for comparing with its counts.
inline std::optional<SearchCounts> Counts(int groups, int groupedFiles)
{
    return SearchCounts{groups, groupedFiles};
}

// For the test framework's messages.
inline void PrintTo(const SearchCounts& counts, std::ostream* out)
{
    *out << counts.groups << " groups of " << counts.groupedFiles << " files";
}

// What a test keeps open while a search or a check runs (a handle held the
// way another program holds it, a bound socket); closed when it goes.
using HeldOpen = std::vector<std::shared_ptr<void>>;

// A scratch database made the way the program makes it.
class ScratchDatabase {
public:
    // In the system's temporary folder, or in `folder` when given.
    explicit ScratchDatabase(const wxString& folder = wxString());
    ~ScratchDatabase();
    wxSQLite3Database& Get() { return m_database; }
    // Every row, in ID order.
    std::vector<StoreRow> Rows();

private:
    wxString m_path;
    wxSQLite3Database m_database;
};

// Runs one search over `roots` on its own detached thread and waits for its
// report. `whileRunning` is called on the test thread once the worker runs;
// `bridge` replaces the plain recording one.
SearchOutcome RunSearch(const wxArrayString& roots, const SearchOptions& options, ScratchDatabase* database = nullptr,
                        RecordingBridge* bridge = nullptr,
                        const std::function<void(WorkerSamefold& worker)>& whileRunning = {});
// The same with the other options at their defaults.
SearchOutcome RunSearch(const wxArrayString& roots, DigestMode mode = DigestMode::OnDemand,
                        ScratchDatabase* database = nullptr, RecordingBridge* bridge = nullptr,
                        const std::function<void(WorkerSamefold& worker)>& whileRunning = {});
