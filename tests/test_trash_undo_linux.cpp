// Undo Removal on real files and a real trash: a file comes back only to its
// own path, only over nothing, and only the file the trash took; and Remove
// Marked with Move to Trash, undone.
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

#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Undo brings a file back only to its own path, only over nothing, and only
// the file the trash took.
TEST(TrashTest, UndoPutsBackOnlyOverNothing)
{
    wxInitializer init;
    TempDir dir;
    struct Case {
        const char* what;
        std::function<void(const wxString& path, const platform::TrashedFile& where)> change;
        Removal expected;
        const char* detail;
    };
    const Case cases[] = {
        {"a new file at its path",
         [](const wxString& path, const platform::TrashedFile&) { std::ofstream(Bytes(path)) << "newcomer"; },
         Removal::Changed, "another file stands at its path now"},
        {"a link at its path",
         [&](const wxString& path, const platform::TrashedFile&) {
             ASSERT_EQ(0, symlink(Bytes(dir.Path()).c_str(), Bytes(path).c_str()));
         },
         Removal::Changed, "another file stands at its path now"},
        {"its folder swapped for a link",
         [&](const wxString& path, const platform::TrashedFile&) {
             const std::string folder = Bytes(wxFileName(path).GetPath());
             ASSERT_EQ(0, rename(folder.c_str(), (folder + ".moved").c_str()));
             ASSERT_EQ(0, symlink(Bytes(dir.Dir("elsewhere")).c_str(), folder.c_str()));
         },
         Removal::FolderChanged, ""},
        {"emptied from the trash",
         [](const wxString&, const platform::TrashedFile& where) { unlink(where.inTrash.c_str()); }, Removal::Gone,
         "it is no longer in the trash"},
        {"another file in the trash under its name",
         [](const wxString&, const platform::TrashedFile& where) {
             unlink(where.inTrash.c_str());
             std::ofstream(where.inTrash) << "recorded bytes";
         },
         Removal::Changed, "the trash holds another file under its name"},
        {"a record that names another path",
         [](const wxString&, const platform::TrashedFile& where) {
             std::ofstream(where.record) << "[Trash Info]\nPath=/etc/passwd\nDeletionDate=2026-12-18T10:00:00\n";
         },
         Removal::Changed, "the trash records another path for it: /etc/passwd"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const wxString path = dir.File(wxString::Format("case%d/file", n++), "recorded bytes");
        platform::TrashedFile where;
        ASSERT_EQ(Removal::Removed, Trash(AsRecorded(path), where).outcome) << c.what;
        c.change(path, where);
        struct stat before;
        const bool standing = lstat(Bytes(path).c_str(), &before) == 0;
        const RemovalResult result = PutBackFromTrash(where);
        EXPECT_EQ(c.expected, result.outcome) << c.what;
        EXPECT_EQ(c.detail, result.detail) << c.what;
        struct stat after;
        if (standing) {
            ASSERT_EQ(0, lstat(Bytes(path).c_str(), &after)) << c.what;
            EXPECT_EQ(before.st_ino, after.st_ino) << c.what << ": what stands there stays";
        }
        EXPECT_FALSE(Holds(Bytes(path), "recorded bytes")) << c.what;
    }
}

// Remove Marked with Move to Trash, then Undo Removal: the report counts what
// was left by reason, and what Undo cannot put back is named.
TEST(TrashTest, MovesMarkedFilesAndUndoesIt)
{
    wxInitializer init;
    TempDir dir;
    const std::string bytes = "group bytes";
    std::vector<MarkedGroup> groups(3);
    std::vector<wxString> paths;
    for (int g = 0; g < 3; ++g) {
        for (int f = 0; f < 3; ++f) {
            paths.push_back(dir.File(wxString::Format("g%d/f%d", g, f), bytes));
            groups[g].files.push_back(AsRecorded(paths.back()));
        }
        groups[g].marked = {false, true, true};
    }
    // Group 1: a marked file written since the search; group 2: its kept
    // file replaced by another.
    std::ofstream(Bytes(paths[5]), std::ios::app) << "more";
    ASSERT_TRUE(wxRenameFile(dir.File("newcomer", bytes), paths[6], true));
    MarkedRemoval removal(groups, RemovalKind::MoveToTrash);
    while (removal.Step()) {
    }
    EXPECT_EQ("Moved 3 files (33 bytes) to the trash. 3 files were left where they are: 1 changed since the search, "
              "2 whose group has no unchanged file left to keep.\n\n" +
                  paths[5] + ": it changed since the search (its size changed)\n" + paths[7] +
                  ": no file of its group that is not marked is left as the search found it\n" + paths[8] +
                  ": no file of its group that is not marked is left as the search found it",
              removal.Report());
    for (int i : {1, 2, 4})
        EXPECT_FALSE(IsThere(Bytes(paths[i]))) << i;
    for (int i : {0, 3, 5, 6, 7, 8})
        EXPECT_TRUE(IsThere(Bytes(paths[i]))) << i;
    ASSERT_EQ(3u, removal.Trashed().size());
    // The n-th file removed is the n-th the trash took: the window returns
    // each to its group by that.
    std::size_t n = 0;
    for (const MarkedRemoval::Done& done : removal.Removed())
        if (done.result.outcome == Removal::Removed)
            EXPECT_EQ(groups[done.group].files[done.file].path, removal.Trashed()[n++].original);

    // Its path taken meanwhile: that file stays in the trash.
    std::ofstream(Bytes(paths[4])) << "a new file";
    TrashUndo undo(removal.Trashed());
    while (undo.Step()) {
    }
    EXPECT_TRUE(Holds(Bytes(paths[1]), bytes));
    EXPECT_TRUE(Holds(Bytes(paths[2]), bytes));
    EXPECT_TRUE(Holds(Bytes(paths[4]), "a new file"));
    EXPECT_TRUE(Holds(removal.Trashed()[2].inTrash, bytes));
    ASSERT_EQ(2u, undo.Back().size());
    EXPECT_EQ(paths[1], undo.Back()[0].path);
    EXPECT_EQ("Put back 2 files (22 bytes) where they were. 1 file could not be put back.\n\n" + paths[4] +
                  ": another file stands at its path now",
              undo.Report());
}

}  // namespace
