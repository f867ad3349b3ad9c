// The program's one top-level window. Its behaviour is split over several
// sources: construction and layout here, search control in SearchControl.cpp,
// and the result tree, details panel and file actions in results/.
#pragma once

#include "mainwindow/Identifiers.h"
#include "search/Bridge.h"

#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class wxBoxSizer;
class wxGenericDirCtrl;
class wxLog;
class wxMenu;
class wxSplitterWindow;
class wxSQLite3Database;
class wxStaticBitmap;
class wxStaticText;
class wxStatusBar;
class wxTextCtrl;
class wxToolBar;
class wxPanel;

class DuplicateStore;
class SearchLink;
class SelectDisksDialog;
class WorkerSamefold;

// Item data of every node of the result tree.
class MyTreeItemData : public wxTreeItemData {
public:
    explicit MyTreeItemData(const wxString& label) : m_label(label) {}
    const wxString& GetLabel() const { return m_label; }

private:
    wxString m_label;
};

class WindowsSamefold : public wxFrame, public Bridge {
public:
    WindowsSamefold(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                    long style);
    ~WindowsSamefold() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style);

    // Bridge: called on the worker thread; the window work is carried to the
    // GUI thread in call order.
    void AddNewGroup(wxString directory, wxString fileName, int groupNumber) override;
    void AddToGroup(wxString directory, wxString fileName, int groupNumber) override;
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
    void CloseWindow();
    void StopWorkerForClose();
    void ApplySearchFinished();
    void ApplyScanningText();
    void ShowReport(const std::optional<wxString>& text, std::shared_ptr<SearchLink> link);

    // Worker thread: queues window work; the GUI thread runs it in order.
    void Post(std::function<void()> work);
    void RunPosted();
    void OnPostedTimer(wxTimerEvent& event);

    // Result tree (GUI thread).
    int IconIndexFor(const wxString& fileName);
    void ApplyNewGroup(const wxString& directory, const wxString& fileName, int groupNumber, const wxString& other);
    void ApplyToGroup(const wxString& directory, const wxString& fileName, int groupNumber);

    // Details panel and file actions (GUI thread).
    void OnTreeSelChanged(wxTreeEvent& event);
    void ShowFileDetails(const wxString& path);
    void OnOpenFile(wxCommandEvent& event);
    void OnTreeItemActivated(wxTreeEvent& event);
    void OnDeleteFile(wxCommandEvent& event);
    void OnDeleteCopies(wxCommandEvent& event);
    void ForgetGroupNode(const wxTreeItemId& group);

    wxMenu* m_searchMenu = nullptr;
    wxToolBar* m_toolBar = nullptr;
    wxStatusBar* m_statusBar = nullptr;
    wxSplitterWindow* m_hSplitter = nullptr;
    wxPanel* m_treePanel = nullptr;
    wxTreeCtrl* m_treeCtrl = nullptr;
    wxBoxSizer* m_logoSizer = nullptr;
    wxStaticBitmap* m_fileBitmap = nullptr;
    wxStaticText* m_nameValue = nullptr;
    wxStaticText* m_sizeValue = nullptr;
    wxStaticText* m_dateValue = nullptr;
    wxTextCtrl* m_logText = nullptr;
    wxGenericDirCtrl* m_dirCtrl = nullptr;
    SelectDisksDialog* m_selectDisksDialog = nullptr;
    WorkerSamefold* m_worker = nullptr;
    wxSQLite3Database* m_database = nullptr;
    wxString m_dbFileName;
    wxString m_dbPath;
    std::map<int, wxTreeItemId> m_groupItems;
    std::map<wxString, int> m_iconCache;
    wxLog* m_oldLog = nullptr;

    // The running search's link; the worker holds it too (see SearchLink).
    std::shared_ptr<SearchLink> m_link;
    // The GUI thread's own statements (the details query).
    std::unique_ptr<DuplicateStore> m_store;
    bool m_databaseOpened = false;
    // Set once the window is closing; work queued for it is dropped, since
    // the window lives on until the toolkit deletes it when idle.
    bool m_closing = false;
    // Worker thread writes, GUI thread reads: only the latest path is shown,
    // however many arrive between two repaints.
    struct ScanningText;
    std::shared_ptr<ScanningText> m_scanning;
    struct PostedWork;
    std::shared_ptr<PostedWork> m_posted;
    // Runs the next batch of posted work once the event loop has had a turn
    // for the user's input.
    wxTimer m_postedTimer;

    wxDECLARE_CLASS(WindowsSamefold);
    wxDECLARE_EVENT_TABLE();
};
