// The life of a search: what the user sees while large files are read, pause
// and stop (promptly, even inside a huge file), and a store that cannot be
// written ending the search with SQLite's message.
#include "WorkerLinuxSupport.h"

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>

#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <utility>

TEST(WorkerLargeFiles, StatusNamesAFileBeforeItsBytesAreRead)
{
    wxInitializer init;
    TempDir dir;
    const std::string content = RandomBytes(3 << 20, 7);
    dir.File("root/a", content);
    dir.File("root/b", content);
    const wxString root = dir.Path() + "/root";
    for (Mode mode : {Mode::OnDemand, Mode::Plain}) {
        RecordingBridge bridge;
        std::vector<std::uint64_t> readAtScan;
        bridge.onScanning = [&](const wxString&) { readAtScan.push_back(bridge.worker->BytesRead()); };
        const SearchOutcome outcome = RunSearch(wxArrayString(1, &root), mode, nullptr, &bridge);
        ASSERT_EQ(2u, readAtScan.size());
        // At most the first 4 KiB of each file before the second is named;
        // in Plain mode the first file whole, after it was named.
        EXPECT_LE(readAtScan[0], 2 * 4096u);
        EXPECT_LE(readAtScan[1], (mode == Mode::Plain ? content.size() : 0) + 2 * 4096u);
        EXPECT_TRUE(Has(outcome.calls, "new 1 ")) << static_cast<int>(mode);
    }
}
TEST(WorkerLargeFiles, PauseHoldsEveryThreadInsideAHugeFileAndStopEndsItsReading)
{
    wxInitializer init;
    TempDir dir;
    constexpr std::uint64_t kSize = 3ull << 30;
    const wxString root = dir.Dir("root");
    // Two equal files of holes: compared, and the class's digest computed,
    // piece by piece, for seconds.
    for (const char* name : {"/huge1", "/huge2"}) {
        std::ofstream(std::string((root + name).fn_str()), std::ios::binary);
        ASSERT_EQ(0, truncate((root + name).fn_str(), static_cast<off_t>(kSize)));
    }
    RecordingBridge bridge;
    const SearchOutcome outcome =
        RunSearch(wxArrayString(1, &root), Mode::OnDemand, nullptr, &bridge, [&](WorkerSamefold& worker) {
            ASSERT_TRUE(WaitUntil([&] { return worker.BytesRead() > (64u << 20); }));
            worker.PauseSearch();
            EXPECT_TRUE(worker.IsSearchPaused());
            // A piece in flight may still land; after that nothing moves.
            ASSERT_TRUE(WaitUntilStill([&] { return std::make_pair(worker.BytesRead(), worker.Md5Bytes()); }));
            const std::uint64_t read = worker.BytesRead(), hashed = worker.Md5Bytes();
            const std::size_t calls = bridge.Calls().size();
            // What is tested: for this long, while paused, nothing moves.
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            EXPECT_EQ(read, worker.BytesRead());
            EXPECT_EQ(hashed, worker.Md5Bytes());
            EXPECT_EQ(calls, bridge.Calls().size());
            worker.ResumeSearch();
            EXPECT_FALSE(worker.IsSearchPaused());
            EXPECT_TRUE(WaitUntil([&] { return worker.BytesRead() > read; }));
            worker.RequestStop();
        });
    // The reading ended long before both files were read whole, and a pair
    // that was not compared to the end is no group.
    EXPECT_LT(outcome.bytesRead, 2 * kSize);
    EXPECT_FALSE(Has(outcome.calls, "new "));
    EXPECT_EQ(1, Count(outcome.calls, "finished"));
    ASSERT_TRUE(outcome.end.counts);
}
TEST(WorkerLargeFiles, StopReleasesAPausedSearch)
{
    wxInitializer init;
    TempDir dir;
    for (int i = 0; i < 200; ++i)
        dir.File(wxString::Format("root/f%03d", i), std::to_string(i % 7));
    dir.File("root/sub/never", "0");
    const wxString root = dir.Path() + "/root";
    RecordingBridge bridge;
    // The first file's ShowScanning holds the recorder until the search has
    // been paused and stopped; without the release it would wait at the
    // pause gate for good.
    std::promise<void> firstScan, pausedAndStopped;
    std::shared_future<void> released = pausedAndStopped.get_future().share();
    std::atomic<bool> once{false};
    bridge.onScanning = [&](const wxString&) {
        if (!once.exchange(true)) {
            firstScan.set_value();
            released.wait();
        }
    };
    const SearchOutcome outcome =
        RunSearch(wxArrayString(1, &root), Mode::OnDemand, nullptr, &bridge, [&](WorkerSamefold& worker) {
            firstScan.get_future().wait();
            worker.PauseSearch();
            worker.RequestStop();
            EXPECT_FALSE(worker.IsSearchPaused());
            pausedAndStopped.set_value();
        });
    EXPECT_EQ(1, Count(outcome.calls, "finished"));
    EXPECT_FALSE(Has(outcome.calls, "scan " + root.ToStdString() + "/sub"));
    ASSERT_TRUE(outcome.end.counts);
    EXPECT_EQ(Counts(7, 200), outcome.end.counts);
}
// The store cannot be written.

TEST(WorkerStore, AFullDiskEndsTheSearchWithSqlitesMessage)
{
    wxInitializer init;
    wxLog::SetActiveTarget(new wxLogBuffer);
    TempDir dir;
    const wxString small = dir.Dir("small");
    if (mount("tmpfs", small.fn_str(), "tmpfs", 0, "size=1M") != 0)
        GTEST_SKIP() << "a small file system cannot be mounted here";
    const wxString root = dir.Dir("root");
    const std::string longName(120, 'n');
    for (int i = 0; i < 6000; ++i)
        dir.File(wxString::Format("root/d%02d/%s%05d", i % 50, longName, i), std::to_string(i % 100));
    SearchOutcome outcome;
    {
        ScratchDatabase database(small);
        outcome = RunSearch(wxArrayString(1, &root), Mode::OnDemand, &database);
    }
    umount2(small.fn_str(), MNT_DETACH);
    EXPECT_EQ(SearchEnd::Outcome::EndedEarly, outcome.end.outcome);
    EXPECT_EQ(SearchEnd::Cause::NotWritten, outcome.end.cause);
    EXPECT_TRUE(outcome.end.detail.Contains("full")) << outcome.end.detail;
    EXPECT_LT(outcome.rows.size(), 6000u);
    EXPECT_EQ(1, Count(outcome.calls, "finished"));
    EXPECT_EQ("finished", outcome.calls.back());
}
