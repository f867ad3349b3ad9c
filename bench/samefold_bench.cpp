// Runs one real search over the folders named on the command line, exactly as
// the program does, and prints what it found and what it cost:
//   samefold-bench [--db FILE] [--plain] DIR...
// The last line is
//   files=N groups=G grouped=F bytes_read=B md5_bytes=M seconds=S
#include "platform/Paths.h"
#include "platform/PeakMemory.h"
#include "search/Bridge.h"
#include "search/WorkerSamefold.h"
#include "store/DuplicateStore.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/stopwatch.h>
#include <wx/thread.h>
#include <wx/wxsqlite3.h>

#include <cstdio>
#include <cstring>
#include <future>
#include <memory>

namespace {

// Records nothing but does what the window does that costs time: the
// other-member query for every new group.
class CountingBridge : public Bridge {
public:
    WorkerSamefold* worker = nullptr;
    long groupCalls = 0;
    void AddNewGroup(wxString directory, wxString fileName, int group) override
    {
        worker->FindOtherMember(platform::JoinPath(directory, fileName), group);
        ++groupCalls;
    }
    void AddToGroup(wxString, wxString, int) override { ++groupCalls; }
    void ShowScanning(wxString) override {}
    void SearchFinished() override {}
};

}  // namespace

int main(int argc, char** argv)
{
    wxInitializer init;
    if (!init.IsOk())
        return 1;
    wxLog::SetActiveTarget(new wxLogStderr);
    wxLog::SetLogLevel(wxLOG_Error);

    wxString dbPath = wxFileName::CreateTempFileName("samefold-bench");
    auto mode = WorkerSamefold::DigestMode::OnDemand;
    wxArrayString roots;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--db") == 0 && i + 1 < argc)
            dbPath = argv[++i];
        else if (std::strcmp(argv[i], "--plain") == 0)
            mode = WorkerSamefold::DigestMode::Plain;
        else {
            wxString root(argv[i]);
            while (root.EndsWith("/"))
                root.RemoveLast();
            roots.Add(root);
        }
    }
    if (roots.empty()) {
        std::fprintf(stderr, "usage: samefold-bench [--db FILE] [--plain] DIR...\n");
        return 2;
    }

    if (wxFileExists(dbPath))
        wxRemoveFile(dbPath);
    wxSQLite3Database database;
    database.Open(dbPath, wxString(), WXSQLITE_OPEN_READWRITE | WXSQLITE_OPEN_CREATE | WXSQLITE_OPEN_FULLMUTEX);
    DuplicateStore::CreateSchema(database);

    CountingBridge bridge;
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> threadEnded = ended->get_future();
    std::uint64_t bytesRead = 0, md5Bytes = 0;
    double storeSeconds = 0;
    wxStopWatch watch;
    auto* worker = new WorkerSamefold(
        &bridge, roots, &database,
        [&bytesRead, &md5Bytes, &storeSeconds, &bridge, done](const SearchEnd&) {
            bytesRead = bridge.worker->BytesRead();
            md5Bytes = bridge.worker->Md5Bytes();
            storeSeconds = bridge.worker->StoreSeconds();
            done->set_value();
        },
        [ended] { ended->set_value(); }, mode);
    bridge.worker = worker;
    if (worker->Create() != wxTHREAD_NO_ERROR || worker->Run() != wxTHREAD_NO_ERROR) {
        std::fprintf(stderr, "cannot start the search thread\n");
        return 1;
    }
    finished.wait();
    const double seconds = watch.Time() / 1000.0;
    threadEnded.wait();

    DuplicateStore store(&database);
    const int files = database.ExecuteScalar("SELECT count(*) FROM fstat");
    std::printf("peak_rss_kb=%llu store_seconds=%.3f\n", static_cast<unsigned long long>(platform::PeakMemoryKilobytes()),
                storeSeconds);
    std::printf("files=%d groups=%d grouped=%d bytes_read=%llu md5_bytes=%llu seconds=%.3f\n", files,
                store.CountGroups(), store.CountGroupedFiles(), static_cast<unsigned long long>(bytesRead),
                static_cast<unsigned long long>(md5Bytes), seconds);
    return 0;
}
