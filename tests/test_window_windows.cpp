// The window tests that rest on Windows; the rest are shared with Linux
// (test_search_window.cpp, test_file_actions.cpp).
#include "FileActionsFixture.h"

#include "common/DataFolder.h"
#include "platform/InstanceLock.h"
#include "platform/Locations.h"

#include <iostream>

#include <windows.h>

// Names that mean something to the command interpreter or to a command
// line (percent signs, carets, ampersands, brackets, semicolons), and
// letters outside ASCII, none of which may reach the started program
// changed.
std::vector<Places> SystemPlaces()
{
    return {{"Awkward", {"spaces and & ampersands", "100% ^caret (1) [2] {3}", "more/f\xC3\xBCr \xC3\xBCnicode; semi"}}};
}

int BusySearchFiles()
{
    return 2000;
}

bool HiddenRootSelectable()
{
    return false;
}

// A read-only file is not removed: the user is told to lift the protection,
// and the file stays in its group.
TEST_F(FileActionsTest, AReadOnlyGroupMemberStaysAlone)
{
    const auto files = Copies("g", {"m1", "m2", "m3"}, "protected group");
    SearchAndWait(Report(1, 3));
    const wxTreeItemId group = GroupOf(files[0]);
    std::vector<wxString> members;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId file = Tree()->GetFirstChild(group, cookie); file.IsOk(); file = Tree()->GetNextChild(group, cookie))
        members.push_back(Label(file));
    ASSERT_EQ(3u, members.size());
    ASSERT_TRUE(SetFileAttributesW(members[1].wc_str(), FILE_ATTRIBUTE_READONLY));

    Tree()->SelectItem(group);
    wxTEST_DIALOG(Command(ID_DELETE_FILE),
                  ExpectMessage("Do you want delete all files in this group?", "Are you shure?",
                                wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, wxID_YES),
                  ExpectMessage("Error! " + members[1] + " can't be deleted!\nPlease remove the write protection!",
                                "WinSamefold", wxOK | wxICON_ERROR));
    SetFileAttributesW(members[1].wc_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_FALSE(Exists(members[0]));
    EXPECT_TRUE(Exists(members[1]));
    EXPECT_FALSE(Exists(members[2]));
    EXPECT_EQ((std::vector<std::string>{Tree()->GetItemText(group).ToStdString(), "  " + members[1].ToStdString()}),
              TreeLines());
}

// A type with no program goes to the shell, which finds none: a box says
// so, as it does for a file that is gone.
TEST_F(FileActionsTest, OpenSaysSoWhenNothingCanOpenTheFile)
{
    const auto files = Copies("n", {"data one.sfnone", "data two.sfnone"}, "no type");
    SearchAndWait(Report(1, 2));
    Select(files[0]);
    wxTEST_DIALOG(Command(ID_OPEN_FILE),
                  ExpectMessage(files[0] + " could not be opened.\n\nNo program on this computer is set to open files "
                                           "of this type.",
                                "Samefold", wxOK | wxICON_ERROR));

    ASSERT_TRUE(wxRemoveFile(files[0]));
    wxTEST_DIALOG(Command(ID_OPEN_FILE), ExpectMessage(files[0] + " could not be opened.\n\nThe file is no longer "
                                                                  "there.",
                                                       "Samefold", wxOK | wxICON_ERROR));
}

// A second start finds the lock of the store folder taken: before it ends,
// the running copy's window comes back from the taskbar to the front. The
// window here is the real one, and its lock is the one it took at start.
TEST_F(FileActionsTest, ASecondStartBringsTheRunningWindowForward)
{
    wxString store;
    ASSERT_TRUE(platform::StoreDirectory(WindowsSamefold::ProgramDirectory(), DataFolder::Get(), store));
    const HWND window = m_window->GetHWND();
    ShowWindow(window, SW_MINIMIZE);
    Pump(200);
    ASSERT_TRUE(IsIconic(window)) << "this system could not minimise the window";

    platform::InstanceLock second;
    EXPECT_FALSE(second.Acquire(store));
    Pump(200);
    EXPECT_FALSE(IsIconic(window));
    EXPECT_TRUE(IsWindowVisible(window));
    std::cout << "the window is " << (GetForegroundWindow() == window ? "" : "not ") << "the foreground window"
              << std::endl;
}
