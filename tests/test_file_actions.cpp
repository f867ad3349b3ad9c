// The details panel and the file actions on the results of a real search,
// the same on both systems. The cases that rest on Linux (an immutable file,
// symbolic links, desktop entries and terminals) are in
// test_window_linux.cpp.
#include "FileActionsFixture.h"

#include <wx/clipbrd.h>
#include <wx/filename.h>
#include <wx/generic/msgdlgg.h>
#include <wx/splitter.h>
#include <wx/statbmp.h>

#include <random>

namespace {

// A chain of folders, relative and written with "/", of at most `length`
// characters and at least 50 fewer: with the volume's path before it and a
// file's name after, a path longer than the classic Windows limit of 260.
std::string LongFolder(std::size_t length, char tag)
{
    std::string folder;
    for (int level = 0;; ++level) {
        const std::string name =
            "folder " + std::string(1, tag) + std::to_string(level) + " with a name long enough to need few";
        if (folder.size() + 1 + name.size() > length)
            return folder;
        folder += (folder.empty() ? "" : "/") + name;
    }
}

}  // namespace

std::vector<Places> AllPlaces()
{
    std::vector<Places> places{
        {"Near", {"a", "a/b", "c"}},
        // The files' paths run from about 300 to about 950 characters.
        {"Long", {LongFolder(300, 'a'), LongFolder(600, 'b'), LongFolder(900, 'c')}},
    };
    for (const Places& row : SystemPlaces())
        places.push_back(row);
    return places;
}

INSTANTIATE_TEST_SUITE_P(Places, FilePlacesTest, ::testing::ValuesIn(AllPlaces()),
                         [](const ::testing::TestParamInfo<Places>& info) { return std::string(info.param.name); });

// The panel shows what the search recorded: the whole path (shortened on
// screen, whole in its tooltip), the size and the time; the folder view moves
// to the file and keeps every drive it listed.
TEST_P(FilePlacesTest, DetailsShowWhatTheSearchRecorded)
{
    const wxString paths[] = {m_volumes.File(Folder(0) + "/a.txt", "twelve bytes"),
                              m_volumes.File(Folder(2) + "/b.txt", "twelve bytes")};
    SearchAndWait(Report(1, 2));
    const std::vector<wxString> drives = FolderViewTop();
    {
        // A size and an unreadable time as the search may record them.
        // Through the window's own connection, which holds the file.
        wxSQLite3Statement update = m_window->GetDatabase()->PrepareStatement("UPDATE fstat SET SIZE = '1234', CREATED = '...' WHERE PATH = ?");
        update.Bind(1, paths[1]);
        update.ExecuteUpdate();
    }
    Select(paths[0]);
    EXPECT_EQ(paths[0], ShownName());
    EXPECT_TRUE(DetailText(0).EndsWith(platform::PathSeparator() + "a.txt")) << DetailText(0);
    EXPECT_EQ("12 bytes", DetailText(1));
    EXPECT_TRUE(DetailText(2).Matches("20\?\?-*-* *:*:*")) << DetailText(2);
    EXPECT_EQ(paths[0], Find<wxGenericDirCtrl>(ID_DIRCTRL)->GetPath());
    EXPECT_EQ(drives, FolderViewTop());

    Select(paths[1]);
    EXPECT_EQ(paths[1], ShownName());
    EXPECT_EQ("1234 bytes", DetailText(1));
    EXPECT_EQ("...", DetailText(2));
    EXPECT_EQ(drives, FolderViewTop());

    // A group shows its figures, from the sizes the store held when the
    // search ended; the folder view stays, as a group lies in several folders.
    Tree()->SelectItem(GroupOf(paths[0]));
    EXPECT_EQ(Tree()->GetItemText(GroupOf(paths[0])), DetailText(0));
    EXPECT_EQ("2 files, 12 bytes in copies", DetailText(1));
    EXPECT_EQ("", DetailText(2));
    EXPECT_EQ(paths[1], Find<wxGenericDirCtrl>(ID_DIRCTRL)->GetPath());

    // No node at all: the path is empty and nothing is known.
    Select(paths[1]);
    Tree()->Unselect();
    wxTreeEvent none(wxEVT_TREE_SEL_CHANGED, Tree(), wxTreeItemId());
    Tree()->GetEventHandler()->ProcessEvent(none);
    EXPECT_EQ("", DetailText(0));
    EXPECT_EQ("...", DetailText(1));
    EXPECT_EQ("...", DetailText(2));
    EXPECT_TRUE(Find<wxStaticBitmap>(wxID_STATIC) != nullptr);
}

TEST_P(FilePlacesTest, DeleteFileRemovesOneFileAndEmptyGroups)
{
    const wxString three[] = {m_volumes.File(Folder(0) + "/t1", "group of three"),
                              m_volumes.File(Folder(1) + "/t2", "group of three"),
                              m_volumes.File(Folder(2) + "/t3", "group of three")};
    const wxString two[] = {m_volumes.File(Folder(2) + "/w1", "group of two"),
                            m_volumes.File(Folder(1) + "/w2", "group of two")};
    SearchAndWait(Report(2, 5));

    Select(three[0]);
    Command(ID_DELETE_FILE);
    EXPECT_FALSE(Exists(three[0]));
    EXPECT_EQ(2u, Tree()->GetChildrenCount(GroupOf(three[1]), false));

    Select(two[0]);
    Command(ID_TOOL_DELETE);
    EXPECT_FALSE(Exists(two[0]));
    EXPECT_EQ(1u, Tree()->GetChildrenCount(GroupOf(two[1]), false)) << "a group left with one file stays";

    // The last copy of a content goes only when the user says so.
    Select(two[1]);
    wxTEST_DIALOG(Command(ID_DELETE_FILE), ExpectMessage("This is the last copy of its content. Delete it anyway?",
                                                         "Samefold", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                                                         wxID_NO));
    EXPECT_TRUE(Exists(two[1]));
    wxTEST_DIALOG(Command(ID_DELETE_FILE), ExpectMessage("This is the last copy of its content. Delete it anyway?",
                                                         "Samefold", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                                                         wxID_YES));
    EXPECT_FALSE(Exists(two[1]));
    EXPECT_EQ(1u, TreeLines().size() - 2) << "only the group of three is left";
    EXPECT_TRUE(Exists(three[1]) && Exists(three[2]));
}

TEST_P(FilePlacesTest, DeleteFileOnAGroupAsksFirst)
{
    const wxString files[] = {m_volumes.File(Folder(0) + "/x1", "grouped"), m_volumes.File(Folder(1) + "/x2", "grouped"),
                              m_volumes.File(Folder(2) + "/x3", "grouped")};
    const wxString other = m_volumes.File(Folder(2) + "/y", "not grouped");
    SearchAndWait(Report(1, 3));
    Tree()->SelectItem(GroupOf(files[0]));
    wxTEST_DIALOG(Command(ID_DELETE_FILE), ExpectMessage("Do you want delete all files in this group?",
                                                         "Are you shure?", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, wxID_NO));
    for (const wxString& path : files)
        EXPECT_TRUE(Exists(path));
    EXPECT_EQ(4u, TreeLines().size());

    wxTEST_DIALOG(Command(ID_DELETE_FILE), ExpectMessage("Do you want delete all files in this group?",
                                                         "Are you shure?", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, wxID_YES));
    for (const wxString& path : files)
        EXPECT_FALSE(Exists(path));
    EXPECT_TRUE(Exists(other));
    EXPECT_TRUE(TreeLines().empty());
}

// Delete Copies removes a copy only while it still holds the bytes of the
// file kept, and nothing at all unless the kept file is still the one the
// search recorded.
TEST_P(FilePlacesTest, DeleteCopiesNeverRemovesTheLastRealCopy)
{
    const wxString files[] = {m_volumes.File(Folder(0) + "/z1", "same bytes here"),
                              m_volumes.File(Folder(1) + "/z2", "same bytes here"),
                              m_volumes.File(Folder(2) + "/z3", "same bytes here"),
                              m_volumes.File(Folder(2) + "/z4", "same bytes here")};
    SearchAndWait(Report(1, 4));

    // The file to keep is gone: nothing may be removed.
    ASSERT_TRUE(wxRenameFile(files[0], files[0] + ".away"));
    Select(files[0]);
    wxTEST_DIALOG(Command(ID_DELETE_COPIES),
                  ExpectDialog<wxMessageDialog>([&](wxMessageDialog* box) {
                      EXPECT_TRUE(Visible(box->GetMessage()).Contains(files[0])) << box->GetMessage();
                      EXPECT_TRUE(box->GetMessage().StartsWith("Nothing was deleted")) << box->GetMessage();
                  }, wxID_OK));
    EXPECT_TRUE(Exists(files[1]) && Exists(files[2]) && Exists(files[3]));

    // The kept file back as the search saw it; one copy changed since the
    // search: that one stays, with a box, and the true copy goes.
    ASSERT_TRUE(wxRenameFile(files[0] + ".away", files[0]));
    std::ofstream(platform::PathBytes(files[1]), std::ios::binary) << "SAME bytes here";
    Select(files[0]);
    wxTEST_DIALOG(Command(ID_DELETE_COPIES),
                  ExpectMessage(files[1] + " was not deleted: it changed since the search (its content was written).",
                                "Samefold", wxOK | wxICON_ERROR));
    EXPECT_TRUE(Exists(files[0]) && Exists(files[1]));
    EXPECT_FALSE(Exists(files[2]) || Exists(files[3]));
    EXPECT_EQ(3u, TreeLines().size());

    // The kept file written anew with the same bytes is another file than
    // the one the search recorded: nothing is removed on its word.
    std::ofstream(platform::PathBytes(files[1]), std::ios::binary) << "same bytes here";
    const wxString fresh = files[0] + ".new";
    std::ofstream(platform::PathBytes(fresh), std::ios::binary) << "same bytes here";
    ASSERT_TRUE(wxRemoveFile(files[0]));
    ASSERT_TRUE(wxRenameFile(fresh, files[0]));
    Select(files[0]);
    wxTEST_DIALOG(Command(ID_DELETE_COPIES), ExpectDialog<wxMessageDialog>([&](wxMessageDialog* box) {
                      EXPECT_TRUE(box->GetMessage().StartsWith("Nothing was deleted")) << box->GetMessage();
                  }, wxID_OK));
    EXPECT_TRUE(Exists(files[1]));
}

// Open starts the program registered for the type with the whole path as one
// argument, whatever the path holds, and the program started is the only
// process: it ends by itself.
TEST_P(FilePlacesTest, OpenHandsTheWholePathOn)
{
    const wxString files[] = {m_volumes.File(Folder(1) + "/open me.doc", "to open"),
                              m_volumes.File(Folder(0) + "/plain.doc", "to open")};
    SearchAndWait(Report(1, 2));
    const wxString record = RecordFile();
    ASSERT_FALSE(record.empty()) << "the test main registers a fake application for .doc";
    for (const wxString& path : files) {
        wxRemoveFile(record);
        Select(path);
        Command(ID_OPEN_FILE);
        EXPECT_EQ(Argument(path), Recorded(record));
    }

    // A group opens nothing.
    wxRemoveFile(record);
    Tree()->SelectItem(GroupOf(files[1]));
    Command(ID_OPEN_FILE);
    Pump(300);
    EXPECT_FALSE(wxFileExists(record));
}

TEST_P(FilePlacesTest, TheFolderViewShowsTheFolderAsItIsNow)
{
    const wxString files[] = {m_volumes.File(Folder(2) + "/gone.txt", "listed"),
                              m_volumes.File(Folder(2) + "/stays.txt", "listed")};
    SearchAndWait(Report(1, 2));
    const std::vector<wxString> drives = FolderViewTop();
    Select(files[0]);
    auto* folders = Find<wxGenericDirCtrl>(ID_DIRCTRL);
    ASSERT_EQ(files[0], folders->GetPath());
    Command(ID_DELETE_FILE);
    ASSERT_FALSE(Exists(files[0]));

    EXPECT_EQ(m_volumes.PathOf(Folder(2)), folders->GetPath()) << "the view stays at the file's folder";
    std::set<std::string> listed;
    wxTreeCtrl* view = folders->GetTreeCtrl();
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = view->GetFirstChild(view->GetSelection(), cookie); item.IsOk();
         item = view->GetNextChild(view->GetSelection(), cookie))
        listed.insert(view->GetItemText(item).ToStdString());
    EXPECT_EQ(std::set<std::string>{"stays.txt"}, listed);
    EXPECT_EQ(drives, FolderViewTop()) << "the view built again lists the same drives";
}

// Names are free text: no extension, ampersands.
TEST_F(FileActionsTest, DetailsAndBrowserTakeAnyNameAsItIs)
{
    const auto paths = Copies("n", {"README", "R&D notes.txt"}, "same");
    Copies("m", {"R&D notes.txt"}, "same");
    SearchAndWait(Report(1, 3));
    for (const wxString& path : paths) {
        Select(path);
        EXPECT_EQ(path, DetailText(0));
        EXPECT_EQ(path, Find<wxGenericDirCtrl>(ID_DIRCTRL)->GetPath()) << "the browser moves to the file itself";
    }
}

TEST_F(FileActionsTest, DeleteCopiesKeepsOnlyTheSelectedFile)
{
    const auto four = Copies("four", {"k1", "k2", "k3", "k4"}, "four of a kind");
    SearchAndWait();
    Select(four[2]);
    Command(ID_DELETE_COPIES);
    EXPECT_TRUE(Exists(four[2]));
    EXPECT_EQ(1, Exists(four[0]) + Exists(four[1]) + Exists(four[2]) + Exists(four[3]));
    const std::vector<std::string> lines = TreeLines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("  " + four[2].ToStdString(), lines[1]);

    // Again, with only the kept file left: nothing to do, nothing to say.
    Command(ID_TOOL_DELETE_COPIES);
    EXPECT_EQ(lines, TreeLines());
}

TEST_F(FileActionsTest, DeleteCopiesRefusesGroupsAndNeedsASelection)
{
    const auto files = Copies("p", {"y1", "y2"}, "pair");
    SearchAndWait();
    Tree()->Unselect();
    Command(ID_DELETE_COPIES);
    Command(ID_DELETE_FILE);
    Command(ID_OPEN_FILE);
    Tree()->SelectItem(GroupOf(files[0]));
    // The toolkit's own box under GTK would show no caption at all.
    wxTEST_DIALOG(Command(ID_DELETE_COPIES), ExpectDialog<wxGenericMessageDialog>(
                                                 [](wxGenericMessageDialog* box) {
                                                     EXPECT_EQ("This operation do not available for group",
                                                               box->GetMessage());
                                                     EXPECT_EQ("Message", box->GetTitle());
                                                     EXPECT_EQ(wxOK | wxICON_INFORMATION,
                                                               box->GetMessageDialogStyle() & (wxOK | wxYES_NO | wxICON_MASK));
                                                 },
                                                 wxID_OK));
    for (const wxString& path : files)
        EXPECT_TRUE(Exists(path));
}

// Files named like every group label, and like the tree's hidden root, in
// the working directory: none of them is ever a copy the user chose.
TEST_F(FileActionsTest, NoSelectionRemovesNothingAndAsksNothing)
{
    const auto pair = Copies("one", {"pair.txt", "other.txt"}, "pair");
    const auto three = Copies("two", {"trio.txt", "t2.txt", "t3.txt"}, "trio");
    TempDir sentinels;
    for (const char* name : {"Root", "pair.txt", "other.txt", "trio.txt", "t2.txt", "t3.txt"})
        sentinels.File(name, "not a copy");
    const std::set<std::string> kept = FilesBelow(sentinels.Path());
    WorkingDirectory here(sentinels.Path());

    const auto pressEverything = [this] {
        for (int id : {ID_OPEN_FILE, ID_TOOL_OPEN, ID_DELETE_FILE, ID_TOOL_DELETE, ID_DELETE_COPIES,
                       ID_TOOL_DELETE_COPIES})
            Command(id);
        Pump(20);
    };
    pressEverything();  // an empty tree
    SearchAndWait(Report(2, 5));
    Select(pair[0]);
    SearchAndWait(Report(2, 5));  // a new search clears the tree under the selection
    pressEverything();
    EXPECT_EQ("", DetailText(0)) << "the panel names no file";

    // Every group deleted, the last one leaving the hidden root selected.
    while (Tree()->GetChildrenCount(Tree()->GetRootItem(), false) > 0) {
        wxTreeItemIdValue cookie;
        Tree()->SelectItem(Tree()->GetFirstChild(Tree()->GetRootItem(), cookie));
        wxTEST_DIALOG(Command(ID_DELETE_FILE),
                      ExpectMessage("Do you want delete all files in this group?", "Are you shure?",
                                    wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, wxID_YES));
        Pump(20);
    }
    pressEverything();
    EXPECT_TRUE(FilesBelow(m_volumes.Path()).empty());
    EXPECT_EQ(kept, FilesBelow(sentinels.Path()));

    m_volumes.File("again/x", "new pair");
    m_volumes.File("again/y", "new pair");
    SearchAndWait(Report(1, 2));
}

TEST_F(FileActionsTest, ASecondDeleteAsksBeforeTakingTheLastCopy)
{
    const auto pair = Copies("d", {"first", "second"}, "two copies");
    SearchAndWait();
    Select(pair[0]);
    Command(ID_TOOL_DELETE);
    EXPECT_FALSE(Exists(pair[0]));
    Pump(20);
    EXPECT_EQ(GroupOf(pair[1]), Tree()->GetSelection()) << "the group, not the other copy, is selected";
    EXPECT_EQ(Tree()->GetItemText(GroupOf(pair[1])), DetailText(0)) << "the panel does not describe a file that is gone";
    EXPECT_EQ("1 file, 0 bytes in copies", DetailText(1));

    wxTEST_DIALOG(Command(ID_TOOL_DELETE), ExpectMessage("Do you want delete all files in this group?",
                                                         "Are you shure?", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                                                         wxID_NO));
    EXPECT_TRUE(Exists(pair[1]));
}

// A long random session of what a user does, checked after every step: a
// file that is gone is one the step named (the selected file, the selected
// group's files, or the other copies of the selected file), and nothing
// outside the searched volume is touched.
TEST_F(FileActionsTest, ARandomSessionRemovesOnlyWhatEachStepNamed)
{
    struct Stock {
        const char* path;
        const char* content;
    };
    const Stock stock[] = {
        {"p/a.doc", "alpha"}, {"q/a.doc", "alpha"},  {"r/a1.doc", "alpha"}, {"p/b.doc", "beta"},
        {"r/b.doc", "beta"},  {"p/g1.doc", "gamma"}, {"q/g2.doc", "gamma"}, {"q/g3.doc", "gamma"},
        {"r/g4.doc", "gamma"}, {"q/d.doc", "delta"}, {"r/e1.doc", "eps"},   {"r/e2.doc", "eps"},
    };
    const auto restock = [&] {
        for (const Stock& file : stock)
            if (!Exists(m_volumes.PathOf(file.path)))
                m_volumes.File(file.path, file.content);
    };
    TempDir sentinels;
    sentinels.File("Root", "x");
    for (const Stock& file : stock)
        sentinels.File(wxString(file.path).AfterLast('/'), "not a copy");
    const std::set<std::string> sentinelFiles = FilesBelow(sentinels.Path());
    WorkingDirectory here(sentinels.Path());
    restock();

    std::mt19937 random(20261217);
    const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    int groupAnswer = wxID_NO;
    std::vector<std::string> unexpected;
    AnsweringHook hook([&](wxDialog* dialog) -> int {
        if (auto* disks = dynamic_cast<SelectDisksDialog*>(dialog)) {
            disks->ProcessWindowEvent(*MakeButtonEvent(disks, ID_BUTTON_SELECT_ALL));
            disks->ProcessWindowEvent(*MakeButtonEvent(disks, ID_BUTTON_START));
            return wxID_CANCEL;
        }
        if (dialog->GetTitle() == "Result")
            return wxID_OK;
        if (dialog->GetTitle() == "Are you shure?")
            return groupAnswer;
        if (dialog->GetTitle() == "Message")
            return wxID_OK;
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (box && box->GetMessage().StartsWith("This is the last copy of its content."))
            return groupAnswer;
        unexpected.push_back((dialog->GetTitle() + ": " + (box ? box->GetMessage() : wxString())).ToStdString());
        return wxID_OK;
    });

    int removed = 0;
    for (int step = 0; step < 300; ++step) {
        if (FilesBelow(m_volumes.Path()).size() < 8 && SearchCommands() == "Spt")
            restock();
        const std::set<std::string> before = FilesBelow(m_volumes.Path());
        // What the selection names, read from the control itself.
        const wxTreeItemId selected = Tree()->GetSelection();
        const bool nothing = !selected.IsOk() || selected == Tree()->GetRootItem();
        std::set<std::string> named, others;
        wxTreeItemId group;
        if (!nothing) {
            const bool isGroup = Tree()->GetChildrenCount(selected, false) > 0;
            group = isGroup ? selected : Tree()->GetItemParent(selected);
            wxTreeItemIdValue cookie;
            for (wxTreeItemId file = Tree()->GetFirstChild(group, cookie); file.IsOk();
                 file = Tree()->GetNextChild(group, cookie))
                (isGroup || file == selected ? named : others).insert(Label(file).ToStdString());
        }

        std::set<std::string> allowed;
        std::string what;
        const int action = static_cast<int>(random() % 100);
        if (action < 8) {
            what = "start";
            Command(ID_START_SEARCH);
        } else if (action < 12) {
            what = "stop";
            Command(ID_STOP_SEARCH);
        } else if (action < 16) {
            what = "wait";
            PumpUntil([&] { return SearchCommands() == "Spt"; }, 10000);
        } else if (action < 40 || Tree()->GetCount() == 0) {
            what = "select a file";
            std::vector<wxTreeItemId> files;
            wxTreeItemIdValue groups, cookie;
            for (wxTreeItemId g = Tree()->GetFirstChild(Tree()->GetRootItem(), groups); g.IsOk();
                 g = Tree()->GetNextChild(Tree()->GetRootItem(), groups))
                for (wxTreeItemId f = Tree()->GetFirstChild(g, cookie); f.IsOk(); f = Tree()->GetNextChild(g, cookie))
                    files.push_back(f);
            if (!files.empty())
                Tree()->SelectItem(files[random() % files.size()]);
        } else if (action < 50) {
            what = "select a group";
            std::vector<wxTreeItemId> groups;
            wxTreeItemIdValue cookie;
            for (wxTreeItemId g = Tree()->GetFirstChild(Tree()->GetRootItem(), cookie); g.IsOk();
                 g = Tree()->GetNextChild(Tree()->GetRootItem(), cookie))
                groups.push_back(g);
            if (!groups.empty())
                Tree()->SelectItem(groups[random() % groups.size()]);
        } else if (action < 56) {
            what = "select nothing";
            if (chance(50) || !HiddenRootSelectable())
                Tree()->Unselect();
            else
                Tree()->SelectItem(Tree()->GetRootItem());
        } else if (action < 80) {
            groupAnswer = chance(50) ? wxID_YES : wxID_NO;
            what = groupAnswer == wxID_YES ? "delete, yes" : "delete, no";
            const bool isGroup = !nothing && Tree()->GetChildrenCount(selected, false) > 0;
            if (!isGroup || groupAnswer == wxID_YES)
                allowed = named;
            Command(chance(50) ? ID_DELETE_FILE : ID_TOOL_DELETE);
        } else if (action < 94) {
            what = "delete copies";
            const bool isFile = !nothing && Tree()->GetChildrenCount(selected, false) == 0;
            if (isFile)
                allowed = others;
            Command(chance(50) ? ID_DELETE_COPIES : ID_TOOL_DELETE_COPIES);
            for (const std::string& kept : named)
                EXPECT_TRUE(!before.count(kept) || Exists(kept)) << "step " << step << ": the kept copy " << kept;
        } else {
            what = "open";
            Command(ID_OPEN_FILE);
        }
        Pump(chance(30) ? 30 : 2);

        for (const std::string& path : before) {
            if (!Exists(path)) {
                ++removed;
                EXPECT_TRUE(allowed.count(path)) << "step " << step << " (" << what << ") removed " << path;
            }
        }
    }
    PumpUntil([&] { return SearchCommands() == "Spt"; }, 10000);
    EXPECT_EQ(sentinelFiles, FilesBelow(sentinels.Path()));
    EXPECT_TRUE(unexpected.empty()) << unexpected.front();
    EXPECT_GT(removed, 20) << "a session that deletes little shows little";
}

// The second field of the status bar and a group's details say what keeping
// one file of each group frees, and follow every deletion.
TEST_F(FileActionsTest, FiguresCountWhatIsStillOnDisk)
{
    const auto big = Copies("big", {"b1.bin", "b2.bin", "b3.bin"}, std::string(600000, 'b'));
    const auto small = Copies("small", {"s1.txt", "s2.txt", "s3.txt"}, std::string(1500, 's'));
    m_volumes.File("alone/only.txt", std::string(5000, 'o'));
    SearchAndWait(Report(2, 6));
    const auto expect = [&](const std::string& figure, std::size_t groups, std::uint64_t bytes) {
        EXPECT_EQ(figure, Status(1).ToStdString());
        const Freed freed = FromStoreAndDisk();
        EXPECT_EQ(groups, freed.groups) << figure;
        EXPECT_EQ(bytes, freed.bytes) << figure;
    };
    expect("2 groups, 1.2 MB in copies", 2, 1203000);
    EXPECT_TRUE(Status(0).StartsWith("Scanning: ")) << "the first field keeps the last scanned path";

    Tree()->SelectItem(GroupOf(big[0]));
    EXPECT_EQ(Tree()->GetItemText(GroupOf(big[0])), DetailText(0));
    EXPECT_EQ("3 files, 1.2 MB in copies", DetailText(1));

    // The selection goes to the group, whose figures follow.
    Select(big[0]);
    Command(ID_DELETE_FILE);
    EXPECT_EQ(GroupOf(big[1]), Tree()->GetSelection());
    EXPECT_EQ("2 files, 600.0 kB in copies", DetailText(1));
    expect("2 groups, 603.0 kB in copies", 2, 603000);

    // One copy removed by the command, one that someone else removed meanwhile.
    ASSERT_TRUE(wxRemoveFile(small[2]));
    Select(small[0]);
    Command(ID_DELETE_COPIES);
    expect("1 group, 600.0 kB in copies", 1, 600000);

    Tree()->SelectItem(GroupOf(big[1]));
    wxTEST_DIALOG(Command(ID_DELETE_FILE), ExpectMessage("Do you want delete all files in this group?",
                                                         "Are you shure?", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                                                         wxID_YES));
    expect("0 groups, 0 bytes in copies", 0, 0);
}

// Stopped in the middle of the walk: the figure is that of what was found,
// and a group selected while the search was held asks the store for its size.
TEST_F(FileActionsTest, AStoppedSearchShowsWhatItFound)
{
    for (int i = 0; i < 3000; ++i)
        m_volumes.File(wxString::Format("f%05d", i), std::to_string(i % 50));
    Copies("sub", {"x", "y"}, std::string(100000, 'x'));
    // Held once it has entered the root folder and grouped something there,
    // let go a moment at a time: Stop then finishes the root folder, and
    // the folder below is never entered.
    StartSearchOfAllVolumes();
    Command(ID_PAUSE_SEARCH);
    Pump(200);
    const wxTreeItemId root = Tree()->GetRootItem();
    for (int step = 0; step < 100 && Tree()->GetChildrenCount(root, false) == 0; ++step) {
        Command(ID_START_SEARCH);
        Command(ID_PAUSE_SEARCH);
        Pump(200);
    }
    wxTreeItemIdValue cookie;
    const wxTreeItemId group = Tree()->GetFirstChild(root, cookie);
    ASSERT_TRUE(group.IsOk()) << "no group while the search was held";
    Tree()->SelectItem(group);
    // The group is named after one of its files, "fNNNNN", which holds the
    // text of NNNNN % 50.
    long number = 0;
    ASSERT_TRUE(Tree()->GetItemText(group).Mid(1).ToLong(&number));
    const std::size_t files = Tree()->GetChildrenCount(group, false);
    const std::size_t bytes = (files - 1) * std::to_string(number % 50).size();
    EXPECT_EQ(wxString::Format("%zu files, %zu %s in copies", files, bytes, bytes == 1 ? "byte" : "bytes"),
              DetailText(1));

    Command(ID_STOP_SEARCH);
    EXPECT_EQ(Report(50, 3000), AnswerResult().ToStdString());
    // 10 contents of one byte and 40 of two, 60 files each.
    EXPECT_EQ("50 groups, 5.3 kB in copies", Status(1));
    const Freed freed = FromStoreAndDisk();
    EXPECT_EQ(50u, freed.groups);
    EXPECT_EQ(10u * 59 * 1 + 40u * 59 * 2, freed.bytes);
}

// A path far wider than the panel shows its start and the file's whole name,
// refitted when the panel's width changes; the tooltip and Copy Path hold
// the whole path.
TEST_F(FileActionsTest, ALongPathShowsItsStartAndTheFilesName)
{
    wxString folders;
    for (int i = 0; i < 8; ++i)
        folders += wxString::Format("a rather long folder name number %d/", i);
    const wxString name = "the file's own name.txt";
    const wxString path = m_volumes.File(folders + name, "long way down");
    m_volumes.File("near/" + name, "long way down");
    SearchAndWait(Report(1, 2));
    Select(path);

    wxStaticText* label = NameLabel();
    ASSERT_TRUE(label);
    const wxString ellipsis = wxString::FromUTF8("\xE2\x80\xA6");
    const auto shownFits = [&](const char* when) {
        const wxString shown = DetailText(0);
        const wxString start = shown.BeforeFirst(ellipsis[0]);
        EXPECT_TRUE(shown.Contains(ellipsis)) << when << ": " << shown;
        EXPECT_TRUE(shown.EndsWith(platform::PathSeparator() + name)) << when << ": " << shown;
        EXPECT_GE(start.length(), 10u) << when << ": " << shown;
        EXPECT_TRUE(path.StartsWith(start)) << when << ": " << shown;
        EXPECT_LE(label->GetTextExtent(shown).x, label->GetClientSize().x) << when;
        EXPECT_LE(label->GetRect().GetRight(), label->GetParent()->GetClientSize().x) << when;
        return shown.length();
    };
    const std::size_t atStart = shownFits("at first");

    // The user drags the sash between the panes.
    auto* panes = Find<wxSplitterWindow>(ID_MAIN_SPLITTER);
    panes->SetSashPosition(400);
    Pump(100);
    const std::size_t narrow = shownFits("narrower");
    EXPECT_LT(narrow, atStart);
    panes->SetSashPosition(700);
    Pump(100);
    EXPECT_GT(shownFits("wider"), atStart);

    ASSERT_TRUE(label->GetToolTip());
    EXPECT_EQ(path, label->GetToolTipText());
    wxCommandEvent copy(wxEVT_MENU, wxID_COPY);
    Find<wxWindow>(ID_DETAILS_PANEL)->GetEventHandler()->ProcessEvent(copy);
    wxTextDataObject copied;
    ASSERT_TRUE(wxTheClipboard->Open());
    EXPECT_TRUE(wxTheClipboard->GetData(copied));
    wxTheClipboard->Close();
    EXPECT_EQ(path, copied.GetText());
}

