#include "app/WxSamefold.h"

#include "mainwindow/Pictures.h"
#include "mainwindow/WindowsSamefold.h"
#include "platform/InstanceLock.h"
#include "platform/Paths.h"

#include <wx/image.h>
#include <wx/toplevel.h>
#include <wx/wxsqlite3.h>

#include <cstdio>

wxBEGIN_EVENT_TABLE(WxSamefold, wxApp)
wxEND_EVENT_TABLE()

wxIMPLEMENT_CLASS(WxSamefold, wxApp);

void BringTopWindowForward()
{
    auto* window = wxDynamicCast(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxTopLevelWindow);
    if (!window)
        return;
    if (window->IsIconized())
        window->Iconize(false);
    window->Show();
    window->Raise();
}

bool WxSamefold::OnInit()
{
    // The base class's OnInit is not called: it would parse the command line,
    // and the program takes no arguments.
    // Before any window or thread: the folder view then lists, and goes to,
    // the same paths the search records.
    platform::MatchToolkitFileNames();
    wxImage::AddHandler(new wxXPMHandler);
    wxImage::AddHandler(new wxPNGHandler);
    wxImage::AddHandler(new wxJPEGHandler);
    wxImage::AddHandler(new wxGIFHandler);
    // A second start ends at once; the user meant this window.
    platform::InstanceLock::WhenAnotherStarts([] { BringTopWindowForward(); });

    auto* window = new WindowsSamefold(nullptr, wxID_ANY, "Samefold", wxDefaultPosition, wxSize(800, 600),
                                       wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX |
                                           wxCLOSE_BOX);
    SetTopWindow(window);
    window->SetIcon(WindowIcon());
    window->Show(true);
    return true;
}

int WxSamefold::OnExit()
{
    wxApp::OnExit();
    return 0;
}

void WxSamefold::OnUnhandledException()
{
    try {
        throw;
    } catch (const wxSQLite3Exception& e) {
        std::fprintf(stderr, "samefold: %s\n", static_cast<const char*>(e.GetMessage().utf8_str()));
    } catch (...) {
        wxApp::OnUnhandledException();
    }
}
