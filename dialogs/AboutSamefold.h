// The modal About box.
#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>

class AboutSamefold : public wxDialog {
public:
    AboutSamefold();
    AboutSamefold(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                  long style);

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);

    // Only "samefoldlogo.png" loads anything.
    static wxBitmap LoadPicture(const wxString& name);

    // The maker's site, shown as the link.
    static const char* const kSiteLabel;
    static const char* const kSiteAddress;
    // Who holds the copyright and under which licence the program is given;
    // the files named are installed beside the program.
    static const char* const kLicenceLine;

private:
    template <class Dialog>
    friend bool CreateDialogWindow(Dialog*, wxWindow*, wxWindowID, const wxString&, const wxPoint&, const wxSize&, long);

    void CreateControls();
    void OnCloseClick(wxCommandEvent& event);

    wxDECLARE_DYNAMIC_CLASS(AboutSamefold);
    wxDECLARE_EVENT_TABLE();
};
