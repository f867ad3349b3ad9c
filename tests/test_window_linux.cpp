// The window tests that rest on Linux: task limits and a full disk during a
// search, an immutable file, symbolic links, and opening through desktop
// entries and terminals. The rest of the window tests are shared with
// Windows (test_search_window.cpp, test_file_actions.cpp).
#include "FileActionsFixture.h"
#include "DeepPaths.h"
#include "TaskLimit.h"

#include <wx/filename.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

// Names in a place that Windows would not take: double quotes, a dollar
// sign. (Not a backslash: the toolkit's folder view reads one as a separator
// and cannot go to such a folder.)
std::vector<Places> SystemPlaces()
{
    return {{"Awkward", {"we\"ird 'quotes'", "100% & $HOME", "more/f\xC3\xBCr \xC3\xBCnicode"}}};
}

int BusySearchFiles()
{
    return 8000;
}

bool HiddenRootSelectable()
{
    return true;
}

namespace {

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

}  // namespace

TEST_F(WindowTest, ASearchThatCannotStartItsThreadsSaysSo)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a task group needs root";
    m_volumes.File("a", "pair");
    m_volumes.File("b", "pair");
    {
        TaskLimit limit;
        if (!limit.Made())
            GTEST_SKIP() << "no task groups here";
        // The search's own thread may start; the threads it needs after it may not.
        ASSERT_TRUE(limit.AllowMore(1));
        const wxString message = EarlyEndBox([this] { StartSearchOfAllVolumes(); });
        limit.Lift();
        EXPECT_TRUE(message.Contains("could not be started") ||
                    message.StartsWith("The search ended early: the system would not let it start another thread."))
            << message;
    }
    Pump(50);
    EXPECT_EQ("Spt", SearchCommands());
    SearchAndWait(Report(1, 2));
}


// The store on a file system that fills up during the search: the search
// ends, and the user hears why before the counts of what was recorded.
TEST_F(WindowTest, FullDiskEndsTheSearchWithABoxBeforeTheReport)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    Command(ID_QUIT);
    ASSERT_TRUE(PumpUntil([this] { return !WindowAlive(); }));
    const wxString small = m_programDir.Dir("small");
    ASSERT_EQ(0, mount("tmpfs", small.fn_str(), "tmpfs", 0, "size=256k")) << "mount";
    struct Unmount {
        wxString path;
        ~Unmount() { umount2(path.fn_str(), MNT_DETACH); }
    } unmount{small};
    WindowsSamefold::SetProgramDirectory(small);
    ManyFiles(m_volumes, "many", 4000, 4000);
    OpenWindow();
    ASSERT_TRUE(m_window->DatabaseOpened());

    StartSearchOfAllVolumes();
    std::vector<wxString> titles, messages;
    const auto collect = [&](wxMessageDialog* box) {
        titles.push_back(box->GetTitle());
        messages.push_back(box->GetMessage());
    };
    wxTEST_DIALOG(PumpUntil([&] { return titles.size() == 1; }, 30000), ExpectDialog<wxMessageDialog>(collect, wxID_OK));
    ASSERT_EQ(1u, titles.size()) << "one box, which names the reason instead of the usual counts";
    EXPECT_EQ("Samefold", titles[0]);
    EXPECT_TRUE(messages[0].StartsWith("The search ended early: its results could not be written.\n"))
        << messages[0];
    EXPECT_TRUE(messages[0].Contains("full")) << messages[0];
    EXPECT_TRUE(messages[0].Contains("Until then it found")) << messages[0];
    Pump(50);
    EXPECT_EQ("Spt", SearchCommands());

    Command(ID_QUIT);
    ASSERT_TRUE(PumpUntil([this] { return !WindowAlive(); }));
}

TEST_F(FileActionsTest, GroupMemberThatCannotBeRemovedStaysAlone)
{
    const auto files = Copies("g", {"m1", "m2", "m3"}, "protected group");
    SearchAndWait();
    const wxTreeItemId group = GroupOf(files[0]);
    std::vector<wxString> members;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId file = Tree()->GetFirstChild(group, cookie); file.IsOk(); file = Tree()->GetNextChild(group, cookie))
        members.push_back(Label(file));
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


// A copy replaced by a symbolic link to the file kept holds its bytes, but
// removing it would remove no copy: it stays, with a box.
TEST_F(FileActionsTest, DeleteCopiesLeavesALinkToTheKeptFile)
{
    const auto files = Copies("s", {"z1", "z2", "z3"}, "same bytes here");
    SearchAndWait(Report(1, 3));
    ASSERT_TRUE(wxRemoveFile(files[1]));
    ASSERT_EQ(0, symlink(files[0].fn_str(), files[1].fn_str()));
    Select(files[0]);
    wxTEST_DIALOG(Command(ID_DELETE_COPIES),
                  ExpectMessage(files[1] +
                                    " was not deleted: it changed since the search (something that is not a file "
                                    "stands at its name).",
                                "Samefold", wxOK | wxICON_ERROR));
    EXPECT_TRUE(Exists(files[0]) && Exists(files[1]));
    EXPECT_FALSE(Exists(files[2]));
}

// Names that are not valid UTF-8 (Latin-1 here) are searched and shown
// like any other: the tree and the details panel give the search's text of
// the path, the folder view goes to it, and the program that opens the file
// gets the file's own bytes. A name with no text at all is counted in the
// status bar, named in its tooltip.
TEST_F(FileActionsTest, ANameThatIsNotUtf8IsShownDetailedAndOpened)
{
    const std::string volume = platform::PathBytes(m_volumes.Path());
    const std::string folder = volume + "/d\xe9j\xe0";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    const std::string bytes[] = {folder + "/caf\xe9.doc", volume + "/copie de caf\xe9.doc"};
    for (const std::string& path : bytes)
        std::ofstream(path, std::ios::binary) << "Latin-1 named";
    // In a folder of its own, which the folder view does not open: the
    // toolkit's listing would hand the text drawing an invalid label.
    ASSERT_EQ(0, mkdir((volume + "/other").c_str(), 0755));
    std::ofstream(volume + "/other/x\xed\xa0\x80.doc", std::ios::binary) << "Latin-1 named";
    wxString paths[2];
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(platform::PathText(bytes[i], paths[i]));
    SearchAndWait(Report(1, 2));
    const wxTreeItemId group = GroupOf(paths[0]);
    ASSERT_TRUE(group.IsOk());
    EXPECT_EQ(group, GroupOf(paths[1]));
    EXPECT_EQ(paths[0], Tree()->GetItemText(Node(paths[0])));
    EXPECT_TRUE(Status(1).Contains("1 file or folder could not be read")) << Status(1);
    const wxString tip = Visible(m_window->GetStatusBar()->GetToolTipText());
    EXPECT_TRUE(tip.StartsWith("Skipped \"x\\xED\\xA0\\x80.doc\"") && tip.Contains("not valid UTF-8")) << tip;

    const wxString record = RecordFile();
    for (int i = 0; i < 2; ++i) {
        Select(paths[i]);
        EXPECT_EQ(paths[i], ShownName());
        EXPECT_EQ("13 bytes", DetailText(1));
        EXPECT_TRUE(DetailText(2).Matches("20\?\?-*-* *:*:*")) << DetailText(2);
        EXPECT_EQ(paths[i], Find<wxGenericDirCtrl>(ID_DIRCTRL)->GetPath()) << "the folder view goes to the file";
        wxRemoveFile(record);
        Command(ID_OPEN_FILE);
        EXPECT_EQ(bytes[i] + '\0', Recorded(record));
    }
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


// Paths of 5,000 bytes are found and grouped, so every action reaches them:
// Delete Copies removes a real copy there, and Delete File removes a file
// there, never taking a file that is there for one that is gone.
TEST_F(FileActionsTest, ActionsReachFilesBeyondThePathLimit)
{
    const wxString deep = MakeDeepFolder(m_volumes.Path(), 25);
    ASSERT_GT(deep.length(), 4900u);
    for (const char* name : {"kept.txt", "copy.txt", "other.txt"})
        ASSERT_TRUE(WriteDeep(deep, name, "deep bytes"));
    // A file with one copy beside it, so that it is grouped too.
    ASSERT_TRUE(WriteDeep(deep, "lone.txt", "lone"));
    ASSERT_TRUE(WriteDeep(deep, "lone pair.txt", "lone"));
    SearchAndWait(Report(2, 5));
    const wxString kept = deep + "/kept.txt", copy = deep + "/copy.txt", other = deep + "/other.txt",
                   lone = deep + "/lone.txt";
    Select(kept);
    Command(ID_DELETE_COPIES);
    EXPECT_TRUE(Exists(kept));
    EXPECT_FALSE(Exists(copy));
    EXPECT_FALSE(Exists(other));
    EXPECT_EQ(1u, Tree()->GetChildrenCount(GroupOf(kept), false));

    Select(lone);
    Command(ID_DELETE_FILE);
    EXPECT_FALSE(Exists(lone));
    EXPECT_TRUE(Exists(deep + "/lone pair.txt"));
    const std::string clean = "rm -rf '" + platform::PathBytes(m_volumes.Path()) + "'/level*";
    EXPECT_EQ(0, std::system(clean.c_str()));
}
