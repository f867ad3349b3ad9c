// Runs one real search over the folders named on the command line, exactly as
// the program does, and prints what it found and what it cost:
//   samefold-bench [--db FILE] [--plain] [--progress] [--list-in-walk] DIR...
// The last line is
//   files=N groups=G grouped=F bytes_read=B md5_bytes=M seconds=S
// With --progress it reads the search's progress four times a second, as the
// window does, writes each reading to stderr, and prints before the last line
//   first_estimate_at=T first_estimate=E actual_left=A files_total=N
// the time left the window would have shown first (at T seconds, once the
// total was known) and the time the search then really took.
#include "platform/Paths.h"
#include "platform/PeakMemory.h"
#include "search/Bridge.h"
#include "search/TimeLeft.h"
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
#include <chrono>
#include <future>
#include <memory>
#include <mutex>

namespace {

// Records nothing but does what the window does that costs time: the
// other-member query for every new group.
class CountingBridge : public Bridge {
public:
    WorkerSamefold* worker = nullptr;
    long groupCalls = 0;
    void AddNewGroup(wxString directory, wxString fileName, int group, const platform::FileIdentity&,
                     const platform::FileIdentity&) override
    {
        worker->FindOtherMember(platform::JoinPath(directory, fileName), group);
        ++groupCalls;
    }
    void AddToGroup(wxString, wxString, int, const platform::FileIdentity&) override { ++groupCalls; }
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
    SearchOptions options;
    bool progress = false;
    wxArrayString roots;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--db") == 0 && i + 1 < argc)
            dbPath = argv[++i];
        else if (std::strcmp(argv[i], "--plain") == 0)
            options.digestMode = DigestMode::Plain;
        else if (std::strcmp(argv[i], "--progress") == 0)
            progress = true;
        else if (std::strcmp(argv[i], "--list-in-walk") == 0)
            options.listerThread = false;
        else {
            wxString root(argv[i]);
            while (root.EndsWith("/"))
                root.RemoveLast();
            roots.Add(root);
        }
    }
    if (roots.empty()) {
        std::fprintf(stderr, "usage: samefold-bench [--db FILE] [--plain] [--progress] [--list-in-walk] DIR...\n");
        return 2;
    }

    if (wxFileExists(dbPath))
        wxRemoveFile(dbPath);
    DuplicateStore::PrepareLibrary();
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
    // The worker is gone soon after its report: readings stop before that.
    std::mutex reading;
    bool reported = false;
    wxStopWatch watch;
    auto* worker = new WorkerSamefold(
        &bridge, roots, &database,
        [&bytesRead, &md5Bytes, &storeSeconds, &bridge, &reading, &reported, done](const SearchEnd&) {
            {
                std::lock_guard<std::mutex> lock(reading);
                reported = true;
            }
            bytesRead = bridge.worker->BytesRead();
            md5Bytes = bridge.worker->Md5Bytes();
            storeSeconds = bridge.worker->StoreSeconds();
            done->set_value();
        },
        [ended] { ended->set_value(); }, options);
    bridge.worker = worker;
    if (worker->Create() != wxTHREAD_NO_ERROR || worker->Run() != wxTHREAD_NO_ERROR) {
        std::fprintf(stderr, "cannot start the search thread\n");
        return 1;
    }
    TimeLeft timeLeft;
    double firstAt = -1, firstEstimate = 0;
    std::uint64_t firstTotal = 0;
    while (progress && finished.wait_for(std::chrono::milliseconds(250)) != std::future_status::ready) {
        std::lock_guard<std::mutex> lock(reading);
        if (reported)
            break;
        const double now = watch.Time() / 1000.0;
        const SearchProgress read = worker->Progress();
        const SearchWork work = TimeLeft::WorkOf(read);
        timeLeft.Add(now, work);
        const std::optional<double> left = timeLeft.Seconds();
        std::fprintf(stderr, "t=%.2f found=%llu listed=%llu%s recorded=%llu read=%llu done=%.0f total=%.0f left=%.1f\n",
                     now, static_cast<unsigned long long>(read.filesFound),
                     static_cast<unsigned long long>(read.filesListed), read.TotalKnown() ? " (all)" : "",
                     static_cast<unsigned long long>(read.filesRecorded),
                     static_cast<unsigned long long>(read.bytesRead), work.done, work.total.value_or(-1),
                     left.value_or(-1));
        if (firstAt < 0 && left) {
            firstAt = now;
            firstEstimate = *left;
            firstTotal = read.TotalFiles();
        }
    }
    finished.wait();
    const double seconds = watch.Time() / 1000.0;
    threadEnded.wait();

    DuplicateStore store(&database);
    const int files = database.ExecuteScalar("SELECT count(*) FROM fstat");
    std::printf("peak_rss_kb=%llu store_seconds=%.3f\n", static_cast<unsigned long long>(platform::PeakMemoryKilobytes()),
                storeSeconds);
    if (progress)
        std::printf("first_estimate_at=%.2f first_estimate=%.2f actual_left=%.2f files_total=%llu\n", firstAt,
                    firstEstimate, firstAt < 0 ? 0 : seconds - firstAt, static_cast<unsigned long long>(firstTotal));
    std::printf("files=%d groups=%d grouped=%d bytes_read=%llu md5_bytes=%llu seconds=%.3f\n", files,
                store.CountGroups(), store.CountGroupedFiles(), static_cast<unsigned long long>(bytesRead),
                static_cast<unsigned long long>(md5Bytes), seconds);
    return 0;
}
