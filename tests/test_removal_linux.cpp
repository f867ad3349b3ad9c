// The removal road against what Linux lets others do to a path: another user
// swapping a folder for a link while files are removed, an editor's save that
// leaves a new file under the old inode number on ext4, and paths longer than
// the system's limit.
#include "DeepPaths.h"
#include "FolderSwapper.h"
#include "LoopMount.h"
#include "RecordedSupport.h"
#include "SearchTestSupport.h"

#include "results/CopyCheck.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/init.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string Bytes(const wxString& path)
{
    return platform::PathBytes(path);
}

bool FileHolds(const wxString& path, const std::string& content)
{
    std::ifstream in(Bytes(path), std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return in.good() || in.eof() ? got == content : false;
}

// Delete File, a whole group and Delete Copies, each many times over while a
// folder of the files' paths is swapped for a link to another user's folder
// holding files of the same names and bytes: never is one of those removed.
TEST(RemovalUnderAttack, AFolderSwappedForALinkNeverLeadsToAnotherFolder)
{
    wxInitializer init;
    TempDir dir;
    constexpr int kFiles = 400;
    const std::string bytes = "the bytes every file here holds";
    std::vector<RecordedFile> single, copies;
    for (int i = 0; i < kFiles; ++i) {
        const wxString name = wxString::Format("f%03d", i);
        dir.File("victim/" + name, bytes);
        dir.File("victim/c" + name, bytes);
        single.push_back(AsRecorded(dir.File("work/sub/" + name, bytes)));
        copies.push_back(AsRecorded(dir.File("work/sub/c" + name, bytes)));
        ASSERT_TRUE(single.back().identity.known && copies.back().identity.known);
    }
    const RecordedFile kept = AsRecorded(dir.File("work/kept", bytes));
    const CopyCheck check(kept);
    ASSERT_TRUE(check.KeptIsAsRecorded());

    // Each file refused is tried again, a new race each time, until the
    // attacker has swapped often enough or everything is gone.
    int removed = 0;
    {
        FolderSwapper attacker(dir.PathOf("work/sub"), dir.PathOf("victim"));
        std::vector<bool> singleDone(kFiles), copyDone(kFiles);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (attacker.Swaps() < 300 && removed < 2 * kFiles && std::chrono::steady_clock::now() < until) {
            for (int i = 0; i < kFiles; ++i) {
                if (!singleDone[i] && RemoveRecordedFile(single[i]).outcome == Removal::Removed) {
                    singleDone[i] = true;
                    ++removed;
                }
                if (!copyDone[i] && check.RemoveCopy(copies[i]).outcome == Removal::Removed) {
                    copyDone[i] = true;
                    ++removed;
                }
            }
        }
        EXPECT_GT(attacker.Swaps(), 0) << "the attacker swapped while files were removed";
    }
    for (int i = 0; i < kFiles; ++i) {
        const wxString name = wxString::Format("f%03d", i);
        EXPECT_TRUE(FileHolds(dir.PathOf("victim/" + name), bytes)) << name;
        EXPECT_TRUE(FileHolds(dir.PathOf("victim/c" + name), bytes)) << name;
    }
    EXPECT_TRUE(FileHolds(dir.PathOf("work/kept"), bytes));
    // Whatever the swaps let through was the recorded files themselves.
    int left = 0;
    for (int i = 0; i < kFiles; ++i) {
        const wxString name = wxString::Format("f%03d", i);
        left += wxFileExists(dir.PathOf("work/sub/" + name)) + wxFileExists(dir.PathOf("work/sub/c" + name));
    }
    EXPECT_EQ(2 * kFiles, removed + left);
}

void SaveAsEditorsDo(const wxString& path, const std::string& content)
{
    const wxString beside = path + ".swp";
    {
        std::ofstream out(Bytes(beside), std::ios::binary);
        out << content;
    }
    ASSERT_EQ(0, rename(Bytes(beside).c_str(), Bytes(path).c_str()));
}

// ext4 gives a freed inode number to the next new file: after two saves an
// edited file has the old (device, inode) again. Its birth time and
// modification time still tell it apart, so the edited text stays.
TEST(RemovalOnExt4, AnEditedFileUnderAReusedInodeNumberStays)
{
    wxInitializer init;
    TempDir dir;
    LoopMount ext4(dir.Path(), "ext4");
    if (!ext4.Mounted())
        GTEST_SKIP() << "mounting an ext4 image needs root and loop devices";
    const wxString notes = ext4.Point() + "/notes.txt";
    {
        std::ofstream(Bytes(notes), std::ios::binary) << "version 1";
    }
    const RecordedFile recorded = AsRecorded(notes);
    ASSERT_TRUE(recorded.identity.known);
    // As a person edits: later than the search, not within its clock tick.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    SaveAsEditorsDo(notes, "version 2");
    SaveAsEditorsDo(notes, "version 3");
    struct stat now;
    ASSERT_EQ(0, lstat(Bytes(notes).c_str(), &now));
    if (now.st_ino != recorded.identity.facts.id.inode)
        std::printf("note: ext4 did not hand the inode number back this time\n");
    EXPECT_EQ(Removal::Changed, RemoveRecordedFile(recorded).outcome);
    EXPECT_TRUE(FileHolds(notes, "version 3"));
}

// The recorded identity of files in a folder beyond the path limit, taken
// the way the search takes it: from a listing of the folder.
RecordedFile RecordedDeep(const wxString& folder, const std::string& name)
{
    RecordedFile file;
    file.path = folder + "/" + wxString::FromUTF8(name.c_str());
    platform::DirListing listing;
    if (!platform::ListDirectory(Bytes(folder), 0, listing) || !listing.folder)
        return file;
    file.identity.folder = listing.id;
    file.identity.known = platform::ExamineIn(*listing.folder, name, file.identity.facts);
    return file;
}

// Paths of 5,000 bytes: found and grouped by the search, so every action
// must reach them, and a file that is there is never taken for gone.
TEST(RemovalBeyondThePathLimit, ReachesFilesAtFiveThousandBytes)
{
    wxInitializer init;
    TempDir dir;
    const wxString deep = MakeDeepFolder(dir.Path(), 25);
    ASSERT_GT(deep.length(), 4900u);
    ASSERT_TRUE(WriteDeep(deep, "kept", "five thousand"));
    ASSERT_TRUE(WriteDeep(deep, "copy", "five thousand"));
    ASSERT_TRUE(WriteDeep(deep, "single", "five thousand"));
    const RecordedFile kept = RecordedDeep(deep, "kept"), copy = RecordedDeep(deep, "copy"),
                       single = RecordedDeep(deep, "single");
    ASSERT_TRUE(kept.identity.known && copy.identity.known && single.identity.known);

    const CopyCheck check(kept);
    EXPECT_TRUE(check.KeptIsAsRecorded());
    EXPECT_EQ(Removal::Removed, check.RemoveCopy(copy).outcome);
    EXPECT_EQ(Removal::Gone, check.RemoveCopy(copy).outcome) << "removed is gone";
    EXPECT_EQ(Removal::Removed, RemoveRecordedFile(single).outcome);
    EXPECT_EQ(Removal::Removed, ReachedFile(kept).State().outcome) << "the kept file is still as recorded";
    // rm walks folders by descriptor, so it removes what is left.
    const std::string clean = "rm -rf '" + Bytes(dir.Path()) + "'";
    EXPECT_EQ(0, std::system(clean.c_str()));
}

}  // namespace

namespace {

// A name in an older encoding (Latin-1 "café", "naïve") is searched, so both
// roads must reach it by its own bytes and by no other.
TEST(RemovalOfOddNames, NamesThatAreNotUtf8AreRemovedByTheirOwnBytes)
{
    wxInitializer init;
    TempDir dir;
    const std::string folder = Bytes(dir.Path());
    const auto make = [&](const std::string& name, const std::string& content) {
        std::ofstream(folder + "/" + name, std::ios::binary) << content;
        wxString text;
        EXPECT_TRUE(platform::PathText(folder + "/" + name, text)) << name;
        return text;
    };
    const wxString kept = make("caf\xe9 kept", "latin bytes");
    const wxString copy = make("caf\xe9", "latin bytes");
    const wxString single = make("na\xefve", "latin bytes");
    // What the UTF-8 reading of the names would reach instead.
    make("caf\xc3\xa9", "latin bytes");
    const CopyCheck check(AsRecorded(kept));
    ASSERT_TRUE(check.KeptIsAsRecorded());
    EXPECT_EQ(Removal::Removed, check.RemoveCopy(AsRecorded(copy)).outcome);
    EXPECT_EQ(Removal::Removed, RemoveRecordedFile(AsRecorded(single)).outcome);
    EXPECT_FALSE(access((folder + "/caf\xe9").c_str(), F_OK) == 0);
    EXPECT_FALSE(access((folder + "/na\xefve").c_str(), F_OK) == 0);
    EXPECT_TRUE(access((folder + "/caf\xe9 kept").c_str(), F_OK) == 0);
    EXPECT_TRUE(access((folder + "/caf\xc3\xa9").c_str(), F_OK) == 0) << "the look-alike name stays";
}

}  // namespace
