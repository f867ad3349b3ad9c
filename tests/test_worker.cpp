// The walk on Linux, on its own thread with a real store: the tree cases that
// rest on Linux (POSIX links, modes, sockets and names), bind mounts, folders
// replaced after they were listed, files the search may not read and paths
// beyond the system's limit. The cases both systems share are in
// test_worker_shared.cpp; the rest of the worker's subjects have files of
// their own (test_worker_*.cpp).
#include "WorkerLinuxSupport.h"

#include "platform/Paths.h"
#include "search/FolderLister.h"
#include "search/Walker.h"

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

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
