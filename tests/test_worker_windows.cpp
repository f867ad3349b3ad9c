// The search on real Windows trees under Wine: the cases that rest on
// Windows (hidden and system attributes, links and junctions, files held by
// other programs, files whose content is elsewhere, drive roots). The cases both systems share are in
// test_worker_shared.cpp.
#include "SearchTestSupport.h"
#include "WorkerCases.h"
#include "platform/Listing.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

// Last: it brings in <windows.h>, which must follow the socket headers.
#include "WindowsTestSupport.h"

namespace {

const std::vector<TreeCase> kWindowsTrees = {
    // Copies of the visible files, so each would join their group.
    {"HiddenAndSystemEntriesAreLeftOut",
     [](const TempDir& dir, HeldOpen&) {
         dir.File("root/a.txt", "same content");
         dir.File("root/sub/b.txt", "same content");
         dir.File("root/sub/deeper/c.txt", "same content");
         SetAttributes(dir.File("root/hidden.txt", "same content"), FILE_ATTRIBUTE_HIDDEN);
         SetAttributes(dir.File("root/system.txt", "same content"), FILE_ATTRIBUTE_SYSTEM);
         // Ordinary contents do not make a hidden or system folder visible.
         dir.File("root/hidden folder/d.txt", "same content");
         SetAttributes(dir.PathOf("root/hidden folder"), FILE_ATTRIBUTE_HIDDEN);
         dir.File("root/system folder/e.txt", "same content");
         SetAttributes(dir.PathOf("root/system folder"), FILE_ATTRIBUTE_SYSTEM);
     },
     {{"root/a.txt", 1}, {"root/sub/b.txt", 1}, {"root/sub/deeper/c.txt", 1}},
     {1, 3},
     {Scan("root/a.txt"), Scan("root/sub/b.txt"), NewGroup(1, "root/sub/b.txt", "root/a.txt"),
      Scan("root/sub/deeper/c.txt"), Add(1, "root/sub/deeper/c.txt"), Finished()}},

    // The links and the junction lead back to their own folder: entering
    // one would record its file again, as a copy of itself. The hard link
    // beside them is the first file's second name.
    {"LinksAndJunctionsAreNotEntered",
     [](const TempDir& dir, HeldOpen&) {
         const wxString original = dir.File("root/original.txt", "only one file");
         dir.File("root/sub/other.txt", "another file");
         const LinkSupport links = MakeLinks(dir.PathOf("root/sub"), original);
         std::cout << "Links made here: " << links.Describe() << std::endl;
     },
     {{"root/original.txt", 0}, {"root/sub/other.txt", 0}},
     {0, 0},
     {Scan("root/original.txt"), Scan("root/sub/other.txt"), Finished()}},

    // Files another program keeps to itself are found from the folder's
    // listing, never opened for it: one whose size no other file has is
    // recorded like any other. Two of equal size would have to be read to be
    // compared, and cannot be: they are recorded alone, never as copies.
    {"FilesHeldByAnotherProgramAreFoundButNeverGrouped",
     [](const TempDir& dir, HeldOpen& held) {
         for (const char* name : {"root/held1", "root/held2"}) {
             const auto handle = std::make_shared<ExclusiveHandle>(dir.File(name, "equal bytes"));
             ASSERT_TRUE(handle->IsOpen());
             held.push_back(handle);
         }
         const auto alone = std::make_shared<ExclusiveHandle>(dir.File("root/held-alone", "a size of its own"));
         ASSERT_TRUE(alone->IsOpen());
         held.push_back(alone);
         dir.File("root/free1", "other bytes");
         dir.File("root/free2", "other bytes");
     },
     {{"root/free1", 1}, {"root/free2", 1}, {"root/held1", 0}, {"root/held2", 0}, {"root/held-alone", 0}},
     {1, 2}},
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Windows, WorkerTreeTest, TreeCases(kWindowsTrees), TreeCaseName);

TEST(WindowsSearchTest, ADriveRootWithoutSeparatorGivesOneBackslash)
{
    wxInitializer init;
    // The volume dialog hands over "C:" for drive C, which alone would name
    // the drive's current folder; the listing must be of the root, and no
    // path below it may read "C:\\\\".
    platform::DirListing listing;
    std::uint64_t device = 0;
    ASSERT_TRUE(platform::DirectoryDevice("C:", device));
    ASSERT_TRUE(platform::ListDirectory("C:", device, listing));
    ASSERT_FALSE(listing.dirs.empty());
    for (const platform::DirEntry& entry : listing.dirs)
        EXPECT_FALSE(platform::JoinPath("C:", entry.text).StartsWith("C:\\\\")) << entry.text;
    EXPECT_EQ("C:", wxString::FromUTF8(listing.folder->Path().c_str()));
}

// Under Wine a Linux link to a folder above it looks like a plain folder:
// the walk knows the folder again by its identity instead of going round
// until the path is too long. scripts/test-windows.sh makes the tree on the
// Linux side (two equal files and, beside the second, "back", a link to the
// top) and names it in SAMEFOLD_LOOP_TREE.
TEST(WindowsSearchTest, AFolderLoopIsWalkedOnce)
{
    wxInitializer init;
    wxString tree;
    if (!wxGetEnv("SAMEFOLD_LOOP_TREE", &tree) || tree.empty())
        GTEST_SKIP() << "no loop made on the Linux side";
    const SearchOutcome outcome = RunSearch(wxArrayString(1, &tree));
    EXPECT_EQ(2u, outcome.rows.size());
    EXPECT_EQ(Counts(1, 2), outcome.end.counts);
}

namespace {

// Keeps every message logged, for a test to read.
class CapturingLog : public wxLog {
public:
    std::vector<std::string> messages;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& text) override { messages.push_back(text.utf8_str().data()); }
};

}  // namespace

TEST_P(WorkerTest, FilesWhoseContentIsElsewhereAreRecordedUnreadNeverGroupedAndCountedAsUnread)
{
    // Two equal files marked offline, each with a local copy: the local
    // copies make a group, the marked files stay alone with no digest. They
    // are held with no sharing, so a search that opened them, even to look
    // at their size, could not record them at all.
    const wxString root = m_dir.Dir("root");
    const wxString cloud1 = m_dir.File("root/cloud1.txt", "same content");
    const wxString cloud2 = m_dir.File("root/sub/cloud2.txt", "same content");
    m_dir.File("root/local.txt", "same content");
    m_dir.File("root/sub/local-copy.txt", "same content");
    for (const wxString& path : {cloud1, cloud2}) {
        SetAttributes(path, FILE_ATTRIBUTE_OFFLINE);
        if (!(GetFileAttributesW(path.wc_str()) & FILE_ATTRIBUTE_OFFLINE))
            GTEST_SKIP() << "this system does not keep FILE_ATTRIBUTE_OFFLINE";
    }
    const ExclusiveHandle held1(cloud1), held2(cloud2);
    ASSERT_TRUE(held1.IsOpen() && held2.IsOpen());

    auto* log = new CapturingLog;
    wxLog* before = wxLog::SetActiveTarget(log);
    const SearchOutcome outcome = Search(root);
    wxLog::FlushActive();
    const std::vector<std::string> messages = log->messages;
    delete wxLog::SetActiveTarget(before);

    std::vector<std::string> rows;
    for (const StoreRow& row : outcome.rows) {
        rows.push_back(wxFileName(row.path).GetFullName().ToStdString() + " group " + std::to_string(row.group) +
                       (row.hash.empty() ? " unread" : ""));
    }
    std::sort(rows.begin(), rows.end());
    const std::vector<std::string> expected = {"cloud1.txt group 0 unread", "cloud2.txt group 0 unread",
                                               "local-copy.txt group 1", "local.txt group 1"};
    EXPECT_EQ(expected, rows);
    EXPECT_EQ(Counts(1, 2), outcome.end.counts);
    // Counted among what the search could not read, so that its end says
    // copies may be missing, and why.
    EXPECT_EQ(2u, outcome.end.unseen);
    EXPECT_NE(wxNOT_FOUND, outcome.end.firstUnseen.Find("only in the cloud")) << outcome.end.firstUnseen;
    EXPECT_TRUE(outcome.end.firstUnseen.Contains("cloud1.txt") || outcome.end.firstUnseen.Contains("cloud2.txt"))
        << outcome.end.firstUnseen;
    // Said once, at the end, not once per file.
    for (const std::string& message : messages)
        EXPECT_EQ(std::string::npos, message.find("cloud")) << message;
}
