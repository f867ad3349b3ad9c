/*
 * Builds the main window's menus and tools and switches the search commands on and off. The
 * frame's code gets the Search menu back from MakeMenuBar() and passes it, with the tool bar
 * filled by AddTools(), to EnableSearchCommands(). Tools and menu items have separate identifiers,
 * so a command offered in both places has to be added and enabled in each.
 */
#include "mainwindow/CommandBars.h"

#include "common/Identifiers.h"
#include "mainwindow/Pictures.h"

#include <wx/image.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include <algorithm>

namespace {

// The tools' pictures, in device-independent pixels.
const wxSize kToolPicture(60, 40);

// Falls back to a transparent picture of the usual size, so that a missing file leaves a blank
// space and the tool keeps its place and label.
wxBitmapBundle ToolPicture(const wxString& name)
{
    const wxBitmapBundle picture = LoadProgramBundle(name);
    if (picture.IsOk())
        return picture;
    wxImage empty(kToolPicture);
    empty.InitAlpha();
    // InitAlpha() makes the image opaque; zeroing its 60 * 40 = 2400 alpha bytes, one per pixel,
    // makes it fully transparent.
    std::fill(empty.GetAlpha(), empty.GetAlpha() + kToolPicture.x * kToolPicture.y, 0);
    return wxBitmapBundle::FromBitmap(wxBitmap(empty));
}

}  // namespace

wxMenuBar* MakeMenuBar(wxMenu*& searchMenu)
{
    auto* menuBar = new wxMenuBar;
    auto* fileMenu = new wxMenu;
    fileMenu->Append(ID_OPEN_FILE, wxGetTranslation("Open File"), wxEmptyString, wxITEM_NORMAL);
    fileMenu->Append(ID_DELETE_FILE, wxGetTranslation("Delete File"), wxEmptyString, wxITEM_NORMAL);
    fileMenu->Append(ID_DELETE_COPIES, wxGetTranslation("Delete Copies"), wxEmptyString, wxITEM_NORMAL);
    fileMenu->AppendSeparator();
    // The text after the tab is the keyboard shortcut, so a translation must keep the tab and a
    // key name wxWidgets can parse.
    fileMenu->Append(ID_QUIT, wxGetTranslation("Quit\tAlt+F4"), wxEmptyString, wxITEM_NORMAL);
    menuBar->Append(fileMenu, wxGetTranslation("File"));
    searchMenu = new wxMenu;
    searchMenu->Append(ID_START_SEARCH, wxGetTranslation("Start Search"), wxEmptyString, wxITEM_NORMAL);
    searchMenu->Append(ID_PAUSE_SEARCH, wxGetTranslation("Pause Search"), wxEmptyString, wxITEM_NORMAL);
    searchMenu->Append(ID_STOP_SEARCH, wxGetTranslation("Stop Search"), wxEmptyString, wxITEM_NORMAL);
    menuBar->Append(searchMenu, wxGetTranslation("Search"));
    auto* helpMenu = new wxMenu;
    helpMenu->Append(ID_SHOW_HELP, wxGetTranslation("Help\tF1"), wxEmptyString, wxITEM_NORMAL);
    helpMenu->AppendSeparator();
    helpMenu->Append(ID_SHOW_ABOUT, wxGetTranslation("About"), wxEmptyString, wxITEM_NORMAL);
    menuBar->Append(helpMenu, wxGetTranslation("Help"));
    return menuBar;
}

void AddTools(wxToolBar* toolBar)
{
    // No size is set: a size given would be scaled by whole factors only, so
    // at 150% the pictures would stay at their 100% size while the labels
    // grow. The tool bar takes the size its pictures' bundles agree on for the
    // screen's scale, 60x40 device-independent pixels.
    struct Tool {
        int id;
        const char* label;
        const char* picture;
    };
    // Rows are in display order, and a null label marks a separator. Labels stay in English here
    // and are translated as each tool is added.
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
            toolBar->AddSeparator();
            continue;
        }
        toolBar->AddTool(tool.id, wxGetTranslation(tool.label), ToolPicture(tool.picture), wxNullBitmap,
                         wxITEM_NORMAL, wxEmptyString, wxEmptyString);
    }
    // Must follow the last AddTool(): the tool bar lays out its tools here.
    toolBar->Realize();
}

bool EnableSearchCommands(wxToolBar* toolBar, wxMenu* searchMenu, int state)
{
    // Left unset on purpose of the switch: each known state assigns all three, and the default
    // returns before they are read.
    bool start, pause, stop;
    switch (state) {
    case SEARCH_IDLE:
        start = true, pause = false, stop = false;
        break;
    case SEARCH_RUNNING:
        start = false, pause = true, stop = true;
        break;
    // While paused, Start is available again and Pause is not; Stop stays available in each state
    // but idle.
    case SEARCH_PAUSED:
        start = true, pause = false, stop = true;
        break;
    case SEARCH_STOPPING:
        start = false, pause = false, stop = true;
        break;
    default:
        // Returns before the first Enable call, so an unknown state leaves both bars as they were.
        return false;
    }
    toolBar->EnableTool(ID_TOOL_START, start);
    toolBar->EnableTool(ID_TOOL_PAUSE, pause);
    toolBar->EnableTool(ID_TOOL_STOP, stop);
    searchMenu->Enable(ID_START_SEARCH, start);
    searchMenu->Enable(ID_PAUSE_SEARCH, pause);
    searchMenu->Enable(ID_STOP_SEARCH, stop);
    return true;
}
