/*
 * Lets the user tick mounted volumes and keeps the roots of the ticked ones for the caller. The
 * controls must exist before ChooseVolumes() runs, since it uses the list without a check. It
 * refills the list and m_itemVolumes from the volume source, then blocks while the button handlers
 * change the ticks or record the outcome. List item i and m_itemVolumes[i] must describe the same
 * volume, so the two are cleared and filled together. Afterwards the caller reads WasStarted()
 * first, then GetChosenVolumes().
 */
#include "dialogs/SelectDisksDialog.h"

#include "dialogs/DialogCreation.h"
#include "common/Identifiers.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include <utility>

wxBEGIN_EVENT_TABLE(SelectDisksDialog, wxDialog)
    EVT_BUTTON(ID_BUTTON_SELECT_ALL, SelectDisksDialog::OnSelectAllClick)
    EVT_BUTTON(ID_BUTTON_DESELECT_ALL, SelectDisksDialog::OnDeselectAllClick)
    EVT_BUTTON(ID_BUTTON_START, SelectDisksDialog::OnStartClick)
    EVT_BUTTON(ID_BUTTON_CANCEL, SelectDisksDialog::OnCancelClick)
wxEND_EVENT_TABLE()

wxIMPLEMENT_DYNAMIC_CLASS(SelectDisksDialog, wxDialog);

namespace {

// Returns the English text, which ChooseVolumes() uses as the translation key. The switch has no
// default, so a compiler can warn when a new kind is left out.
const char* KindText(platform::VolumeKind kind)
{
    switch (kind) {
    case platform::VolumeKind::Floppy:
        return "Floppy";
    case platform::VolumeKind::Disk:
        return "Hard Disk";
    case platform::VolumeKind::CdRom:
        return "CD-ROM";
    case platform::VolumeKind::DvdRom:
        return "DVD-ROM";
    case platform::VolumeKind::Network:
        return "Network Volume";
    case platform::VolumeKind::Other:
        break;
    }
    return "Other Volume";
}

}  // namespace

std::vector<platform::Volume> SelectDisksDialog::SystemVolumes()
{
    return platform::MountedVolumes();
}

SelectDisksDialog::SelectDisksDialog(VolumeSource volumes) : m_volumes(std::move(volumes))
{
    InitMembers();
}

SelectDisksDialog::SelectDisksDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                     const wxSize& size, long style, VolumeSource volumes)
    : m_volumes(std::move(volumes))
{
    // Has to come before Create(): run later, it would reset m_volumeList to null after the
    // controls were built.
    InitMembers();
    Create(parent, id, caption, pos, size, style);
}

void SelectDisksDialog::InitMembers()
{
    m_volumeList = nullptr;
    m_started = false;
}

bool SelectDisksDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                               const wxSize& size, long style)
{
    return CreateDialogWindow(this, parent, id, caption, pos, size, style);
}

void SelectDisksDialog::CreateControls()
{
    // Sizes and borders in device-independent pixels: the list and the
    // buttons grow with a scaled screen's text.
    const auto dip = [this](int pixels) { return FromDIP(pixels); };
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The dialog owns its sizer, nested sizers included, and as parent its controls, so none of
    // them is deleted here.
    SetSizer(top);
    auto* listRow = new wxBoxSizer(wxHORIZONTAL);
    top->Add(listRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, dip(2));
    m_volumeList = new wxCheckListBox(this, ID_LISTBOX_VOLUMES, wxDefaultPosition, FromDIP(wxSize(300, 200)), 0,
                                      nullptr, wxLB_SINGLE, wxDefaultValidator, "listBox");
    listRow->Add(m_volumeList, 0, wxALIGN_CENTER_VERTICAL | wxALL, 0);
    auto* buttonColumn = new wxBoxSizer(wxVERTICAL);
    listRow->Add(buttonColumn, 0, wxALL, dip(3));
    // The label is looked up when the button is made, in the language then set. The height of -1
    // leaves that dimension to the control's default.
    auto button = [this](int id, const char* label) {
        return new wxButton(this, id, wxGetTranslation(label), wxDefaultPosition, FromDIP(wxSize(100, -1)), 0,
                            wxDefaultValidator, "button");
    };
    buttonColumn->Add(button(ID_BUTTON_SELECT_ALL, "Select All"), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, dip(2));
    buttonColumn->Add(button(ID_BUTTON_DESELECT_ALL, "Deselect All"), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, dip(2));
    top->Add(new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine"), 0,
             wxEXPAND | wxALL, dip(2));
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttonRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, dip(5));
    buttonRow->Add(button(ID_BUTTON_START, "Start"), 0, wxALIGN_CENTER_VERTICAL | wxALL, dip(5));
    buttonRow->Add(button(ID_BUTTON_CANCEL, "Cancel"), 0, wxALIGN_CENTER_VERTICAL | wxALL, dip(5));
}

void SelectDisksDialog::ChooseVolumes()
{
    // Reset before anything can return, so that an empty volume list or a dialog closed by other
    // means counts as not started. m_chosenVolumes still holds the roots of the last Start.
    m_started = false;
    m_volumeList->Clear();
    m_itemVolumes.Clear();

    // Calling an empty std::function would throw, so a missing source counts as one without
    // volumes.
    const std::vector<platform::Volume> volumes = m_volumes ? m_volumes() : std::vector<platform::Volume>();
    if (volumes.empty()) {
        wxMessageBox(wxGetTranslation("ERROR: no mounted volumes?"), wxEmptyString, wxOK | wxCENTRE);
        return;
    }
    wxArrayString items;
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        // A skipped volume still uses up its number: with the second of three unusable, the items
        // read "1:" and "3:" but sit at positions 0 and 1. Look up m_itemVolumes by position,
        // never by the number shown.
        if (!volumes[i].usable)
            continue;
        items.Add(wxString::Format("%u: %s, %s", static_cast<unsigned>(i + 1), volumes[i].displayName,
                                   wxGetTranslation(KindText(volumes[i].kind))));
        m_itemVolumes.Add(volumes[i].name);
    }
    // When volumes are mounted but none is usable, the dialog still opens, with an empty list.
    if (!items.empty())
        m_volumeList->InsertItems(items, 0);
    // Placed anew each time: the main window may have moved, and it had no
    // place yet when this dialog was made.
    CentreOnParent(wxBOTH);
    ShowModal();
}

void SelectDisksDialog::OnSelectAllClick(wxCommandEvent&)
{
    // Clears only the highlighted row; the check marks are separate and are set by the loop.
    m_volumeList->DeselectAll();
    for (unsigned i = 0; i < m_volumeList->GetCount(); ++i)
        m_volumeList->Check(i, true);
}

void SelectDisksDialog::OnDeselectAllClick(wxCommandEvent&)
{
    m_volumeList->DeselectAll();
    for (unsigned i = 0; i < m_volumeList->GetCount(); ++i)
        m_volumeList->Check(i, false);
}

void SelectDisksDialog::OnStartClick(wxCommandEvent&)
{
    wxArrayString roots;
    for (unsigned i = 0; i < m_volumeList->GetCount(); ++i) {
        if (m_volumeList->IsChecked(i)) {
            wxString root = m_itemVolumes[i];
            // Drops the last character whatever it is, so each name must end in its separator:
            // "C:\" becomes "C:", and "/" becomes an empty string.
            root.RemoveLast();
            roots.Add(root);
        }
    }
    // Start with nothing checked stores an empty array and still counts as started, so callers
    // must expect that pair.
    m_chosenVolumes = roots;
    m_started = true;
    Close(false);
}

void SelectDisksDialog::OnCancelClick(wxCommandEvent&)
{
    m_started = false;
    Close(false);
}
