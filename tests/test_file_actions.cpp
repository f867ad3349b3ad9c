// The details panel and the file actions on the results of a real search.
#include "WindowFixture.h"

#include "platform/Removal.h"

#include <wx/dirctrl.h>
#include <wx/filefn.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <fstream>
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
};

// A file that the program cannot remove even as root.
class Undeletable {
public:
    explicit Undeletable(const wxString& path) : m_path(path)
    {
        m_immutable = wxExecute("chattr +i \"" + path + "\"", wxEXEC_SYNC) == 0;
        if (!m_immutable) {
            // No immutable flag here: a folder in its place cannot be removed as a file.
            wxRemoveFile(path);
            wxMkdir(path);
            wxMkdir(path + "/keep");
        }
    }
    ~Undeletable()
    {
        if (m_immutable)
            wxExecute("chattr -i \"" + m_path + "\"", wxEXEC_SYNC);
    }

private:
    wxString m_path;
    bool m_immutable = false;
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

    // A group changes nothing.
    Tree()->SelectItem(GroupOf(paths[0]));
    EXPECT_EQ(paths[1], DetailText(0));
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
                                                         "Are you shure?", wxYES_NO | wxICON_QUESTION, wxID_NO));
    for (const wxString& path : files)
        EXPECT_TRUE(Exists(path));
    EXPECT_EQ(4u, TreeLines().size());

    wxTEST_DIALOG(Command(ID_DELETE_FILE), ExpectMessage("Do you want delete all files in this group?",
                                                         "Are you shure?", wxYES_NO | wxICON_QUESTION, wxID_YES));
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
    Tree()->SelectItem(group);
    wxTEST_DIALOG(Command(ID_DELETE_FILE),
                  ExpectMessage("Do you want delete all files in this group?", "Are you shure?",
                                wxYES_NO | wxICON_QUESTION, wxID_YES),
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
    wxTEST_DIALOG(Command(ID_DELETE_COPIES),
                  ExpectMessage("This operation do not available for group", "Message", wxOK | wxICON_INFORMATION));
    for (const wxString& path : files)
        EXPECT_TRUE(Exists(path));
}

TEST_F(FileActionsTest, DeleteCopiesNeverRemovesTheLastRealCopy)
{
    const auto files = Copies("s", {"z1", "z2", "z3"}, "same bytes here");
    SearchAndWait();

    // The file to keep is gone: nothing may be removed.
    wxRemoveFile(files[0]);
    Select(files[0]);
    wxTEST_DIALOG(Command(ID_DELETE_COPIES),
                  ExpectDialog<wxMessageDialog>([&](wxMessageDialog* box) {
                      EXPECT_TRUE(box->GetMessage().Contains(files[0])) << box->GetMessage();
                      EXPECT_TRUE(box->GetMessage().StartsWith("Nothing was deleted")) << box->GetMessage();
                  }, wxID_OK));
    EXPECT_TRUE(Exists(files[1]) && Exists(files[2]));

    // Kept file present; one other changed since the search, one now a link to the kept file.
    std::ofstream(files[0].fn_str()) << "same bytes here";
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
