/*
 * Builds the About box: logo, name, description, link, licence text and a Close button.
 * Construction with arguments goes through Create to the shared CreateDialogWindow, which makes
 * the window and then calls back CreateControls, so the controls have a real parent.
 * CreateControls gets the logo from LogoBundle, which reads the pictures from DataFolder; that
 * folder must therefore be set before the box is made. A missing logo leaves its space empty and
 * the box still opens.
 */
#include "dialogs/AboutSamefold.h"

#include "dialogs/DialogCreation.h"
#include "common/DataFolder.h"
#include "common/Identifiers.h"

#include <wx/bmpbndl.h>
#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/hyperlink.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

wxBEGIN_EVENT_TABLE(AboutSamefold, wxDialog)
    EVT_BUTTON(ID_BUTTON_CLOSE, AboutSamefold::OnCloseClick)
wxEND_EVENT_TABLE()

wxIMPLEMENT_DYNAMIC_CLASS(AboutSamefold, wxDialog);

const char* const AboutSamefold::kSiteLabel = "samefold.example.org";
const char* const AboutSamefold::kSiteAddress = "https://samefold.example.org/";
const char* const AboutSamefold::kLicenceLine =
    "Copyright (c) 2026 The Samefold developers. Free software under the MIT licence:\n"
    "see LICENSE, and THIRD-PARTY for the libraries it is built on.";

// Makes no window: Create must be called before the box is shown. The dynamic class macro above
// needs this constructor.
AboutSamefold::AboutSamefold() {}

AboutSamefold::AboutSamefold(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                             const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool AboutSamefold::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                           const wxSize& size, long style)
{
    // The template calls the private CreateControls, which the friend declaration in the class
    // allows.
    return CreateDialogWindow(this, parent, id, caption, pos, size, style);
}

// Returns an invalid bitmap both for an unknown name and for a missing file, so callers must test
// IsOk() before using it.
wxBitmap AboutSamefold::LoadPicture(const wxString& name)
{
    if (name != "samefoldlogo.png")
        return wxNullBitmap;
    // Missing: an empty space, and no message for the user.
    const wxString path = DataFolder::Path(name);
    if (!wxFileExists(path))
        return wxBitmap();
    // Reading the file needs the PNG image handler, which WxSamefold::OnInit registers.
    return wxBitmap(path, wxBITMAP_TYPE_PNG);
}

namespace {

// The logo and, when it is there and of the right size, its rendering at
// twice the size for scaled screens.
wxBitmapBundle LogoBundle()
{
    const wxBitmap normal = AboutSamefold::LoadPicture("samefoldlogo.png");
    if (!normal.IsOk())
        return wxBitmapBundle();
    // Loaded directly, since LoadPicture refuses every name but the plain logo's.
    const wxString twicePath = DataFolder::Path("samefoldlogo@2x.png");
    // Silences log messages until the function returns, so a damaged large picture quietly falls
    // back to the normal one.
    wxLogNull quiet;
    const wxBitmap twice = wxFileExists(twicePath) ? wxBitmap(twicePath, wxBITMAP_TYPE_PNG) : wxBitmap();
    // Both sides must be exactly doubled: a 64x64 logo accepts only a 128x128 partner.
    if (twice.IsOk() && twice.GetSize() == normal.GetSize() * 2)
        return wxBitmapBundle::FromBitmaps(normal, twice);
    return wxBitmapBundle::FromBitmap(normal);
}

}  // namespace

void AboutSamefold::CreateControls()
{
    SetBackgroundColour(wxColour(255, 255, 255));
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The dialog owns `top` from here on, and each sizer added below belongs to the one it is
    // added to, so nothing is deleted by hand.
    SetSizer(top);
    auto* topRow = new wxBoxSizer(wxHORIZONTAL);
    top->Add(topRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // The size is given explicitly, so the picture keeps its place even when the bundle is empty.
    // FromDIP scales it for the screen: 64 becomes 128 at 200% on Windows.
    topRow->Add(new wxStaticBitmap(this, wxID_STATIC, LogoBundle(), wxDefaultPosition, FromDIP(wxSize(64, 64)),
                                   wxBORDER_NONE, "staticBitmap"),
                0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* column = new wxBoxSizer(wxVERTICAL);
    topRow->Add(column, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* name = new wxStaticText(this, wxID_STATIC, wxGetTranslation("Samefold"), wxDefaultPosition, wxDefaultSize,
                                  0, "staticText");
    name->SetForegroundColour(wxColour(150, 150, 150));
    name->SetFont(wxFont(20, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Arial"));
    column->Add(name, 0, wxALIGN_RIGHT | wxALL, 5);

    auto* description =
        new wxStaticText(this, wxID_STATIC, wxGetTranslation("Find and manage duplicate of files on your computer."),
                         wxDefaultPosition, wxDefaultSize, 0, "staticText");
    description->SetFont(wxFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Tahoma"));
    column->Add(description, 0, wxALL, 5);

    // With proportion 1 in a vertical sizer the line's slot takes any spare height of the column,
    // while wxEXPAND stretches it across the width. The -1 leaves its height at the default.
    column->Add(new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, FromDIP(wxSize(300, -1)), wxLI_HORIZONTAL,
                                 "staticLine"),
                1, wxEXPAND | wxALL, 5);
    // An empty spacer that holds the link row away from the line.
    column->Add(FromDIP(5), FromDIP(50), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* linkRow = new wxBoxSizer(wxHORIZONTAL);
    column->Add(linkRow, 0, wxALL, 5);
    linkRow->Add(new wxStaticText(this, wxID_STATIC, wxGetTranslation("Visit"), wxDefaultPosition, wxDefaultSize, 0,
                                  "staticText"),
                 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    // The control opens the address in the browser by itself when no handler takes its event, so
    // the event table has no entry for it.
    linkRow->Add(new wxHyperlinkCtrl(this, wxID_STATIC, kSiteLabel, kSiteAddress, wxDefaultPosition, wxDefaultSize,
                                     wxHL_DEFAULT_STYLE, "hyperlink"),
                 0, wxALIGN_CENTER_VERTICAL | wxALL, 0);
    linkRow->Add(new wxStaticText(this, wxID_STATIC, wxGetTranslation("for news, updates and support."),
                                  wxDefaultPosition, wxDefaultSize, 0, "staticText"),
                 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);

    // The whole text, line break included, is the key for the translation; changing kLicenceLine
    // means changing the catalogues too.
    auto* licence = new wxStaticText(this, wxID_STATIC, wxGetTranslation(kLicenceLine), wxDefaultPosition,
                                     wxDefaultSize, 0, "licenceText");
    licence->SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Tahoma"));
    column->Add(licence, 0, wxALL, 5);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttonRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // The identifier ties the button to OnCloseClick through the event table. It is not a stock
    // one, so wxDialog would not close the box for it unaided.
    buttonRow->Add(new wxButton(this, ID_BUTTON_CLOSE, wxGetTranslation("Close"), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "button"),
                   0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

void AboutSamefold::OnCloseClick(wxCommandEvent&)
{
    // Goes through the close event, which wxDialog answers as a cancel and so ends the modal loop;
    // the window is not destroyed here.
    Close(false);
}
