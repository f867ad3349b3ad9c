// Move to Trash on real files and a real trash: the home trash in a
// temporary XDG_DATA_HOME, and a volume's own trash on a loop-mounted ext4
// image. Only the recorded file goes to the trash, whatever happens to its
// path, and a trash that refuses leaves the file where it is.
#include "FolderSwapper.h"
#include "LoopMount.h"
#include "RecordedSupport.h"
#include "SearchTestSupport.h"
#include "TrashSupport.h"

#include "results/MarkedRemoval.h"
#include "results/RecordedFile.h"
#include "results/TrashUndo.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/init.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::size_t TrashCount(const std::string& trash)
{
    std::error_code error;
    std::size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(trash + "/files", error);
         !error && it != std::filesystem::directory_iterator(); ++it)
        ++n;
    return n;
}

// Sets or clears the immutable flag (chattr +i): not even root may then add
// or remove a name in the folder.
bool SetImmutable(const std::string& folder, bool on)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
}

class Immutable {
public:
    explicit Immutable(std::string folder) : m_folder(std::move(folder)), m_set(SetImmutable(m_folder, true)) {}
    ~Immutable()
    {
        if (m_set)
            SetImmutable(m_folder, false);
    }
    bool Set() const { return m_set; }

private:
    std::string m_folder;
    bool m_set;
};

TEST(TrashTest, MovesToTheHomeTrashAndPutsBack)
{
    wxInitializer init;
    TempDir dir;
    // Two files of one name: the trash keeps both, under names of its own.
    const wxString a = dir.File("one/report.tar.gz", "first"), b = dir.File("two/report.tar.gz", "second");
    const RecordedFile recordedA = AsRecorded(a), recordedB = AsRecorded(b);
    platform::TrashedFile whereA, whereB;
    ASSERT_EQ(Removal::Removed, Trash(recordedA, whereA).outcome);
    ASSERT_EQ(Removal::Removed, Trash(recordedB, whereB).outcome);
    EXPECT_FALSE(IsThere(Bytes(a)));
    EXPECT_FALSE(IsThere(Bytes(b)));
    EXPECT_EQ(0u, whereA.inTrash.rfind(trashHome.Trash() + "/files/", 0)) << whereA.inTrash;
    EXPECT_NE(whereA.inTrash, whereB.inTrash);
    EXPECT_TRUE(Holds(whereA.inTrash, "first"));
    EXPECT_TRUE(Holds(whereB.inTrash, "second"));
    EXPECT_NE(std::string::npos, ReadAll(whereB.record).find("Path=" + Bytes(dir.Path()) + "/two/report.tar.gz"));
    EXPECT_EQ(recordedA.path, whereA.original);

    TrashUndo undo({whereA, whereB});
    while (undo.Step()) {
    }
    EXPECT_EQ(2u, undo.Back().size());
    EXPECT_TRUE(Holds(Bytes(a), "first"));
    EXPECT_TRUE(Holds(Bytes(b), "second"));
    EXPECT_FALSE(IsThere(whereA.inTrash));
    EXPECT_FALSE(IsThere(whereA.record)) << "the trash's record goes with the file";
    EXPECT_EQ("Put back 2 files (11 bytes) where they were.", undo.Report());
    // Back as the search recorded it: it could go again.
    EXPECT_TRUE(ReachedFile(recordedA).AsRecorded());
}

// Changed after the search, then Move to Trash: the trash gets nothing.
TEST(TrashTest, LeavesAFileThatChangedSinceTheSearch)
{
    wxInitializer init;
    TempDir dir;
    struct Case {
        const char* what;
        std::function<void(const wxString& path)> change;
        Removal expected;
    };
    const Case cases[] = {
        {"written", [](const wxString& path) { std::ofstream(Bytes(path), std::ios::app) << "more"; },
         Removal::Changed},
        {"same size, new bytes",
         [](const wxString& path) {
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
             std::ofstream(Bytes(path), std::ios::binary) << "RECORDED BYTES";
         },
         Removal::Changed},
        {"replaced by another file",
         [&](const wxString& path) { ASSERT_TRUE(wxRenameFile(dir.File("newcomer", "recorded bytes"), path, true)); },
         Removal::Changed},
        {"gone", [](const wxString& path) { wxRemoveFile(path); }, Removal::Gone},
    };
    int n = 0;
    for (const Case& c : cases) {
        const wxString path = dir.File(wxString::Format("case%d", n++), "recorded bytes");
        const RecordedFile recorded = AsRecorded(path);
        c.change(path);
        const std::size_t before = TrashCount(trashHome.Trash());
        platform::TrashedFile where;
        EXPECT_EQ(c.expected, Trash(recorded, where).outcome) << c.what;
        EXPECT_EQ(c.expected != Removal::Gone, IsThere(Bytes(path))) << c.what;
        EXPECT_EQ(before, TrashCount(trashHome.Trash())) << c.what;
    }
}

// Each file is tried again and again while a folder of its path is swapped
// for a link to a folder of files with the same names: whatever the trash
// took through the link goes straight back, so the other folder keeps every
// file, and every file of ours is either in place or in the trash.
TEST(TrashTest, AFolderSwappedForALinkNeverCostsAnotherFolderItsFiles)
{
    wxInitializer init;
    TempDir dir;
    constexpr int kFiles = 150;
    const std::string bytes = "the bytes every file here holds";
    std::vector<RecordedFile> ours;
    for (int i = 0; i < kFiles; ++i) {
        const wxString name = wxString::Format("f%03d", i);
        dir.File("victim/" + name, bytes);
        ours.push_back(AsRecorded(dir.File("work/sub/" + name, bytes)));
        ASSERT_TRUE(ours.back().identity.known);
    }
    std::vector<platform::TrashedFile> trashed;
    int changed = 0, folderChanged = 0;
    {
        // The real folder rests in place a while, so that most checks pass
        // and the swap falls between the check and the trash.
        FolderSwapper attacker(dir.PathOf("work/sub"), dir.PathOf("victim"), std::chrono::microseconds(300));
        std::vector<bool> done(kFiles);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (trashed.size() < kFiles && std::chrono::steady_clock::now() < until) {
            for (int i = 0; i < kFiles; ++i) {
                if (done[i])
                    continue;
                platform::TrashedFile where;
                const RemovalResult result = Trash(ours[i], where);
                if (result.outcome == Removal::Removed) {
                    done[i] = true;
                    trashed.push_back(where);
                } else if (result.outcome == Removal::Changed) {
                    ++changed;
                } else if (result.outcome == Removal::FolderChanged) {
                    ++folderChanged;
                }
            }
        }
        EXPECT_GT(attacker.Swaps(), 0);
    }
    std::printf("note: %zu trashed; %d times the trash took another file, %d times the walk met the link\n",
                trashed.size(), changed, folderChanged);
    for (int i = 0; i < kFiles; ++i) {
        const wxString name = wxString::Format("f%03d", i);
        EXPECT_TRUE(Holds(Bytes(dir.PathOf("victim/" + name)), bytes)) << name;
    }
    std::size_t inPlace = 0;
    for (const RecordedFile& file : ours)
        inPlace += IsThere(Bytes(file.path));
    EXPECT_EQ(static_cast<std::size_t>(kFiles), inPlace + trashed.size());
    for (const platform::TrashedFile& where : trashed) {
        struct stat st;
        ASSERT_EQ(0, lstat(where.inTrash.c_str(), &st)) << where.inTrash;
        EXPECT_EQ(where.identity.facts.id.inode, static_cast<std::uint64_t>(st.st_ino)) << "what went is ours";
    }
}

// A trash that refuses leaves the file in place, named as such; it is never
// deleted for good instead.
TEST(TrashTest, ATrashThatRefusesLeavesTheFileInPlace)
{
    wxInitializer init;
    TempDir dir;
    struct Case {
        const char* what;
        // Makes the refusal and the file; empty path: skipped.
        std::function<wxString(TempDir& dir, std::vector<std::shared_ptr<void>>& held)> make;
    };
    const Case cases[] = {
        {"a home trash that may not be written",
         [](TempDir& d, std::vector<std::shared_ptr<void>>& held) {
             const wxString path = d.File("home-file", "kept in place");
             std::filesystem::create_directories(trashHome.Trash() + "/files");
             auto lock = std::make_shared<Immutable>(trashHome.Trash() + "/files");
             held.push_back(lock);
             return lock->Set() ? path : wxString();
         }},
        {"a volume whose top may not be written",
         [](TempDir& d, std::vector<std::shared_ptr<void>>& held) {
             auto ext4 = std::make_shared<LoopMount>(d.Dir("ext4"), "ext4");
             held.push_back(ext4);
             if (!ext4->Mounted())
                 return wxString();
             const wxString path = ext4->Point() + "/file";
             std::ofstream(Bytes(path)) << "kept in place";
             auto lock = std::make_shared<Immutable>(Bytes(ext4->Point()));
             held.push_back(lock);
             return lock->Set() ? path : wxString();
         }},
        {"a system's internal volume (tmpfs)",
         [](TempDir& d, std::vector<std::shared_ptr<void>>& held) {
             auto tmpfs = std::make_shared<LoopMount>(d.Dir("tmpfs"), "tmpfs");
             held.push_back(tmpfs);
             if (!tmpfs->Mounted())
                 return wxString();
             const wxString path = tmpfs->Point() + "/file";
             std::ofstream(Bytes(path)) << "kept in place";
             return path;
         }},
    };
    for (const Case& c : cases) {
        std::vector<std::shared_ptr<void>> held;
        const wxString path = c.make(dir, held);
        if (path.empty()) {
            std::printf("note: skipped \"%s\": needs root, loop devices and chattr\n", c.what);
            continue;
        }
        MarkedGroup group;
        group.files = {AsRecorded(dir.File(wxString("kept ") + c.what, "kept in place")), AsRecorded(path)};
        group.marked = {false, true};
        MarkedRemoval removal({group}, RemovalKind::MoveToTrash);
        while (removal.Step()) {
        }
        ASSERT_EQ(1u, removal.Left().size()) << c.what;
        EXPECT_EQ(Removal::NoTrash, removal.Left()[0].result.outcome) << c.what;
        EXPECT_TRUE(Holds(Bytes(path), "kept in place")) << c.what;
        const wxString report = removal.Report();
        EXPECT_TRUE(report.StartsWith("No file was moved to the trash. 1 file was left where it is: 1 that cannot "
                                      "be moved to the trash on this volume.\n\n" +
                                      path + ": it cannot be moved to the trash on this volume ("))
            << report;
    }
}

// A volume's own trash: $topdir/.Trash-$uid, with the path in the record
// relative to the volume's top; names with spaces and percent signs survive.
TEST(TrashTest, AVolumesOwnTrashRoundTrip)
{
    wxInitializer init;
    TempDir dir;
    LoopMount ext4(dir.Path(), "ext4");
    if (!ext4.Mounted())
        GTEST_SKIP() << "mounting an ext4 image needs root and loop devices";
    const std::string top = Bytes(ext4.Point());
    std::filesystem::create_directories(top + "/a folder");
    const std::string file = top + "/a folder/50% off #1.txt";
    std::ofstream(file) << "on the volume";
    wxString text;
    ASSERT_TRUE(platform::PathText(file, text));
    platform::TrashedFile where;
    ASSERT_EQ(Removal::Removed, Trash(AsRecorded(text), where).outcome);
    EXPECT_EQ(0u, where.inTrash.rfind(top + "/.Trash-" + std::to_string(geteuid()) + "/files/", 0)) << where.inTrash;
    EXPECT_NE(std::string::npos, ReadAll(where.record).find("Path=a%20folder/50%25%20off%20%231.txt"))
        << ReadAll(where.record);
    EXPECT_FALSE(IsThere(file));
    EXPECT_EQ(Removal::Removed, PutBackFromTrash(where).outcome);
    EXPECT_TRUE(Holds(file, "on the volume"));
}

}  // namespace
