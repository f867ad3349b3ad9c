// The details panel and the file actions on the results of a real search.
#include "WindowFixture.h"

#include "platform/Removal.h"

#include <wx/clipbrd.h>
#include <wx/dirctrl.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/generic/msgdlgg.h>
#include <wx/modalhook.h>
#include <wx/splitter.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/tooltip.h>
#include <wx/utils.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>

namespace {

class FileActionsTest : public WindowTest {
protected:
    // Finds the node whose label is `label`.
    wxTreeItemId Node(const wxString& label) const
    {
        wxTreeCtrl* tree = Tree();
        wxTreeItemIdValue groups, files;
        for (wxTreeItemId group = tree->GetFirstChild(tree->GetRootItem(), groups); group.IsOk();
             group = tree->GetNextChild(tree->GetRootItem(), groups)) {
            if (tree->GetItemText(group) == label)
                return group;
            for (wxTreeItemId file = tree->GetFirstChild(group, files); file.IsOk();
                 file = tree->GetNextChild(group, files))
                if (tree->GetItemText(file) == label)
                    return file;
        }
        ADD_FAILURE() << "no node " << label.ToStdString();
        return wxTreeItemId();
    }

    void Select(const wxString& label) { Tree()->SelectItem(Node(label)); }
    wxTreeItemId GroupOf(const wxString& path) const { return Tree()->GetItemParent(Node(path)); }

    wxString DetailText(int index) const
    {
        // The three value labels follow the three captions on the panel.
        wxWindowList& children = Find<wxWindow>(ID_DETAILS_PANEL)->GetChildren();
        std::vector<wxStaticText*> texts;
        for (wxWindow* child : children)
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                texts.push_back(text);
        return texts.at(3 + index)->GetLabelText();
    }

    // Makes the files `names` in folder `folder` all equal; returns paths.
    std::vector<wxString> Copies(const wxString& folder, std::initializer_list<const char*> names,
                                 const std::string& content)
    {
        std::vector<wxString> paths;
        for (const char* name : names)
            paths.push_back(m_volumes.File(folder + "/" + name, content));
        return paths;
    }

    static bool Exists(const wxString& path) { return platform::Examine(path).exists; }

    wxString Status(int field) const { return m_window->GetStatusBar()->GetStatusText(field); }

    // What keeping one file of each group would free, worked out apart from
    // the window: the groups and sizes the store recorded, counting only the
    // files still on disk.
    struct Freed {
        std::size_t groups = 0;
        std::uint64_t bytes = 0;
    };
    Freed FromStoreAndDisk() const
    {
        std::map<int, std::pair<std::size_t, std::uint64_t>> groups;
        wxSQLite3ResultSet rows =
            m_window->GetDatabase()->ExecuteQuery("SELECT ID_COPY, PATH, SIZE FROM fstat WHERE ID_COPY > 0");
        while (rows.NextRow()) {
            if (!Exists(rows.GetAsString(1)))
                continue;
            auto& group = groups[rows.GetInt(0)];
            ++group.first;
            group.second = std::stoull(rows.GetAsString(2).ToStdString());
        }
        Freed freed;
        for (const auto& [number, group] : groups) {
            if (group.first < 2)
                continue;
            ++freed.groups;
            freed.bytes += (group.first - 1) * group.second;
        }
        return freed;
    }

    wxStaticText* NameLabel() const
    {
        wxWindowList& children = Find<wxWindow>(ID_DETAILS_PANEL)->GetChildren();
        int seen = 0;
        for (wxWindow* child : children)
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                if (seen++ == 3)
                    return text;
        return nullptr;
    }

    // The arguments the recorder of the test main was last started with, each
    // ended by a NUL; empty when it was not started in time.
    static std::string Recorded(const wxString& record)
    {
        if (!PumpUntil([&] { return wxFileExists(record); }, 5000))
            return std::string();
        std::ifstream in(record.fn_str(), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }
};

// An environment variable set, or unset, for the scope: what programs started
// meanwhile see.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : m_name(name)
    {
        if (const char* old = getenv(name))
            m_old = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// A file that the program cannot remove even as root: immutable where the
// file system has the flag.
class Undeletable {
public:
    explicit Undeletable(const wxString& path) : m_path(path)
    {
        m_immutable = wxExecute("chattr +i \"" + path + "\"", wxEXEC_SYNC) == 0;
    }
    ~Undeletable()
    {
        if (m_immutable)
            wxExecute("chattr -i \"" + m_path + "\"", wxEXEC_SYNC);
    }
    bool Holds() const { return m_immutable; }

private:
    wxString m_path;
    bool m_immutable = false;
};

// The process's working directory for the scope: where a bare file name
// would be removed from, if a label were ever taken for a path.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const wxString& directory) : m_previous(wxGetCwd()) { wxSetWorkingDirectory(directory); }
    ~WorkingDirectory() { wxSetWorkingDirectory(m_previous); }

private:
    wxString m_previous;
};

// Every regular file below `root`.
std::set<std::string> FilesBelow(const wxString& root)
{
    std::set<std::string> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root.ToStdString(), error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file())
            files.insert(it->path().string());
    return files;
}

// Answers every modal box while it is registered; ahead of the test main's
// hook that fails on any box, and behind any wxTEST_DIALOG.
class AnsweringHook : public wxModalDialogHook {
public:
    explicit AnsweringHook(std::function<int(wxDialog*)> answer) : m_answer(std::move(answer)) { Register(); }
    ~AnsweringHook() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override { return m_answer(dialog); }
    void Exit(wxDialog*) override {}

private:
    std::function<int(wxDialog*)> m_answer;
};

}  // namespace

TEST_F(FileActionsTest, DetailsShowWhatTheSearchRecorded)
{
    const auto paths = Copies("d", {"a.txt", "b.txt"}, "twelve bytes");
    SearchAndWait();
    {
        // A size and an unreadable time as the search may record them.
        // Through the window's own connection, which holds the file.
        wxSQLite3Statement update = m_window->GetDatabase()->PrepareStatement("UPDATE fstat SET SIZE = '1234', CREATED = '...' WHERE PATH = ?");
        update.Bind(1, paths[1]);
        update.ExecuteUpdate();
    }
    Select(paths[0]);
    EXPECT_EQ(paths[0], DetailText(0));
    EXPECT_EQ("12 bytes", DetailText(1));
    EXPECT_TRUE(DetailText(2).Matches("20\?\?-*-* *:*:*")) << DetailText(2);
    EXPECT_EQ(paths[0], Find<wxGenericDirCtrl>(ID_DIRCTRL)->GetPath());

    Select(paths[1]);
    EXPECT_EQ("1234 bytes", DetailText(1));
    EXPECT_EQ("...", DetailText(2));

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

// Linux names are free text: no extension, ampersands.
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

TEST_F(FileActionsTest, DeleteFileRemovesOneFileAndEmptyGroups)
{
    const auto three = Copies("three", {"t1", "t2", "t3"}, "group of three");
    const auto two = Copies("two", {"w1", "w2"}, "group of two");
    SearchAndWait();

    Select(three[0]);
    Command(ID_DELETE_FILE);
    EXPECT_FALSE(Exists(three[0]));
    EXPECT_EQ(2u, Tree()->GetChildrenCount(GroupOf(three[1]), false));

    Select(two[0]);
    Command(ID_TOOL_DELETE);
    EXPECT_FALSE(Exists(two[0]));
    EXPECT_EQ(1u, Tree()->GetChildrenCount(GroupOf(two[1]), false)) << "a group left with one file stays";

    Select(two[1]);
    Command(ID_DELETE_FILE);
    EXPECT_FALSE(Exists(two[1]));
    EXPECT_EQ(1u, TreeLines().size() - 2) << "only the group of three is left";
    EXPECT_TRUE(Exists(three[1]) && Exists(three[2]));
}

TEST_F(FileActionsTest, DeleteFileOnAGroupAsksFirst)
{
    const auto files = Copies("g", {"x1", "x2", "x3"}, "grouped");
    SearchAndWait();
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
    EXPECT_TRUE(TreeLines().empty());
}

TEST_F(FileActionsTest, GroupMemberThatCannotBeRemovedStaysAlone)
{
    const auto files = Copies("g", {"m1", "m2", "m3"}, "protected group");
    SearchAndWait();
    const wxTreeItemId group = GroupOf(files[0]);
    std::vector<wxString> members;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId file = Tree()->GetFirstChild(group, cookie); file.IsOk(); file = Tree()->GetNextChild(group, cookie))
        members.push_back(Tree()->GetItemText(file));
    ASSERT_EQ(3u, members.size());

    Undeletable stuck(members[1]);
    if (!stuck.Holds())
        GTEST_SKIP() << "no immutable flag on this file system";
    Tree()->SelectItem(group);
    wxTEST_DIALOG(Command(ID_DELETE_FILE),
                  ExpectMessage("Do you want delete all files in this group?", "Are you shure?",
                                wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, wxID_YES),
                  ExpectMessage("Error! " + members[1] + " can't be deleted!\nPlease remove the write protection!",
                                "WinSamefold", wxOK | wxICON_ERROR));
    EXPECT_FALSE(Exists(members[0]));
    EXPECT_FALSE(Exists(members[2]));
    EXPECT_EQ((std::vector<std::string>{Tree()->GetItemText(group).ToStdString(), "  " + members[1].ToStdString()}),
              TreeLines());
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

TEST_F(FileActionsTest, DeleteCopiesNeverRemovesTheLastRealCopy)
{
    const auto files = Copies("s", {"z1", "z2", "z3"}, "same bytes here");
    SearchAndWait();

    // The file to keep is gone: nothing may be removed.
    ASSERT_TRUE(wxRenameFile(files[0], files[0] + ".away"));
    Select(files[0]);
    wxTEST_DIALOG(Command(ID_DELETE_COPIES),
                  ExpectDialog<wxMessageDialog>([&](wxMessageDialog* box) {
                      EXPECT_TRUE(box->GetMessage().Contains(files[0])) << box->GetMessage();
                      EXPECT_TRUE(box->GetMessage().StartsWith("Nothing was deleted")) << box->GetMessage();
                  }, wxID_OK));
    EXPECT_TRUE(Exists(files[1]) && Exists(files[2]));

    // Kept file back as the search saw it; one other changed since the
    // search, one now a link to the kept file.
    ASSERT_TRUE(wxRenameFile(files[0] + ".away", files[0]));
    std::ofstream(files[1].fn_str()) << "SAME bytes here";
    wxRemoveFile(files[2]);
    ASSERT_EQ(0, symlink(files[0].fn_str(), files[2].fn_str()));
    Select(files[0]);
    std::set<std::string> messages;
    const auto collect = [&](wxMessageDialog* box) {
        EXPECT_EQ("Samefold", box->GetTitle());
        messages.insert(box->GetMessage().ToStdString());
    };
    wxTEST_DIALOG(Command(ID_DELETE_COPIES), ExpectDialog<wxMessageDialog>(collect, wxID_OK),
                  ExpectDialog<wxMessageDialog>(collect, wxID_OK));
    EXPECT_EQ((std::set<std::string>{
                  (files[1] + " was not deleted: it is no longer a copy of " + files[0] + ".").ToStdString(),
                  (files[2] + " was not deleted: it is no longer a copy of " + files[0] + ".").ToStdString()}),
              messages);
    EXPECT_TRUE(Exists(files[0]) && Exists(files[1]) && Exists(files[2]));
    EXPECT_EQ(4u, TreeLines().size());

    // The kept file written anew with the same bytes is another file than
    // the one the search recorded: nothing is removed on its word.
    std::ofstream(files[1].fn_str()) << "same bytes here";
    const wxString fresh = files[0] + ".new";
    std::ofstream(fresh.fn_str()) << "same bytes here";
    ASSERT_TRUE(wxRenameFile(fresh, files[0]));
    Select(files[0]);
    wxTEST_DIALOG(Command(ID_DELETE_COPIES), ExpectDialog<wxMessageDialog>([&](wxMessageDialog* box) {
                      EXPECT_TRUE(box->GetMessage().StartsWith("Nothing was deleted")) << box->GetMessage();
                  }, wxID_OK));
    EXPECT_TRUE(Exists(files[1]));
}

TEST_F(FileActionsTest, OpenFilePassesAnAwkwardNameAsOneArgument)
{
    const auto files = Copies("o", {"we\"ird name.doc", "plain.doc"}, "to open");
    SearchAndWait();
    const wxString record = wxString(getenv("SAMEFOLD_TEST_RECORD"));
    ASSERT_FALSE(record.empty()) << "the test main registers a fake application for .doc";
    wxRemoveFile(record);
    Select(files[0]);
    Command(ID_OPEN_FILE);
    ASSERT_TRUE(PumpUntil([&] { return wxFileExists(record); }, 5000));
    wxMilliSleep(100);
    std::ifstream in(record.fn_str(), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(std::string(files[0].fn_str()) + '\0', content.str());

    // A group opens nothing.
    wxRemoveFile(record);
    Tree()->SelectItem(GroupOf(files[1]));
    Command(ID_OPEN_FILE);
    Pump(300);
    EXPECT_FALSE(wxFileExists(record));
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

TEST_F(FileActionsTest, TheFolderViewShowsTheFolderAsItIsNow)
{
    const auto files = Copies("shown", {"gone.txt", "stays.txt"}, "listed");
    SearchAndWait();
    Select(files[0]);
    auto* folders = Find<wxGenericDirCtrl>(ID_DIRCTRL);
    ASSERT_EQ(files[0], folders->GetPath());
    Command(ID_DELETE_FILE);
    ASSERT_FALSE(Exists(files[0]));

    const wxString folder = m_volumes.Path() + "/shown";
    EXPECT_EQ(folder, folders->GetPath()) << "the view stays at the file's folder";
    std::set<std::string> listed;
    wxTreeCtrl* view = folders->GetTreeCtrl();
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = view->GetFirstChild(view->GetSelection(), cookie); item.IsOk();
         item = view->GetNextChild(view->GetSelection(), cookie))
        listed.insert(view->GetItemText(item).ToStdString());
    EXPECT_EQ(std::set<std::string>{"stays.txt"}, listed);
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
            if (!Exists(m_volumes.Path() + "/" + file.path))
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
        unexpected.push_back(dialog->GetTitle().ToStdString());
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
                (isGroup || file == selected ? named : others).insert(Tree()->GetItemText(file).ToStdString());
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
            if (chance(50))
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
    const std::size_t size = std::to_string(number % 50).size();
    EXPECT_EQ(wxString::Format("%zu files, %zu bytes in copies", files, (files - 1) * size), DetailText(1));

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
        EXPECT_TRUE(shown.EndsWith("/" + name)) << when << ": " << shown;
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

// A type whose program runs only in a terminal (a terminal editor) is opened
// in the user's terminal, with the path as one argument; with no terminal to
// be had, a box says so.
TEST_F(FileActionsTest, OpenStartsATerminalProgramInTheUsersTerminal)
{
    const auto files = Copies("t", {"we\"ird notes.log", "plain.log"}, "to edit");
    SearchAndWait();
    const wxString record = wxString(getenv("SAMEFOLD_TEST_RECORD"));
    const std::string editor = getenv("SAMEFOLD_TEST_EDITOR");
    const std::string recorder = wxFileName(record).GetPath().ToStdString() + "/recorder";
    ASSERT_TRUE(wxFileExists(recorder)) << "the test main registers a terminal editor for .log";
    Select(files[0]);
    {
        ScopedEnvironment terminal("TERMINAL", recorder);
        wxRemoveFile(record);
        Command(ID_OPEN_FILE);
        EXPECT_EQ("-e" + std::string(1, '\0') + editor + '\0' + std::string(files[0].fn_str()) + '\0',
                  Recorded(record));
    }
    {
        ScopedEnvironment terminal("TERMINAL", std::nullopt);
        TempDir empty;
        ScopedEnvironment path("PATH", empty.Path().ToStdString());
        wxTEST_DIALOG(Command(ID_OPEN_FILE),
                      ExpectMessage(files[0] + " could not be opened.\n\nIts program, " + editor +
                                        ", runs in a terminal, and no terminal program was found (the TERMINAL "
                                        "environment variable, x-terminal-emulator or xterm).",
                                    "Samefold", wxOK | wxICON_ERROR));
    }
}

// A type no program of the toolkit's opens goes to the desktop's opener;
// when that finds nothing, or the file is gone, a box names the file.
TEST_F(FileActionsTest, OpenSaysSoWhenNothingCanOpenTheFile)
{
    const auto files = Copies("n", {"data one.sfnone", "data two.sfnone"}, "no type");
    SearchAndWait();
    const wxString record = wxString(getenv("SAMEFOLD_TEST_RECORD"));
    const std::string recorder = wxFileName(record).GetPath().ToStdString() + "/recorder";
    TempDir bin;
    const wxString opener = bin.File("xdg-open", "");
    ScopedEnvironment path("PATH", bin.Path().ToStdString() + ":" + getenv("PATH"));
    const auto openerDoes = [&](const std::string& body) {
        std::ofstream(opener.fn_str()) << "#!/bin/sh\n" << body << "\n";
        chmod(opener.fn_str(), 0755);
    };
    Select(files[0]);

    openerDoes("exec " + recorder + " \"$@\"");
    wxRemoveFile(record);
    Command(ID_OPEN_FILE);
    EXPECT_EQ(std::string(files[0].fn_str()) + '\0', Recorded(record));
    Pump(200);

    // The desktop's opener says that no program can open it.
    openerDoes("exit 3");
    bool said = false;
    wxTEST_DIALOG(Command(ID_OPEN_FILE); PumpUntil([&] { return said; }, 5000),
                  ExpectDialog<wxMessageDialog>([&](wxMessageDialog* box) {
                      said = true;
                      EXPECT_EQ(files[0] + " could not be opened.\n\nNo program on this computer is set to open "
                                           "files of this type.",
                                box->GetMessage());
                      EXPECT_EQ("Samefold", box->GetTitle());
                  }, wxID_OK));
    EXPECT_TRUE(said);

    ASSERT_TRUE(wxRemoveFile(files[0]));
    wxTEST_DIALOG(Command(ID_OPEN_FILE), ExpectMessage(files[0] + " could not be opened.\n\nThe file is no longer "
                                                                  "there.",
                                                       "Samefold", wxOK | wxICON_ERROR));
}
