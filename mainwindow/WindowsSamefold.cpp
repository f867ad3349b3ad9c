#include "mainwindow/WindowsSamefold.h"

#include "common/DataFolder.h"
#include "dialogs/AboutSamefold.h"
#include "dialogs/HelpDialog.h"
#include "dialogs/SelectDisksDialog.h"
#include "mainwindow/FittedStatusBar.h"
#include "mainwindow/Pictures.h"
#include "mainwindow/SearchSession.h"
#include "mainwindow/ShowBox.h"
#include "mainwindow/TaskbarProgress.h"
#include "mainwindow/WindowQueue.h"
#include "platform/InstanceLock.h"
#include "platform/Locations.h"
#include "platform/Paths.h"
#include "results/BoxText.h"
#include "results/ResultTree.h"
#include "results/SizeText.h"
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
#include <set>

wxBEGIN_EVENT_TABLE(WindowsSamefold, wxFrame)
    EVT_SIZE(WindowsSamefold::OnSize)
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
    EVT_TIMER(ID_PROGRESS_TIMER, WindowsSamefold::OnProgressTimer)
wxEND_EVENT_TABLE()

wxIMPLEMENT_CLASS(WindowsSamefold, wxFrame);

namespace {

wxString& ProgramDirectoryOverride()
{
    static wxString directory;
    return directory;
}

// A tool whose picture is missing still shows its label.
wxBitmap ToolPicture(const wxString& name)
{
    const wxBitmap picture = WindowsSamefold::LoadPicture(name);
    if (picture.IsOk())
        return picture;
    wxImage empty(60, 40);
    empty.InitAlpha();
    std::fill(empty.GetAlpha(), empty.GetAlpha() + 60 * 40, 0);
    return wxBitmap(empty);
}

}  // namespace

WindowsSamefold::WindowsSamefold(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                 const wxSize& size, long style)
{
    InitMembers();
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

void WindowsSamefold::InitMembers()
{
    // GTK cannot give a dialog a parent that has no window yet: the dialog
    // object exists from here on, its window is made in Create. Until then
    // it is owned here, in case a store error ends start-up.
    std::unique_ptr<SelectDisksDialog> dialog(new SelectDisksDialog());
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
    m_dbFileName = "cfconfig.db";
    wxString folder;
    if (!platform::StoreDirectory(ProgramDirectory(), DataFolder::Get(), folder))
        return cannotOpen();
    m_dbPath = folder + "/" + m_dbFileName;

    // Linux lets one process remove a file another has open, so a second copy
    // would silently take the first copy's database away. The lock stands in
    // for the file-sharing rules that stop this elsewhere; a second copy ends
    // the way a failed table creation ends start-up.
    static platform::InstanceLock instanceLock;
    if (!instanceLock.Acquire(folder))
        throw wxSQLite3Exception(WXSQLITE_ERROR, "another copy of the program is using " + m_dbPath);

    if (wxFileExists(m_dbPath))
        wxRemoveFile(m_dbPath);
    DuplicateStore::PrepareLibrary();
    m_database = new wxSQLite3Database;
    try {
        // Serialised mode (full mutex): the worker thread and the GUI thread
        // share this one connection and the program takes no lock of its own.
        m_database->Open(m_dbPath, wxString(),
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
    wxFrame::Create(parent, id, title, pos, size, style, "frame");
    m_selectDisksDialog->Create(this, ID_SELECT_DISKS_DIALOG, wxGetTranslation("Select Disks"), wxDefaultPosition,
                                wxSize(520, 400), wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    CreateControls();
    Centre(wxBOTH);
    if (auto* splitter = wxDynamicCast(FindWindow(ID_MAIN_SPLITTER), wxSplitterWindow))
        splitter->SetSashPosition(500, true);
    if (auto* splitter = wxDynamicCast(FindWindow(ID_HSPLITTER), wxSplitterWindow))
        splitter->SetSashPosition(-90, true);
    return true;
}

wxBitmap WindowsSamefold::LoadPicture(const wxString& name)
{
    static const std::set<wxString> pictures = {
        "toolbarico/start.png", "toolbarico/pause.png",         "toolbarico/stop.png",
        "toolbarico/open.png",  "toolbarico/delete_item.png",   "toolbarico/delete_copies.png",
        "toolbarico/help.png",  "samefoldlogo.png",             "toolbarico/blank.png",
    };
    if (pictures.count(name) == 0)
        return wxNullBitmap;
    // A missing picture leaves its place empty, with no message: the loader
    // would report it to the default log target, which shows a box.
    const wxString path = DataFolder::Path(name);
    if (!wxFileExists(path))
        return wxBitmap();
    return wxBitmap(path, wxBITMAP_TYPE_PNG);
}

void WindowsSamefold::CreateControls()
{
    auto* menuBar = new wxMenuBar;
    auto* fileMenu = new wxMenu;
    fileMenu->Append(ID_OPEN_FILE, wxGetTranslation("Open File"), wxEmptyString, wxITEM_NORMAL);
    fileMenu->Append(ID_DELETE_FILE, wxGetTranslation("Delete File"), wxEmptyString, wxITEM_NORMAL);
    fileMenu->Append(ID_DELETE_COPIES, wxGetTranslation("Delete Copies"), wxEmptyString, wxITEM_NORMAL);
    fileMenu->AppendSeparator();
    fileMenu->Append(ID_QUIT, wxGetTranslation("Quit\tAlt+F4"), wxEmptyString, wxITEM_NORMAL);
    menuBar->Append(fileMenu, wxGetTranslation("File"));
    m_searchMenu = new wxMenu;
    m_searchMenu->Append(ID_START_SEARCH, wxGetTranslation("Start Search"), wxEmptyString, wxITEM_NORMAL);
    m_searchMenu->Append(ID_PAUSE_SEARCH, wxGetTranslation("Pause Search"), wxEmptyString, wxITEM_NORMAL);
    m_searchMenu->Append(ID_STOP_SEARCH, wxGetTranslation("Stop Search"), wxEmptyString, wxITEM_NORMAL);
    menuBar->Append(m_searchMenu, wxGetTranslation("Search"));
    auto* helpMenu = new wxMenu;
    helpMenu->Append(ID_SHOW_HELP, wxGetTranslation("Help\tF1"), wxEmptyString, wxITEM_NORMAL);
    helpMenu->AppendSeparator();
    helpMenu->Append(ID_SHOW_ABOUT, wxGetTranslation("About"), wxEmptyString, wxITEM_NORMAL);
    menuBar->Append(helpMenu, wxGetTranslation("Help"));
    SetMenuBar(menuBar);

    m_toolBar = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL | wxTB_TEXT, ID_TOOLBAR, "toolbar");
    m_toolBar->SetToolBitmapSize(wxSize(60, 40));
    struct Tool {
        int id;
        const char* label;
        const char* picture;
    };
    static const Tool tools[] = {
        {ID_TOOL_START, "Start", "toolbarico/start.png"},
        {ID_TOOL_PAUSE, "Pause", "toolbarico/pause.png"},
        {ID_TOOL_STOP, "Stop", "toolbarico/stop.png"},
        {0, nullptr, nullptr},
        {ID_TOOL_OPEN, "Open", "toolbarico/open.png"},
        {ID_TOOL_DELETE, "Delete", "toolbarico/delete_item.png"},
        {ID_TOOL_DELETE_COPIES, "Del Copies", "toolbarico/delete_copies.png"},
        {0, nullptr, nullptr},
        {ID_TOOL_HELP, "Help", "toolbarico/help.png"},
    };
    for (const Tool& tool : tools) {
        if (!tool.label) {
            m_toolBar->AddSeparator();
            continue;
        }
        m_toolBar->AddTool(tool.id, wxGetTranslation(tool.label), ToolPicture(tool.picture), wxNullBitmap,
                           wxITEM_NORMAL, wxEmptyString, wxEmptyString);
    }
    m_toolBar->Realize();
    SetToolBar(m_toolBar);

    // The scanned path takes what the progress or the figures, as wide as
    // their text, and the gauge leave.
    m_statusBar = new FittedStatusBar(this, ID_STATUSBAR, wxST_SIZEGRIP | wxNO_BORDER, "statusBar");
    using Field = FittedStatusBar::Field;
    m_statusBar->SetFields({Field::Rest(), Field::Text(), Field::Fixed(120)});
    SetStatusBar(m_statusBar);
    CreateProgressGauge();
    // No narrower than the status bar needs to show the figures of a search
    // of some size that missed a few files, whole, beside the gauge.
    SetMinClientSize(
        wxSize(m_statusBar->WidthToShow("9,999 groups, 99.9 GB in copies; 99 files or folders could not be read", 0),
               -1));

    auto* frameSizer = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(frameSizer);

    auto* mainSplitter = new wxSplitterWindow(this, ID_MAIN_SPLITTER, wxDefaultPosition, wxSize(100, 100),
                                              wxNO_BORDER, "splitter");
    mainSplitter->SetMinimumPaneSize(0);

    auto* leftPanel = new wxPanel(mainSplitter, ID_LEFT_PANEL, wxDefaultPosition, wxDefaultSize,
                                  wxSTATIC_BORDER | wxTAB_TRAVERSAL, "panel");
    auto* leftSizer = new wxBoxSizer(wxVERTICAL);
    leftPanel->SetSizer(leftSizer);

    m_hSplitter = new wxSplitterWindow(leftPanel, ID_HSPLITTER, wxDefaultPosition, wxSize(100, 100),
                                       wxNO_BORDER | wxSP_NOSASH, "splitter");
    m_hSplitter->SetMinimumPaneSize(0);
    m_hSplitter->SetName("hSplitter");
    // The details panel keeps its height when the window is resized; the
    // paint handler puts it back if anything else moves the sash.
    m_hSplitter->SetSashGravity(1.0);

    m_treePanel = new wxPanel(m_hSplitter, ID_TREE_PANEL, wxDefaultPosition, wxDefaultSize,
                              wxNO_BORDER | wxTAB_TRAVERSAL, "panel");
    m_treePanel->SetBackgroundColour(wxColour(232, 232, 232));
    auto* treeSizer = new wxBoxSizer(wxVERTICAL);
    m_treePanel->SetSizer(treeSizer);

    m_treeCtrl = new wxTreeCtrl(m_treePanel, ID_TREECTRL, wxDefaultPosition, wxSize(100, 100),
                                wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_ROW_LINES | wxTR_HIDE_ROOT |
                                    wxSUNKEN_BORDER,
                                wxDefaultValidator, "treeCtrl");
    m_treeCtrl->Show(false);
    treeSizer->Add(m_treeCtrl, 1, wxEXPAND | wxALL, 0);

    m_logoSizer = new wxBoxSizer(wxHORIZONTAL);
    treeSizer->Add(m_logoSizer, 1, wxALIGN_CENTER_HORIZONTAL | wxALL, 0);
    auto* logo = new wxStaticBitmap(m_treePanel, wxID_STATIC, LoadPicture("samefoldlogo.png"), wxDefaultPosition,
                                    wxSize(64, 64), 0, "staticBitmap");
    m_logoSizer->Add(logo, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* title = new wxStaticText(m_treePanel, wxID_STATIC, "Samefold", wxDefaultPosition, wxDefaultSize, 0,
                                   "staticText");
    title->SetForegroundColour(wxColour(64, 0, 64));
    title->SetFont(wxFont(20, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Arial"));
    m_logoSizer->Add(title, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* detailsPanel = new wxPanel(m_hSplitter, ID_DETAILS_PANEL, wxDefaultPosition, wxDefaultSize,
                                     wxSTATIC_BORDER | wxTAB_TRAVERSAL, "panel");
    m_detailsPanel = detailsPanel;
    detailsPanel->SetBackgroundColour(*wxWHITE);
    auto* detailsSizer = new wxBoxSizer(wxHORIZONTAL);
    detailsPanel->SetSizer(detailsSizer);
    m_fileBitmap = new wxStaticBitmap(detailsPanel, wxID_STATIC, LoadPicture("toolbarico/blank.png"),
                                      wxDefaultPosition, wxSize(40, 34), 0, "staticBitmap");
    detailsSizer->Add(m_fileBitmap, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* captions = new wxBoxSizer(wxVERTICAL);
    detailsSizer->Add(captions, 0, wxALIGN_CENTER_VERTICAL | wxALL, 0);
    auto caption = [&](const char* text, int flags) {
        captions->Add(new wxStaticText(detailsPanel, wxID_STATIC, wxGetTranslation(text), wxDefaultPosition,
                                       wxDefaultSize, 0, "staticText"),
                      0, flags, 5);
    };
    caption("Name:", wxALL);
    caption("Size:", wxALIGN_RIGHT | wxALL);
    caption("Date:", wxALIGN_RIGHT | wxALL);
    auto* values = new wxBoxSizer(wxVERTICAL);
    detailsSizer->Add(values, 1, wxALIGN_CENTER_VERTICAL | wxALL, 0);
    // The name takes the width the panel gives it and no more: a long path
    // is shortened to it (FitName) instead of widening the layout beyond the
    // window, where its end, the file's own name, would be cut off.
    for (wxStaticText** value : {&m_nameValue, &m_sizeValue, &m_dateValue}) {
        const bool name = value == &m_nameValue;
        *value = new wxStaticText(detailsPanel, wxID_STATIC, "...", wxDefaultPosition, wxDefaultSize,
                                  name ? wxST_NO_AUTORESIZE : 0, "staticText");
        values->Add(*value, 0, name ? wxEXPAND | wxALL : wxALL, 5);
    }
    m_nameValue->SetMinSize(wxSize(1, -1));
    detailsPanel->Bind(wxEVT_SIZE, &WindowsSamefold::OnDetailsSize, this);
    detailsPanel->Bind(wxEVT_CONTEXT_MENU, &WindowsSamefold::OnDetailsContextMenu, this);
    // The context menu's Copy shows the usual key, which works anywhere in
    // the window: no control of it copies anything of its own.
    wxAcceleratorEntry copy(wxACCEL_CTRL, 'C', wxID_COPY);
    SetAcceleratorTable(wxAcceleratorTable(1, &copy));

    m_hSplitter->SplitHorizontally(m_treePanel, detailsPanel, -90);
    leftSizer->Add(m_hSplitter, 2, wxEXPAND | wxALL, 0);

    m_logText = new wxTextCtrl(leftPanel, ID_LOG_TEXT, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxTE_MULTILINE, wxDefaultValidator, "text");
    m_logText->Show(false);
    leftSizer->Add(m_logText, 4, wxEXPAND | wxALL, 1);

    auto* rightPanel = new wxPanel(mainSplitter, ID_DIRCTRL_PANEL, wxDefaultPosition, wxDefaultSize,
                                   wxTAB_TRAVERSAL, "panel");
    rightPanel->SetBackgroundColour(*wxWHITE);
    auto* rightSizer = new wxBoxSizer(wxVERTICAL);
    rightPanel->SetSizer(rightSizer);
    m_dirCtrl = new wxGenericDirCtrl(rightPanel, ID_DIRCTRL, wxEmptyString, wxDefaultPosition, wxSize(100, 100), 0,
                                     platform::AllFilesFilter(), 0, "treeCtrl");
    rightSizer->Add(m_dirCtrl, 1, wxEXPAND | wxALL, 0);

    mainSplitter->SplitVertically(leftPanel, rightPanel, 500);
    frameSizer->Add(mainSplitter, 1, wxEXPAND | wxALL, 0);

    auto* images = new wxImageList(16, 16, true, 1);
    m_treeCtrl->AssignImageList(images);
    wxIcon documentIcon;
    documentIcon.CopyFromBitmap(wxBitmap(GenericDocumentBitmap().ConvertToImage().Scale(16, 16, wxIMAGE_QUALITY_HIGH)));
    m_resultTree.reset(new ResultTree(m_treeCtrl, images->Add(documentIcon)));

    m_treeCtrl->AddRoot("Root");

    m_oldLog = wxLog::SetActiveTarget(new wxLogTextCtrl(m_logText));
    m_queue.reset(new WindowQueue(m_treeCtrl, [this](const wxString& text) { m_statusBar->SetStatusText(text, 0); }));
    m_search.reset(new SearchSession(
        *this, *m_queue, [this](const SearchEnd& end) { ShowSearchEnd(end); }, [this] { BeginSearch(); }));

    SetSearchState(SEARCH_IDLE);
}

void WindowsSamefold::SetSearchState(int state)
{
    bool start, pause, stop;
    switch (state) {
    case SEARCH_IDLE:
        start = true, pause = false, stop = false;
        break;
    case SEARCH_RUNNING:
        start = false, pause = true, stop = true;
        break;
    case SEARCH_PAUSED:
        start = true, pause = false, stop = true;
        break;
    case SEARCH_STOPPING:
        start = false, pause = false, stop = true;
        break;
    default:
        return;
    }
    // A new search has emptied the tree: the last one's figures describe
    // nothing shown any more. (A paused search that goes on keeps its text.)
    if (m_searchState == SEARCH_IDLE && state == SEARCH_RUNNING) {
        SetSearchStatus(wxString());
        m_unseen = 0;
        m_firstUnseen.clear();
        m_statusBar->SetToolTip(wxString());
    }
    const int previous = m_searchState;
    m_searchState = state;
    FollowSearchState(previous, state);
    m_toolBar->EnableTool(ID_TOOL_START, start);
    m_toolBar->EnableTool(ID_TOOL_PAUSE, pause);
    m_toolBar->EnableTool(ID_TOOL_STOP, stop);
    m_searchMenu->Enable(ID_START_SEARCH, start);
    m_searchMenu->Enable(ID_PAUSE_SEARCH, pause);
    m_searchMenu->Enable(ID_STOP_SEARCH, stop);
}

void WindowsSamefold::SetSearchStatus(const wxString& text)
{
    m_statusBar->SetStatusText(text, 1);
}

void WindowsSamefold::ShowFoundFigures(const std::vector<std::pair<int, std::uint64_t>>& sizes)
{
    for (const auto& [group, size] : sizes)
        m_resultTree->SetFileSize(group, size);
    ShowCopiesFigures();
}

void WindowsSamefold::ShowCopiesFigures()
{
    if (m_searchState != SEARCH_IDLE)
        return;
    const CopiesFigures figures = m_resultTree->AllFigures();
    wxString text = wxString::Format(wxPLURAL("%s group, %s in copies", "%s groups, %s in copies", figures.groups),
                                     CountText(figures.groups), SizeText(figures.copyBytes));
    // A search that could not look at everything is not taken for complete.
    if (m_unseen > 0)
        text += "; " + wxString::Format(wxPLURAL("%s file or folder could not be read",
                                                 "%s files or folders could not be read", m_unseen),
                                        CountText(m_unseen));
    SetSearchStatus(text);
    // The first of them names a path, which the tooltip must be able to wrap.
    m_statusBar->SetToolTip(m_unseen > 0 ? BreakablePaths(m_firstUnseen) : wxString());
}

void WindowsSamefold::OnSize(wxSizeEvent& event)
{
    event.Skip();
}

void WindowsSamefold::OnPaint(wxPaintEvent& event)
{
    if (m_hSplitter)
        m_hSplitter->SetSashPosition(-90, true);
    {
        wxPaintDC dc(this);
    }
    event.Skip();
}

void WindowsSamefold::OnHelp(wxCommandEvent&)
{
    auto* help = new HelpDialog(this, ID_HELP_DIALOG, wxGetTranslation("Help Samefold"), wxDefaultPosition,
                                wxSize(400, 300),
                                wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    help->Show(true);
}

void WindowsSamefold::OnAbout(wxCommandEvent&)
{
    AboutSamefold about(this, ID_ABOUT_DIALOG, wxGetTranslation("About Samefold"), wxDefaultPosition,
                        wxSize(400, 300), wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    about.ShowModal();
}
