// What the recorder leaves behind: rows whose every value is stored as text,
// a row for every file shown before a pause, the sizes of the groups in the
// end of the search, and identities that are what the search read, never
// what stands at a path when the group is reported.
#include "WorkerLinuxSupport.h"

#include "store/DuplicateStore.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/init.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

// A group's members are known to the window by what the search read of
// them, never by a look at their paths when the group is reported: another
// user who swaps the first member's folder for a link to a victim's folder at
// that moment, or removes the first member, changes nothing in what is
// reported.
TEST(WorkerIdentities, WhatHappensAtAPathWhenItsGroupIsReportedIsNotReported)
{
    wxInitializer init;
    struct Case {
        const char* what;
        std::function<void(const TempDir& dir)> atReport;
    };
    const Case cases[] = {
        {"the folder swapped for a link to a victim's folder",
         [](const TempDir& dir) {
             ASSERT_EQ(0, rename(dir.PathOf("root/top").fn_str(), dir.PathOf("root/top.real").fn_str()));
             ASSERT_EQ(0, symlink(dir.PathOf("victim").fn_str(), dir.PathOf("root/top").fn_str()));
         }},
        {"the first member gone",
         [](const TempDir& dir) {
             ASSERT_EQ(0, rename(dir.PathOf("root/top").fn_str(), dir.PathOf("root/top.real").fn_str()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const wxString first = dir.File("root/top/first.txt", "the bytes both hold");
        dir.File("root/top/later/second.txt", "the bytes both hold");
        dir.File("victim/first.txt", "the bytes both hold");
        struct stat original, folder, victim;
        ASSERT_EQ(0, lstat(first.fn_str(), &original));
        ASSERT_EQ(0, stat(dir.PathOf("root/top").fn_str(), &folder));
        ASSERT_EQ(0, lstat(dir.PathOf("victim/first.txt").fn_str(), &victim));
        RecordingBridge bridge;
        bridge.onNewGroup = [&](const wxString&) { c.atReport(dir); };
        const wxString root = dir.PathOf("root");
        RunSearch(wxArrayString(1, &root), DigestMode::OnDemand, nullptr, &bridge);
        const auto identities = bridge.Identities();
        const auto earlier = identities.find(first);
        ASSERT_NE(identities.end(), earlier) << "the first member is reported by the path the store holds";
        const platform::FileIdentity& reported = earlier->second;
        EXPECT_TRUE(reported.known);
        EXPECT_EQ(static_cast<std::uint64_t>(original.st_ino), reported.facts.id.inode);
        EXPECT_NE(static_cast<std::uint64_t>(victim.st_ino), reported.facts.id.inode);
        EXPECT_EQ(static_cast<std::uint64_t>(original.st_size), reported.facts.size);
        EXPECT_EQ(static_cast<std::uint64_t>(folder.st_ino), reported.folder.inode) << "the folder the walk listed";
    }
}
// Only where the content need not be read: reading 5 GiB of holes would
// prove nothing more. The search stores its rows from UTF-8 and numbers; the
// window finds them by the text it binds, so every value must be stored as
// that text, in both modes.
TEST(WorkerSizes, HugeSparseFileKeepsItsFullSizeAndEveryValueIsStoredAsText)
{
    wxInitializer init;
    TempDir m_dir;
    const wxString root = m_dir.Dir("root");
    const wxString path = m_dir.File("root/huge", "");
    ASSERT_EQ(0, truncate(path.fn_str(), 5368709120LL));
    const wxString accented = m_dir.File(wxString::FromUTF8("root/d\xc3\xa9j\xc3\xa0 \xe2\x82\xac"), "x");
    m_dir.File("root/other", "x");
    for (Mode mode : {Mode::OnDemand, Mode::Plain}) {
        SCOPED_TRACE(mode == Mode::Plain ? "plain" : "on demand");
        ScratchDatabase database;
        RunSearch(wxArrayString(1, &root), mode, &database);
        DuplicateStore store(&database.Get());
        wxString created, size;
        if (mode == Mode::OnDemand) {
            ASSERT_TRUE(store.FindDetails(path, created, size));
            EXPECT_EQ("5368709120", size);
            EXPECT_TRUE(created.Matches("20\?\?-*-* *:*:*")) << created;
            // Plain mode digests every file: 5 GiB of holes would be read.
            ASSERT_TRUE(wxRemoveFile(path));
        }
        ASSERT_TRUE(store.FindDetails(accented, created, size));
        EXPECT_EQ("1", size);
        EXPECT_EQ(accented, store.FindOtherMember(m_dir.PathOf("root/other"), 1));
        EXPECT_EQ(0, database.Get().ExecuteScalar("SELECT count(*) FROM fstat WHERE typeof(HASH) <> 'text' OR "
                                                  "typeof(PATH) <> 'text' OR typeof(CREATED) <> 'text' OR "
                                                  "typeof(SIZE) <> 'text'"));
    }
}
// Rows are inserted several at a time, but a paused search has written the
// row of every file it has shown: the window reads the store while the
// search is held.
TEST(WorkerStore, APausedSearchHasWrittenARowForEveryFileItShowed)
{
    wxInitializer init;
    TempDir dir;
    for (int i = 0; i < 200; ++i)
        dir.File(wxString::Format("root/f%03d", i), "distinct " + std::to_string(i));
    const wxString root = dir.Path() + "/root";
    constexpr int kShown = 50;
    RecordingBridge bridge;
    std::promise<void> shown;
    std::promise<void> paused;
    std::shared_future<void> pausedNow = paused.get_future().share();
    std::atomic<int> scans{0};
    bridge.onScanning = [&](const wxString&) {
        if (++scans == kShown) {
            shown.set_value();
            pausedNow.wait();
        }
    };
    ScratchDatabase database;
    const auto rows = [&database] { return database.Get().ExecuteScalar("SELECT count(*) FROM fstat"); };
    const SearchOutcome outcome =
        RunSearch(wxArrayString(1, &root), Mode::OnDemand, &database, &bridge, [&](WorkerSamefold& worker) {
            shown.get_future().wait();
            worker.PauseSearch();
            paused.set_value();
            EXPECT_TRUE(WaitUntil([&] { return rows() == kShown; })) << rows();
            // What is tested: while paused, for this long, no more rows and
            // no more files shown.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_EQ(kShown, rows());
            EXPECT_EQ(kShown, scans.load());
            worker.ResumeSearch();
        });
    EXPECT_EQ(200, rows());
    ASSERT_TRUE(outcome.end.counts);
}
