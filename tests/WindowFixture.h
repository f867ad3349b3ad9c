// A real main window over a program folder and volumes made by the test.
#pragma once

#include "GuiTestSupport.h"
#include "SearchTestSupport.h"

#include "dialogs/SelectDisksDialog.h"
#include "mainwindow/WindowsSamefold.h"

#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include <fstream>
#include <vector>

class WindowTest : public ::testing::Test {
protected:
    // Whether the program folder gets the pictures and help page.
    virtual bool WithProgramData() const { return true; }

    void SetUp() override
    {
        if (WithProgramData())
            CopyProgramData(m_programDir.Path());
        WindowsSamefold::SetProgramDirectory(m_programDir.Path());
        SetVolumes({m_volumes.Path()});
        OpenWindow();
    }

    void TearDown() override
    {
        if (WindowAlive()) {
            Command(ID_QUIT);
            PumpUntil([this] { return !WindowAlive(); }, 10000);
        }
        EXPECT_FALSE(WindowAlive());
        SelectDisksDialog::SetMountTable(wxString());
    }

    void OpenWindow()
    {
        m_window = new WindowsSamefold(nullptr, wxID_ANY, "Samefold", wxDefaultPosition, wxSize(800, 600),
                                       wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX |
                                           wxCLOSE_BOX);
        m_window->Show(true);
        Pump(50);
    }

    // Each directory becomes a mounted volume, in this order; a directory
    // that does not exist is an unusable one.
    void SetVolumes(const std::vector<wxString>& directories)
    {
        const wxString table = m_programDir.Path() + "/mountinfo";
        std::ofstream out(table.fn_str());
        int id = 100;
        for (const wxString& directory : directories)
            out << id++ << " 1 0:77 / " << directory.ToStdString() << " rw,relatime - tmpfs tmpfs rw\n";
        SelectDisksDialog::SetMountTable(table);
    }

    // Deleted by the toolkit, not just asked to go: its database is closed.
    bool WindowGone() const { return wxTopLevelWindows.Find(m_window) == nullptr; }

    bool WindowAlive() const
    {
        return wxTopLevelWindows.Find(m_window) != nullptr && !m_window->IsBeingDeleted();
    }

    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(m_window);
        m_window->GetEventHandler()->ProcessEvent(event);
    }

    template <class T>
    T* Find(int id) const
    {
        return wxDynamicCast(m_window->FindWindow(id), T);
    }

    wxTreeCtrl* Tree() const { return Find<wxTreeCtrl>(ID_TREECTRL); }

    // "SPS": Start, Pause, Stop enabled (upper case) or not (lower case),
    // asserting that the tools and the menu agree.
    std::string SearchCommands() const
    {
        const wxToolBar* tools = m_window->GetToolBar();
        const wxMenuBar* menus = m_window->GetMenuBar();
        std::string state;
        const int toolIds[] = {ID_TOOL_START, ID_TOOL_PAUSE, ID_TOOL_STOP};
        const int menuIds[] = {ID_START_SEARCH, ID_PAUSE_SEARCH, ID_STOP_SEARCH};
        const char letters[] = {'s', 'p', 't'};
        for (int i = 0; i < 3; ++i) {
            const bool tool = tools->GetToolEnabled(toolIds[i]);
            EXPECT_EQ(tool, menus->IsEnabled(menuIds[i])) << "tool and menu disagree for " << letters[i];
            state += tool ? static_cast<char>(std::toupper(letters[i])) : letters[i];
        }
        return state;
    }

    // Texts of the tree: "group" lines and indented file lines.
    std::vector<std::string> TreeLines() const
    {
        std::vector<std::string> lines;
        wxTreeCtrl* tree = Tree();
        wxTreeItemIdValue groups, files;
        for (wxTreeItemId group = tree->GetFirstChild(tree->GetRootItem(), groups); group.IsOk();
             group = tree->GetNextChild(tree->GetRootItem(), groups)) {
            lines.push_back(tree->GetItemText(group).ToStdString());
            for (wxTreeItemId file = tree->GetFirstChild(group, files); file.IsOk();
                 file = tree->GetNextChild(group, files))
                lines.push_back("  " + tree->GetItemText(file).ToStdString());
        }
        return lines;
    }

    // Starts a search of every listed volume through the real dialog.
    void StartSearchOfAllVolumes()
    {
        wxTEST_DIALOG(Command(ID_START_SEARCH), ExpectDialog<SelectDisksDialog>([](SelectDisksDialog* dialog) {
                          dialog->ProcessWindowEvent(*MakeButtonEvent(dialog, ID_BUTTON_SELECT_ALL));
                          dialog->ProcessWindowEvent(*MakeButtonEvent(dialog, ID_BUTTON_START));
                      }));
    }

    // Pumps until the search's "Result" box appears, answers it and gives
    // its text; empty when no box came.
    wxString AnswerResult()
    {
        wxString text;
        bool reported = false;
        wxTEST_DIALOG(PumpUntil([&] { return reported; }, 20000),
                      ExpectDialog<wxMessageDialog>([&](wxMessageDialog* box) {
                          EXPECT_EQ("Result", box->GetTitle());
                          text = box->GetMessage();
                          reported = true;
                      }, wxID_OK));
        EXPECT_TRUE(reported) << "no Result box";
        return text;
    }

    // Runs a whole search of every volume and answers its "Result" box.
    void SearchAndWait(const std::string& expectedReport = std::string())
    {
        StartSearchOfAllVolumes();
        const wxString text = AnswerResult();
        if (!expectedReport.empty())
            EXPECT_EQ(expectedReport, text.ToStdString());
        Pump(20);
    }

    static std::unique_ptr<wxCommandEvent> MakeButtonEvent(wxWindow* owner, int id)
    {
        auto event = std::make_unique<wxCommandEvent>(wxEVT_BUTTON, id);
        event->SetEventObject(owner->FindWindow(id));
        return event;
    }

    TempDir m_programDir;
    TempDir m_volumes;
    WindowsSamefold* m_window = nullptr;
};

// The same window over a program folder without pictures or help page.
class WindowWithoutDataTest : public WindowTest {
protected:
    bool WithProgramData() const override { return false; }
};

inline std::string Report(int groups, int grouped)
{
    return wxString::Format("Search of duplicate files is over.\nFiles with duplicate: %d\nCount of copies all files: %d",
                            groups, grouped)
        .ToStdString();
}
