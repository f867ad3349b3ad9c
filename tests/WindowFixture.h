// A real main window over a program folder and volumes made by the test.
#pragma once

#include "GuiTestSupport.h"
#include "SearchTestSupport.h"

#include "dialogs/SelectDisksDialog.h"
#include "mainwindow/WindowsSamefold.h"
#include "platform/Paths.h"
#include "results/ResultTree.h"

#include <wx/filefn.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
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
    }

    void OpenWindow()
    {
        // The dialog asks for the volumes each time it opens: SetVolumes
        // takes effect in a window already open.
        m_window = new WindowsSamefold(nullptr, wxID_ANY, "Samefold", wxDefaultPosition, wxSize(800, 600),
                                       wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX |
                                           wxCLOSE_BOX,
                                       [this] { return m_volumeList; });
        m_window->Show(true);
        Pump(50);
    }

    // Each directory becomes a volume of the volume dialog, in this order,
    // named after its path, as a volume of no known kind; a directory that
    // does not exist is an unusable one. The same on both systems: which
    // mounts or drives count as volumes is the platform tests' concern.
    void SetVolumes(const std::vector<wxString>& directories)
    {
        std::vector<platform::Volume> volumes;
        for (const wxString& directory : directories) {
            platform::Volume volume;
            volume.name = directory + platform::PathSeparator();
            volume.displayName = directory;
            volume.usable = wxDirExists(directory);
            volumes.push_back(volume);
        }
        m_volumeList = volumes;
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

    // What a node stands for: a file node's path as the search recorded it,
    // which is its label, else the label. The native Windows tree gives a
    // label back cut at 512 characters.
    wxString Label(const wxTreeItemId& item) const
    {
        const auto* data = dynamic_cast<const MyTreeItemData*>(Tree()->GetItemData(item));
        return data && data->IsFile() ? data->File().path : Tree()->GetItemText(item);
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
                lines.push_back("  " + Label(file).ToStdString());
        }
        return lines;
    }

    // Starts a search of every listed volume through the real dialog. The
    // dialog may come a moment after the command, once a previous search's
    // thread has ended; it is then shown from inside the toolkit's Yield,
    // which goes on dispatching after it, and a small search can run to its
    // "Result" box before the Yield returns. That box is answered here and
    // kept for AnswerResult; any other box is still unexpected.
    void StartSearchOfAllVolumes()
    {
        bool asked = false;
        m_earlyResult.reset();
        wxTEST_DIALOG(Command(ID_START_SEARCH); PumpUntil([&] { return asked; }, 10000),
                      ExpectDialog<SelectDisksDialog>([&](SelectDisksDialog* dialog) {
                          asked = true;
                          dialog->ProcessWindowEvent(*MakeButtonEvent(dialog, ID_BUTTON_SELECT_ALL));
                          dialog->ProcessWindowEvent(*MakeButtonEvent(dialog, ID_BUTTON_START));
                      }),
                      ExpectResultBox(m_earlyResult).Optional());
    }

    // Pumps until the search's "Result" box appears, answers it and gives
    // its text; empty when no box came.
    wxString AnswerResult()
    {
        if (m_earlyResult) {
            const wxString text = *m_earlyResult;
            m_earlyResult.reset();
            return text;
        }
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
        if (!expectedReport.empty()) {
            EXPECT_EQ(expectedReport, text.ToStdString());
        }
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
    // What the window's volume dialog lists.
    std::vector<platform::Volume> m_volumeList;
    WindowsSamefold* m_window = nullptr;

private:
    // A "Result" box, answered OK and its text kept; no other box.
    class ExpectResultBox : public wxExpectModalBase<wxMessageDialog, ExpectResultBox> {
    public:
        explicit ExpectResultBox(std::optional<wxString>& text) : m_text(&text) {}

    protected:
        int OnInvoked(wxMessageDialog* box) const override
        {
            if (box->GetTitle() != "Result")
                return wxID_NONE;
            *m_text = box->GetMessage();
            return wxID_OK;
        }

    private:
        std::optional<wxString>* m_text;
    };

    // The box of a search that ended while it was being started.
    std::optional<wxString> m_earlyResult;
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

// Many files in one folder keep a search busy long enough to act on it; they
// hold `contents` different contents.
inline void ManyFiles(const TempDir& dir, const wxString& folder, int count, int contents = 50)
{
    for (int i = 0; i < count; ++i)
        dir.File(wxString::Format("%s/f%05d", folder, i), std::to_string(i % contents));
}

// How many files keep a search of them busy for some seconds: each file
// costs far more under Wine than on Linux, to make and to search. In each
// system's window test source.
int BusySearchFiles();

// Whether the tree lets its hidden root be selected: the toolkit's own tree
// (GTK) makes it the selection when the last item goes; the native Windows
// tree has no such item and refuses it. In each system's window test source.
bool HiddenRootSelectable();

// The one box a search that could not go on shows; empty when none came.
inline wxString EarlyEndBox(const std::function<void()>& start)
{
    wxString message;
    bool shown = false;
    wxTEST_DIALOG(start(); PumpUntil([&] { return shown; }, 20000),
                  ExpectDialog<wxMessageDialog>([&](wxMessageDialog* box) {
                      EXPECT_EQ("Samefold", box->GetTitle());
                      message = box->GetMessage();
                      shown = true;
                  }, wxID_OK));
    return message;
}
