// The search worker on real trees, on its own thread, with a real store:
// the cases that rest on Linux (POSIX links, modes, sockets and names, mount
// tables, statx, task limits) and the engine's own limits. The cases both
// systems share are in test_worker_shared.cpp.
#include "SearchTestSupport.h"
#include "TaskLimit.h"
#include "WorkerCases.h"

#include "platform/Files.h"
#include "platform/Md5.h"
#include "platform/PeakMemory.h"
#include "platform/Paths.h"
#include "search/ContentClassifier.h"
#include "search/FolderLister.h"
#include "search/Walker.h"
#include "store/DuplicateStore.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <mutex>
#include <fstream>
#include <future>
#include <random>
#include <thread>

namespace {

// Random bytes that no other call gives.
std::string RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Collects what the search logs, from any thread, while it is in place.
class CollectingLog : public wxLog {
public:
    CollectingLog() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~CollectingLog() override { wxLog::SetActiveTarget(m_previous); }
    // Messages logged so far that contain `text`.
    int Count(const wxString& text)
    {
        // Messages of other threads reach the target when the main thread flushes.
        wxLog::FlushActive();
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(std::count_if(m_messages.begin(), m_messages.end(),
                                              [&](const wxString& m) { return m.Contains(text); }));
    }

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& message) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back(message);
    }

private:
    wxLog* m_previous;
    std::mutex m_mutex;
    std::vector<wxString> m_messages;
};

// A socket bound to a name in the tree while it is searched.
class BoundSocket {
public:
    explicit BoundSocket(const wxString& path) : m_fd(socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", static_cast<const char*>(path.fn_str()));
        m_bound = bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~BoundSocket() { close(m_fd); }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;
    bool Bound() const { return m_bound; }

private:
    int m_fd;
    bool m_bound = false;
};

const std::vector<TreeCase> kLinuxTrees = {
    // Empty, so each would join the group of the visible empty files.
    {"DotNamesAreHiddenAndLeftOut",
     [](const TempDir& dir, HeldOpen&) {
         dir.File("root/empty1", "");
         dir.File("root/empty2", "");
         dir.File("root/.hidden", "");
         dir.File("root/.hiddendir/visible", "");
     },
     {{"root/empty1", 1}, {"root/empty2", 1}},
     {1, 2}},

    // One file, one row: nothing is shown as a copy of itself, and a link
    // to the root is not a way round for ever.
    {"LinksAndSpecialFilesAreNeverRecorded",
     [](const TempDir& dir, HeldOpen& held) {
         const wxString root = dir.Dir("root");
         const wxString real = dir.File("root/real", "content");
         ASSERT_EQ(0, symlink(real.fn_str(), (root + "/link-to-file").fn_str()));
         ASSERT_EQ(0, symlink(root.fn_str(), (root + "/loop").fn_str()));
         ASSERT_EQ(0, symlink("/nonexistent", (root + "/dangling").fn_str()));
         ASSERT_EQ(0, mkfifo((root + "/fifo").fn_str(), 0644));
         const auto socket = std::make_shared<BoundSocket>(root + "/socket");
         ASSERT_TRUE(socket->Bound());
         held.push_back(socket);
     },
     {{"root/real", 0}},
     {0, 0},
     {Scan("root/real"), Finished()}},

    // Characters that no Windows name may hold.
    {"NamesOnlyLinuxAllowsAreStoredUnchanged",
     [](const TempDir& dir, HeldOpen&) {
         dir.File("root/quote\"d", "equal");
         dir.File("root/line\nbreak", "equal");
         dir.File("root/back\\slash", "equal");
     },
     {{"root/quote\"d", 1}, {"root/line\nbreak", 1}, {"root/back\\slash", 1}},
     {1, 3}},
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Linux, WorkerTreeTest, TreeCases(kLinuxTrees), TreeCaseName);

// Only files with several names are remembered to catch a second visit;
// a file with one name is met again only through a folder met again, and
// no folder is listed twice.
TEST_P(WorkerTest, AFolderReachedAgainThroughABindMountIsListedOnce)
{
    const wxString root = m_dir.Dir("root");
    m_dir.File("root/one", "same");
    m_dir.File("root/two", "same");
    const wxString mountPoint = m_dir.Dir("root/sub/again");
    if (mount(root.fn_str(), mountPoint.fn_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts need CAP_SYS_ADMIN";
    const SearchOutcome outcome = Search(root);
    umount2(mountPoint.fn_str(), MNT_DETACH);
    EXPECT_EQ(2u, outcome.rows.size());
    EXPECT_EQ(1, Count(outcome.calls, "new "));
    EXPECT_EQ(0, Count(outcome.calls, "add "));
}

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

// The folders are listed ahead of the walk. Folders swapped in between (the
// user reorganising, or someone redirecting the search) must not be walked
// under the names they were listed with: the walk would meet the files of
// one folder under the other's path, or one folder twice.
TEST(WorkerAhead, FoldersReplacedAfterTheyWereListedAreLeftOutAndCounted)
{
    wxInitializer init;
    wxLog::SetActiveTarget(new wxLogBuffer);
    TempDir dir;
    dir.File("root/a/x", "one");
    dir.File("root/b/y", "two");
    dir.File("root/b/c/z", "three");
    dir.File("root/kept/w", "four");
    const wxString root = dir.Path() + "/root";
    const wxArrayString roots(1, &root);
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "files kept from the listing ahead" : "folders listed again");
        std::atomic<bool> keepGoing{true}, halt{false};
        PauseGate gate;
        SearchCounters counters;
        FolderLister lister(roots, keepGoing, halt, gate, counters, 16, ahead ? SearchOptions().listAheadBytes : 0);
        // Everything listed before the walk takes the first folder.
        lister.Run();
        EXPECT_TRUE(counters.listingOver.load());
        EXPECT_EQ(4u, counters.filesListed.load());
        const std::string a = (dir.Path() + "/root/a").ToStdString(), b = (dir.Path() + "/root/b").ToStdString();
        const std::string swap = dir.Path().ToStdString() + "/swap";
        ASSERT_EQ(0, rename(a.c_str(), swap.c_str()));
        ASSERT_EQ(0, rename(b.c_str(), a.c_str()));
        ASSERT_EQ(0, rename(swap.c_str(), b.c_str()));

        WalkQueue queue(counters);
        Walker walker(roots, keepGoing, halt, gate, lister, queue, counters.unseen);
        walker.Run();
        FoundFile* found[16];
        std::vector<std::string> walked;
        const std::size_t count = queue.WaitUnclassified(found, 16);
        for (std::size_t i = 0; i < count; ++i)
            walked.push_back(platform::JoinPath(*found[i]->directory, found[i]->name).Mid(root.size()).ToStdString());
        EXPECT_EQ(std::vector<std::string>{"/kept/w"}, walked);
        EXPECT_EQ(2u, counters.unseen.Count()) << "a and b";
        EXPECT_TRUE(counters.unseen.First().Contains("was replaced while it was searched")) << counters.unseen.First();
        // Back as they were, for the second round.
        ASSERT_EQ(0, rename(a.c_str(), swap.c_str()));
        ASSERT_EQ(0, rename(b.c_str(), a.c_str()));
        ASSERT_EQ(0, rename(swap.c_str(), b.c_str()));
    }
}

namespace {

// Makes the file `relative` ("/"-separated, in the file system's bytes)
// below the folder `root`, with its folders.
void MakeFile(const std::string& root, const std::string& relative, const std::string& content)
{
    for (std::size_t at = relative.find('/'); at != std::string::npos; at = relative.find('/', at + 1))
        mkdir((root + "/" + relative.substr(0, at)).c_str(), 0755);
    std::ofstream(root + "/" + relative, std::ios::binary) << content;
}

// Runs `body` with the folders' files kept from the listing ahead, then with
// every folder listed again by the walk: the two ways must search alike.
void BothWaysAhead(Mode mode, const std::function<void(const SearchOptions& options)>& body)
{
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "files kept from the listing ahead" : "folders listed again");
        SearchOptions options;
        options.digestMode = mode;
        if (!ahead)
            options.listAheadBytes = 0;
        body(options);
    }
}

}  // namespace

// Names that are not valid UTF-8 (Latin-1, bytes that begin no sequence, a
// cut sequence, an overlong form) are searched like any other, and so is all
// that a folder so named holds. Each row's path turns back into the file's
// own bytes, the window's details query finds the row by it, and the file
// opens by it as the search reads files.
TEST_P(WorkerTest, NamesThatAreNotUtf8AreSearchedAndStoredAsText)
{
    const wxString rootText = m_dir.Dir("root");
    const std::string root = platform::PathBytes(rootText);
    std::map<std::string, std::string> files = {
        {"caf\xe9.txt", "latin"},
        {"copie de caf\xe9.txt", "latin"},
        {"bad\xff\xfe", "odd"},
        {"cut\xc3", "odd"},
        {"overlong\xc0\xaf", "odd"},
        {"d\xe9j\xe0/sous-dossier \xe9t\xe9/profond", "deep"},
        {"plain/profond \xe9", "deep"},
    };
    constexpr int kPairs = 20;
    for (int i = 0; i < kPairs; ++i) {
        files["d\xe9j\xe0/pair " + std::to_string(i) + " \xe9"] = "pair " + std::to_string(i);
        files["d\xe9j\xe0/pair " + std::to_string(i) + " copy"] = "pair " + std::to_string(i);
    }
    for (const auto& [name, content] : files)
        MakeFile(root, name, content);

    BothWaysAhead(GetParam(), [&](const SearchOptions& options) {
        ScratchDatabase database;
        const SearchOutcome outcome = RunSearch(wxArrayString(1, &rootText), options, &database);
        EXPECT_EQ(0u, outcome.end.unseen) << outcome.end.firstUnseen;
        EXPECT_EQ(Counts(kPairs + 3, 2 * kPairs + 7), outcome.end.counts);
        DuplicateStore store(&database.Get());
        std::map<std::string, int> groups;
        std::set<std::string> found;
        for (const StoreRow& row : outcome.rows) {
            const std::string bytes = platform::PathBytes(row.path);
            ASSERT_EQ(0u, bytes.rfind(root + "/", 0)) << row.path;
            const std::string relative = bytes.substr(root.size() + 1);
            ASSERT_EQ(1u, files.count(relative)) << "no such file: " << relative;
            found.insert(relative);
            const std::string& content = files[relative];
            EXPECT_NE(0, row.group) << relative;
            EXPECT_EQ(groups.emplace(content, row.group).first->second, row.group) << relative;

            wxString created, size;
            EXPECT_TRUE(store.FindDetails(row.path, created, size)) << relative;
            EXPECT_EQ(std::to_string(content.size()), size.ToStdString()) << relative;
            platform::OpenFile file;
            ASSERT_TRUE(file.Open(bytes)) << relative;
            std::string read(content.size() + 1, '\0');
            EXPECT_EQ(static_cast<long>(content.size()), file.Read(&read[0], read.size())) << relative;
            EXPECT_EQ(content, read.substr(0, content.size())) << relative;
        }
        EXPECT_EQ(files.size(), found.size());
        EXPECT_EQ(static_cast<std::size_t>(kPairs + 3), groups.size());
    });
}

// A name with no text at all (an encoded surrogate, a five-byte form) can be
// neither shown nor acted on: it is skipped, but counted among what the
// search could not read, the first named with its reason. A folder so named
// counts once, for all it holds.
TEST_P(WorkerTest, NamesWithNoTextAreCountedAmongWhatCouldNotBeRead)
{
    const wxString rootText = m_dir.Dir("root");
    const std::string root = platform::PathBytes(rootText);
    MakeFile(root, "good", "same");
    MakeFile(root, "good copy", "same");
    MakeFile(root, "surrogate\xed\xa0\x80", "same");
    MakeFile(root, "five\xf8\x88\x80\x80\x80/inside", "same");
    MakeFile(root, "five\xf8\x88\x80\x80\x80/deeper/more", "same");

    BothWaysAhead(GetParam(), [&](const SearchOptions& options) {
        CollectingLog log;
        const SearchOutcome outcome = RunSearch(wxArrayString(1, &rootText), options);
        ASSERT_EQ(2u, outcome.rows.size());
        EXPECT_EQ(Counts(1, 2), outcome.end.counts);
        EXPECT_EQ(2u, outcome.end.unseen) << "the file, and the folder once";
        EXPECT_EQ("Skipped \"surrogate\\xED\\xA0\\x80\" in \"" + rootText +
                      "\": its name is not valid UTF-8 and holds a code that is not a Unicode character, which the "
                      "program cannot show.",
                  outcome.end.firstUnseen);
        EXPECT_EQ(1, log.Count("Skipped the folder \"five\\xF8\\x88\\x80\\x80\\x80\" in \"" + rootText +
                               "\" and did not search what is in it"));
    });
}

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

// ---------------------------------------------------------------------------
// Files the search may not read. As root nothing is unreadable, so the search
// runs in a child process that has given up root.

namespace {

// Runs `body` as an unprivileged user in a child process; true when it
// returned true there.
bool AsUnprivileged(const std::function<bool()>& body)
{
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(WorkerAccess, UnreadableFilesAndFoldersAreSkippedAndNeverGrouped)
{
    wxInitializer init;
    wxLog::SetActiveTarget(new wxLogBuffer);
    TempDir dir;
    chmod(dir.Path().fn_str(), 0755);
    const wxString root = dir.Dir("root");
    chmod(root.fn_str(), 0755);
    dir.File("root/readable1", "same");
    dir.File("root/readable2", "same");
    const wxString locked1 = dir.File("root/locked1", "aaaa");
    const wxString locked2 = dir.File("root/locked2", "bbbb");
    const wxString closedDir = dir.Dir("root/closed");
    dir.File("root/closed/inside", "same");
    for (const wxString& path : {root + "/readable1", root + "/readable2"})
        chmod(path.fn_str(), 0644);
    chmod(locked1.fn_str(), 0);
    chmod(locked2.fn_str(), 0);
    chmod(closedDir.fn_str(), 0);

    for (Mode mode : {Mode::OnDemand, Mode::Plain}) {
        EXPECT_TRUE(AsUnprivileged([&] {
            const SearchOutcome outcome = RunSearch(wxArrayString(1, &root), mode);
            const bool noLocked = std::none_of(outcome.rows.begin(), outcome.rows.end(), [](const StoreRow& r) {
                return r.path.Contains("locked") || r.path.Contains("inside");
            });
            // The two files and the folder it could not look at are counted
            // for its end, which names the first.
            return outcome.end.counts == Counts(1, 2) && outcome.rows.size() == 2 && noLocked &&
                   outcome.end.unseen == 3 && outcome.end.firstUnseen.StartsWith("Cannot ");
        }));
    }
}

// ---------------------------------------------------------------------------
// Reading only what is needed must not change what the search finds.

TEST(WorkerEquivalence, OnDemandMatchesPlainOnGeneratedTrees)
{
    wxInitializer init;
    wxLog::SetActiveTarget(new wxLogBuffer);
    for (unsigned seed : {1u, 2u, 3u}) {
        TempDir dir;
        std::mt19937 random(seed);
        const std::string big(9000, 'q');
        std::vector<std::string> contents = {"", "", "a", "b", big, big, big, std::string(4096, 'q')};
        std::string nearFirst = big, nearLast = big;
        nearFirst.front() = 'r';
        nearLast.back() = 'r';
        contents.push_back(nearFirst);
        contents.push_back(nearLast);
        for (int i = 0; i < 12; ++i)
            contents.push_back(std::string(5000, 'a' + static_cast<char>(random() % 3)));
        // Many files of one size whose candidate sets split late: the same
        // first 4 KiB, six endings, so classes of many members.
        for (int i = 0; i < 150; ++i) {
            std::string ending(6000, 'm');
            ending.back() = static_cast<char>('0' + random() % 6);
            contents.push_back(ending);
        }
        // Files read in several pieces, only after they are named: three
        // copies, and two that differ from them in the last byte only.
        const std::string large = RandomBytes((3 << 20) / 2, seed);
        std::string lateLarge = large;
        lateLarge.back() ^= 1;
        for (const std::string* content : std::initializer_list<const std::string*>{&large, &large, &large, &lateLarge, &lateLarge})
            contents.push_back(*content);
        std::shuffle(contents.begin(), contents.end(), random);
        for (std::size_t i = 0; i < contents.size(); ++i) {
            const int depth = static_cast<int>(random() % 3);
            wxString relative = "root";
            for (int d = 0; d < depth; ++d)
                relative += wxString::Format("/d%d", static_cast<int>(random() % 2));
            dir.File(wxString::Format("%s/f%zu", relative, i), contents[i]);
        }
        const wxString root = dir.Path() + "/root";
        const SearchOutcome plain = RunSearch(wxArrayString(1, &root), Mode::Plain);
        const SearchOutcome onDemand = RunSearch(wxArrayString(1, &root), Mode::OnDemand);
        EXPECT_EQ(plain.calls, onDemand.calls) << "seed " << seed;
        EXPECT_EQ(plain.end.counts, onDemand.end.counts) << "seed " << seed;
        // Grouped rows carry their digest either way; ungrouped ones may
        // have been recorded without reading them.
        ASSERT_EQ(plain.rows.size(), onDemand.rows.size());
        for (std::size_t i = 0; i < plain.rows.size(); ++i) {
            EXPECT_EQ(plain.rows[i].path, onDemand.rows[i].path);
            EXPECT_EQ(plain.rows[i].group, onDemand.rows[i].group) << plain.rows[i].path;
            if (plain.rows[i].group != 0) {
                EXPECT_EQ(plain.rows[i].hash, onDemand.rows[i].hash) << plain.rows[i].path;
            }
        }
    }
}

// Heads are read many files at a time, together with those of the first
// files of their sizes. Here most sizes are met once in one folder and again
// in the next, where other sizes come in pairs, so that batches fill up with
// reads of every kind, in an order no two file systems list alike. Half of
// the pairs are copies; small and larger files alike.
TEST(WorkerEquivalence, SizesMetAgainInBatchesGroupAsWhenEveryFileIsDigested)
{
    wxInitializer init;
    wxLog::SetActiveTarget(new wxLogBuffer);
    TempDir dir;
    int copies = 0;
    for (int i = 0; i < 600; ++i) {
        const std::size_t size = i % 3 != 2 ? 1 + i : 4097 + 97 * i;
        const std::string first = RandomBytes(size, static_cast<unsigned>(i));
        std::string second = first;
        if (i % 2 == 0)
            second[size / 2] ^= 1;
        else
            ++copies;
        dir.File(wxString::Format(i < 400 ? "root/a/f%03d" : "root/b/g%03d", i), first);
        dir.File(wxString::Format("root/b/f%03d", i), second);
    }
    const wxString root = dir.Path() + "/root";
    const SearchOutcome plain = RunSearch(wxArrayString(1, &root), Mode::Plain);
    const SearchOutcome onDemand = RunSearch(wxArrayString(1, &root), Mode::OnDemand);
    ASSERT_TRUE(onDemand.end.counts);
    EXPECT_EQ(Counts(copies, 2 * copies), onDemand.end.counts);
    EXPECT_EQ(plain.calls, onDemand.calls);
}

TEST(WorkerEquivalence, OnDemandReadsOnlyWhatCouldMatterAndDigestsEachContentOnce)
{
    wxInitializer init;
    TempDir dir;
    for (int i = 0; i < 5; ++i)
        dir.File(wxString::Format("root/unique%d", i), std::string(100000 + i, 'u'));
    dir.File("root/copy1", std::string(50000, 'p'));
    dir.File("root/sub/copy2", std::string(50000, 'p'));
    dir.File("root/sub/deeper/copy3", std::string(50000, 'p'));
    dir.File("root/start1", "A" + std::string(30000, 's'));
    dir.File("root/start2", "B" + std::string(30000, 's'));
    const wxString root = dir.Path() + "/root";
    const SearchOutcome outcome = RunSearch(wxArrayString(1, &root), Mode::OnDemand);
    // The start of each same-size file; the second copy compared whole with
    // the first, the third with the content kept since; nothing of the files
    // of unique sizes. The third copy's start is not read apart when the
    // classifier takes it in a later batch than the pair, as a likely copy
    // read whole: which batch it falls in depends on how far the walk is.
    const std::uint64_t read = outcome.bytesRead;
    EXPECT_TRUE(read == 5u * 4096 + 3 * 50000 || read == 4u * 4096 + 3 * 50000) << read;
    // One digest for the class of three.
    EXPECT_EQ(50000u, outcome.md5Bytes);
    EXPECT_EQ(Counts(1, 3), outcome.end.counts);
}

// Files made to share the value of the unkeyed quick hash the search once
// used: each would have been read again against every earlier one. Its
// first 8-byte lane ends in a state that the next 8 bytes can cancel, so any
// start gives the same value. Now the hash is keyed per search, and the
// files cost one read each.
TEST(WorkerEquivalence, CraftedEqualQuickHashesCostOneReadEach)
{
    wxInitializer init;
    wxLog::SetActiveTarget(new wxLogBuffer);
    TempDir dir;
    const auto put64 = [](std::string& out, std::uint64_t value) { out.append(reinterpret_cast<const char*>(&value), 8); };
    constexpr int kFiles = 2000;
    std::string copy;
    for (int i = 0; i < kFiles; ++i) {
        const std::uint64_t x0 = 0x1000 + i;
        std::uint64_t a = (0x243f6a8885a308d3ull ^ 32) ^ x0;
        a *= 0xff51afd7ed558ccdull;
        a ^= a >> 32;
        std::string content;
        put64(content, x0);
        put64(content, 0x5555);
        put64(content, a);  // the state: the lane's next step gives the same result for every file
        put64(content, 0x7777);
        dir.File(wxString::Format("root/d%d/f%04d", i % 20, i), content);
        if (i == kFiles / 2)
            copy = content;
    }
    dir.File("root/zz/copy", copy);
    const wxString root = dir.Path() + "/root";
    const SearchOutcome outcome = RunSearch(wxArrayString(1, &root), Mode::OnDemand);
    EXPECT_EQ(Counts(1, 2), outcome.end.counts);
    // Each file's head, the first file of the size once more, and the copy
    // compared with its original: a few reads per file, not one per pair.
    EXPECT_LT(outcome.bytesRead, 3u * 33 * (kFiles + 1));
}

// One file mounted over another name is the same file twice, with the same
// identity and one link: it must not make a group with itself.
TEST_P(WorkerTest, AFileBindMountedOverAnotherIsNotItsOwnCopy)
{
    const wxString root = m_dir.Dir("root");
    const wxString original = m_dir.File("root/original", "content");
    const wxString over = m_dir.File("root/sub/over", "other");
    if (mount(original.fn_str(), over.fn_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts need CAP_SYS_ADMIN";
    const SearchOutcome outcome = Search(root);
    umount2(over.fn_str(), MNT_DETACH);
    EXPECT_EQ(1u, outcome.rows.size());
    EXPECT_EQ(Counts(0, 0), outcome.end.counts);
    EXPECT_EQ(0u, outcome.end.unseen) << "left out on purpose, not missed";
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

// ---------------------------------------------------------------------------
// What the user sees while large files are read, and files that change.

namespace {

template <class Condition>
bool WaitUntil(Condition condition, int milliseconds = 30000)
{
    for (int waited = 0; waited < milliseconds; waited += 2) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

}  // namespace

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

TEST(WorkerLargeFiles, AFileThatChangesWhileReadIsNeverGrouped)
{
    wxInitializer init;
    wxLog::SetActiveTarget(new wxLogBuffer);
    struct Case {
        const char* name;
        std::function<void(const wxString& first, const wxString& second)> change;
    };
    const std::string content = RandomBytes(2 << 20, 11);
    const Case cases[] = {
        {"second shrinks", [](const wxString&, const wxString& second) { ASSERT_EQ(0, truncate(second.fn_str(), 1 << 20)); }},
        {"second grows", [](const wxString&, const wxString& second) {
             std::ofstream(second.fn_str(), std::ios::binary | std::ios::app) << "x";
         }},
        {"first disappears", [](const wxString& first, const wxString&) { ASSERT_EQ(0, unlink(first.fn_str())); }},
        {"first holds other bytes", [&](const wxString& first, const wxString&) {
             ASSERT_EQ(0, unlink(first.fn_str()));
             std::ofstream(first.fn_str(), std::ios::binary) << RandomBytes(content.size(), 12);
         }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.File("root/a", content);
        dir.File("root/b", content);
        const wxString root = dir.Path() + "/root";
        RecordingBridge bridge;
        // The second file of the walk is named before its bytes are read:
        // the change comes between its opening and the comparison.
        wxString first;
        bridge.onScanning = [&](const wxString& path) {
            if (first.empty())
                first = path;
            else
                c.change(first, path);
        };
        const SearchOutcome outcome = RunSearch(wxArrayString(1, &root), Mode::OnDemand, nullptr, &bridge);
        EXPECT_EQ(2u, outcome.rows.size()) << c.name;
        EXPECT_FALSE(Has(outcome.calls, "new ")) << c.name;
        ASSERT_TRUE(outcome.end.counts) << c.name;
        EXPECT_EQ(Counts(0, 0), outcome.end.counts) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Files changed on purpose while the search runs. Whatever moved, a digest
// stored for a file nobody touched is that file's MD5, and untouched files
// with the same bytes are never split between groups.

namespace {

std::string ReadAll(const wxString& path)
{
    std::ifstream in(path.fn_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Md5Hex(const std::string& bytes)
{
    Md5 md5;
    md5.Update(bytes.data(), bytes.size());
    return md5.FinishHex().ToStdString();
}

// The files of `folder` in the order the walk lists them: the order the
// system's directory listing gives, which writing to the files leaves alone.
std::vector<wxString> ListingOrder(const wxString& folder)
{
    std::vector<wxString> paths;
    DIR* dir = opendir(folder.fn_str());
    while (dirent* entry = dir ? readdir(dir) : nullptr) {
        if (entry->d_name[0] != '.')
            paths.push_back(folder + "/" + wxString::FromUTF8(entry->d_name));
    }
    if (dir)
        closedir(dir);
    return paths;
}

void Overwrite(const wxString& path, const std::string& bytes)
{
    // In place: the same file, another state.
    const int fd = open(path.fn_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), pwrite(fd, bytes.data(), bytes.size(), 0));
    close(fd);
}

void ExpectTrueToContents(const SearchOutcome& outcome, const std::set<wxString>& touched, const char* name)
{
    std::map<std::string, std::set<int>> groupsByContent;
    for (const StoreRow& row : outcome.rows) {
        if (touched.count(row.path))
            continue;
        const std::string md5 = Md5Hex(ReadAll(row.path));
        if (!row.hash.empty()) {
            EXPECT_EQ(md5, row.hash) << name << ": " << row.path;
        }
        groupsByContent[md5].insert(row.group);
    }
    for (const auto& content : groupsByContent)
        EXPECT_EQ(1u, content.second.size()) << name << ": equal untouched files split";
}

}  // namespace

TEST(WorkerChanges, FilesChangedDuringTheSearchNeverLendTheirDigestToOthers)
{
    wxInitializer init;
    wxLog::SetActiveTarget(new wxLogBuffer);
    // Larger than what the classifier reads ahead, so that a file is named
    // before its bytes are read, and the change comes in between.
    const std::string c = RandomBytes(2 << 20, 21);
    // The same start and size: compared with the class of `c`, byte by byte.
    std::string other = c;
    other.back() ^= 0x5a;
    // Small classes filling the whole budget of kept contents first: no more
    // contents are kept in memory, and the members of later classes are read
    // again from disk.
    const int budgetClasses = static_cast<int>(ContentClassifier::kKeepTotal / (256 << 10));
    std::vector<std::string> budgetSpent;
    for (int i = 0; i < budgetClasses; ++i) {
        budgetSpent.push_back(RandomBytes(256 << 10, 1000 + i));
        budgetSpent.push_back(budgetSpent.back());
    }
    const std::string middle = RandomBytes(64 << 10, 22);
    std::string middleOther = middle;
    middleOther.back() ^= 0x5a;
    std::string middleThird = middle;
    middleThird[middle.size() / 2] ^= 0x5a;
    auto after = [&](std::vector<std::string> tail) {
        std::vector<std::string> all = budgetSpent;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    const std::size_t spent = budgetSpent.size();
    // Files of sizes of their own, more than a batch of them: a copy after
    // them is classified in a later batch than the pair of its content,
    // when its size is known to have copies, and read whole at once. The
    // large pair holds the classifier until the change: after the batch
    // read the copy, or before.
    std::vector<std::string> fillers;
    for (int i = 1; i <= 70; ++i)
        fillers.push_back(std::string(static_cast<std::size_t>(i), 'f'));
    auto joined = [&](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const std::vector<std::string> readBeforeChange = joined({{middle, middle}, fillers, {c, c, middle}});
    const std::vector<std::string> changedBeforeRead = joined({{middle, middle, c, c}, fillers, {middle}});
    const std::size_t later = readBeforeChange.size() - 1;
    using Paths = std::vector<wxString>;
    struct Attack {
        const char* name;
        // Contents in walk order.
        std::vector<std::string> contents;
        // The change comes when the file at this position is named.
        std::size_t trigger;
        std::function<void(const Paths& paths, const TempDir& dir)> change;
        std::set<std::size_t> touched;
        int groups;
        // -1: either way, as the change lands before or after the head of
        // the file was read.
        int unseen;
        // What the first file left out is said of it, where it matters.
        const char* why = nullptr;
    };
    const Attack attacks[] = {
        // The file the class was proved with holds what the third holds now:
        // the third must not join with the class's digest.
        {"first member renamed over",
         {c, c, other}, 2,
         [&](const Paths& paths, const TempDir& dir) {
             const wxString spare = dir.File("spare", other);
             ASSERT_EQ(0, rename(spare.fn_str(), paths[0].fn_str()));
         },
         {0}, 1, 0},
        {"first member rewritten in place", {c, c, other}, 2,
         [&](const Paths& paths, const TempDir&) { Overwrite(paths[0], other); }, {0}, 1, 0},
        // The class of smaller files was made before the change and is read
        // again from disk after it.
        {"first member renamed over, nothing kept in memory", after({middle, middle, c, c, middleOther}), spent + 3,
         [&](const Paths& paths, const TempDir& dir) {
             const wxString spare = dir.File("spare", middleOther);
             ASSERT_EQ(0, rename(spare.fn_str(), paths[spent].fn_str()));
         },
         {spent}, budgetClasses + 2, 0},
        // The second member stands in for it: one group, as when every file
        // is digested.
        {"first member vanished", {c, c, c, c}, 2,
         [](const Paths& paths, const TempDir&) { ASSERT_EQ(0, unlink(paths[0].fn_str())); }, {0}, 1, 0},
        {"first and second members vanished", {c, c, c, c}, 2,
         [](const Paths& paths, const TempDir&) {
             ASSERT_EQ(0, unlink(paths[0].fn_str()));
             ASSERT_EQ(0, unlink(paths[1].fn_str()));
         },
         {0, 1}, 2, 0},
        // The change lands after the classifier read the heads of the batch
        // and before it classifies the files: what was read is no longer so.
        {"empty file deleted", {c, c, "", ""}, 1,
         [](const Paths& paths, const TempDir&) { ASSERT_EQ(0, unlink(paths[3].fn_str())); }, {3}, 1, 1},
        {"empty file grown", {c, c, "", ""}, 1,
         [](const Paths& paths, const TempDir&) {
             std::ofstream(paths[3].fn_str(), std::ios::binary | std::ios::app) << "x";
         },
         {3}, 1, 1},
        // Three contents share a size and their first 4 KiB: the last file
        // is compared with the class's kept content from the bytes its
        // hash was made of, and those must be of the file the walk saw. The
        // pair of large files holds the classifier until the change.
        {"file behind a shared first 4 KiB rewritten to a kept content",
         {middle, middleOther, middle, c, c, middleThird}, 4,
         [&](const Paths& paths, const TempDir&) { Overwrite(paths[5], middle); }, {5}, 2, 1},
        // A likely copy read whole grows: its bytes no longer count, or the
        // whole read fails and it is read again the way of any file. Either
        // way it is left out as changed.
        {"later copy grown after its batch read it whole", readBeforeChange, later - 2,
         [&](const Paths& paths, const TempDir&) {
             std::ofstream(paths[later].fn_str(), std::ios::binary | std::ios::app) << "x";
         },
         {later}, 2, 1, "changed while it was read"},
        {"later copy grown before its batch read it", changedBeforeRead, 2,
         [&](const Paths& paths, const TempDir&) {
             std::ofstream(paths[later].fn_str(), std::ios::binary | std::ios::app) << "x";
         },
         {later}, 2, 1, "changed while it was read"},
        {"small file rewritten at its size", {c, c, "small", "small"}, 1,
         [](const Paths& paths, const TempDir&) { Overwrite(paths[3], "SMALL"); }, {3}, 1, -1},
    };
    for (const Attack& attack : attacks) {
        TempDir dir;
        for (std::size_t i = 0; i < attack.contents.size(); ++i)
            dir.File(wxString::Format("root/f%zu", i), "");
        const wxString root = dir.Path() + "/root";
        const Paths paths = ListingOrder(root);
        ASSERT_EQ(attack.contents.size(), paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i)
            dir.File(paths[i].Mid(dir.Path().size() + 1), attack.contents[i]);
        // The state the walk sees must differ from the one after the change
        // even where the clock the file system stamps with is coarse.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        RecordingBridge bridge;
        bridge.onScanning = [&](const wxString& path) {
            if (path == paths[attack.trigger]) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                attack.change(paths, dir);
            }
        };
        const SearchOutcome outcome = RunSearch(wxArrayString(1, &root), Mode::OnDemand, nullptr, &bridge);
        std::set<wxString> touched;
        for (std::size_t i : attack.touched)
            touched.insert(paths[i]);
        ExpectTrueToContents(outcome, touched, attack.name);
        EXPECT_EQ(attack.groups, Count(outcome.calls, "new ")) << attack.name;
        if (attack.unseen >= 0) {
            EXPECT_EQ(static_cast<std::uint64_t>(attack.unseen), outcome.end.unseen) << attack.name;
        }
        if (attack.why) {
            EXPECT_TRUE(outcome.end.firstUnseen.Contains(attack.why)) << attack.name << ": " << outcome.end.firstUnseen;
        }
    }
}

// A writer changes a file the classifier has half read: the bytes read are
// half of each state, and no state of the file.
TEST(WorkerChanges, AFileRewrittenWhileItIsComparedIsNotGrouped)
{
    wxInitializer init;
    wxLog::SetActiveTarget(new wxLogBuffer);
    TempDir dir;
    constexpr std::uint64_t kSize = 256ull << 20;
    const wxString root = dir.Dir("root");
    for (const char* name : {"/a", "/b"}) {
        std::ofstream(std::string((root + name).fn_str()), std::ios::binary);
        ASSERT_EQ(0, truncate((root + name).fn_str(), static_cast<off_t>(kSize)));
    }
    RecordingBridge bridge;
    std::mutex mutex;
    std::vector<wxString> named;
    bridge.onScanning = [&](const wxString& path) {
        std::lock_guard<std::mutex> lock(mutex);
        named.push_back(path);
    };
    wxString rewritten;
    const SearchOutcome outcome =
        RunSearch(wxArrayString(1, &root), Mode::OnDemand, nullptr, &bridge, [&](WorkerSamefold& worker) {
            // Both files are read side by side: past a quarter of each, the
            // change lands in what was read already.
            ASSERT_TRUE(WaitUntil([&] { return worker.BytesRead() > kSize / 2; }));
            worker.PauseSearch();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            {
                std::lock_guard<std::mutex> lock(mutex);
                ASSERT_EQ(2u, named.size());
                rewritten = named[1];
            }
            const int fd = open(rewritten.fn_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(1, pwrite(fd, "x", 1, 8192));
            close(fd);
            worker.ResumeSearch();
        });
    EXPECT_FALSE(Has(outcome.calls, "new "));
    EXPECT_EQ(1u, outcome.end.unseen);
    EXPECT_TRUE(outcome.end.firstUnseen.Contains("changed while it was read")) << outcome.end.firstUnseen;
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
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const std::uint64_t read = worker.BytesRead(), hashed = worker.Md5Bytes();
            const std::size_t calls = bridge.Calls().size();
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
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_EQ(kShown, rows());
            EXPECT_EQ(kShown, scans.load());
            worker.ResumeSearch();
        });
    EXPECT_EQ(200, rows());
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

// ---------------------------------------------------------------------------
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

// ---------------------------------------------------------------------------
// Paths longer than the system's limit.

namespace {

// A chain of `depth` folders below `top`, with a file "copy" holding
// `content` every `every` levels; removed with everything in it when the
// object goes, which a path-based removal could not do.
class DeepChain {
public:
    DeepChain(const wxString& top, int depth, int every, const std::string& content) : m_top(top.fn_str())
    {
        int fd = open(m_top.c_str(), O_RDONLY | O_DIRECTORY);
        for (int level = 0; level < depth && fd >= 0; ++level) {
            if (level % every == 0) {
                const int file = openat(fd, "copy", O_WRONLY | O_CREAT, 0644);
                m_ok = m_ok && write(file, content.data(), content.size()) == static_cast<ssize_t>(content.size());
                close(file);
                ++m_files;
            }
            m_ok = m_ok && mkdirat(fd, kName, 0755) == 0;
            const int next = openat(fd, kName, O_RDONLY | O_DIRECTORY);
            close(fd);
            fd = next;
        }
        m_ok = m_ok && fd >= 0;
        close(fd);
    }
    ~DeepChain()
    {
        // Each step lifts the rest of the chain one level up, so the chain
        // is taken apart from the top without ever opening a long path.
        const int fd = open(m_top.c_str(), O_RDONLY | O_DIRECTORY);
        while (faccessat(fd, kName, F_OK, 0) == 0) {
            const std::string inner = std::string(kName) + "/" + kName;
            const bool deeper = faccessat(fd, inner.c_str(), F_OK, 0) == 0;
            if (deeper)
                renameat(fd, inner.c_str(), fd, "lifted");
            unlinkat(fd, (std::string(kName) + "/copy").c_str(), 0);
            unlinkat(fd, kName, AT_REMOVEDIR);
            if (deeper)
                renameat(fd, "lifted", fd, kName);
        }
        close(fd);
    }
    bool Ok() const { return m_ok; }
    int Files() const { return m_files; }
    static constexpr const char* kName = "seventeen-letters";

private:
    std::string m_top;
    bool m_ok = true;
    int m_files = 0;
};

}  // namespace

TEST_P(WorkerTest, FilesBeyondThePathLengthLimitAreReached)
{
    const wxString root = m_dir.Dir("root");
    m_dir.File("root/copy", "deep copy");
    DeepChain chain(m_dir.Dir("root/chain"), 1500, 100, "deep copy");
    ASSERT_TRUE(chain.Ok());
    CollectingLog log;
    const SearchOutcome outcome = Search(root);
    const int files = chain.Files() + 1;
    EXPECT_EQ(static_cast<std::size_t>(files), outcome.rows.size());
    EXPECT_GT(outcome.rows.back().path.length(), 25000u);
    ASSERT_TRUE(outcome.end.counts);
    EXPECT_EQ(Counts(1, files), outcome.end.counts);
    EXPECT_EQ(0, log.Count("Cannot"));
}
