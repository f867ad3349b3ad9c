#include "SearchTestSupport.h"

#include "store/DuplicateStore.h"

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/thread.h>

#include <filesystem>
#include <fstream>
#include <future>

namespace {

// A path in the file system's own form: the exact bytes on Linux, UTF-16 on
// Windows. fn_str() gives a buffer of bytes on the one and the wide text
// itself on the other; each overload takes one of them.
[[maybe_unused]] const char* Raw(const wxScopedCharBuffer& bytes)
{
    return bytes.data();
}
[[maybe_unused]] const wchar_t* Raw(const wchar_t* wide)
{
    return wide;
}
std::filesystem::path FsPath(const wxString& path)
{
    return std::filesystem::path(Raw(path.fn_str()));
}

// `relative` is written with "/" by the tests; on Windows the program's
// separator is "\\", and paths are compared as the program writes them.
wxString Below(const wxString& base, const wxString& relative)
{
    wxString native = relative;
    native.Replace("/", wxString(wxFILE_SEP_PATH));
    return base + wxFILE_SEP_PATH + native;
}

}  // namespace

TempDir::TempDir()
{
    // The system's folder for temporary files: /tmp, or the user's Temp
    // folder on Windows. The unique name is taken as a file, then made a folder.
    m_path = wxFileName::CreateTempFileName("samefold-test-");
    wxRemoveFile(m_path);
    wxMkdir(m_path);
}

TempDir::~TempDir()
{
    // Byte-wise, so names that are not text go too.
    std::error_code ignored;
    std::filesystem::remove_all(FsPath(m_path), ignored);
}

wxString TempDir::Dir(const wxString& relative) const
{
    const wxString path = Below(m_path, relative);
    std::error_code ignored;
    std::filesystem::create_directories(FsPath(path), ignored);
    return path;
}

wxString TempDir::File(const wxString& relative, const std::string& content) const
{
    const wxString path = Below(m_path, relative);
    std::error_code ignored;
    std::filesystem::create_directories(FsPath(wxPathOnly(path)), ignored);
    std::ofstream out(FsPath(path), std::ios::binary);
    out << content;
    return path;
}

void RecordingBridge::AddNewGroup(wxString directory, wxString fileName, int groupNumber)
{
    const wxString other = worker ? worker->FindOtherMember(directory + "/" + fileName, groupNumber) : wxString();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(wxString::Format("new %d %s/%s other=%s", groupNumber, directory, fileName, other).ToStdString());
}

void RecordingBridge::AddToGroup(wxString directory, wxString fileName, int groupNumber)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(wxString::Format("add %d %s/%s", groupNumber, directory, fileName).ToStdString());
}

void RecordingBridge::ShowScanning(wxString fullPath)
{
    if (onScanning)
        onScanning(fullPath);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(("scan " + fullPath).ToStdString());
}

void RecordingBridge::SearchFinished()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back("finished");
}

std::vector<std::string> RecordingBridge::Calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

ScratchDatabase::ScratchDatabase(const wxString& folder)
{
    m_path = wxFileName::CreateTempFileName(folder.empty() ? wxString("samefold-search") : folder + "/samefold-search");
    wxRemoveFile(m_path);
    m_database.Open(m_path, wxString(), WXSQLITE_OPEN_READWRITE | WXSQLITE_OPEN_CREATE | WXSQLITE_OPEN_FULLMUTEX);
    DuplicateStore::CreateSchema(m_database);
}

ScratchDatabase::~ScratchDatabase()
{
    m_database.Close();
    wxRemoveFile(m_path);
}

std::vector<std::string> ScratchDatabase::Rows()
{
    std::vector<std::string> rows;
    wxSQLite3ResultSet row = m_database.ExecuteQuery("SELECT PATH, ID_COPY, HASH FROM fstat ORDER BY ID");
    while (row.NextRow())
        rows.push_back(wxString::Format("%s %d %s", row.GetAsString(0), row.GetInt(1), row.GetAsString(2)).ToStdString());
    return rows;
}

SearchOutcome RunSearch(const wxArrayString& roots, WorkerSamefold::DigestMode mode, ScratchDatabase* database,
                        RecordingBridge* bridge, const std::function<void(WorkerSamefold& worker)>& whileRunning)
{
    std::unique_ptr<ScratchDatabase> own;
    if (!database) {
        own.reset(new ScratchDatabase);
        database = own.get();
    }
    RecordingBridge plainBridge;
    if (!bridge)
        bridge = &plainBridge;
    SearchOutcome outcome;
    // Shared with the worker's functions, so they outlive the moment they
    // signal, whichever thread lets go last.
    auto done = std::make_shared<std::promise<void>>();
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::future<void> gone = ended->get_future();
    auto* worker = new WorkerSamefold(
        bridge, roots, &database->Get(),
        [&outcome, bridge, done](const SearchEnd& end) {
            outcome.end = end;
            outcome.bytesRead = bridge->worker->BytesRead();
            outcome.md5Bytes = bridge->worker->Md5Bytes();
            done->set_value();
        },
        [ended] { ended->set_value(); }, mode);
    bridge->worker = worker;
    if (worker->Create() != wxTHREAD_NO_ERROR || worker->Run() != wxTHREAD_NO_ERROR)
        return outcome;
    if (whileRunning)
        whileRunning(*worker);
    finished.wait();
    // Signalled once the toolkit's own code for the thread has run too.
    gone.wait();
    bridge->worker = nullptr;
    outcome.calls = bridge->Calls();
    outcome.rows = database->Rows();
    return outcome;
}
