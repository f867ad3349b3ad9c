// The modal dialog in which the user picks the volumes a search walks.
#pragma once

#include "platform/Volumes.h"

#include <wx/arrstr.h>
#include <wx/dialog.h>

#include <functional>
#include <vector>

class wxCheckListBox;

class SelectDisksDialog : public wxDialog {
public:
    // Where the dialog takes its list of volumes from, in list order, each
    // time it opens: the program keeps the running system's volumes; tests
    // hand in volumes of their own. Called on the GUI thread.
    using VolumeSource = std::function<std::vector<platform::Volume>()>;
    // The running system's volumes (platform::MountedVolumes).
    static std::vector<platform::Volume> SystemVolumes();

    explicit SelectDisksDialog(VolumeSource volumes = SystemVolumes);
    SelectDisksDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                      const wxSize& size, long style, VolumeSource volumes = SystemVolumes);

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);

    // Lists the mounted volumes afresh and shows the dialog modally; returns
    // at once, after a message, when there is none.
    void ChooseVolumes();
    bool WasStarted() const { return m_started; }
    // Roots of the volumes checked at the last Start, in list order, without
    // their trailing separator.
    wxArrayString GetChosenVolumes() const { return m_chosenVolumes; }

private:
    template <class Dialog>
    friend bool CreateDialogWindow(Dialog*, wxWindow*, wxWindowID, const wxString&, const wxPoint&, const wxSize&, long);

    void InitMembers();
    void CreateControls();

    void OnSelectAllClick(wxCommandEvent& event);
    void OnDeselectAllClick(wxCommandEvent& event);
    void OnStartClick(wxCommandEvent& event);
    void OnCancelClick(wxCommandEvent& event);

    VolumeSource m_volumes;
    wxArrayString m_chosenVolumes;
    bool m_started = false;
    wxCheckListBox* m_volumeList = nullptr;
    // The volume name behind each list item, filled with the list.
    wxArrayString m_itemVolumes;

    wxDECLARE_DYNAMIC_CLASS(SelectDisksDialog);
    wxDECLARE_EVENT_TABLE();
};
