// The panel under the result tree: for a selected file, the picture of its
// type, its path, and its size and creation time as the store recorded them;
// for a selected group, its name, file count and what its copies take. The
// Name row takes the width the panel gives it: a longer text is shortened in
// the middle, whole in its tooltip and in the context menu's Copy (the frame
// sends its Ctrl+C here too). GUI thread only.
#pragma once

#include <wx/panel.h>

#include <vector>

class wxContextMenuEvent;
class wxStaticBitmap;
class wxStaticText;
class DuplicateStore;
struct GroupFigures;

class DetailsPanel : public wxPanel {
public:
    // `store` answers the details query; not owned, and it outlives the
    // panel. Without one (no database) a file shows only its name.
    DetailsPanel(wxWindow* parent, wxWindowID id, DuplicateStore* store);

    // A file by the path the search recorded it under; an empty path shows
    // that nothing is known.
    void ShowFileDetails(const wxString& path);
    // A group by its label, with what its files take.
    void ShowGroupDetails(const wxString& label, const GroupFigures& figures);
    // Files were removed: a file shown among them is no longer described.
    void ForgetRemoved(const std::vector<wxString>& paths);
    // Puts the whole Name row on the clipboard; nothing when it names
    // nothing.
    void CopyName();

private:
    enum class NameKind { Nothing, Path, Group };
    void ShowName(const wxString& text, NameKind kind);
    void FitName();
    void OnSize(wxSizeEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnCopy(wxCommandEvent& event);

    DuplicateStore* m_store;
    wxStaticBitmap* m_fileBitmap = nullptr;
    wxStaticText* m_nameValue = nullptr;
    wxStaticText* m_sizeValue = nullptr;
    wxStaticText* m_dateValue = nullptr;
    // The whole text of the Name row, which may show shortened, and what it
    // names.
    wxString m_shownName = "...";
    NameKind m_shownKind = NameKind::Nothing;

    wxDECLARE_EVENT_TABLE();
};
