// The details panel under the tree: what the store recorded for the selected file.
#include "mainwindow/WindowsSamefold.h"

#include "mainwindow/Pictures.h"
#include "results/ResultTree.h"
#include "store/DuplicateStore.h"

#include <wx/dirctrl.h>
#include <wx/log.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/wxsqlite3.h>

namespace {

wxBitmap TypePicture(const wxString& path)
{
    const wxBitmap picture = FileTypePicture(path, 32);
    return picture.IsOk() ? picture : GenericDocumentBitmap();
}

}  // namespace

void WindowsSamefold::OnTreeSelChanged(wxTreeEvent&)
{
    const wxTreeItemId selection = m_treeCtrl->GetSelection();
    // A group row has children and no details of its own, so the panel and the folder view keep
    // showing the last file. With nothing selected the path is empty and goes on from here, which
    // resets both.
    if (selection.IsOk() && m_treeCtrl->GetChildrenCount(selection, true) > 0)
        return;
    const wxString path = selection.IsOk() ? m_treeCtrl->GetItemText(selection) : wxString();
    m_dirCtrl->SetPath(path);
    ShowFileDetails(path);
}

void WindowsSamefold::ShowFileDetails(const wxString& path)
{
    // The dots stay when there is no store, when it has no record of the path, or when reading
    // throws. Both texts are replaced only after a successful look-up, so the new path is never
    // shown beside the previous file's date or size.
    wxString date = "...";
    wxString size = "...";
    wxString created, stored;
    if (m_store) {
        try {
            if (m_store->FindDetails(path, created, stored)) {
                date = created;
                size = stored + " bytes";
            }
        } catch (const wxSQLite3Exception& e) {
            wxLogError(_("Cannot read the details of \"%s\": %s"), path, e.GetMessage());
        }
    }
    // A path is text, not a label with mnemonics: "&" must show as itself.
    m_nameValue->SetLabelText(path);
    m_dateValue->SetLabelText(date);
    m_sizeValue->SetLabelText(size);
    m_fileBitmap->SetBitmap(TypePicture(path));
}
