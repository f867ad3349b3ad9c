// Move to Trash and Undo Removal through the shell's Recycle Bin, on real
// files under Wine (which keeps the bin as the Linux trash): what Wine's
// shell allows is said as each case runs. Only the recorded file goes, a
// file that changed stays, and a file comes back only over nothing.
#include "RecordedSupport.h"
#include "SearchTestSupport.h"

#include "results/RecordedFile.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/init.h>

#include <cstdio>
#include <fstream>
#include <string>

// Last: it brings in <windows.h>, which must follow the socket headers.
#include "WindowsTestSupport.h"

namespace {

bool Holds(const wxString& path, const std::string& content)
{
    std::ifstream in(path.wc_str(), std::ios::binary);
    if (!in)
        return false;
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return got == content;
}

bool IsThere(const wxString& path)
{
    return GetFileAttributesW(path.wc_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(TrashWindowsTest, MovesToTheBinAndPutsBack)
{
    wxInitializer init;
    TempDir dir;
    const wxString path = dir.File("report.txt", "into the bin");
    const RecordedFile recorded = AsRecorded(path);
    ASSERT_TRUE(recorded.identity.known);
    platform::TrashedFile where;
    const RemovalResult result = ReachedFile(recorded).MoveToTrash(where);
    std::printf("note: Move to Trash under this system: outcome %d, %s; in the bin at %s, record %s\n",
                static_cast<int>(result.outcome), static_cast<const char*>(result.detail.utf8_str()),
                where.inTrash.c_str(), where.record.c_str());
    if (result.outcome == Removal::NoTrash) {
        // Left where it was, never deleted for good.
        EXPECT_TRUE(Holds(path, "into the bin"));
        GTEST_SKIP() << "this system's shell moves nothing to the bin: " << result.detail;
    }
    ASSERT_EQ(Removal::Removed, result.outcome) << result.detail;
    EXPECT_FALSE(IsThere(path));
    wxString inBin;
    ASSERT_TRUE(platform::PathText(where.inTrash, inBin));
    EXPECT_TRUE(Holds(inBin, "into the bin"));

    // Its path taken meanwhile: it stays in the bin.
    {
        std::ofstream(path.wc_str(), std::ios::binary) << "a new file";
    }
    const RemovalResult taken = PutBackFromTrash(where);
    EXPECT_EQ(Removal::Changed, taken.outcome) << taken.detail;
    EXPECT_TRUE(Holds(path, "a new file"));
    EXPECT_TRUE(Holds(inBin, "into the bin"));

    ASSERT_TRUE(DeleteFileW(path.wc_str()));
    const RemovalResult back = PutBackFromTrash(where);
    EXPECT_EQ(Removal::Removed, back.outcome) << back.detail;
    EXPECT_TRUE(Holds(path, "into the bin"));
    EXPECT_FALSE(IsThere(inBin));
    EXPECT_TRUE(ReachedFile(recorded).AsRecorded()) << "back as the search recorded it";
}

TEST(TrashWindowsTest, LeavesAFileThatChangedSinceTheSearch)
{
    wxInitializer init;
    TempDir dir;
    const wxString path = dir.File("written", "recorded bytes");
    const RecordedFile recorded = AsRecorded(path);
    {
        std::ofstream(path.wc_str(), std::ios::app | std::ios::binary) << "more";
    }
    platform::TrashedFile where;
    EXPECT_EQ(Removal::Changed, ReachedFile(recorded).MoveToTrash(where).outcome);
    EXPECT_TRUE(Holds(path, "recorded bytesmore"));
    EXPECT_TRUE(where.inTrash.empty());
}

}  // namespace
