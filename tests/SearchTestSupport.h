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
    // Creates the file (and its folders) with `content`; returns its path.
    wxString File(const wxString& relative, const std::string& content) const;
    wxString Dir(const wxString& relative) const;

private:
    wxString m_path;
};

// Records every Bridge call as a line of text, in order.
class RecordingBridge : public Bridge {
public:
    WorkerSamefold* worker = nullptr;
    // Called on the worker thread inside ShowScanning, before it is recorded.
    std::function<void(const wxString& fullPath)> onScanning;
    void AddNewGroup(wxString directory, wxString fileName, int groupNumber) override;
    void AddToGroup(wxString directory, wxString fileName, int groupNumber) override;
    void ShowScanning(wxString fullPath) override;
    void SearchFinished() override;
    std::vector<std::string> Calls() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

struct SearchOutcome {
    std::vector<std::string> calls;
    SearchEnd end;
    // PATH, ID_COPY and HASH of every row, in ID order.
    std::vector<std::string> rows;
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

// A scratch database made the way the program makes it.
class ScratchDatabase {
public:
    // In the system's temporary folder, or in `folder` when given.
    explicit ScratchDatabase(const wxString& folder = wxString());
    ~ScratchDatabase();
    wxSQLite3Database& Get() { return m_database; }
    std::vector<std::string> Rows();

private:
    wxString m_path;
    wxSQLite3Database m_database;
};

// Runs one search over `roots` on its own detached thread and waits for its
// report. `whileRunning` is called on the test thread once the worker runs;
// `bridge` replaces the plain recording one.
SearchOutcome RunSearch(const wxArrayString& roots,
                        WorkerSamefold::DigestMode mode = WorkerSamefold::DigestMode::OnDemand,
                        ScratchDatabase* database = nullptr, RecordingBridge* bridge = nullptr,
                        const std::function<void(WorkerSamefold& worker)>& whileRunning = {});
