#include "SearchTestSupport.h"

#include "platform/Paths.h"
#include "store/DuplicateStore.h"

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/thread.h>

#include <filesystem>
#include <fstream>
#include <future>

namespace {

// A path in the file system's own form. Test paths are text: UTF-8 bytes
// on Linux, as the program reads names, whatever the locale; UTF-16 on
// Windows.
std::filesystem::path FsPath(const wxString& path)
{
    return std::filesystem::u8path(path.utf8_str().data());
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
    // folder on Windows. The folder is named after the unique file, which
    // stays: a name given up would be free for another test program.
    m_reserved = wxFileName::CreateTempFileName("samefold-test-");
    m_path = m_reserved + ".d";
    wxMkdir(m_path);
}

TempDir::~TempDir()
{
    // Byte-wise, so names that are not text go too.
    std::error_code ignored;
    std::filesystem::remove_all(FsPath(m_path), ignored);
    wxRemoveFile(m_reserved);
}

wxString TempDir::PathOf(const wxString& relative) const
{
    return Below(m_path, relative);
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

bool TempDir::HardLink(const wxString& existing, const wxString& relative) const
{
    const wxString path = Below(m_path, relative);
    std::error_code error;
    std::filesystem::create_directories(FsPath(wxPathOnly(path)), error);
    std::filesystem::create_hard_link(FsPath(Below(m_path, existing)), FsPath(path), error);
    return !error;
}

std::string ScanLine(const wxString& fullPath)
{
    return std::string("scan ") + fullPath.utf8_str().data();
}

std::string NewGroupLine(int group, const wxString& path, const wxString& other)
{
    return wxString::Format("new %d %s other=%s", group, path, other).utf8_str().data();
}

std::string AddLine(int group, const wxString& path)
{
    return wxString::Format("add %d %s", group, path).utf8_str().data();
}

void PrintTo(const StoreRow& row, std::ostream* out)
{
    *out << "{" << row.path.utf8_str().data() << ", group " << row.group << ", hash \"" << row.hash << "\"}";
}

void RecordingBridge::AddNewGroup(wxString directory, wxString fileName, int groupNumber,
                                  const platform::FileIdentity& found, const platform::FileIdentity& earlier)
{
    // Joined as the window joins them, so the other member is asked for by
    // the path the store holds.
    const wxString path = platform::JoinPath(directory, fileName);
    if (onNewGroup)
        onNewGroup(path);
    const wxString other = worker ? worker->FindOtherMember(path, groupNumber) : wxString();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(NewGroupLine(groupNumber, path, other));
    m_identities[path] = found;
    m_identities[other] = earlier;
}

void RecordingBridge::AddToGroup(wxString directory, wxString fileName, int groupNumber,
                                 const platform::FileIdentity& found)
{
    const wxString path = platform::JoinPath(directory, fileName);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(AddLine(groupNumber, path));
    m_identities[path] = found;
}

std::map<wxString, platform::FileIdentity> RecordingBridge::Identities() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_identities;
}

void RecordingBridge::ShowScanning(wxString fullPath)
{
    if (onScanning)
        onScanning(fullPath);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(ScanLine(fullPath));
}

void RecordingBridge::SearchFinished()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(FinishedLine());
}

std::vector<std::string> RecordingBridge::Calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

ScratchDatabase::ScratchDatabase(const wxString& folder)
{
    // The empty file the unique name was taken as is an empty database; it
    // is kept, since on Windows a name given up is free for another test
    // program at once.
    m_path = wxFileName::CreateTempFileName(folder.empty() ? wxString("samefold-search") : folder + "/samefold-search");
    m_database.Open(m_path, wxString(), WXSQLITE_OPEN_READWRITE | WXSQLITE_OPEN_CREATE | WXSQLITE_OPEN_FULLMUTEX);
    DuplicateStore::CreateSchema(m_database);
}

ScratchDatabase::~ScratchDatabase()
{
    m_database.Close();
    wxRemoveFile(m_path);
}

std::vector<StoreRow> ScratchDatabase::Rows()
{
    std::vector<StoreRow> rows;
    wxSQLite3ResultSet row = m_database.ExecuteQuery("SELECT PATH, ID_COPY, HASH FROM fstat ORDER BY ID");
    while (row.NextRow())
        rows.push_back(StoreRow{row.GetAsString(0), row.GetInt(1), row.GetAsString(2).ToStdString()});
    return rows;
}

SearchOutcome RunSearch(const wxArrayString& roots, DigestMode mode, ScratchDatabase* database,
                        RecordingBridge* bridge, const std::function<void(WorkerSamefold& worker)>& whileRunning)
{
    SearchOptions options;
    options.digestMode = mode;
    return RunSearch(roots, options, database, bridge, whileRunning);
}

SearchOutcome RunSearch(const wxArrayString& roots, const SearchOptions& options, ScratchDatabase* database,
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
        [ended] { ended->set_value(); }, options);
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
