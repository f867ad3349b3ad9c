// The modeless help window: one HTML page, htfile/help.html.
#pragma once

#include <wx/dialog.h>

class wxHtmlWindow;

class HelpDialog : public wxDialog {
public:
    // wxWidgets' run-time class creation needs a constructor that takes no arguments; Create()
    // must then make the window.
    HelpDialog();
    HelpDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
               long style);

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);

    wxHtmlWindow* GetHtmlWindow() const { return m_htmlWindow; }

private:
    // Lets the shared creation template reach the private InitMembers() and CreateControls().
    template <class Dialog>
    friend bool CreateDialogWindow(Dialog*, wxWindow*, wxWindowID, const wxString&, const wxPoint&, const wxSize&, long);

    void InitMembers();
    void CreateControls();

    // Null until assigned, so GetHtmlWindow() can hand its caller a null pointer.
    wxHtmlWindow* m_htmlWindow = nullptr;

    wxDECLARE_DYNAMIC_CLASS(HelpDialog);
    wxDECLARE_EVENT_TABLE();
};
