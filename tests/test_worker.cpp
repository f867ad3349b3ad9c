// The search worker on real trees, on its own thread, with a real store.
#include "SearchTestSupport.h"

#include "platform/Platform.h"
#include "store/DuplicateStore.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <random>

namespace {

using Mode = WorkerSamefold::DigestMode;

class WorkerTest : public ::testing::TestWithParam<Mode> {
protected:
    static void SetUpTestSuite() { wxLog::SetActiveTarget(new wxLogBuffer); }

    SearchOutcome Search(const wxString& root) { return RunSearch(wxArrayString(1, &root), GetParam()); }

    static bool Has(const std::vector<std::string>& lines, const std::string& prefix)
    {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
    static int Count(const std::vector<std::string>& lines, const std::string& prefix)
    {
        return static_cast<int>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }

    wxInitializer m_init;
    TempDir m_dir;
};

std::string ReportText(int groups, int grouped)
{
    return wxString::Format("Search of duplicate files is over.\nFiles with duplicate: %d\nCount of copies all files: %d",
                            groups, grouped)
        .ToStdString();
}

}  // namespace

TEST_P(WorkerTest, ThreeCopiesFoundAsABC)
{
    const wxString root = m_dir.Dir("root");
    m_dir.File("root/A", "same bytes");
    m_dir.File("root/s1/B", "same bytes");
    m_dir.File("root/s1/s2/C", "same bytes");
    const SearchOutcome outcome = Search(root);

    const std::vector<std::string> expected = {
        ("scan " + root + "/A").ToStdString(),
        ("scan " + root + "/s1/B").ToStdString(),
        ("new 1 " + root + "/s1/B other=" + root + "/A").ToStdString(),
        ("scan " + root + "/s1/s2/C").ToStdString(),
        ("add 1 " + root + "/s1/s2/C").ToStdString(),
        "finished",
    };
    EXPECT_EQ(expected, outcome.calls);
    ASSERT_EQ(3u, outcome.rows.size());
    for (const std::string& row : outcome.rows)
        EXPECT_NE(std::string::npos, row.find(" 1 ")) << row;
    ASSERT_TRUE(outcome.report);
    EXPECT_EQ(ReportText(1, 3), outcome.report->ToStdString());
}

TEST_P(WorkerTest, NoDuplicatesGivesOnlyScanningAndOneFinish)
{
    const wxString root = m_dir.Dir("root");
    m_dir.File("root/a", "one");
    m_dir.File("root/b", "two");
    m_dir.File("root/d/c", "six");
    const SearchOutcome outcome = Search(root);
    EXPECT_EQ(3, Count(outcome.calls, "scan "));
    EXPECT_EQ(1, Count(outcome.calls, "finished"));
    EXPECT_EQ("finished", outcome.calls.back());
    EXPECT_FALSE(Has(outcome.calls, "new ") || Has(outcome.calls, "add "));
    EXPECT_EQ(ReportText(0, 0), outcome.report->ToStdString());
}

TEST_P(WorkerTest, FilesOfAFolderComeBeforeItsSubfolders)
{
    const wxString root = m_dir.Dir("root");
    m_dir.File("root/sub/deep", "x");
    m_dir.File("root/z-file", "y");
    m_dir.File("root/sub/inner/deeper", "z");
    const SearchOutcome outcome = Search(root);
    std::vector<std::string> scans;
    for (const std::string& call : outcome.calls)
        if (call.rfind("scan ", 0) == 0)
            scans.push_back(call.substr(5 + root.length()));
    EXPECT_EQ((std::vector<std::string>{"/z-file", "/sub/deep", "/sub/inner/deeper"}), scans);
}

TEST_P(WorkerTest, EmptyFilesGroupAndHiddenEntriesAreLeftOut)
{
    const wxString root = m_dir.Dir("root");
    m_dir.File("root/empty1", "");
    m_dir.File("root/empty2", "");
    m_dir.File("root/.hidden", "");
    m_dir.File("root/.hiddendir/visible", "");
    const SearchOutcome outcome = Search(root);
    EXPECT_EQ(2, Count(outcome.calls, "scan "));
    EXPECT_TRUE(Has(outcome.calls, "new 1 " + root.ToStdString() + "/empty"));
    for (const std::string& row : outcome.rows)
        EXPECT_EQ(std::string::npos, row.find(".hidden")) << row;
}

TEST_P(WorkerTest, LinksSpecialFilesAndSecondPathsAreNeverRecorded)
{
    const wxString root = m_dir.Dir("root");
    const wxString real = m_dir.File("root/real", "content");
    const wxString rootBytes = root;
    ASSERT_EQ(0, symlink(real.fn_str(), (root + "/link-to-file").fn_str()));
    ASSERT_EQ(0, symlink(root.fn_str(), (root + "/loop").fn_str()));
    ASSERT_EQ(0, symlink("/nonexistent", (root + "/dangling").fn_str()));
    ASSERT_EQ(0, link(real.fn_str(), (root + "/hardlink").fn_str()));
    ASSERT_EQ(0, mkfifo((root + "/fifo").fn_str(), 0644));
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/socket", static_cast<const char*>(root.fn_str()));
    ASSERT_EQ(0, bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address));

    const SearchOutcome outcome = Search(root);
    close(sock);
    // One file, one row: nothing is shown as a copy of itself.
    ASSERT_EQ(1u, outcome.rows.size());
    EXPECT_EQ(1, Count(outcome.calls, "scan "));
    EXPECT_FALSE(Has(outcome.calls, "new "));
}

TEST_P(WorkerTest, AFolderChosenTwiceRecordsEachFileOnce)
{
    const wxString root = m_dir.Dir("root");
    m_dir.File("root/one", "x");
    m_dir.File("root/sub/two", "y");
    wxArrayString roots;
    roots.Add(root);
    roots.Add(root + "/sub");
    const SearchOutcome outcome = RunSearch(roots, GetParam());
    EXPECT_EQ(2u, outcome.rows.size());
    EXPECT_FALSE(Has(outcome.calls, "new "));
}

TEST_P(WorkerTest, AwkwardNamesAreStoredUnchanged)
{
    const wxString root = m_dir.Dir("root");
    const wxString names[] = {"quote\"d", "apo'strophe", "100% %s", "line\nbreak", "sp ace"};
    for (const wxString& name : names)
        m_dir.File("root/" + name, "equal");
    const SearchOutcome outcome = Search(root);
    EXPECT_EQ(5u, outcome.rows.size());
    for (const wxString& name : names) {
        const std::string path = (root + "/" + name).ToStdString();
        EXPECT_TRUE(std::any_of(outcome.rows.begin(), outcome.rows.end(),
                                [&](const std::string& row) { return row.rfind(path + " ", 0) == 0; }))
            << path;
    }
    EXPECT_EQ(ReportText(1, 5), outcome.report->ToStdString());
}

TEST_P(WorkerTest, NameThatIsNotTextIsNeverConfusedWithAnotherFile)
{
    const wxString root = m_dir.Dir("root");
    m_dir.File("root/good", "same");
    const std::string badName = std::string(root.fn_str()) + "/bad\xff\xfe";
    std::ofstream(badName, std::ios::binary) << "same";
    const SearchOutcome outcome = Search(root);
    // Every recorded path opens a file holding those bytes: either the odd
    // name survived the round trip, or it was skipped.
    for (const std::string& row : outcome.rows) {
        const wxString path = wxString(row.substr(0, row.find(' ', root.length())));
        EXPECT_TRUE(platform::Examine(path).exists) << row;
    }
    EXPECT_GE(outcome.rows.size(), 1u);
}

TEST_P(WorkerTest, StopInsideAFolderFinishesItsFilesAndGoesNoDeeper)
{
    const wxString root = m_dir.Dir("root");
    for (int i = 0; i < 40; ++i)
        m_dir.File(wxString::Format("root/f%02d", i), std::to_string(i % 10));
    m_dir.File("root/sub/deeper", "0");
    const wxString second = m_dir.Dir("second");
    m_dir.File("second/x", "0");

    // Stops on the first file it is told about.
    class StoppingBridge : public RecordingBridge {
    public:
        void ShowScanning(wxString path) override
        {
            if (worker)
                worker->RequestStop();
            RecordingBridge::ShowScanning(path);
        }
    };
    ScratchDatabase database;
    StoppingBridge bridge;
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> threadEnded = ended->get_future();
    std::optional<wxString> report;
    wxArrayString roots;
    roots.Add(root);
    roots.Add(second);
    auto* worker = new WorkerSamefold(
        &bridge, roots, &database.Get(), [&report](const SearchReport& outcome) { report = outcome.result; },
        [ended] { ended->set_value(); }, GetParam());
    bridge.worker = worker;
    ASSERT_EQ(wxTHREAD_NO_ERROR, worker->Create());
    ASSERT_EQ(wxTHREAD_NO_ERROR, worker->Run());
    threadEnded.wait();
    const std::vector<std::string> calls = bridge.Calls();
    EXPECT_EQ(40, Count(calls, "scan " + root.ToStdString() + "/f"));
    EXPECT_FALSE(Has(calls, "scan " + root.ToStdString() + "/sub"));
    EXPECT_FALSE(Has(calls, "scan " + second.ToStdString()));
    EXPECT_EQ(1, Count(calls, "finished"));
    EXPECT_EQ(ReportText(10, 40), report->ToStdString());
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
    ASSERT_TRUE(outcome.report);
    EXPECT_EQ(1, Count(outcome.calls, "finished"));
    EXPECT_TRUE(Has(outcome.calls, "new 1 "));
}

INSTANTIATE_TEST_SUITE_P(BothDigestModes, WorkerTest, ::testing::Values(Mode::OnDemand, Mode::Plain),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             return info.param == Mode::Plain ? "Plain" : "OnDemand";
                         });

// Only where the content need not be read: reading 5 GiB of holes would
// prove nothing more.
TEST(WorkerSizes, HugeSparseFileKeepsItsFullSize)
{
    wxInitializer init;
    TempDir m_dir;
    const wxString root = m_dir.Dir("root");
    const wxString path = m_dir.File("root/huge", "");
    ASSERT_EQ(0, truncate(path.fn_str(), 5368709120LL));
    m_dir.File("root/other", "x");
    ScratchDatabase database;
    RunSearch(wxArrayString(1, &root), Mode::OnDemand, &database);
    DuplicateStore store(&database.Get());
    wxString created, size;
    ASSERT_TRUE(store.FindDetails(path, created, size));
    EXPECT_EQ("5368709120", size);
    EXPECT_TRUE(created.Matches("20\?\?-*-* *:*:*")) << created;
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
            const bool noLocked = std::none_of(outcome.rows.begin(), outcome.rows.end(), [](const std::string& r) {
                return r.find("locked") != std::string::npos || r.find("inside") != std::string::npos;
            });
            return outcome.report && outcome.rows.size() == 2 && noLocked &&
                   outcome.report->ToStdString() == ReportText(1, 2);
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
        EXPECT_EQ(plain.report, onDemand.report) << "seed " << seed;
        // Grouped rows carry their digest either way; ungrouped ones may
        // have been recorded without reading them.
        ASSERT_EQ(plain.rows.size(), onDemand.rows.size());
        for (std::size_t i = 0; i < plain.rows.size(); ++i) {
            if (plain.rows[i].find(" 0 ") == std::string::npos)
                EXPECT_EQ(plain.rows[i], onDemand.rows[i]);
            else
                EXPECT_EQ(plain.rows[i].substr(0, plain.rows[i].rfind(' ')),
                          onDemand.rows[i].substr(0, onDemand.rows[i].rfind(' ')));
        }
    }
}

TEST(WorkerEquivalence, OnDemandReadsOnlyWhatCouldMatter)
{
    wxInitializer init;
    TempDir dir;
    for (int i = 0; i < 5; ++i)
        dir.File(wxString::Format("root/unique%d", i), std::string(100000 + i, 'u'));
    dir.File("root/pair1", std::string(50000, 'p'));
    dir.File("root/sub/pair2", std::string(50000, 'p'));
    dir.File("root/start1", "A" + std::string(30000, 's'));
    dir.File("root/start2", "B" + std::string(30000, 's'));
    const wxString root = dir.Path() + "/root";
    const SearchOutcome outcome = RunSearch(wxArrayString(1, &root), Mode::OnDemand);
    // Both files of the pair whole, and the start of each same-size file.
    EXPECT_EQ(2u * 50000 + 2 * 4096, outcome.bytesRead);
    EXPECT_EQ(ReportText(1, 2), outcome.report->ToStdString());
}
