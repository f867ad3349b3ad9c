// The program's one top-level window. It composes its parts and routes the
// commands; where each command is handled:
//   - construction, layout, the store's opening: WindowsSamefold.cpp;
//   - Start, Pause, Stop, closing, and the window's side of the Bridge:
//     SearchControl.cpp (the search's life is SearchSession's);
//   - Delete File and Delete Copies: FileActions.cpp (what Delete Copies may
//     remove: results/CopyCheck.h); Open File: OpenFileAction.cpp;
//   - what the details panel shows for a selection: DetailsPanel.cpp;
//   - the status bar, the progress of a search and its time left:
//     SearchStatusBar.cpp.
// The tree's bookkeeping is results/ResultTree.
#pragma once

#include "common/Identifiers.h"
#include "dialogs/SelectDisksDialog.h"
#include "search/Bridge.h"

#include <wx/frame.h>
#include <wx/treectrl.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class wxBoxSizer;
class wxGenericDirCtrl;
class wxLog;
class wxMenu;
class wxSplitterWindow;
class wxSQLite3Database;
class wxToolBar;

class DetailsPanel;
class DuplicateStore;
class ResultTree;
class SearchSession;
class SearchStatusBar;
class WindowQueue;
struct SearchEnd;

class WindowsSamefold : public wxFrame, public Bridge {
public:
    // `volumes` is what the volume dialog lists: the running system's
    // volumes, or a test's own.
    WindowsSamefold(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                    long style, SelectDisksDialog::VolumeSource volumes = SelectDisksDialog::SystemVolumes);
    ~WindowsSamefold() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style);

    // Bridge: called on the worker thread, through the search's link, and
    // only while the link is attached; the window work goes through the
    // queue to the GUI thread in call order.
    void AddNewGroup(wxString directory, wxString fileName, int groupNumber, const platform::FileIdentity& found,
                     const platform::FileIdentity& earlier) override;
    void AddToGroup(wxString directory, wxString fileName, int groupNumber,
                    const platform::FileIdentity& found) override;
    void ShowScanning(wxString fullPath) override;
    void SearchFinished() override;

    // Applies the enable table of the search commands.
    void SetSearchState(int state);

    // Case-sensitive: only the program's own picture names load anything.
    static wxBitmap LoadPicture(const wxString& name);

    // The folder the program treats as its own; tests point it elsewhere.
    static void SetProgramDirectory(const wxString& directory);
    static wxString ProgramDirectory();

    // Start-up outcome, for the application object.
    bool DatabaseOpened() const { return m_databaseOpened; }
    // The connection the window and its searches share; GUI thread only.
    wxSQLite3Database* GetDatabase() const { return m_database; }

private:
    void InitMembers(SelectDisksDialog::VolumeSource volumes);
    void CreateControls();
    bool OpenDatabase();

    // Search control (GUI thread).
    void OnStartSearch(wxCommandEvent& event);
    void OnPauseSearch(wxCommandEvent& event);
    void OnStopSearch(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void BeginSearch();
    void CloseWindow();
    // At the end of a search, however it ended: the sizes of the groups
    // found, then the figure.
    void ShowFoundFigures(const std::vector<std::pair<int, std::uint64_t>>& sizes);
    // What keeping one file of each group shown would free, in the status
    // bar once no search runs.
    void ShowCopiesFigures();
    // The one place that puts the end of a search into words.
    void ShowSearchEnd(const SearchEnd& end);

    // The details panel and the folder view follow the tree's selection.
    void OnTreeSelChanged(wxTreeEvent& event);
    // A group's file count and the bytes its copies take; the size of its
    // files is asked of the store the first time, during a search.
    void ShowGroupDetails(const wxTreeItemId& group);
    // Ctrl+C anywhere in the window copies the details panel's name.
    void OnCopyName(wxCommandEvent& event);
    // Opening (OpenFileAction.cpp). Activating a row opens it as Open File
    // does; a group row opens nothing.
    void OnOpenFile(wxCommandEvent& event);
    void OnTreeItemActivated(wxTreeEvent& event);
    // The box that says why `path` did not open; nothing once the window is
    // closing.
    void ShowCannotOpen(const wxString& path, const wxString& reason);
    // Delete File and Delete Copies (FileActions.cpp).
    void OnDeleteFile(wxCommandEvent& event);
    void OnDeleteCopies(wxCommandEvent& event);
    // After files were removed: the panel, the folder view and the figures
    // show what is on disk now.
    void ShowRemoved(const std::vector<wxString>& paths);

    wxMenu* m_searchMenu = nullptr;
    wxToolBar* m_toolBar = nullptr;
    SearchStatusBar* m_statusBar = nullptr;
    wxSplitterWindow* m_hSplitter = nullptr;
    wxTreeCtrl* m_treeCtrl = nullptr;
    wxBoxSizer* m_logoSizer = nullptr;
    DetailsPanel* m_details = nullptr;
    wxGenericDirCtrl* m_dirCtrl = nullptr;
    SelectDisksDialog* m_selectDisksDialog = nullptr;
    wxSQLite3Database* m_database = nullptr;
    std::unique_ptr<ResultTree> m_resultTree;
    wxLog* m_oldLog = nullptr;

    // Everything the search reports reaches the window through this.
    std::unique_ptr<WindowQueue> m_queue;
    // The search: made with the queue, kept for the window's whole life.
    std::unique_ptr<SearchSession> m_search;
    // The GUI thread's own statements (the details queries).
    std::unique_ptr<DuplicateStore> m_store;
    // As SetSearchState last set it.
    int m_searchState = SEARCH_IDLE;
    // What the last search could not look at: how many files and folders,
    // and the first of them in a sentence.
    std::uint64_t m_unseen = 0;
    wxString m_firstUnseen;
    bool m_databaseOpened = false;
    // Set once the window is closing: it lives on until the toolkit deletes
    // it when idle, and must show nothing more.
    bool m_closing = false;

    wxDECLARE_CLASS(WindowsSamefold);
    wxDECLARE_EVENT_TABLE();
};
