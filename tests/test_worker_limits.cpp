// The search within the system's limits: a very deep tree, memory that must
// grow with the depth alone, few open files and a task limit, none of which
// may lose a file.
#include "TaskLimit.h"
#include "WorkerLinuxSupport.h"

#include "platform/PeakMemory.h"

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

TEST_P(WorkerTest, VeryDeepTreeDoesNotCrashTheThread)
{
    // Made one level at a time: the whole path is close to the system's limit.
    m_dir.File("root/top", "deep");
    int fd = open((m_dir.Path() + "/root").fn_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(0, mkdirat(fd, "d", 0755));
        const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
    }
    const int file = openat(fd, "bottom", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(4, write(file, "deep", 4));
    close(file);
    close(fd);
    const SearchOutcome outcome = Search(m_dir.Path() + "/root");
    ASSERT_TRUE(outcome.end.counts);
    EXPECT_EQ(1, Count(outcome.calls, "finished"));
    EXPECT_TRUE(Has(outcome.calls, "new 1 "));
}
// Two thousand levels of the longest names a folder may have: half a
// megabyte of path at the bottom. Every level keeping its whole path, as
// bytes and as text, took gigabytes here.
TEST(WorkerLimits, MemoryGrowsWithTheDepthNotWithTheDepthTimesThePath)
{
    wxInitializer init;
    TempDir dir;
    const std::string name(255, 'n');
    int fd = open(dir.Dir("root").fn_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(0, mkdirat(fd, name.c_str(), 0755));
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    for (const char* file : {"a", "b"}) {
        const int out = openat(fd, file, O_WRONLY | O_CREAT, 0644);
        ASSERT_EQ(4, write(out, "deep", 4));
        close(out);
    }
    close(fd);
    const wxString root = dir.Path() + "/root";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers hold freed memory back for a while and shadow the rest.
    constexpr std::uint64_t kMostKiB = 1u << 20;
#else
    constexpr std::uint64_t kMostKiB = 256u << 10;
#endif
    // In a child process of its own, whose peak is this search's alone.
    const auto child = [&] {
        const std::uint64_t before = platform::PeakMemoryKilobytes();
        const SearchOutcome outcome = RunSearch(wxArrayString(1, &root), Mode::OnDemand);
        const std::uint64_t grown = platform::PeakMemoryKilobytes() - before;
        std::fprintf(stderr, "%llu KiB more at the peak\n", static_cast<unsigned long long>(grown));
        const bool found = outcome.rows.size() == 2 && outcome.end.counts == Counts(1, 2);
        std::_Exit(found && grown < kMostKiB ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}
// A process that may open few files: the search holds fewer folders open at
// once, and a folder it could not open for want of room is tried again once
// another has closed; no file is missing.
TEST(WorkerLimits, FewOpenFilesLoseNoFile)
{
    wxInitializer init;
    wxLog::SetActiveTarget(new wxLogBuffer);
    TempDir dir;
    constexpr int kFolders = 300, kPerFolder = 4;
    for (int f = 0; f < kFolders; ++f)
        for (int i = 0; i < kPerFolder; ++i)
            dir.File(wxString::Format("root/d%03d/f%d", f, i), std::to_string((f * kPerFolder + i) % 600));
    const wxString root = dir.Path() + "/root";
    for (rlim_t most : {rlim_t(64), rlim_t(256)}) {
        // In a child process of its own: a hard limit, once lowered, may
        // not be raised again. The search raises its soft limit to it.
        const auto child = [&] {
            const rlimit low{most, most};
            if (setrlimit(RLIMIT_NOFILE, &low) != 0)
                std::_Exit(2);
            const SearchOutcome outcome = RunSearch(wxArrayString(1, &root), Mode::OnDemand);
            std::fprintf(stderr, "%zu rows\n", outcome.rows.size());
            const bool whole = outcome.rows.size() == kFolders * kPerFolder &&
                               outcome.end.counts == Counts(600, kFolders * kPerFolder);
            std::_Exit(whole ? 0 : 1);
        };
        EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "")
            << "at " << most << " open files";
    }
}

// Under a task limit the kernel cannot start the workers io_uring needs for
// some requests and cancels them: each such file is looked at again the
// plain way, and none is missing.
TEST(WorkerLimits, ATaskLimitLosesNoFile)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a task group needs root";
    wxInitializer init;
    wxLog::SetActiveTarget(new wxLogBuffer);
    TempDir dir;
    constexpr int kFiles = 2000;
    for (int i = 0; i < kFiles; ++i)
        dir.File(wxString::Format("root/d%02d/f%04d", i % 40, i), std::to_string(i % 500));
    const wxString root = dir.Path() + "/root";
    SearchOutcome outcome;
    // The search's own four threads and not one more; a runtime that needs
    // threads of its own (ThreadSanitizer's) gets them one at a time.
    for (int extra = 0; extra < 4; ++extra) {
        TaskLimit limit;
        if (!limit.Made())
            GTEST_SKIP() << "no task groups here";
        ASSERT_TRUE(limit.AllowMore(4 + extra));
        outcome = RunSearch(wxArrayString(1, &root), Mode::OnDemand);
        if (outcome.end.cause != SearchEnd::Cause::NoThread)
            break;
    }
    EXPECT_EQ(static_cast<std::size_t>(kFiles), outcome.rows.size());
    EXPECT_EQ(Counts(500, kFiles), outcome.end.counts);
}
