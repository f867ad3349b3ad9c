// Start-up and the main window as the user first sees it.
#include "WindowFixture.h"

#include "mainwindow/Pictures.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/wxsqlite3.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <utility>

namespace {

const int kToolsWithPictures[] = {ID_TOOL_START, ID_TOOL_PAUSE, ID_TOOL_STOP, ID_TOOL_OPEN, ID_TOOL_DELETE,
                                  ID_TOOL_DELETE_COPIES, ID_TOOL_HELP};

// A tool picture that was drawn, not the fully transparent stand-in.
bool ShowsAPicture(const wxBitmap& bitmap)
{
    const wxImage image = bitmap.ConvertToImage();
    if (!image.IsOk() || !image.HasAlpha())
        return image.IsOk();
    const unsigned char* alpha = image.GetAlpha();
    return std::any_of(alpha, alpha + image.GetWidth() * image.GetHeight(), [](unsigned char a) { return a != 0; });
}

std::vector<std::string> MenuLabels(const wxMenu* menu)
{
    std::vector<std::string> labels;
    for (const wxMenuItem* item : menu->GetMenuItems())
        labels.push_back(item->IsSeparator() ? "-" : item->GetItemLabel().ToStdString());
    return labels;
}

// Pixels of two pictures of one size, alpha included.
bool SamePixels(const wxImage& a, const wxImage& b)
{
    if (a.GetSize() != b.GetSize() || a.HasAlpha() != b.HasAlpha())
        return false;
    const size_t pixels = static_cast<size_t>(a.GetWidth()) * a.GetHeight();
    return std::equal(a.GetData(), a.GetData() + 3 * pixels, b.GetData()) &&
           (!a.HasAlpha() || std::equal(a.GetAlpha(), a.GetAlpha() + pixels, b.GetAlpha()));
}

}  // namespace

TEST_F(WindowTest, FreshWindowHasItsMenusToolsAndIdleState)
{
    const wxMenuBar* bar = m_window->GetMenuBar();
    ASSERT_EQ(3u, bar->GetMenuCount());
    EXPECT_EQ("File", bar->GetMenuLabelText(0));
    EXPECT_EQ("Search", bar->GetMenuLabelText(1));
    EXPECT_EQ("Help", bar->GetMenuLabelText(2));
    EXPECT_EQ((std::vector<std::string>{"Open File", "Delete File", "Delete Copies", "-", "Quit\tAlt+F4"}),
              MenuLabels(bar->GetMenu(0)));
    EXPECT_EQ((std::vector<std::string>{"Start Search", "Pause Search", "Stop Search"}), MenuLabels(bar->GetMenu(1)));
    EXPECT_EQ((std::vector<std::string>{"Help\tF1", "-", "About"}), MenuLabels(bar->GetMenu(2)));

    const wxToolBar* tools = m_window->GetToolBar();
    ASSERT_EQ(9u, tools->GetToolsCount());
    std::vector<std::string> labels;
    for (size_t i = 0; i < tools->GetToolsCount(); ++i) {
        const wxToolBarToolBase* tool = tools->GetToolByPos(static_cast<int>(i));
        labels.push_back(tool->IsSeparator() ? "-" : tool->GetLabel().ToStdString());
    }
    EXPECT_EQ((std::vector<std::string>{"Start", "Pause", "Stop", "-", "Open", "Delete", "Del Copies", "-", "Help"}),
              labels);
    for (int id : {ID_TOOL_OPEN, ID_TOOL_DELETE, ID_TOOL_DELETE_COPIES, ID_TOOL_HELP})
        EXPECT_TRUE(tools->GetToolEnabled(id)) << id;

    EXPECT_EQ("Spt", SearchCommands());
    EXPECT_FALSE(Tree()->IsShown());
    EXPECT_FALSE(Find<wxTextCtrl>(ID_LOG_TEXT)->IsShown());
    EXPECT_EQ("", m_window->GetStatusBar()->GetStatusText(0));
    for (int id : kToolsWithPictures)
        EXPECT_TRUE(ShowsAPicture(tools->FindById(id)->GetNormalBitmap())) << id;
}

TEST_F(WindowTest, LoadPictureKnowsOnlyItsOwnNamesInTheirOwnCase)
{
    EXPECT_TRUE(WindowsSamefold::LoadPicture("toolbarico/start.png").IsOk());
    EXPECT_TRUE(WindowsSamefold::LoadPicture("samefoldlogo.png").IsOk());
    EXPECT_FALSE(WindowsSamefold::LoadPicture("toolbarico/Start.png").IsOk());
    EXPECT_FALSE(WindowsSamefold::LoadPicture("SameFoldLogo.png").IsOk());
    EXPECT_FALSE(WindowsSamefold::LoadPicture("toolbarico/other.png").IsOk());
}

// On a screen scaled to 150% or 200% every tool shows its picture rendered
// at that size, not its normal picture blown up.
TEST_F(WindowTest, ToolsCarryTheirPicturesRenderedForScaledScreens)
{
    const wxToolBar* tools = m_window->GetToolBar();
    EXPECT_EQ(wxSize(60, 40), tools->GetToolBitmapSize());
    const char* const names[] = {"start", "pause", "stop", "open", "delete_item", "delete_copies", "help"};
    for (size_t i = 0; i < std::size(kToolsWithPictures); ++i) {
        const wxBitmapBundle bundle = tools->FindById(kToolsWithPictures[i])->GetNormalBitmapBundle();
        EXPECT_EQ(wxSize(60, 40), bundle.GetDefaultSize()) << names[i];
        for (const auto& [suffix, size] : {std::make_pair("@1.5x.png", wxSize(90, 60)),
                                           std::make_pair("@2x.png", wxSize(120, 80))}) {
            SCOPED_TRACE(testing::Message() << names[i] << suffix);
            const wxImage rendering(m_programDir.Path() + "/toolbarico/" + names[i] + suffix, wxBITMAP_TYPE_PNG);
            ASSERT_TRUE(rendering.IsOk());
            EXPECT_TRUE(SamePixels(rendering, bundle.GetBitmap(size).ConvertToImage()));
        }
    }
}

// A rendering beside a picture that is not twice its size is no double
// rendering: the picture is scaled instead. A picture's bundle is no more
// than its picture where there is none.
TEST_F(WindowTest, OnlyARenderingOfTwiceTheSizeJoinsAPicture)
{
    const wxString logo = m_programDir.Path() + "/samefoldlogo@2x.png";
    ASSERT_TRUE(wxImage(logo, wxBITMAP_TYPE_PNG).IsOk());
    EXPECT_EQ(wxSize(128, 128), LoadProgramBundle("samefoldlogo.png").GetBitmap(wxSize(128, 128)).GetSize());
    // Smaller than the picture: taken for it, it would shrink the logo.
    ASSERT_TRUE(wxImage(32, 32).SaveFile(logo, wxBITMAP_TYPE_PNG));
    const wxBitmapBundle scaled = LoadProgramBundle("samefoldlogo.png");
    EXPECT_EQ(wxSize(64, 64), scaled.GetDefaultSize());
    EXPECT_EQ(wxSize(64, 64), scaled.GetBitmap(wxDefaultSize).GetSize());
    ASSERT_TRUE(wxRemoveFile(logo));
    EXPECT_TRUE(LoadProgramBundle("samefoldlogo.png").IsOk());
    EXPECT_FALSE(LoadProgramBundle("SameFoldLogo.png").IsOk());
}

TEST_F(WindowTest, DetailsPanelIsPinnedAt90PixelsAfterAPaint)
{
    auto* splitter = Find<wxSplitterWindow>(ID_HSPLITTER);
    ASSERT_TRUE(splitter);
    EXPECT_EQ("hSplitter", splitter->GetName());
    m_window->SetSize(wxSize(900, 700));
    splitter->SetSashPosition(40, true);
    // A real paint of the frame, as the toolkit sends it.
    m_window->Refresh();
    m_window->Update();
    Pump(100);
    EXPECT_EQ(splitter->GetSize().GetHeight() - 90, splitter->GetSashPosition());
    EXPECT_EQ(90, Find<wxWindow>(ID_DETAILS_PANEL)->GetSize().GetHeight());
}

TEST_F(WindowTest, MessagesLoggedLaterGoToTheHiddenLogAndOpenNoBox)
{
    wxLogError("Cannot read the folder \"/nowhere\".");
    wxLogWarning("A warning for the log.");
    Pump(50);
    const wxTextCtrl* log = Find<wxTextCtrl>(ID_LOG_TEXT);
    EXPECT_TRUE(log->GetValue().Contains("/nowhere")) << log->GetValue();
    EXPECT_FALSE(log->IsShown());
}

TEST_F(WindowTest, StartsWithAFreshDatabaseInTheProgramFolder)
{
    const wxString dbPath = m_programDir.Path() + "/cfconfig.db";
    ASSERT_TRUE(wxFileExists(dbPath));
    Command(ID_QUIT);
    ASSERT_TRUE(PumpUntil([this] { return WindowGone(); }));

    // Rows left by an earlier run never carry over.
    {
        wxSQLite3Database old;
        old.Open(dbPath);
        old.ExecuteUpdate("INSERT INTO fstat VALUES (NULL, 'h', '/old/path', 0, '...', '1')");
    }
    // Started from elsewhere: the program folder is found by its full path,
    // and the user's working folder is left alone.
    const wxString elsewhere = wxGetCwd();
    wxSetWorkingDirectory("/");
    OpenWindow();
    EXPECT_EQ("/", wxGetCwd());
    EXPECT_EQ(0, m_window->GetDatabase()->ExecuteScalar("SELECT count(*) FROM fstat"));
    EXPECT_TRUE(WindowsSamefold::LoadPicture("toolbarico/start.png").IsOk());
    wxSetWorkingDirectory(elsewhere);
}

TEST_F(WindowTest, DatabaseThatCannotBeOpenedShowsTheMessageAndEndsTheWindow)
{
    Command(ID_QUIT);
    ASSERT_TRUE(PumpUntil([this] { return !WindowAlive(); }));
    // A folder where the file should be: it is not removed and cannot be opened.
    const wxString dbPath = m_programDir.Path() + "/cfconfig.db";
    wxRemoveFile(dbPath);
    ASSERT_TRUE(wxMkdir(dbPath));
    wxTEST_DIALOG(OpenWindow(), ExpectMessage("Sorry, but programm can't loadded. We have problem with database. May "
                                              "be this programm already running.",
                                              "Message", wxOK));
    // The window may already have been deleted: it is only looked at while
    // the toolkit still lists it.
    EXPECT_FALSE(WindowAlive() && m_window->DatabaseOpened());
    EXPECT_TRUE(PumpUntil([this] { return !WindowAlive(); }));
    wxRmdir(dbPath);
}

TEST_F(WindowWithoutDataTest, MissingPicturesLeaveSevenLabelledToolsAndNoBox)
{
    const wxToolBar* tools = m_window->GetToolBar();
    int labelled = 0;
    for (size_t i = 0; i < tools->GetToolsCount(); ++i) {
        const wxToolBarToolBase* tool = tools->GetToolByPos(static_cast<int>(i));
        if (!tool->IsSeparator() && !tool->GetLabel().empty())
            ++labelled;
    }
    EXPECT_EQ(7, labelled);
    for (int id : kToolsWithPictures)
        EXPECT_FALSE(ShowsAPicture(tools->FindById(id)->GetNormalBitmap())) << id;
    Pump(50);
}

TEST_F(WindowWithoutDataTest, InstalledLayoutReadsShareAndKeepsTheStoreInTheCache)
{
    Command(ID_QUIT);
    ASSERT_TRUE(PumpUntil([this] { return WindowGone(); }));
    // bin/ beside share/samefold/, as a package lays them out; bin/ is
    // writable, but an installed program's folder is never the store.
    const wxString bin = m_programDir.Dir("bin");
    CopyProgramData(m_programDir.Dir("share/samefold"));
    const wxString cache = m_programDir.Path() + "/cache";
    setenv("XDG_CACHE_HOME", cache.fn_str(), 1);
    WindowsSamefold::SetProgramDirectory(bin);
    OpenWindow();
    unsetenv("XDG_CACHE_HOME");

    const wxToolBar* tools = m_window->GetToolBar();
    for (int id : kToolsWithPictures)
        EXPECT_TRUE(ShowsAPicture(tools->FindById(id)->GetNormalBitmap())) << id;
    EXPECT_TRUE(wxFileExists(cache + "/samefold/cfconfig.db"));
    EXPECT_FALSE(wxFileExists(bin + "/cfconfig.db"));
    EXPECT_FALSE(wxFileExists(bin + "/.samefold.lock"));
}

// ---------------------------------------------------------------------------
// Whole program runs.

namespace {

// The program copied into a folder of its own, as an installed copy would be.
class InstalledCopy {
public:
    InstalledCopy()
    {
        chmod(m_dir.Path().fn_str(), 0755);
        std::filesystem::copy_file(SAMEFOLD_EXECUTABLE, (m_dir.Path() + "/samefold").ToStdString());
    }
    wxString Executable() const { return m_dir.Path() + "/samefold"; }
    wxString Folder() const { return m_dir.Path(); }

    // Starts it, optionally as an unprivileged user whose HOME is `home`;
    // returns the process id.
    pid_t Start(bool unprivileged = false, const wxString& home = "/nonexistent") const
    {
        const std::string program = Executable().ToStdString();
        // The display's key file is the test user's; the other user gets a copy.
        const std::string key = "/tmp/samefold-xauth-" + std::to_string(getpid());
        if (unprivileged && getenv("XAUTHORITY")) {
            std::filesystem::copy_file(getenv("XAUTHORITY"), key, std::filesystem::copy_options::overwrite_existing);
            chown(key.c_str(), 65534, 65534);
        }
        const pid_t child = fork();
        if (child == 0) {
            if (unprivileged) {
                setenv("XAUTHORITY", key.c_str(), 1);
                setenv("HOME", home.fn_str(), 1);
                unsetenv("XDG_CACHE_HOME");
                if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                    _exit(3);
            }
            execl(program.c_str(), program.c_str(), "--ignored-argument", static_cast<char*>(nullptr));
            _exit(4);
        }
        return child;
    }

private:
    TempDir m_dir;
};

// Exit status of a child, or -1000 if it is still running after the wait.
int WaitFor(pid_t child, int milliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += 20) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -2000;
        wxMilliSleep(20);
    }
    return -1000;
}

// Sizes of the shown windows other than the screen itself and the
// toolkit's 1 x 1 helpers.
std::vector<wxSize> VisibleWindowSizes()
{
    std::vector<wxSize> sizes;
    wxArrayString ids, ignored;
    wxExecute("xdotool search --onlyvisible --name .*", ids, ignored, wxEXEC_SYNC);
    for (const wxString& id : ids) {
        wxArrayString lines;
        wxExecute("xdotool getwindowgeometry --shell " + id, lines, ignored, wxEXEC_SYNC);
        long width = 0, height = 0;
        for (const wxString& line : lines) {
            if (line.StartsWith("WIDTH="))
                line.AfterFirst('=').ToLong(&width);
            if (line.StartsWith("HEIGHT="))
                line.AfterFirst('=').ToLong(&height);
        }
        if (width > 1 && height > 1 && width < 1280)
            sizes.push_back(wxSize(width, height));
    }
    return sizes;
}

// The running program holds its database locked, so it is watched from outside.
bool WaitForTable(const wxString& dbPath)
{
    for (int i = 0; i < 250; ++i) {
        if (wxFileExists(dbPath) && wxFileName::GetSize(dbPath) > 0) {
            wxMilliSleep(300);
            return true;
        }
        wxMilliSleep(20);
    }
    return false;
}

}  // namespace

TEST(Program, SecondCopyEndsAtOnceAndLeavesTheFirstCopysDatabase)
{
    InstalledCopy copy;
    const wxString dbPath = copy.Folder() + "/cfconfig.db";
    const pid_t first = copy.Start();
    ASSERT_TRUE(WaitForTable(dbPath));
    struct stat before;
    ASSERT_EQ(0, stat(dbPath.fn_str(), &before));

    const pid_t second = copy.Start();
    EXPECT_EQ(255, WaitFor(second, 10000)) << "exit status -1";

    struct stat after;
    ASSERT_EQ(0, stat(dbPath.fn_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(-1000, WaitFor(first, 10)) << "the first copy still runs";
    kill(first, SIGTERM);
    WaitFor(first, 5000);
}

namespace {

// The top-level windows of the display, lowest first (no window manager runs
// under Xvfb: each window is a child of the root).
std::vector<wxString> StackingOrder()
{
    wxArrayString lines, ignored;
    wxExecute("xwininfo -root -children", lines, ignored, wxEXEC_SYNC);
    std::vector<wxString> ids;
    for (const wxString& line : lines) {
        const wxString trimmed = wxString(line).Trim(false);
        if (trimmed.StartsWith("0x"))
            ids.push_back(trimmed.BeforeFirst(' '));
    }
    std::reverse(ids.begin(), ids.end());
    return ids;
}

// The X window id of the first visible window whose name is `name`, in the
// form xwininfo gives it; empty when there is none.
wxString WindowNamed(const wxString& name)
{
    wxArrayString ids, ignored;
    wxExecute("xdotool search --onlyvisible --name ^" + name + "$", ids, ignored, wxEXEC_SYNC);
    long id = 0;
    return !ids.empty() && ids[0].ToLong(&id) ? wxString::Format("0x%lx", id) : wxString();
}

// Where `id` stands in `order`, from the bottom; -1 when it is not there.
int Height(const std::vector<wxString>& order, const wxString& id)
{
    const auto found = std::find(order.begin(), order.end(), id);
    return found == order.end() ? -1 : static_cast<int>(found - order.begin());
}

}  // namespace

// The user starts the program again while it runs behind another window:
// the second copy ends with -1, and the running window comes to the front.
TEST(Program, SecondStartBringsTheRunningWindowToTheFront)
{
    InstalledCopy copy;
    const pid_t first = copy.Start();
    ASSERT_TRUE(WaitForTable(copy.Folder() + "/cfconfig.db"));
    wxString window;
    for (int i = 0; i < 250 && window.empty(); ++i) {
        window = WindowNamed("Samefold");
        wxMilliSleep(20);
    }
    ASSERT_FALSE(window.empty());

    // Another program's window over it, the size of the screen.
    const char* const cover[] = {"xlogo", "-name", "cover", "-geometry", "1280x1024+0+0", nullptr};
    const long coverPid = wxExecute(cover, wxEXEC_ASYNC);
    ASSERT_GT(coverPid, 0);
    wxString covering;
    for (int i = 0; i < 250 && covering.empty(); ++i) {
        covering = WindowNamed("cover");
        wxMilliSleep(20);
    }
    ASSERT_FALSE(covering.empty());
    for (int i = 0; i < 250 && Height(StackingOrder(), covering) < Height(StackingOrder(), window); ++i)
        wxMilliSleep(20);
    ASSERT_GT(Height(StackingOrder(), covering), Height(StackingOrder(), window)) << "the cover is over the window";

    const pid_t second = copy.Start();
    EXPECT_EQ(255, WaitFor(second, 10000)) << "exit status -1";
    for (int i = 0; i < 250 && Height(StackingOrder(), window) < Height(StackingOrder(), covering); ++i)
        wxMilliSleep(20);
    EXPECT_GT(Height(StackingOrder(), window), Height(StackingOrder(), covering)) << "the window is in front";
    EXPECT_EQ(-1000, WaitFor(first, 10)) << "the first copy still runs";

    kill(static_cast<pid_t>(coverPid), SIGTERM);
    waitpid(static_cast<pid_t>(coverPid), nullptr, 0);
    kill(first, SIGTERM);
    WaitFor(first, 5000);
}

TEST(Program, UnwritableProgramFolderPutsTheStoreInTheUsersCacheElseShowsTheDatabaseMessage)
{
    // As nobody, who cannot write the program folder: with a home folder the
    // store goes to its cache, without one nowhere is writable.
    struct Case {
        bool withHome;
        bool mainWindow;
    };
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        InstalledCopy copy;
        TempDir home;
        chown(home.Path().fn_str(), 65534, 65534);
        const pid_t child = copy.Start(true, c.withHome ? home.Path() : wxString("/nonexistent"));
        std::vector<wxSize> windows;
        for (int i = 0; i < 250 && windows.empty(); ++i) {
            windows = VisibleWindowSizes();
            wxMilliSleep(20);
        }
        ASSERT_EQ(1u, windows.size()) << c.withHome;
        EXPECT_EQ(c.mainWindow, windows[0].GetWidth() >= 700) << "the 800 x 600 window, not the message box";
        EXPECT_EQ(-1000, WaitFor(child, 10)) << "it waits for the user";
        EXPECT_FALSE(wxFileExists(copy.Folder() + "/cfconfig.db"));
        const wxString cache = home.Path() + "/.cache/samefold";
        EXPECT_EQ(c.withHome, wxFileExists(cache + "/cfconfig.db"));
        if (c.withHome) {
            struct stat st;
            ASSERT_EQ(0, stat(cache.fn_str(), &st));
            EXPECT_EQ(0700u, st.st_mode & 07777);
        }
        kill(child, SIGTERM);
        WaitFor(child, 5000);
    }
}
