// The search on real Windows trees under Wine: "\\" paths from a drive-style
// root, attributes, links and junctions, second names and files the search
// cannot read.
#include "SearchTestSupport.h"
#include "platform/Listing.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>

#include <algorithm>
#include <iostream>

// Last: it brings in <windows.h>, which must follow the socket headers.
#include "WindowsTestSupport.h"

namespace {

class WindowsSearchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { wxLog::SetActiveTarget(new wxLogBuffer); }

    SearchOutcome Search(const wxString& root) { return RunSearch(wxArrayString(1, &root)); }

    // The recorded paths (the first field of each row) in ID order.
    static std::vector<std::string> Paths(const SearchOutcome& outcome, const wxString& root)
    {
        std::vector<std::string> paths;
        for (const std::string& row : outcome.rows)
            paths.push_back(row.substr(0, row.find(' ', root.length())));
        return paths;
    }
    static int GroupOf(const SearchOutcome& outcome, const std::string& path)
    {
        for (const std::string& row : outcome.rows)
            if (row.rfind(path + " ", 0) == 0)
                return std::stoi(row.substr(path.size() + 1));
        return -1;
    }

    wxInitializer m_init;
    TempDir m_dir;
};

}  // namespace

TEST_F(WindowsSearchTest, CopiesGroupUnderBackslashPathsAndAttributesHideEntries)
{
    const wxString root = m_dir.Dir("root");
    m_dir.File("root/a.txt", "same content");
    m_dir.File("root/sub/b.txt", "same content");
    m_dir.File("root/sub/deeper/c.txt", "same content");
    SetAttributes(m_dir.File("root/hidden.txt", "same content"), FILE_ATTRIBUTE_HIDDEN);
    SetAttributes(m_dir.File("root/system.txt", "same content"), FILE_ATTRIBUTE_SYSTEM);
    // Ordinary contents do not make a hidden or system folder visible.
    m_dir.File("root/hidden folder/d.txt", "same content");
    SetAttributes(root + "\\hidden folder", FILE_ATTRIBUTE_HIDDEN);
    m_dir.File("root/system folder/e.txt", "same content");
    SetAttributes(root + "\\system folder", FILE_ATTRIBUTE_SYSTEM);

    const SearchOutcome outcome = Search(root);
    const std::string a = (root + "\\a.txt").ToStdString();
    const std::string b = (root + "\\sub\\b.txt").ToStdString();
    const std::string c = (root + "\\sub\\deeper\\c.txt").ToStdString();
    EXPECT_EQ((std::vector<std::string>{a, b, c}), Paths(outcome, root));
    EXPECT_EQ(1, GroupOf(outcome, a));
    EXPECT_EQ(1, GroupOf(outcome, c));
        EXPECT_EQ(Counts(1, 3), outcome.end.counts);
}

TEST_F(WindowsSearchTest, LinksAndJunctionsAreNotEnteredAndASecondNameIsNotRecorded)
{
    const wxString root = m_dir.Dir("root");
    const wxString original = m_dir.File("root/original.txt", "only one file");
    m_dir.File("root/sub/other.txt", "another file");
    const LinkSupport links = MakeLinks(root, original);
    std::cout << "Links made here: " << links.Describe() << std::endl;

    const SearchOutcome outcome = Search(root);
    // The links and the junction lead back to the root: entering one would
    // record every file again, as a copy of itself. A hard link is the same
    // file under a second name: whichever name is listed first is recorded.
    const std::vector<std::string> paths = Paths(outcome, root);
    ASSERT_EQ(2u, paths.size()) << ::testing::PrintToString(paths);
    EXPECT_TRUE(paths[0] == (root + "\\original.txt").ToStdString() || paths[0] == (root + "\\hard-link.txt").ToStdString())
        << paths[0];
    EXPECT_EQ((root + "\\sub\\other.txt").ToStdString(), paths[1]);
    EXPECT_EQ(Counts(0, 0), outcome.end.counts);
}

TEST_F(WindowsSearchTest, FilesThatCannotBeReadAreNeverGrouped)
{
    const wxString root = m_dir.Dir("root");
    const wxString held1 = m_dir.File("root/held1", "equal bytes");
    const wxString held2 = m_dir.File("root/held2", "equal bytes");
    m_dir.File("root/free1", "other bytes");
    m_dir.File("root/free2", "other bytes");
    // Two equal files another program keeps to itself: neither can be
    // opened, so neither is recorded, and they are certainly not copies.
    const ExclusiveHandle hold1(held1), hold2(held2);
    ASSERT_TRUE(hold1.IsOpen() && hold2.IsOpen());

    const SearchOutcome outcome = Search(root);
    const std::vector<std::string> paths = Paths(outcome, root);
    EXPECT_EQ((std::vector<std::string>{(root + "\\free1").ToStdString(), (root + "\\free2").ToStdString()}), paths);
    EXPECT_EQ(1, GroupOf(outcome, (root + "\\free1").ToStdString()));
    EXPECT_EQ(Counts(1, 2), outcome.end.counts);
}

TEST_F(WindowsSearchTest, ADriveRootWithoutSeparatorGivesOneBackslash)
{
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
