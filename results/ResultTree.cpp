// The result tree: a node per duplicate group, fed by the worker's reports.
#include "mainwindow/WindowsSamefold.h"
#include "platform/Platform.h"

#include "search/WorkerSamefold.h"
#include "store/DuplicateStore.h"

#include <wx/bmpbndl.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/imaglist.h>
#include <wx/log.h>
#include <wx/mimetype.h>

#include <memory>

namespace {

// The icon theme gives large PNG or SVG pictures; the tree wants 16x16.
wxBitmap LoadIconPicture(const wxString& file, int side)
{
    wxLogNull quiet;
    if (file.Lower().EndsWith(".svg")) {
        const wxBitmapBundle bundle = wxBitmapBundle::FromSVGFile(file, wxSize(side, side));
        return bundle.IsOk() ? bundle.GetBitmap(wxSize(side, side)) : wxBitmap();
    }
    wxImage image(file);
    if (!image.IsOk())
        return wxBitmap();
    if (image.GetWidth() != side || image.GetHeight() != side)
        image.Rescale(side, side, wxIMAGE_QUALITY_HIGH);
    return wxBitmap(image);
}

}  // namespace

int WindowsSamefold::IconIndexFor(const wxString& fileName)
{
    const wxString extension = wxFileName(fileName).GetExt();
    const auto cached = m_iconCache.find(extension);
    if (cached != m_iconCache.end())
        return cached->second;

    int index = m_iconCache["NotHaveIcon"];
    std::unique_ptr<wxFileType> type(extension.empty() ? nullptr
                                                       : wxTheMimeTypesManager->GetFileTypeFromExtension(extension));
    wxIconLocation location;
    if (type && type->GetIcon(&location) && wxFileExists(location.GetFileName())) {
        const wxBitmap picture = LoadIconPicture(location.GetFileName(), 16);
        if (picture.IsOk())
            index = m_treeCtrl->GetImageList()->Add(picture);
    }
    m_iconCache[extension] = index;
    return index;
}

void WindowsSamefold::AddNewGroup(wxString directory, wxString fileName, int groupNumber)
{
    // Asked now, on the worker thread: the store holds exactly the two files
    // of the new group at this moment.
    const wxString other = m_worker->FindOtherMember(platform::JoinPath(directory, fileName), groupNumber);
    Post([this, directory, fileName, groupNumber, other] { ApplyNewGroup(directory, fileName, groupNumber, other); });
}

void WindowsSamefold::AddToGroup(wxString directory, wxString fileName, int groupNumber)
{
    Post([this, directory, fileName, groupNumber] { ApplyToGroup(directory, fileName, groupNumber); });
}

void WindowsSamefold::ApplyNewGroup(const wxString& directory, const wxString& fileName, int groupNumber,
                                    const wxString& other)
{
    const int index = IconIndexFor(fileName);
    const wxTreeItemId group =
        m_treeCtrl->AppendItem(m_treeCtrl->GetRootItem(), fileName, index, index, new MyTreeItemData(fileName));
    m_groupItems[groupNumber] = group;
    const wxString path = platform::JoinPath(directory, fileName);
    m_treeCtrl->AppendItem(group, path, index, index, new MyTreeItemData(path));
    m_treeCtrl->AppendItem(group, other, index, index, new MyTreeItemData(other));
    m_treeCtrl->Expand(group);
}

void WindowsSamefold::ApplyToGroup(const wxString& directory, const wxString& fileName, int groupNumber)
{
    const auto found = m_groupItems.find(groupNumber);
    if (found == m_groupItems.end())
        return;
    const int index = IconIndexFor(fileName);
    const wxString path = platform::JoinPath(directory, fileName);
    m_treeCtrl->AppendItem(found->second, path, index, index, new MyTreeItemData(path));
}
