#include "SearchTestSupport.h"

#include "platform/Platform.h"
#include "store/DuplicateStore.h"

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/thread.h>

#include <filesystem>
#include <fstream>
#include <future>

TempDir::TempDir()
{
    char pattern[] = "/tmp/samefold-test-XXXXXX";
    m_path = mkdtemp(pattern);
}

TempDir::~TempDir()
{
    // Byte-wise, so names that are not text go too.
    std::error_code ignored;
    std::filesystem::remove_all(std::string(m_path.fn_str()), ignored);
}

wxString TempDir::Dir(const wxString& relative) const
{
    const wxString path = m_path + "/" + relative;
    std::error_code ignored;
    std::filesystem::create_directories(std::string(path.fn_str()), ignored);
    return path;
}

wxString TempDir::File(const wxString& relative, const std::string& content) const
{
    const wxString path = m_path + "/" + relative;
    std::error_code ignored;
    std::filesystem::create_directories(std::string(wxPathOnly(path).fn_str()), ignored);
    std::ofstream out(path.fn_str(), std::ios::binary);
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
    std::uint64_t thread = 0;
    auto* worker = new WorkerSamefold(
        bridge, roots, &database->Get(),
        [&outcome, &thread, bridge, done](const SearchReport& report) {
            thread = platform::CurrentThreadId();
            outcome.report = report.result;
            outcome.storeFailure = report.storeFailure;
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
    gone.wait();
    // The toolkit still runs a moment of its own code on the thread after
    // the worker's destructor; the test must not tear the toolkit down under it.
    platform::WaitForThreadExit(thread, 5000);
    bridge->worker = nullptr;
    outcome.calls = bridge->Calls();
    outcome.rows = database->Rows();
    return outcome;
}
