// The details panel under the tree: what the store recorded for the selected file.
#include "mainwindow/WindowsSamefold.h"

#include "mainwindow/Pictures.h"
#include "store/DuplicateStore.h"

#include <wx/bmpbndl.h>
#include <wx/dirctrl.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mimetype.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/wxsqlite3.h>

#include <memory>

namespace {

wxBitmap TypePicture(const wxString& path)
{
    const wxString extension = wxFileName(path).GetExt();
    std::unique_ptr<wxFileType> type(extension.empty() ? nullptr
                                                       : wxTheMimeTypesManager->GetFileTypeFromExtension(extension));
    wxIconLocation location;
    if (type && type->GetIcon(&location)) {
        wxLogNull quiet;
        const wxString file = location.GetFileName();
        wxBitmap picture;
        if (file.Lower().EndsWith(".svg")) {
            picture = wxBitmapBundle::FromSVGFile(file, wxSize(32, 32)).GetBitmap(wxSize(32, 32));
        } else {
            wxImage image(file);
            if (image.IsOk())
                picture = wxBitmap(image.Scale(32, 32, wxIMAGE_QUALITY_HIGH));
        }
        if (picture.IsOk())
            return picture;
    }
    return GenericDocumentBitmap();
}

}  // namespace

void WindowsSamefold::OnTreeSelChanged(wxTreeEvent&)
{
    const wxTreeItemId selection = m_treeCtrl->GetSelection();
    if (selection.IsOk() && m_treeCtrl->GetChildrenCount(selection, true) > 0)
        return;
    const wxString path = selection.IsOk() ? m_treeCtrl->GetItemText(selection) : wxString();
    m_dirCtrl->SetPath(path);
    ShowFileDetails(path);
}

void WindowsSamefold::ShowFileDetails(const wxString& path)
{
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
    m_nameValue->SetLabel(path);
    m_dateValue->SetLabel(date);
    m_sizeValue->SetLabel(size);
    m_fileBitmap->SetBitmap(TypePicture(path));
}
