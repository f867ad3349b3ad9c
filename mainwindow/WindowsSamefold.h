// The program's one top-level window. Its behaviour is split over several
// sources: construction and layout in WindowsSamefold.cpp, search control in
// SearchControl.cpp, the details panel in DetailsPanel.cpp, opening a file in
// OpenFileAction.cpp and the other file actions in FileActions.cpp; the
// tree's bookkeeping is results/ResultTree.
#pragma once

#include "common/Identifiers.h"
#include "search/Bridge.h"
#include "search/TimeLeft.h"

#include <wx/frame.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class wxBoxSizer;
class wxContextMenuEvent;
class wxGauge;
class wxGenericDirCtrl;
class wxLog;
class wxMenu;
class wxSplitterWindow;
class wxSQLite3Database;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;
class wxToolBar;
class wxPanel;

class DuplicateStore;
class FittedStatusBar;
class ResultTree;
class SearchSession;
class SelectDisksDialog;
class TaskbarProgress;
class WindowQueue;
struct SearchEnd;

class WindowsSamefold : public wxFrame, public Bridge {
public:
    WindowsSamefold(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                    long style);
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
    void InitMembers();
    void CreateControls();
    bool OpenDatabase();

    // Search control (GUI thread).
    void OnStartSearch(wxCommandEvent& event);
    void OnPauseSearch(wxCommandEvent& event);
    void OnStopSearch(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void BeginSearch();
    void CloseWindow();
    // The second field of the status bar: the search's own while a search
    // runs, what the results would free once it has ended. The first field
    // is the scanned path's.
    void SetSearchStatus(const wxString& text);
    // At the end of a search, however it ended: the sizes of the groups
    // found, then the figure.
    void ShowFoundFigures(const std::vector<std::pair<int, std::uint64_t>>& sizes);
    // What keeping one file of each group shown would free; only while no
    // search runs, whose field it is then.
    void ShowCopiesFigures();
    // The one place that puts the end of a search into words.
    void ShowSearchEnd(const SearchEnd& end);

    // Progress while a search runs (ProgressField.cpp): the second field of
    // the status bar, the gauge in the third and the taskbar button, a few
    // times a second from the search's counters. The bar keeps the gauge in
    // its field.
    void CreateProgressGauge();
    // From SetSearchState, after the state changed.
    void FollowSearchState(int previous, int state);
    void OnProgressTimer(wxTimerEvent& event);
    void ShowProgress();

    // Details panel and file actions (GUI thread).
    void OnTreeSelChanged(wxTreeEvent& event);
    void ShowFileDetails(const wxString& path);
    // A group's file count and the bytes its copies take, in the rows of
    // the file's size and date.
    void ShowGroupDetails(const wxTreeItemId& group);
    // The Name row: the whole text in the tooltip and in "Copy", on screen
    // shortened in the middle to the width it has.
    enum class NameKind { Nothing, Path, Group };
    void ShowName(const wxString& text, NameKind kind);
    void FitName();
    void OnDetailsSize(wxSizeEvent& event);
    void OnDetailsContextMenu(wxContextMenuEvent& event);
    void OnCopyName(wxCommandEvent& event);
    // Opening (OpenFileAction.cpp). Activating a row opens it as Open File
    // does; a group row opens nothing.
    void OnOpenFile(wxCommandEvent& event);
    void OnTreeItemActivated(wxTreeEvent& event);
    // The box that says why `path` did not open; nothing once the window is
    // closing.
    void ShowCannotOpen(const wxString& path, const wxString& reason);
    void OnDeleteFile(wxCommandEvent& event);
    void OnDeleteCopies(wxCommandEvent& event);
    // Whether another file of the file node's group is still, by what the
    // search recorded, a copy on disk.
    bool HasOtherCopy(const wxTreeItemId& file) const;
    // After files were removed: the panel, the folder view and the figures
    // show what is on disk now.
    void ShowRemoved(const std::vector<wxString>& paths);

    wxMenu* m_searchMenu = nullptr;
    wxToolBar* m_toolBar = nullptr;
    FittedStatusBar* m_statusBar = nullptr;
    wxSplitterWindow* m_hSplitter = nullptr;
    wxPanel* m_treePanel = nullptr;
    wxTreeCtrl* m_treeCtrl = nullptr;
    wxBoxSizer* m_logoSizer = nullptr;
    wxPanel* m_detailsPanel = nullptr;
    wxStaticBitmap* m_fileBitmap = nullptr;
    wxStaticText* m_nameValue = nullptr;
    wxStaticText* m_sizeValue = nullptr;
    wxStaticText* m_dateValue = nullptr;
    wxTextCtrl* m_logText = nullptr;
    wxGenericDirCtrl* m_dirCtrl = nullptr;
    SelectDisksDialog* m_selectDisksDialog = nullptr;
    wxSQLite3Database* m_database = nullptr;
    wxString m_dbFileName;
    wxString m_dbPath;
    std::unique_ptr<ResultTree> m_resultTree;
    wxLog* m_oldLog = nullptr;

    // Everything the search reports reaches the window through this.
    std::unique_ptr<WindowQueue> m_queue;
    // The search: made with the queue, kept for the window's whole life.
    std::unique_ptr<SearchSession> m_search;
    // The GUI thread's own statements (the details query).
    std::unique_ptr<DuplicateStore> m_store;
    // The whole text of the Name row, which may show shortened, and what it
    // names.
    wxString m_shownName = "...";
    NameKind m_shownKind = NameKind::Nothing;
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

    // The search's progress: read while it runs, frozen once it is stopped.
    wxTimer m_progressTimer{this, ID_PROGRESS_TIMER};
    wxGauge* m_gauge = nullptr;
    // Time the search has run, pauses left out.
    wxStopWatch m_searchWatch;
    TimeLeft m_timeLeft;
    std::unique_ptr<TaskbarProgress> m_taskbar;

    wxDECLARE_CLASS(WindowsSamefold);
    wxDECLARE_EVENT_TABLE();
};
