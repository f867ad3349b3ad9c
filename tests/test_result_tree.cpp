// The result tree's answer to "what is selected", and where the selection
// goes when files are removed, on the system's own tree control (the generic
// one under GTK, the native one on Windows). The commands act on whatever
// this says, so a wrong answer deletes the wrong files.
#include "GuiTestSupport.h"

#include "results/ResultTree.h"

#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/treectrl.h>

#include <map>
#include <memory>
#include <string>

namespace {

class ResultTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "tree", wxDefaultPosition, wxSize(400, 300));
        // The main window's style: the root is hidden.
        m_tree = new wxTreeCtrl(m_frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_ROW_LINES | wxTR_HIDE_ROOT);
        auto* images = new wxImageList(16, 16, true, 1);
        wxImage blank(16, 16);
        images->Add(wxBitmap(blank));
        m_tree->AssignImageList(images);
        m_tree->AddRoot("Root");
        m_results = std::make_unique<ResultTree>(m_tree, 0);
        m_frame->Show();
        Pump(20);
    }

    void TearDown() override
    {
        m_results.reset();
        m_frame->Destroy();
        Pump(20);
    }

    // Groups of files named "<group letter><n>", group numbers from 1.
    void AddGroups(const std::vector<int>& sizes)
    {
        int number = 0;
        for (int size : sizes) {
            const std::string letter(1, static_cast<char>('a' + number++));
            m_results->AddNewGroup(letter + "1", number, File(letter + "1"), File(letter + "2"));
            for (int n = 3; n <= size; ++n)
                m_results->AddToGroup(number, File(letter + std::to_string(n)));
        }
        Pump(20);
    }

    static RecordedFile File(const std::string& name)
    {
        RecordedFile file;
        file.path = "/volume/" + name;
        return file;
    }

    // The node of the file `name`, or of the group when `name` is one letter.
    wxTreeItemId Node(const std::string& name) const
    {
        wxTreeItemIdValue groups;
        for (wxTreeItemId group = m_tree->GetFirstChild(m_tree->GetRootItem(), groups); group.IsOk();
             group = m_tree->GetNextChild(m_tree->GetRootItem(), groups)) {
            if (m_tree->GetItemText(group) == name + "1" && name.size() == 1)
                return group;
            for (const wxTreeItemId& file : m_results->FilesOf(group))
                if (m_results->FileOf(file).path == File(name).path)
                    return file;
        }
        ADD_FAILURE() << "no node " << name;
        return wxTreeItemId();
    }

    // What the selection names, after the toolkit has had its idle time
    // (when the generic tree selects the hidden root by itself).
    std::string Selection()
    {
        Pump(20);
        const TreeSelection selection = m_results->Selected();
        switch (selection.kind) {
        case TreeSelection::Kind::Nothing:
            return "nothing";
        case TreeSelection::Kind::Group:
            return "group " + m_tree->GetItemText(selection.item).ToStdString();
        case TreeSelection::Kind::File:
            return m_results->FileOf(selection.item).path.ToStdString();
        }
        return "?";
    }

    // "a1 a2 | b1 b2": the files left, group by group.
    std::string Files() const
    {
        std::string text;
        wxTreeItemIdValue groups;
        for (wxTreeItemId group = m_tree->GetFirstChild(m_tree->GetRootItem(), groups); group.IsOk();
             group = m_tree->GetNextChild(m_tree->GetRootItem(), groups)) {
            if (!text.empty())
                text += " |";
            for (const wxTreeItemId& file : m_results->FilesOf(group))
                text += " " + m_results->FileOf(file).path.AfterLast('/').ToStdString();
        }
        return text;
    }

    wxFrame* m_frame = nullptr;
    wxTreeCtrl* m_tree = nullptr;
    std::unique_ptr<ResultTree> m_results;
};

TEST_F(ResultTreeTest, TheHiddenRootAndAnEmptyTreeAreNoSelection)
{
    EXPECT_EQ("nothing", Selection()) << "an empty tree";
    AddGroups({2});
    // The generic tree (GTK) selects the hidden root by itself once nothing
    // is selected; the native one (Windows) leaves no selection.
    m_tree->Unselect();
    EXPECT_EQ("nothing", Selection()) << "the root itself";
    m_tree->SelectItem(Node("a2"));
    EXPECT_EQ("/volume/a2", Selection());
    m_tree->SelectItem(Node("a"));
    EXPECT_EQ("group a1", Selection());
    // A new search empties the tree under a selection.
    m_results->Clear();
    EXPECT_EQ("nothing", Selection());
    // A node without this tree's data is not acted on.
    const wxTreeItemId stranger = m_tree->AppendItem(m_tree->GetRootItem(), "stranger");
    m_tree->SelectItem(stranger);
    EXPECT_EQ("nothing", Selection());
}

TEST_F(ResultTreeTest, RemovedFilesNeverPassTheSelectionToAnotherCopy)
{
    struct Case {
        const char* what;
        std::vector<int> groups;
        std::string selected;
        std::vector<std::string> removed;
        std::string selectionAfter;
        std::string filesAfter;
    };
    const Case cases[] = {
        {"Delete File in a group of three", {3, 2}, "a2", {"a2"}, "group a1", " a1 a3 | b1 b2"},
        {"Delete File leaves one copy", {2}, "a1", {"a1"}, "group a1", " a2"},
        {"a selected file goes with the rest of its group", {2, 2}, "a2", {"a1", "a2"}, "nothing", " b1 b2"},
        {"the last group goes", {2}, "a", {"a1", "a2"}, "nothing", ""},
        {"a group among others goes", {2, 2, 2}, "b", {"b1", "b2"}, "nothing", " a1 a2 | c1 c2"},
        {"a group keeps a file that would not go", {3}, "a", {"a1", "a3"}, "group a1", " a2"},
        {"Delete Copies keeps the selected file", {4}, "a3", {"a1", "a2", "a4"}, "/volume/a3", " a3"},
        {"another group's files go", {2, 2}, "a1", {"b1", "b2"}, "/volume/a1", " a1 a2"},
    };
    for (const Case& c : cases) {
        m_results->Clear();
        AddGroups(c.groups);
        m_tree->SelectItem(Node(c.selected));
        ASSERT_NE("nothing", Selection()) << c.what;
        std::vector<wxTreeItemId> removed;
        for (const std::string& name : c.removed)
            removed.push_back(Node(name));
        m_results->RemoveFiles(removed);
        EXPECT_EQ(c.selectionAfter, Selection()) << c.what;
        EXPECT_EQ(c.filesAfter, Files()) << c.what;
    }
}

TEST_F(ResultTreeTest, GroupNumbersOfAnEmptiedOrEarlierTreeAreForgotten)
{
    AddGroups({2, 2});
    m_results->RemoveFiles({Node("a1"), Node("a2")});
    m_results->AddToGroup(1, File("late"));
    EXPECT_EQ(" b1 b2", Files()) << "a file found later joins no deleted group";
    m_results->Clear();
    m_results->AddToGroup(2, File("late"));
    EXPECT_EQ("", Files()) << "no file lands under a group of an earlier search";
}

TEST_F(ResultTreeTest, EachFileNodeGivesBackTheFileAsRecorded)
{
    // What the commands delete comes from here: path and identity together,
    // whatever the path holds, and nothing for a node that is no file.
    const auto file = [](const wxString& path, std::uint64_t inode, bool known) {
        RecordedFile recorded;
        recorded.path = path;
        recorded.identity.facts.id = {7, inode};
        recorded.identity.facts.size = inode * 10;
        recorded.identity.facts.modified = static_cast<std::int64_t>(inode) * 100;
        recorded.identity.facts.changed = static_cast<std::int64_t>(inode) * 1000;
        recorded.identity.facts.born = static_cast<std::int64_t>(inode) * 10000;
        recorded.identity.folder = {7, inode + 1};
        recorded.identity.known = known;
        return recorded;
    };
    const RecordedFile files[] = {
        file(wxString::FromUTF8("/v/\xc3\xa9t\xc3\xa9 \"100%\"/\xf0\x9f\x93\x81.png"), 11, true),
        file("/v/no identity", 0, false),
        file(wxString(), 0, false),
        file("/v/third", 33, true),
    };
    m_results->AddNewGroup("first.png", 1, files[0], files[1]);
    m_results->AddToGroup(1, files[2]);
    m_results->AddToGroup(1, files[3]);
    wxTreeItemIdValue cookie;
    const wxTreeItemId group = m_tree->GetFirstChild(m_tree->GetRootItem(), cookie);
    const std::vector<wxTreeItemId> nodes = m_results->FilesOf(group);
    ASSERT_EQ(4u, nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const RecordedFile back = m_results->FileOf(nodes[i]);
        EXPECT_EQ(files[i].path, back.path) << i;
        EXPECT_EQ(files[i].path, m_tree->GetItemText(nodes[i])) << i;
        EXPECT_EQ(files[i].identity.known, back.identity.known) << i;
        EXPECT_TRUE(platform::Unchanged(files[i].identity.facts, back.identity.facts)) << i;
        EXPECT_TRUE(files[i].identity.folder == back.identity.folder) << i;
    }
    EXPECT_TRUE(m_results->FileOf(group).path.empty());
    EXPECT_TRUE(m_results->FileOf(m_tree->GetRootItem()).path.empty());
}

}  // namespace
