// The removal road against what Windows lets others do to a path, on real
// files under Wine: a folder of the path replaced since the search (by
// another folder, a junction, or a link made on the Linux side, which Wine
// shows as a plain folder), a file replaced by another of the same name,
// bytes and times, paths longer than the classic limit and a file in a
// drive's root.
#include "RecordedSupport.h"
#include "SearchTestSupport.h"

#include "results/CopyCheck.h"

#include <gtest/gtest.h>
#include <wx/init.h>

#include <functional>
#include <map>
#include <iostream>
#include <string>

// Last: it brings in <windows.h>, which must follow the socket headers.
#include "WindowsTestSupport.h"

namespace {

constexpr const char* kBytes = "the bytes every file here holds";

// The two roads by which a file is removed.
enum class Road { RemoveRecordedFile, RemoveCopy };

const Road kRoads[] = {Road::RemoveRecordedFile, Road::RemoveCopy};

const char* NameOf(Road road)
{
    return road == Road::RemoveRecordedFile ? "RemoveRecordedFile" : "CopyCheck::RemoveCopy";
}

// Removes `file` by `road`; for Delete Copies, keeping `kept`.
Removal RemoveBy(Road road, const RecordedFile& file, const RecordedFile& kept)
{
    if (road == Road::RemoveRecordedFile)
        return RemoveRecordedFile(file).outcome;
    const CopyCheck check(kept);
    EXPECT_TRUE(check.KeptIsAsRecorded()) << kept.path;
    return check.RemoveCopy(file).outcome;
}

struct FolderReplacement {
    const char* what;
    // Puts something in place of the folder `sub`, which has gone to
    // `moved`, that leads to `elsewhere`; false when this system cannot.
    std::function<bool(const wxString& sub, const wxString& elsewhere)> replace;
    // Takes a link away before the folder is cleaned up, which would
    // otherwise empty the folder it leads to.
    std::function<void(const wxString& sub)> undo;
};

const FolderReplacement kReplacements[] = {
    {"another folder moved into its place",
     [](const wxString& sub, const wxString& elsewhere) { return MoveFileW(elsewhere.wc_str(), sub.wc_str()) != 0; },
     [](const wxString&) {}},
    {"a junction to another folder",
     [](const wxString& sub, const wxString& elsewhere) { return MakeJunction(sub, elsewhere); },
     [](const wxString& sub) { RemoveDirectoryW(sub.wc_str()); }},
    // Wine shows a Linux link as the folder it leads to, with no mark of a
    // link: only the folder's identity tells.
    {"a link made on the Linux side",
     [](const wxString& sub, const wxString& elsewhere) {
         return RunOnLinuxSide("ln -s \"$2\" \"$1\"", {sub, elsewhere});
     },
     [](const wxString& sub) { RunOnLinuxSide("rm \"$1\"", {sub}); }},
};

// A folder of the recorded path is replaced, after the search, by one that
// leads to another folder holding a file of the same name and bytes: that
// file stays, whichever road is taken, and so does the recorded one.
TEST(RemovalOnWindows, AFolderReplacedSinceTheSearchLeadsNowhere)
{
    wxInitializer init;
    for (const FolderReplacement& replacement : kReplacements) {
        for (const Road road : kRoads) {
            const std::string label = std::string(replacement.what) + ", " + NameOf(road);
            TempDir dir;
            const RecordedFile kept = AsRecorded(dir.File("work/kept", kBytes));
            const RecordedFile copy = AsRecorded(dir.File("work/sub/copy", kBytes));
            dir.File("elsewhere/copy", kBytes);
            ASSERT_TRUE(kept.identity.known && copy.identity.known) << label;
            ASSERT_TRUE(MoveFileW(dir.PathOf("work/sub").wc_str(), dir.PathOf("work/moved").wc_str())) << label;
            if (!replacement.replace(dir.PathOf("work/sub"), dir.PathOf("elsewhere"))) {
                std::cout << label << ": not checked, this system cannot make it" << std::endl;
                continue;
            }
            EXPECT_EQ(Removal::FolderChanged, RemoveBy(road, copy, kept)) << label;
            // The recorded path leads to the other folder's file, which stays.
            EXPECT_TRUE(HoldsExactly(dir.PathOf("work/sub/copy"), kBytes)) << label;
            EXPECT_TRUE(HoldsExactly(dir.PathOf("work/moved/copy"), kBytes)) << label;
            EXPECT_TRUE(HoldsExactly(dir.PathOf("work/kept"), kBytes)) << label;
            replacement.undo(dir.PathOf("work/sub"));
        }
    }
}

// Another file took the name since the search: made beside it first, so
// that it cannot take the freed identity, with the same bytes and every time
// of the recorded file set on it, then moved over it.
TEST(RemovalOnWindows, AFileReplacedByAnotherWithTheSameNameBytesAndTimesStays)
{
    wxInitializer init;
    for (const Road road : kRoads) {
        TempDir dir;
        const RecordedFile kept = AsRecorded(dir.File("kept", kBytes));
        const wxString path = dir.File("copy", kBytes);
        const RecordedFile copy = AsRecorded(path);
        ASSERT_TRUE(kept.identity.known && copy.identity.known) << NameOf(road);
        const wxString newcomer = dir.File("newcomer", kBytes);
        {
            FILETIME created, accessed, written;
            const HANDLE original = CreateFileW(path.wc_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                                OPEN_EXISTING, 0, nullptr);
            const HANDLE other = CreateFileW(newcomer.wc_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                             OPEN_EXISTING, 0, nullptr);
            ASSERT_TRUE(original != INVALID_HANDLE_VALUE && other != INVALID_HANDLE_VALUE);
            EXPECT_TRUE(GetFileTime(original, &created, &accessed, &written));
            EXPECT_TRUE(SetFileTime(other, &created, &accessed, &written));
            CloseHandle(original);
            CloseHandle(other);
        }
        ASSERT_TRUE(MoveFileExW(newcomer.wc_str(), path.wc_str(), MOVEFILE_REPLACE_EXISTING));
        EXPECT_EQ(Removal::Changed, RemoveBy(road, copy, kept)) << NameOf(road);
        EXPECT_TRUE(HoldsExactly(path, kBytes)) << NameOf(road);
    }
}

// What a search recorded of each file comes from the folder's listing,
// not from the file: the removal road, which looks at the file itself, must
// know it again, or it would refuse every file. A file another program holds
// without sharing is found all the same when nothing needs to read it.
TEST(RemovalOnWindows, FilesKnownFromTheSearchsListingAreRemovedByBothRoads)
{
    wxInitializer init;
    for (const Road road : kRoads) {
        TempDir dir;
        const wxString kept = dir.File("root/kept", kBytes);
        const wxString copy = dir.File("root/sub/copy", kBytes);
        const wxString held = dir.File("root/held, of a size no other file has", "alone");
        const ExclusiveHandle holder(held);
        ASSERT_TRUE(holder.IsOpen());
        RecordingBridge bridge;
        const wxString root = dir.PathOf("root");
        const SearchOutcome outcome =
            RunSearch(wxArrayString(1, &root), DigestMode::OnDemand, nullptr, &bridge);
        EXPECT_EQ(Counts(1, 2), outcome.end.counts) << NameOf(road);
        EXPECT_EQ(0u, outcome.end.unseen) << NameOf(road) << ": " << outcome.end.firstUnseen;
        const std::map<wxString, platform::FileIdentity> identities = bridge.Identities();
        ASSERT_EQ(1u, identities.count(kept)) << NameOf(road);
        ASSERT_EQ(1u, identities.count(copy)) << NameOf(road);
        const RecordedFile keptFile{kept, identities.at(kept)}, copyFile{copy, identities.at(copy)};
        ASSERT_TRUE(keptFile.identity.known && copyFile.identity.known) << NameOf(road);
        EXPECT_EQ(Removal::Removed, RemoveBy(road, copyFile, keptFile)) << NameOf(road);
        EXPECT_FALSE(IsThereExactly(copy)) << NameOf(road);
        EXPECT_TRUE(HoldsExactly(kept, kBytes)) << NameOf(road);
    }
}

// The names of folders that make a path of about `length` characters below
// a folder, each name well short of the 255 a name may have.
wxString LongFolder(std::size_t length)
{
    wxString folder;
    for (int level = 0; folder.length() < length; ++level)
        folder += wxString::Format("\\folder %d with a name long enough to need few of them", level);
    return folder;
}

// The search finds and groups files at paths of any length: both roads
// reach them, past the classic limit of 260 characters and far beyond.
TEST(RemovalOnWindows, PathsLongerThanTheClassicLimitAreReached)
{
    wxInitializer init;
    for (const std::size_t length : {300u, 900u}) {
        for (const Road road : kRoads) {
            TempDir dir;
            const TreeRemover cleanUp(dir.Path());
            const wxString folder = dir.Path() + LongFolder(length);
            const wxString keptPath = folder + "\\kept", copyPath = folder + "\\copy";
            ASSERT_TRUE(WriteExactly(keptPath, kBytes) && WriteExactly(copyPath, kBytes)) << length;
            ASSERT_GT(copyPath.length(), length);
            const RecordedFile kept = AsRecorded(keptPath), copy = AsRecorded(copyPath);
            ASSERT_TRUE(kept.identity.known && copy.identity.known) << copyPath.length();
            EXPECT_EQ(Removal::Removed, RemoveBy(road, copy, kept)) << NameOf(road) << " at " << copyPath.length();
            EXPECT_FALSE(IsThereExactly(copyPath)) << NameOf(road) << " at " << copyPath.length();
            EXPECT_EQ(Removal::Gone, RemoveBy(road, copy, kept)) << NameOf(road) << ": removed is gone";
            EXPECT_TRUE(HoldsExactly(keptPath, kBytes));
        }
    }
}

// A file straight in a drive's root: the root is the folder the walk listed.
TEST(RemovalOnWindows, AFileInADrivesRootIsReached)
{
    wxInitializer init;
    const wxString temporary = wxFileName::GetTempDir();
    ASSERT_GT(temporary.length(), 2u);
    const wxString drive = temporary.Left(2);
    const wxString name = wxString::Format("samefold-root-test-%lu", GetCurrentProcessId());
    const wxString keptPath = drive + "\\" + name + "-kept", copyPath = drive + "\\" + name + "-copy";
    if (!WriteExactly(keptPath, kBytes) || !WriteExactly(copyPath, kBytes)) {
        DeleteFileW(keptPath.wc_str());
        GTEST_SKIP() << "this process may not make files in " << drive << "\\";
    }
    for (const Road road : kRoads) {
        ASSERT_TRUE(WriteExactly(copyPath, kBytes));
        const RecordedFile kept = AsRecorded(keptPath), copy = AsRecorded(copyPath);
        ASSERT_TRUE(kept.identity.known && copy.identity.known);
        EXPECT_EQ(Removal::Removed, RemoveBy(road, copy, kept)) << NameOf(road);
        EXPECT_FALSE(IsThereExactly(copyPath)) << NameOf(road);
    }
    DeleteFileW(copyPath.wc_str());
    DeleteFileW(keptPath.wc_str());
}

}  // namespace
