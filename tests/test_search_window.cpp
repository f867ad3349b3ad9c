// A search driven from the window: the volume dialog, Start, Pause, Stop,
// the live tree and the "Result" box. The same on both systems; the cases
// that rest on Linux (task limits, a full disk) are in
// test_window_linux.cpp.
#include "WindowFixture.h"

#include <wx/checklst.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>

// Each way a search can end early is said in a box that names the reason,
// instead of the counts a finished search reports.
TEST_F(WindowTest, AStoreThatCannotBeClearedIsSaidAndTheSearchDoesNotBegin)
{
    m_volumes.File("a", "pair");
    m_volumes.File("b", "pair");
    m_window->GetDatabase()->ExecuteUpdate("PRAGMA query_only = 1");
    const wxString message = EarlyEndBox([this] { StartSearchOfAllVolumes(); });
    EXPECT_TRUE(message.StartsWith("The search could not begin: the results of the last search could not be removed"))
        << message;
    EXPECT_TRUE(message.Contains("readonly")) << message;
    Pump(50);
    EXPECT_EQ("Spt", SearchCommands());
    EXPECT_TRUE(TreeLines().empty());

    m_window->GetDatabase()->ExecuteUpdate("PRAGMA query_only = 0");
    SearchAndWait(Report(1, 2));
}

TEST_F(WindowTest, SearchShowsGroupsInWalkOrderAndReports)
{
    // One folder level per step, so the order does not depend on how the
    // file system lists a folder.
    m_volumes.File("a.txt", "first content");
    m_volumes.File("sub/b.doc", "first content");
    m_volumes.File("sub/one", "second");
    m_volumes.File("sub/deeper/c.txt", "first content");
    m_volumes.File("sub/deeper/more/two", "second");

    SearchAndWait(Report(2, 5));
    const auto line = [this](const char* relative) { return "  " + m_volumes.PathOf(relative).ToStdString(); };
    EXPECT_EQ((std::vector<std::string>{
                  "b.doc",
                  line("sub/b.doc"),
                  line("a.txt"),
                  line("sub/deeper/c.txt"),
                  "two",
                  line("sub/deeper/more/two"),
                  line("sub/one"),
              }),
              TreeLines());
    EXPECT_EQ("Spt", SearchCommands());
    EXPECT_TRUE(Tree()->IsShown());
    EXPECT_EQ("Scanning: " + m_volumes.PathOf("sub/deeper/more/two"), m_window->GetStatusBar()->GetStatusText(0))
        << "the last path stays";

    // The new group's picture comes from the second file's extension, for
    // all three of its first nodes; a later member keeps its own.
    wxTreeCtrl* tree = Tree();
    wxTreeItemIdValue cookie;
    const wxTreeItemId group = tree->GetFirstChild(tree->GetRootItem(), cookie);
    wxTreeItemIdValue inner;
    const wxTreeItemId first = tree->GetFirstChild(group, inner);
    const wxTreeItemId second = tree->GetNextChild(group, inner);
    const wxTreeItemId third = tree->GetNextChild(group, inner);
    EXPECT_EQ(tree->GetItemImage(group), tree->GetItemImage(first));
    EXPECT_EQ(tree->GetItemImage(group), tree->GetItemImage(second));
    EXPECT_NE(tree->GetItemImage(group), tree->GetItemImage(third)) << "doc and txt pictures differ";
    EXPECT_NE(0, tree->GetItemImage(group)) << "the test main registers a picture for .doc";
}

TEST_F(WindowTest, CancelledDialogChangesNothing)
{
    wxTEST_DIALOG(Command(ID_START_SEARCH), ExpectDialog<SelectDisksDialog>([](SelectDisksDialog* dialog) {
                      dialog->ProcessWindowEvent(*MakeButtonEvent(dialog, ID_BUTTON_SELECT_ALL));
                      dialog->ProcessWindowEvent(*MakeButtonEvent(dialog, ID_BUTTON_CANCEL));
                  }));
    EXPECT_EQ("Spt", SearchCommands());
    EXPECT_FALSE(Tree()->IsShown());
}

TEST_F(WindowTest, VolumeListNumbersAroundAnUnusableVolume)
{
    const wxString second = m_volumes.Dir("second");
    m_volumes.File("second/p1", "pair");
    m_volumes.File("second/p2", "pair");
    m_volumes.File("elsewhere/q1", "other pair");
    m_volumes.File("elsewhere/q2", "other pair");
    SetVolumes({m_volumes.Dir("elsewhere"), m_volumes.PathOf("not there"), second});
    wxArrayString items;
    wxTEST_DIALOG(Command(ID_START_SEARCH), ExpectDialog<SelectDisksDialog>([&](SelectDisksDialog* dialog) {
                      auto* list = wxDynamicCast(dialog->FindWindow(ID_LISTBOX_VOLUMES), wxCheckListBox);
                      items = list->GetStrings();
                      list->Check(1, true);
                      dialog->ProcessWindowEvent(*MakeButtonEvent(dialog, ID_BUTTON_START));
                  }));
    ASSERT_EQ(2u, items.size());
    EXPECT_EQ("1: " + m_volumes.PathOf("elsewhere") + ", Other Volume", items[0]);
    EXPECT_EQ("3: " + second + ", Other Volume", items[1]);
    // Only the volume checked is walked.
    EXPECT_EQ(Report(1, 2), AnswerResult().ToStdString());
    const std::vector<std::string> lines = TreeLines();
    ASSERT_EQ(3u, lines.size());
    for (int i : {1, 2})
        EXPECT_EQ(0u, lines[i].find("  " + m_volumes.PathOf("second/p").ToStdString())) << lines[i];
}

TEST_F(WindowTest, NoMountedVolumeSaysSoAndStartsNothing)
{
    SetVolumes({});
    wxTEST_DIALOG(Command(ID_START_SEARCH), ExpectMessage("ERROR: no mounted volumes?", "", wxOK | wxICON_INFORMATION));
    EXPECT_EQ("Spt", SearchCommands());
}

TEST_F(WindowTest, PauseStartStopFollowTheEnableTable)
{
    ManyFiles(m_volumes, ".", 3000);
    StartSearchOfAllVolumes();
    EXPECT_EQ("sPT", SearchCommands());
    // At once: a search of a few thousand small files is over in moments.
    Command(ID_PAUSE_SEARCH);
    EXPECT_EQ("SpT", SearchCommands());

    // Paused: the status text stops moving.
    Pump(200);
    const wxString heldAt = m_window->GetStatusBar()->GetStatusText(0);
    Pump(200);
    EXPECT_EQ(heldAt, m_window->GetStatusBar()->GetStatusText(0));

    // Start resumes the same search; the volume dialog would fail the test.
    Command(ID_START_SEARCH);
    EXPECT_EQ("sPT", SearchCommands());

    Command(ID_STOP_SEARCH);
    EXPECT_EQ("spT", SearchCommands());
    AnswerResult();
    EXPECT_EQ("Spt", SearchCommands());
}

TEST_F(WindowTest, StopWhilePausedStillEndsTheSearch)
{
    ManyFiles(m_volumes, ".", 3000);
    m_volumes.File("sub/never", "0");
    // Paused once it has entered the root folder, before it can have got far.
    // A pause takes hold at once, possibly before the root is entered (Stop
    // would then enter nothing); waiting for the status to name a file
    // first could let the whole search end. So the search is let go a
    // moment at a time until, held, it names a file.
    StartSearchOfAllVolumes();
    Command(ID_PAUSE_SEARCH);
    Pump(200);
    for (int step = 0; step < 100 && !m_window->GetStatusBar()->GetStatusText(0).StartsWith("Scanning: "); ++step) {
        Command(ID_START_SEARCH);
        Command(ID_PAUSE_SEARCH);
        Pump(200);
    }
    Command(ID_STOP_SEARCH);
    // The folder being walked is finished, nothing deeper.
    EXPECT_EQ(Report(50, 3000), AnswerResult().ToStdString());
    EXPECT_EQ("Spt", SearchCommands());
}

TEST_F(WindowTest, SearchWithoutCopiesReportsZeros)
{
    m_volumes.File("a", "1");
    m_volumes.File("b", "2");
    SearchAndWait(Report(0, 0));
    EXPECT_TRUE(TreeLines().empty());
}

TEST_F(WindowTest, SecondSearchStartsFromAnEmptyTreeAndReusesGroupOne)
{
    m_volumes.File("x1", "pair");
    m_volumes.File("x2", "pair");
    SearchAndWait(Report(1, 2));
    ASSERT_EQ(3u, TreeLines().size());
    m_volumes.File("x3", "pair");
    SearchAndWait(Report(1, 3));
    const std::vector<std::string> lines = TreeLines();
    ASSERT_EQ(4u, lines.size()) << "the third file joins the new group 1";
    EXPECT_EQ(1, std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l[0] != ' '; }));
}

// Where the search stands when the user closes the window.
enum class ClosingPoint { Running, Paused, Stopping, DuringReport };

TEST_F(WindowTest, VolumeDialogOpensOverTheWindowWhereverItIs)
{
    for (const wxPoint& place : {wxPoint(40, 30), wxPoint(400, 300)}) {
        m_window->Move(place);
        Pump(50);
        const wxRect frame = m_window->GetRect();
        wxTEST_DIALOG(Command(ID_START_SEARCH), ExpectDialog<SelectDisksDialog>([&](SelectDisksDialog* dialog) {
                          const wxPoint centre = dialog->GetRect().GetPosition() + dialog->GetSize() / 2;
                          const wxPoint frameCentre = frame.GetPosition() + frame.GetSize() / 2;
                          EXPECT_LE(std::abs(centre.x - frameCentre.x), 2) << place.x;
                          EXPECT_LE(std::abs(centre.y - frameCentre.y), 2) << place.y;
                          dialog->ProcessWindowEvent(*MakeButtonEvent(dialog, ID_BUTTON_CANCEL));
                      }));
    }
}

TEST_F(WindowTest, StartRightAfterTheReportIsNotLost)
{
    m_volumes.File("x1", "pair");
    m_volumes.File("x2", "pair");
    StartSearchOfAllVolumes();
    AnswerResult();
    // The worker's thread may still be winding up: the Start waits for it
    // rather than being dropped, then the new search runs to its report.
    bool asked = false;
    wxString report;
    wxTEST_DIALOG(Command(ID_START_SEARCH); PumpUntil([&] { return !report.empty(); }, 10000),
                  ExpectDialog<SelectDisksDialog>([&](SelectDisksDialog* dialog) {
                      asked = true;
                      dialog->ProcessWindowEvent(*MakeButtonEvent(dialog, ID_BUTTON_SELECT_ALL));
                      dialog->ProcessWindowEvent(*MakeButtonEvent(dialog, ID_BUTTON_START));
                  }),
                  ExpectDialog<wxMessageDialog>([&](wxMessageDialog* box) { report = box->GetMessage(); }, wxID_OK));
    EXPECT_TRUE(asked);
    EXPECT_EQ(Report(1, 2), report.ToStdString());
}

class ClosingTest : public WindowTest, public ::testing::WithParamInterface<ClosingPoint> {};

// Enough groups that the worker is still adding to the tree when the window
// goes: a Bridge call in flight must not touch the window after it is gone.
TEST_P(ClosingTest, ClosingDuringASearchEndsPromptly)
{
    const ClosingPoint point = GetParam();
    ManyFiles(m_volumes, "big", point == ClosingPoint::DuringReport ? 30 : BusySearchFiles(), 4000);
    StartSearchOfAllVolumes();
    switch (point) {
    case ClosingPoint::Running:
        Pump(30);
        Command(ID_QUIT);
        break;
    case ClosingPoint::Paused:
        Pump(30);
        Command(ID_PAUSE_SEARCH);
        Command(ID_QUIT);
        break;
    case ClosingPoint::Stopping:
        Command(ID_STOP_SEARCH);
        Command(ID_QUIT);
        break;
    case ClosingPoint::DuringReport: {
        bool closed = false;
        wxTEST_DIALOG(PumpUntil([&] { return closed; }, 20000),
                      ExpectDialog<wxMessageDialog>([&](wxMessageDialog*) {
                          Command(ID_QUIT);
                          closed = true;
                      }, wxID_OK));
        break;
    }
    }
    EXPECT_FALSE(WindowAlive() && m_window->IsShown()) << "hidden at once";
    EXPECT_TRUE(PumpUntil([this] { return !WindowAlive(); }, 3000));
    Pump(100);
}

INSTANTIATE_TEST_SUITE_P(States, ClosingTest,
                         ::testing::Values(ClosingPoint::Running, ClosingPoint::Paused, ClosingPoint::Stopping,
                                           ClosingPoint::DuringReport));
