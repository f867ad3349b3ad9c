// The window tests that rest on Linux: task limits and a full disk during a
// search, an immutable file, symbolic links, and opening through the
// desktop's applications (the test main registers them) and terminals. The
// rest of the window tests are shared with Windows (test_search_window.cpp,
// test_file_actions.cpp).
#include "FileActionsFixture.h"
#include "DeepPaths.h"
#include "TaskLimit.h"

#include <wx/filename.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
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

namespace {

// The texts of the boxes shown while `act` runs, each answered.
std::vector<wxString> BoxesDuring(const std::function<void()>& act)
{
    std::vector<wxString> boxes;
    AnsweringHook hook([&](wxDialog* dialog) {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        boxes.push_back(box ? box->GetMessage() : "a dialog titled " + dialog->GetTitle());
        return wxID_OK;
    });
    act();
    return boxes;
}

}  // namespace

// A program that runs only in a terminal (a terminal editor) opens in a
// terminal with the path as one argument, or a box says why it did not;
// never neither. The terminals here take the command as one string after -e,
// which the program must not hand them as several words.
TEST_F(FileActionsTest, ATerminalProgramOpensInATerminalOrABoxSaysWhy)
{
    const auto files = Copies("t", {"we\"ird 'notes' 100%.log", "plain.log"}, "to edit");
    SearchAndWait();
    const wxString record = RecordFile();
    const wxString terminalRecord = record + ".terminal";
    const wxString standIn = wxFileName(record).GetPath() + "/terminal";
    ASSERT_TRUE(wxFileExists(standIn)) << "the test main makes a stand-in terminal";
    Select(files[0]);

    struct Case {
        const char* terminal;
        // GIO knows this terminal by name and starts programs in it.
        bool known;
    };
    const Case cases[] = {{"xfce4-terminal", true}, {"mate-terminal", true}, {"terminator", false}};
    for (const Case& c : cases) {
        TempDir bin;
        ASSERT_TRUE(wxCopyFile(standIn, bin.PathOf(c.terminal)));
        ScopedEnvironment terminal("TERMINAL", std::string(c.terminal));
        ScopedEnvironment path("PATH", bin.Path().ToStdString());
        wxRemoveFile(record);
        wxRemoveFile(terminalRecord);
        const std::vector<wxString> boxes = BoxesDuring([&] {
            Command(ID_OPEN_FILE);
            PumpUntil([&] { return wxFileExists(record); }, 10000);
        });
        if (boxes.empty()) {
            EXPECT_EQ(Argument(files[0]), Recorded(record)) << c.terminal << ": the program opens, or a box says why";
            EXPECT_TRUE(wxFileExists(terminalRecord)) << c.terminal << ": the program was started without a terminal";
        } else {
            EXPECT_FALSE(c.known) << c.terminal << ": " << boxes[0];
            EXPECT_EQ(1u, boxes.size()) << c.terminal;
            EXPECT_TRUE(boxes[0].StartsWith(files[0] + " could not be opened.\n\nIts program, Samefold test editor, "))
                << boxes[0];
            EXPECT_FALSE(wxFileExists(record)) << c.terminal;
        }
    }

    // No terminal at all.
    TempDir empty;
    ScopedEnvironment terminal("TERMINAL", std::nullopt);
    ScopedEnvironment path("PATH", empty.Path().ToStdString());
    const std::vector<wxString> boxes = BoxesDuring([&] { Command(ID_OPEN_FILE); });
    ASSERT_EQ(1u, boxes.size());
    EXPECT_TRUE(boxes[0].StartsWith(files[0] + " could not be opened.\n\nIts program, Samefold test editor, could not "
                                                "be started"))
        << boxes[0];
}

// A desktop entry that puts the file code inside a shell string would read
// the file's name as part of its command. It is never given one: another
// program registered for the type opens the file, or a box names the entry.
TEST_F(FileActionsTest, AFileNameNeverRunsACommandOfItsOwn)
{
    TempDir here;
    WorkingDirectory cwd(here.Path());
    const auto rtf = Copies("r", {"x';touch pwn1;'.rtf", "y$(touch pwn1).rtf"}, "rich text");
    const auto unsafeOnly = Copies("u", {"x';touch pwn1;'.sfunsafe", "y$(touch pwn1).sfunsafe"}, "unsafe only");
    SearchAndWait(Report(2, 4));
    const wxString record = RecordFile();

    for (const wxString& path : rtf) {
        wxRemoveFile(record);
        Select(path);
        Command(ID_OPEN_FILE);
        EXPECT_EQ(Argument("--safe") + Argument(path), Recorded(record)) << "the safe viewer opens " << path;
    }
    for (const wxString& path : unsafeOnly) {
        Select(path);
        wxTEST_DIALOG(Command(ID_OPEN_FILE),
                      ExpectMessage(path + " could not be opened.\n\nThe program set to open files of this type, "
                                           "Samefold unsafe viewer, cannot be given a file name safely.",
                                    "Samefold", wxOK | wxICON_ERROR));
    }
    EXPECT_TRUE(FilesBelow(here.Path()).empty()) << "a file name ran a command";
    EXPECT_FALSE(wxFileExists(m_volumes.PathOf("r/pwn1")) || wxFileExists(m_volumes.PathOf("u/pwn1")));
}

// The path reaches the program as one argument, byte for byte, whatever it
// holds: quotes, blanks, percent signs and field codes, shell syntax.
TEST_F(FileActionsTest, OpenHandsAnyNameOnAsOneArgument)
{
    TempDir here;
    WorkingDirectory cwd(here.Path());
    const auto files = Copies("w",
                              {"it's \"quoted\"  twice.doc", "100% %f %U %%u %i %k.doc", "$(touch pwn2) `touch pwn3`; |x.doc",
                               "-n & \\ back.doc", "tab\there.doc"},
                              "same words");
    SearchAndWait(Report(1, 5));
    const wxString record = RecordFile();
    for (const wxString& path : files) {
        wxRemoveFile(record);
        Select(path);
        Command(ID_OPEN_FILE);
        EXPECT_EQ(Argument(path), Recorded(record)) << path;
    }
    EXPECT_TRUE(FilesBelow(here.Path()).empty()) << "a file name ran a command";
}

// Enter, Space and a double click on a file row open the file, as Open File
// does; on a group row they open nothing.
TEST_F(FileActionsTest, ActivatingAFileRowOpensIt)
{
    const auto files = Copies("k", {"first.doc", "second.doc"}, "activated");
    SearchAndWait();
    const wxString record = RecordFile();
    wxTreeCtrl* tree = Tree();
    enum class How { Enter, Space, DoubleClick };
    const auto activate = [&](const wxTreeItemId& row, How how) {
        tree->SelectItem(row);
        tree->EnsureVisible(row);
        if (how == How::DoubleClick) {
            wxRect rect;
            ASSERT_TRUE(tree->GetBoundingRect(row, rect, true));
            wxMouseEvent click(wxEVT_LEFT_DCLICK);
            click.SetPosition(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
            click.SetEventObject(tree);
            tree->GetEventHandler()->ProcessEvent(click);
        } else {
            wxKeyEvent key(wxEVT_CHAR);
            key.m_keyCode = how == How::Enter ? WXK_RETURN : WXK_SPACE;
            key.m_uniChar = how == How::Enter ? WXK_RETURN : WXK_SPACE;
            key.SetEventObject(tree);
            tree->GetEventHandler()->ProcessEvent(key);
        }
    };
    for (How how : {How::Enter, How::Space, How::DoubleClick}) {
        const wxTreeItemId row = Node(files[how == How::Space ? 1 : 0]);
        wxRemoveFile(record);
        activate(row, how);
        EXPECT_EQ(Argument(Label(row)), Recorded(record)) << static_cast<int>(how);

        wxRemoveFile(record);
        activate(tree->GetItemParent(row), how);
        Pump(300);
        EXPECT_FALSE(wxFileExists(record)) << "a group row opened something, " << static_cast<int>(how);
    }
}

// A type no program is set for goes to the desktop's opener, with the path
// as one argument; when that finds nothing, or there is no opener, or the
// file is gone, a box names the file.
TEST_F(FileActionsTest, OpenSaysSoWhenNothingCanOpenTheFile)
{
    const auto files = Copies("n", {"data one.sfnone", "data two.sfnone"}, "no type");
    SearchAndWait();
    const wxString record = RecordFile();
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
    EXPECT_EQ(Argument(files[0]), Recorded(record));
    Pump(200);

    // The desktop's opener says that no program can open it, or fails.
    struct Ending {
        const char* body;
        const char* reason;
    };
    const Ending endings[] = {
        {"exit 3", "No program on this computer is set to open files of this type."},
        {"exit 4", "The desktop found no program for files of this type, or the program it chose failed."},
    };
    for (const Ending& ending : endings) {
        openerDoes(ending.body);
        bool said = false;
        wxTEST_DIALOG(Command(ID_OPEN_FILE); PumpUntil([&] { return said; }, 5000),
                      ExpectDialog<wxMessageDialog>([&](wxMessageDialog* box) {
                          said = true;
                          EXPECT_EQ(files[0] + " could not be opened.\n\n" + ending.reason, box->GetMessage());
                          EXPECT_EQ("Samefold", box->GetTitle());
                      }, wxID_OK));
        EXPECT_TRUE(said) << ending.body;
    }

    // No opener at all.
    {
        TempDir empty;
        ScopedEnvironment nothing("PATH", empty.Path().ToStdString());
        wxTEST_DIALOG(Command(ID_OPEN_FILE),
                      ExpectMessage(files[0] + " could not be opened.\n\nNo program on this computer is set to open "
                                               "files of this type.",
                                    "Samefold", wxOK | wxICON_ERROR));
    }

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
