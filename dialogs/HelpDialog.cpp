#include "dialogs/HelpDialog.h"

#include "dialogs/DialogCreation.h"
#include "common/DataFolder.h"
#include "common/Identifiers.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/html/htmlwin.h>
#include <wx/sizer.h>

wxBEGIN_EVENT_TABLE(HelpDialog, wxDialog)
wxEND_EVENT_TABLE()

wxIMPLEMENT_DYNAMIC_CLASS(HelpDialog, wxDialog);

HelpDialog::HelpDialog()
{
    InitMembers();
}

HelpDialog::HelpDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                       const wxSize& size, long style)
{
    InitMembers();
    Create(parent, id, caption, pos, size, style);
}

void HelpDialog::InitMembers()
{
    m_htmlWindow = nullptr;
}

bool HelpDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                        const wxSize& size, long style)
{
    return CreateDialogWindow(this, parent, id, caption, pos, size, style);
}

void HelpDialog::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    m_htmlWindow = new wxHtmlWindow(this, ID_HTML_HELP, wxDefaultPosition, wxSize(700, 650),
                                    wxHW_SCROLLBAR_AUTO | wxSUNKEN_BORDER | wxHSCROLL | wxVSCROLL, "htmlWindow");
    sizer->Add(m_htmlWindow, 1, wxALIGN_CENTER_HORIZONTAL | wxALL, 1);
    // A missing page is logged by the view and leaves it empty; the hidden
    // log keeps that from becoming a box. Given as a URL, so that a '#' or '%'
    // in the data folder's name stays part of the path.
    m_htmlWindow->LoadPage(wxFileSystem::FileNameToURL(wxFileName(DataFolder::Path("htfile/help.html"))));
}
