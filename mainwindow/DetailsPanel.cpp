// The details panel under the tree: what the store recorded for the selected
// file. GUI thread.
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
    const TreeSelection selection = m_resultTree->Selected();
    switch (selection.kind) {
    case TreeSelection::Kind::Group:
        return;
    case TreeSelection::Kind::Nothing:
        // The hidden root after a new search or the last deletion: nothing is
        // known, and the folder view stays where the user left it.
        ShowFileDetails(wxString());
        return;
    case TreeSelection::Kind::File: {
        const wxString path = m_resultTree->FileOf(selection.item).path;
        m_dirCtrl->SetPath(path);
        ShowFileDetails(path);
        return;
    }
    }
}

void WindowsSamefold::ShowFileDetails(const wxString& path)
{
    wxString date = "...";
    wxString size = "...";
    wxString created, stored;
    if (m_store && !path.empty()) {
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
