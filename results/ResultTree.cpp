#include "results/ResultTree.h"

#include "platform/Paths.h"

#include <wx/bmpbndl.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/imaglist.h>
#include <wx/log.h>
#include <wx/mimetype.h>
#include <wx/treectrl.h>

#include <memory>

wxBitmap FileTypePicture(const wxString& fileName, int side)
{
    const wxString extension = wxFileName(fileName).GetExt();
    if (extension.empty())
        return wxBitmap();
    std::unique_ptr<wxFileType> type(wxTheMimeTypesManager->GetFileTypeFromExtension(extension));
    wxIconLocation location;
    if (!type || !type->GetIcon(&location) || !wxFileExists(location.GetFileName()))
        return wxBitmap();
    // The icon theme gives large PNG or SVG pictures; a broken one is no
    // reason to bother the user.
    wxLogNull quiet;
    const wxString file = location.GetFileName();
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

ResultTree::ResultTree(wxTreeCtrl* tree, int genericImage) : m_tree(tree), m_genericImage(genericImage) {}

void ResultTree::Clear()
{
    m_tree->DeleteChildren(m_tree->GetRootItem());
    m_groupItems.clear();
}

int ResultTree::ImageFor(const wxString& fileName)
{
    const wxString extension = wxFileName(fileName).GetExt();
    const auto cached = m_imageByExtension.find(extension);
    if (cached != m_imageByExtension.end())
        return cached->second;
    const wxBitmap picture = FileTypePicture(fileName, 16);
    const int index = picture.IsOk() ? m_tree->GetImageList()->Add(picture) : m_genericImage;
    m_imageByExtension[extension] = index;
    return index;
}

void ResultTree::AddNewGroup(const wxString& directory, const wxString& fileName, int groupNumber,
                             const wxString& other)
{
    const int image = ImageFor(fileName);
    const wxTreeItemId group =
        m_tree->AppendItem(m_tree->GetRootItem(), fileName, image, image, new MyTreeItemData(fileName));
    m_groupItems[groupNumber] = group;
    const wxString path = platform::JoinPath(directory, fileName);
    m_tree->AppendItem(group, path, image, image, new MyTreeItemData(path));
    m_tree->AppendItem(group, other, image, image, new MyTreeItemData(other));
    m_tree->Expand(group);
}

void ResultTree::AddToGroup(const wxString& directory, const wxString& fileName, int groupNumber)
{
    const auto found = m_groupItems.find(groupNumber);
    if (found == m_groupItems.end())
        return;
    const int image = ImageFor(fileName);
    const wxString path = platform::JoinPath(directory, fileName);
    m_tree->AppendItem(found->second, path, image, image, new MyTreeItemData(path));
}

void ResultTree::ForgetGroup(const wxTreeItemId& group)
{
    for (auto it = m_groupItems.begin(); it != m_groupItems.end(); ++it) {
        if (it->second == group) {
            m_groupItems.erase(it);
            return;
        }
    }
}
