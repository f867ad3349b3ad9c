// The search worker on real trees, the same on both systems: the cases that
// rest on no system's own kind of file. Paths are compared as the program
// writes them, with the system's separator.
#include "WorkerCases.h"

#include <wx/log.h>

#include <algorithm>
#include <map>

void WorkerTest::SetUpTestSuite()
{
    wxLog::SetActiveTarget(new wxLogBuffer);
}

void WorkerTreeTest::SetUpTestSuite()
{
    wxLog::SetActiveTarget(new wxLogBuffer);
}

std::string TreeCaseName(const ::testing::TestParamInfo<WorkerTreeTest::ParamType>& info)
{
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == Mode::Plain ? "_Plain" : "_OnDemand") +
           (std::get<2>(info.param) == Ahead::ListedAgain ? "_ListedAgain" : "");
}

namespace {

wxString Native(const TempDir& dir, const char* relative)
{
    return dir.PathOf(wxString::FromUTF8(relative));
}

std::string Line(const TempDir& dir, const ExpectedCall& call)
{
    switch (call.kind) {
    case ExpectedCall::Kind::Scan:
        return ScanLine(Native(dir, call.path));
    case ExpectedCall::Kind::NewGroup:
        return NewGroupLine(call.group, Native(dir, call.path), Native(dir, call.other));
    case ExpectedCall::Kind::Add:
        return AddLine(call.group, Native(dir, call.path));
    case ExpectedCall::Kind::Finished:
        break;
    }
    return FinishedLine();
}

}  // namespace

TEST_P(WorkerTreeTest, Search)
{
    const TreeCase& tree = std::get<0>(GetParam());
    HeldOpen held;
    tree.make(m_dir, held);
    if (HasFatalFailure() || IsSkipped())
        return;
    wxArrayString roots;
    for (const char* root : tree.roots)
        roots.Add(Native(m_dir, root));
    SearchOptions options;
    options.digestMode = std::get<1>(GetParam());
    if (std::get<2>(GetParam()) == Ahead::ListedAgain)
        options.listAheadBytes = 0;
    const SearchOutcome outcome = RunSearch(roots, options);
    held.clear();

    // Path (UTF-8) and group of each row.
    using Filed = std::pair<std::string, int>;
    std::vector<Filed> expected, found;
    for (const ExpectedRow& row : tree.rows)
        expected.emplace_back(Native(m_dir, row.path).utf8_str().data(), row.group);
    for (const StoreRow& row : outcome.rows)
        found.emplace_back(row.path.utf8_str().data(), row.group);
    if (tree.calls.empty()) {
        std::sort(expected.begin(), expected.end());
        std::sort(found.begin(), found.end());
    }
    EXPECT_EQ(expected, found);

    if (!tree.calls.empty()) {
        std::vector<std::string> lines;
        for (const ExpectedCall& call : tree.calls)
            lines.push_back(Line(m_dir, call));
        EXPECT_EQ(lines, outcome.calls);
    }

    // Every file the status line names is recorded, and only those.
    const std::string scan = ScanLine(wxString());
    std::vector<std::string> scanned, recorded;
    for (const std::string& call : outcome.calls)
        if (call.rfind(scan, 0) == 0)
            scanned.push_back(call.substr(scan.size()));
    for (const Filed& row : found)
        recorded.push_back(row.first);
    std::sort(scanned.begin(), scanned.end());
    std::sort(recorded.begin(), recorded.end());
    EXPECT_EQ(recorded, scanned);

    // One end, told last; each group announced once with its first two
    // files, each later member added once.
    EXPECT_EQ(1, Count(outcome.calls, FinishedLine()));
    ASSERT_FALSE(outcome.calls.empty());
    EXPECT_EQ(FinishedLine(), outcome.calls.back());
    const int announced = Count(outcome.calls, "new "), added = Count(outcome.calls, "add ");
    EXPECT_EQ(tree.counts.groups, announced);
    EXPECT_EQ(tree.counts.groupedFiles, 2 * announced + added);

    // The members of a group share one digest.
    std::map<int, std::string> digests;
    for (const StoreRow& row : outcome.rows) {
        if (row.group == 0)
            continue;
        EXPECT_EQ(32u, row.hash.size()) << ::testing::PrintToString(row);
        EXPECT_EQ(digests.emplace(row.group, row.hash).first->second, row.hash) << ::testing::PrintToString(row);
    }

    EXPECT_EQ(SearchEnd::Outcome::Complete, outcome.end.outcome);
    EXPECT_EQ(Counts(tree.counts.groups, tree.counts.groupedFiles), outcome.end.counts);
}

namespace {

const std::vector<TreeCase> kSharedTrees = {
    {"ThreeCopiesFoundAsABC",
     [](const TempDir& dir, HeldOpen&) {
         dir.File("root/A", "same bytes");
         dir.File("root/s1/B", "same bytes");
         dir.File("root/s1/s2/C", "same bytes");
     },
     {{"root/A", 1}, {"root/s1/B", 1}, {"root/s1/s2/C", 1}},
     {1, 3},
     {Scan("root/A"), Scan("root/s1/B"), NewGroup(1, "root/s1/B", "root/A"), Scan("root/s1/s2/C"),
      Add(1, "root/s1/s2/C"), Finished()}},

    {"NoDuplicatesGivesOnlyScanningAndOneFinish",
     [](const TempDir& dir, HeldOpen&) {
         dir.File("root/a", "one");
         dir.File("root/b", "two");
         dir.File("root/d/c", "six");
     },
     {{"root/a", 0}, {"root/b", 0}, {"root/d/c", 0}},
     {0, 0}},

    {"FilesOfAFolderComeBeforeItsSubfolders",
     [](const TempDir& dir, HeldOpen&) {
         dir.File("root/sub/deep", "x");
         dir.File("root/z-file", "y");
         dir.File("root/sub/inner/deeper", "z");
     },
     {{"root/z-file", 0}, {"root/sub/deep", 0}, {"root/sub/inner/deeper", 0}},
     {0, 0},
     {Scan("root/z-file"), Scan("root/sub/deep"), Scan("root/sub/inner/deeper"), Finished()}},

    {"EmptyFilesGroupLikeAnyOther",
     [](const TempDir& dir, HeldOpen&) {
         dir.File("root/empty1", "");
         dir.File("root/empty2", "");
         dir.File("root/one-byte", "x");
     },
     {{"root/empty1", 1}, {"root/empty2", 1}, {"root/one-byte", 0}},
     {1, 2}},

    // One file, one row: a second name of a file is not a copy of it. The
    // first name is listed first: a folder's files come before its
    // subfolders.
    {"ASecondNameOfAFileIsNotRecorded",
     [](const TempDir& dir, HeldOpen&) {
         dir.File("root/original", "only one file");
         ASSERT_TRUE(dir.HardLink("root/original", "root/sub/second-name"));
         dir.File("root/sub/other", "another file");
     },
     {{"root/original", 0}, {"root/sub/other", 0}},
     {0, 0},
     {Scan("root/original"), Scan("root/sub/other"), Finished()}},

    {"AFolderChosenTwiceRecordsEachFileOnce",
     [](const TempDir& dir, HeldOpen&) {
         dir.File("root/one", "x");
         dir.File("root/sub/two", "y");
     },
     {{"root/one", 0}, {"root/sub/two", 0}},
     {0, 0},
     {Scan("root/one"), Scan("root/sub/two"), Finished()},
     {"root", "root/sub"}},

    // Names that text formatting, quoting or a narrow encoding would change.
    {"AwkwardNamesAreStoredUnchanged",
     [](const TempDir& dir, HeldOpen&) {
         for (const char* name : {"root/apo'strophe", "root/100% %s", "root/sp ace", "root/caf\xc3\xa9 \xe2\x82\xac"})
             dir.File(wxString::FromUTF8(name), "equal");
     },
     {{"root/apo'strophe", 1}, {"root/100% %s", 1}, {"root/sp ace", 1}, {"root/caf\xc3\xa9 \xe2\x82\xac", 1}},
     {1, 4}},
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(BothSystems, WorkerTreeTest, TreeCases(kSharedTrees), TreeCaseName);

TEST_P(WorkerTest, StopInsideAFolderFinishesItsFilesAndGoesNoDeeper)
{
    const wxString root = m_dir.Dir("root");
    for (int i = 0; i < 40; ++i)
        m_dir.File(wxString::Format("root/f%02d", i), std::to_string(i % 10));
    m_dir.File("root/sub/deeper", "0");
    const wxString second = m_dir.Dir("second");
    m_dir.File("second/x", "0");

    // Stops on the first file it is told about.
    RecordingBridge bridge;
    bridge.onScanning = [&bridge](const wxString&) { bridge.worker->RequestStop(); };
    wxArrayString roots;
    roots.Add(root);
    roots.Add(second);
    const SearchOutcome outcome = RunSearch(roots, GetParam(), nullptr, &bridge);
    EXPECT_EQ(40, Count(outcome.calls, ScanLine(m_dir.PathOf("root/f"))));
    EXPECT_FALSE(Has(outcome.calls, ScanLine(m_dir.PathOf("root/sub"))));
    EXPECT_FALSE(Has(outcome.calls, ScanLine(second)));
    EXPECT_EQ(1, Count(outcome.calls, FinishedLine()));
    EXPECT_EQ(SearchEnd::Outcome::Stopped, outcome.end.outcome);
    ASSERT_TRUE(outcome.end.counts);
    EXPECT_EQ(Counts(10, 40), outcome.end.counts);
    EXPECT_EQ(10u, outcome.end.groupSizes.size()) << "a stopped search still tells the sizes of what it found";
}

// The window shows what the copies take from the end of the search alone:
// the size of each group's files comes with the counts.
TEST_P(WorkerTest, TheEndOfASearchCarriesTheSizeOfEachGroup)
{
    const wxString root = m_dir.Dir("root");
    m_dir.File("root/five1", "12345");
    m_dir.File("root/five2", "12345");
    m_dir.File("root/three1", "abc");
    m_dir.File("root/sub/three2", "abc");
    m_dir.File("root/sub/alone", "1234567");
    m_dir.File("root/sub/empty1", "");
    m_dir.File("root/sub/deeper/empty2", "");
    const SearchOutcome outcome = Search(root);
    ASSERT_TRUE(outcome.end.counts);
    EXPECT_EQ(Counts(3, 6), outcome.end.counts);
    // The walk names the groups in the order their second files come: the
    // root's files before the subfolder's.
    auto sizes = outcome.end.groupSizes;
    std::sort(sizes.begin(), sizes.end());
    const std::vector<std::pair<int, std::uint64_t>> expected{{1, 5}, {2, 3}, {3, 0}};
    EXPECT_EQ(expected, sizes);
}

INSTANTIATE_TEST_SUITE_P(BothDigestModes, WorkerTest, ::testing::Values(Mode::OnDemand, Mode::Plain),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             return info.param == Mode::Plain ? "Plain" : "OnDemand";
                         });
