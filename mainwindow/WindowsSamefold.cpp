#include "mainwindow/WindowsSamefold.h"

#include "common/DataFolder.h"
#include "dialogs/AboutSamefold.h"
#include "dialogs/HelpDialog.h"
#include "dialogs/SelectDisksDialog.h"
#include "mainwindow/CommandBars.h"
#include "mainwindow/DetailsPanel.h"
#include "mainwindow/Pictures.h"
#include "mainwindow/SearchSession.h"
#include "mainwindow/SearchStatusBar.h"
#include "mainwindow/ShowBox.h"
#include "mainwindow/WindowQueue.h"
#include "platform/InstanceLock.h"
#include "platform/Locations.h"
#include "platform/Paths.h"
#include "results/ResultTree.h"
#include "store/DuplicateStore.h"

#include <wx/accel.h>
#include <wx/dcclient.h>
#include <wx/dirctrl.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/wxsqlite3.h>

#include <algorithm>
#include <utility>

wxBEGIN_EVENT_TABLE(WindowsSamefold, wxFrame)
    EVT_PAINT(WindowsSamefold::OnPaint)
    EVT_CLOSE(WindowsSamefold::OnClose)
    EVT_MENU(ID_OPEN_FILE, WindowsSamefold::OnOpenFile)
    EVT_MENU(ID_TOOL_OPEN, WindowsSamefold::OnOpenFile)
    EVT_MENU(ID_DELETE_FILE, WindowsSamefold::OnDeleteFile)
    EVT_MENU(ID_TOOL_DELETE, WindowsSamefold::OnDeleteFile)
    EVT_MENU(ID_DELETE_COPIES, WindowsSamefold::OnDeleteCopies)
    EVT_MENU(ID_TOOL_DELETE_COPIES, WindowsSamefold::OnDeleteCopies)
    EVT_MENU(ID_QUIT, WindowsSamefold::OnQuit)
    EVT_MENU(ID_START_SEARCH, WindowsSamefold::OnStartSearch)
    EVT_MENU(ID_TOOL_START, WindowsSamefold::OnStartSearch)
    EVT_MENU(ID_PAUSE_SEARCH, WindowsSamefold::OnPauseSearch)
    EVT_MENU(ID_TOOL_PAUSE, WindowsSamefold::OnPauseSearch)
    EVT_MENU(ID_STOP_SEARCH, WindowsSamefold::OnStopSearch)
    EVT_MENU(ID_TOOL_STOP, WindowsSamefold::OnStopSearch)
    EVT_MENU(ID_SHOW_HELP, WindowsSamefold::OnHelp)
    EVT_MENU(ID_TOOL_HELP, WindowsSamefold::OnHelp)
    EVT_MENU(ID_SHOW_ABOUT, WindowsSamefold::OnAbout)
    EVT_TREE_SEL_CHANGED(ID_TREECTRL, WindowsSamefold::OnTreeSelChanged)
    EVT_TREE_ITEM_ACTIVATED(ID_TREECTRL, WindowsSamefold::OnTreeItemActivated)
    EVT_MENU(wxID_COPY, WindowsSamefold::OnCopyName)
wxEND_EVENT_TABLE()

wxIMPLEMENT_CLASS(WindowsSamefold, wxFrame);

namespace {

// The details panel is pinned at this height at the bottom of the left pane.
int DetailsHeightOf(const wxWindow* window)
{
    return window->FromDIP(90);
}

wxString& ProgramDirectoryOverride()
{
    static wxString directory;
    return directory;
}

}  // namespace

WindowsSamefold::WindowsSamefold(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                 const wxSize& size, long style, SelectDisksDialog::VolumeSource volumes)
{
    InitMembers(std::move(volumes));
    Create(parent, id, title, pos, size, style);
    // Asked only now that the window exists: closing hides and destroys it.
    if (!m_databaseOpened)
        Close(false);
}

WindowsSamefold::~WindowsSamefold()
{
    delete wxLog::SetActiveTarget(m_oldLog);
    m_store.reset();
    // A worker that could not be wound down in time still uses the
    // connection; it is left to the end of the process rather than pulled
    // from under the thread.
    if (m_database && (!m_search || m_search->ThreadGone())) {
        try {
            if (m_database->IsOpen())
                m_database->Close();
        } catch (const wxSQLite3Exception& e) {
            wxLogDebug("closing the database: %s", e.GetMessage());
        }
        delete m_database;
    }
}

void WindowsSamefold::SetProgramDirectory(const wxString& directory)
{
    ProgramDirectoryOverride() = directory;
}

wxString WindowsSamefold::ProgramDirectory()
{
    return ProgramDirectoryOverride().empty() ? platform::ExecutableDirectory() : ProgramDirectoryOverride();
}

void WindowsSamefold::InitMembers(SelectDisksDialog::VolumeSource volumes)
{
    // GTK cannot give a dialog a parent that has no window yet: the dialog
    // object exists from here on, its window is made in Create. Until then
    // it is owned here, in case a store error ends start-up.
    std::unique_ptr<SelectDisksDialog> dialog(new SelectDisksDialog(std::move(volumes)));
    // Data files and the store are named by full paths, so the working
    // directory the user started the program in does not matter and stays.
    DataFolder::Set(platform::DataDirectory(ProgramDirectory()));
    m_databaseOpened = OpenDatabase();
    m_selectDisksDialog = dialog.release();
}

bool WindowsSamefold::OpenDatabase()
{
    const auto cannotOpen = [] {
        ShowBox("Sorry, but programm can't loadded. We have problem with database. May be this programm already "
                "running.",
                "Message", wxOK | wxCENTRE);
        return false;
    };
    // Which folder holds the store, on each system: platform/Locations.h.
    wxString folder;
    if (!platform::StoreDirectory(ProgramDirectory(), DataFolder::Get(), folder))
        return cannotOpen();
    const wxString dbPath = folder + "/cfconfig.db";

    // Linux lets one process remove a file another has open, so a second copy
    // would silently take the first copy's database away. The lock stands in
    // for the file-sharing rules that stop this elsewhere; a second copy ends
    // the way a failed table creation ends start-up.
    static platform::InstanceLock instanceLock;
    if (!instanceLock.Acquire(folder))
        throw wxSQLite3Exception(WXSQLITE_ERROR, "another copy of the program is using " + dbPath);

    if (wxFileExists(dbPath))
        wxRemoveFile(dbPath);
    DuplicateStore::PrepareLibrary();
    m_database = new wxSQLite3Database;
    try {
        // Serialised mode (full mutex): the worker thread and the GUI thread
        // share this one connection and the program takes no lock of its own.
        m_database->Open(dbPath, wxString(),
                         WXSQLITE_OPEN_READWRITE | WXSQLITE_OPEN_CREATE | WXSQLITE_OPEN_FULLMUTEX);
    } catch (const wxSQLite3Exception&) {
        return cannotOpen();
    }
    DuplicateStore::CreateSchema(*m_database);
    m_store.reset(new DuplicateStore(m_database));
    return true;
}

bool WindowsSamefold::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, long style)
{
    // Every size the window's design gives in pixels is in device-independent
    // ones, the frame's own first size among them: on a screen scaled to
    // 150% the window and its parts are half as large again, as the text is.
    wxFrame::Create(parent, id, title, pos, FromDIP(size, nullptr), style, "frame");
    m_selectDisksDialog->Create(this, ID_SELECT_DISKS_DIALOG, wxGetTranslation("Select Disks"), wxDefaultPosition,
                                FromDIP(wxSize(520, 400)),
                                wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    CreateControls();
    Centre(wxBOTH);
    if (auto* splitter = wxDynamicCast(FindWindow(ID_MAIN_SPLITTER), wxSplitterWindow))
        splitter->SetSashPosition(FromDIP(500), true);
    if (auto* splitter = wxDynamicCast(FindWindow(ID_HSPLITTER), wxSplitterWindow))
        splitter->SetSashPosition(-DetailsHeightOf(this), true);
    return true;
}

wxBitmap WindowsSamefold::LoadPicture(const wxString& name)
{
    return LoadProgramPicture(name);
}

void WindowsSamefold::CreateControls()
{
    SetMenuBar(MakeMenuBar(m_searchMenu));
    m_toolBar = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL | wxTB_TEXT, ID_TOOLBAR, "toolbar");
    AddTools(m_toolBar);
    SetToolBar(m_toolBar);

    m_statusBar = new SearchStatusBar(this, ID_STATUSBAR, [this] { return m_search->Progress(); });
    SetStatusBar(m_statusBar);
    SetMinClientSize(wxSize(m_statusBar->FiguresWidth(), -1));

    auto* frameSizer = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(frameSizer);

    auto* mainSplitter = new wxSplitterWindow(this, ID_MAIN_SPLITTER, wxDefaultPosition, FromDIP(wxSize(100, 100)),
                                              wxNO_BORDER, "splitter");
    mainSplitter->SetMinimumPaneSize(0);

    auto* leftPanel = new wxPanel(mainSplitter, ID_LEFT_PANEL, wxDefaultPosition, wxDefaultSize,
                                  wxSTATIC_BORDER | wxTAB_TRAVERSAL, "panel");
    auto* leftSizer = new wxBoxSizer(wxVERTICAL);
    leftPanel->SetSizer(leftSizer);

    m_hSplitter = new wxSplitterWindow(leftPanel, ID_HSPLITTER, wxDefaultPosition, FromDIP(wxSize(100, 100)),
                                       wxNO_BORDER | wxSP_NOSASH, "splitter");
    m_hSplitter->SetMinimumPaneSize(0);
    m_hSplitter->SetName("hSplitter");
    // The details panel keeps its height when the window is resized; the
    // paint handler puts it back if anything else moves the sash.
    m_hSplitter->SetSashGravity(1.0);

    auto* treePanel = new wxPanel(m_hSplitter, ID_TREE_PANEL, wxDefaultPosition, wxDefaultSize,
                                  wxNO_BORDER | wxTAB_TRAVERSAL, "panel");
    treePanel->SetBackgroundColour(wxColour(232, 232, 232));
    auto* treeSizer = new wxBoxSizer(wxVERTICAL);
    treePanel->SetSizer(treeSizer);

    m_treeCtrl = new wxTreeCtrl(treePanel, ID_TREECTRL, wxDefaultPosition, FromDIP(wxSize(100, 100)),
                                wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_ROW_LINES | wxTR_HIDE_ROOT |
                                    wxSUNKEN_BORDER,
                                wxDefaultValidator, "treeCtrl");
    m_treeCtrl->Show(false);
    treeSizer->Add(m_treeCtrl, 1, wxEXPAND | wxALL, 0);

    m_logoSizer = new wxBoxSizer(wxHORIZONTAL);
    treeSizer->Add(m_logoSizer, 1, wxALIGN_CENTER_HORIZONTAL | wxALL, 0);
    auto* logo = new wxStaticBitmap(treePanel, wxID_STATIC, LoadProgramBundle("samefoldlogo.png"), wxDefaultPosition,
                                    FromDIP(wxSize(64, 64)), 0, "staticBitmap");
    m_logoSizer->Add(logo, 0, wxALIGN_CENTER_VERTICAL | wxALL, FromDIP(5));
    auto* title = new wxStaticText(treePanel, wxID_STATIC, "Samefold", wxDefaultPosition, wxDefaultSize, 0,
                                   "staticText");
    title->SetForegroundColour(wxColour(64, 0, 64));
    title->SetFont(wxFont(20, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Arial"));
    m_logoSizer->Add(title, 0, wxALIGN_CENTER_VERTICAL | wxALL, FromDIP(5));

    m_details = new DetailsPanel(m_hSplitter, ID_DETAILS_PANEL, m_store.get());
    // The context menu's Copy shows the usual key, which works anywhere in
    // the window: no control of it copies anything of its own.
    wxAcceleratorEntry copy(wxACCEL_CTRL, 'C', wxID_COPY);
    SetAcceleratorTable(wxAcceleratorTable(1, &copy));

    m_hSplitter->SplitHorizontally(treePanel, m_details, -DetailsHeightOf(this));
    leftSizer->Add(m_hSplitter, 2, wxEXPAND | wxALL, 0);

    auto* logText = new wxTextCtrl(leftPanel, ID_LOG_TEXT, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                   wxTE_MULTILINE, wxDefaultValidator, "text");
    logText->Show(false);
    leftSizer->Add(logText, 4, wxEXPAND | wxALL, 1);

    auto* rightPanel = new wxPanel(mainSplitter, ID_DIRCTRL_PANEL, wxDefaultPosition, wxDefaultSize,
                                   wxTAB_TRAVERSAL, "panel");
    rightPanel->SetBackgroundColour(*wxWHITE);
    auto* rightSizer = new wxBoxSizer(wxVERTICAL);
    rightPanel->SetSizer(rightSizer);
    m_dirCtrl = new wxGenericDirCtrl(rightPanel, ID_DIRCTRL, wxEmptyString, wxDefaultPosition,
                                     FromDIP(wxSize(100, 100)), 0,
                                     platform::AllFilesFilter(), 0, "treeCtrl");
    rightSizer->Add(m_dirCtrl, 1, wxEXPAND | wxALL, 0);

    mainSplitter->SplitVertically(leftPanel, rightPanel, FromDIP(500));
    frameSizer->Add(mainSplitter, 1, wxEXPAND | wxALL, 0);

    // An image list holds pictures of one size in pixels: the tree's are
    // made at the screen's scale from the start.
    const int side = FromDIP(16);
    auto* images = new wxImageList(side, side, true, 1);
    m_treeCtrl->AssignImageList(images);
    wxIcon documentIcon;
    documentIcon.CopyFromBitmap(GenericDocumentBundle().GetBitmap(wxSize(side, side)));
    m_resultTree.reset(new ResultTree(m_treeCtrl, images->Add(documentIcon)));

    m_treeCtrl->AddRoot("Root");

    m_oldLog = wxLog::SetActiveTarget(new wxLogTextCtrl(logText));
    m_queue.reset(new WindowQueue(m_treeCtrl, [this](const wxString& text) { m_statusBar->SetStatusText(text, 0); }));
    m_search.reset(new SearchSession(
        *this, *m_queue, [this](const SearchEnd& end) { ShowSearchEnd(end); }, [this] { BeginSearch(); }));

    SetSearchState(SEARCH_IDLE);
}

void WindowsSamefold::SetSearchState(int state)
{
    // The commands first: a state that is none changes nothing.
    if (!EnableSearchCommands(m_toolBar, m_searchMenu, state))
        return;
    // What the last search could not read says nothing of a new one.
    if (m_searchState == SEARCH_IDLE && state == SEARCH_RUNNING) {
        m_unseen = 0;
        m_firstUnseen.clear();
    }
    m_searchState = state;
    m_statusBar->SetSearchState(state);
}

void WindowsSamefold::ShowFoundFigures(const std::vector<std::pair<int, std::uint64_t>>& sizes)
{
    for (const auto& [group, size] : sizes)
        m_resultTree->SetFileSize(group, size);
    ShowCopiesFigures();
}

void WindowsSamefold::ShowCopiesFigures()
{
    m_statusBar->ShowFigures(m_resultTree->AllFigures(), m_unseen, m_firstUnseen);
}

void WindowsSamefold::OnTreeSelChanged(wxTreeEvent&)
{
    const TreeSelection selection = m_resultTree->Selected();
    switch (selection.kind) {
    case TreeSelection::Kind::Group:
        // The folder view stays where it is: a group lies in several.
        ShowGroupDetails(selection.item);
        return;
    case TreeSelection::Kind::Nothing:
        // The hidden root after a new search or the last deletion: nothing is
        // known, and the folder view stays where the user left it.
        m_details->ShowFileDetails(wxString());
        return;
    case TreeSelection::Kind::File: {
        const wxString path = m_resultTree->FileOf(selection.item).path;
        m_dirCtrl->SetPath(path);
        m_details->ShowFileDetails(path);
        return;
    }
    }
}

void WindowsSamefold::ShowGroupDetails(const wxTreeItemId& group)
{
    // During a search the sizes are not loaded yet: this group's is asked
    // for now, and kept.
    if (m_store && !m_resultTree->FileSizeKnown(group)) {
        const int number = m_resultTree->GroupNumber(group);
        try {
            std::uint64_t size = 0;
            if (m_store->GroupFileSize(number, size))
                m_resultTree->SetFileSize(number, size);
        } catch (const wxSQLite3Exception& e) {
            wxLogError(_("Cannot read the size of group %d: %s"), number, e.GetMessage());
        }
    }
    m_details->ShowGroupDetails(m_treeCtrl->GetItemText(group), m_resultTree->FiguresOf(group));
}

void WindowsSamefold::OnCopyName(wxCommandEvent&)
{
    m_details->CopyName();
}

void WindowsSamefold::OnPaint(wxPaintEvent& event)
{
    if (m_hSplitter)
        m_hSplitter->SetSashPosition(-DetailsHeightOf(this), true);
    {
        wxPaintDC dc(this);
    }
    event.Skip();
}

void WindowsSamefold::OnHelp(wxCommandEvent&)
{
    auto* help = new HelpDialog(this, ID_HELP_DIALOG, wxGetTranslation("Help Samefold"), wxDefaultPosition,
                                FromDIP(wxSize(400, 300)),
                                wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    help->Show(true);
}

void WindowsSamefold::OnAbout(wxCommandEvent&)
{
    AboutSamefold about(this, ID_ABOUT_DIALOG, wxGetTranslation("About Samefold"), wxDefaultPosition,
                        FromDIP(wxSize(400, 300)),
                        wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    about.ShowModal();
}
