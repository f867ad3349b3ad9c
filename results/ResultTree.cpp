/*
 * Keeps the tree control and the program's own records of groups and files in step. AddNewGroup
 * makes a group's node and files it under its number, by which AddToGroup and SetFileSize find it
 * again. Questions about a node go through DataOf, which answers null for the root and for nodes
 * without this program's data, so callers need only one check. RemoveFiles takes nodes away and
 * clears the number of a group that goes with them. The control must have its root item before
 * groups are added.
 */
#include "results/ResultTree.h"

#include <wx/bmpbndl.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/icon.h>
#include <wx/imaglist.h>
#include <wx/log.h>
#include <wx/mimetype.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <memory>

// Goes from the extension to the registered file type, to its icon's location, to the picture
// itself. A step that fails gives an empty bitmap, which ImageFor turns into the generic picture.
wxBitmap FileTypePicture(const wxString& fileName, int side)
{
    const wxString extension = wxFileName(fileName).GetExt();
    if (extension.empty())
        return wxBitmap();
    // The manager hands over ownership of the type, or null for an unknown extension.
    std::unique_ptr<wxFileType> type(wxTheMimeTypesManager->GetFileTypeFromExtension(extension));
    wxIconLocation location;
    if (!type || !type->GetIcon(&location) || !wxFileExists(location.GetFileName()))
        return wxBitmap();
    // The icon theme gives large PNG or SVG pictures; a broken one is no
    // reason to bother the user.
    wxLogNull quiet;
    const wxString file = location.GetFileName();
    // An SVG is drawn at the wanted size straight away, so it skips the rescaling below.
    if (file.Lower().EndsWith(".svg")) {
        const wxBitmapBundle bundle = wxBitmapBundle::FromSVGFile(file, wxSize(side, side));
        return bundle.IsOk() ? bundle.GetBitmap(wxSize(side, side)) : wxBitmap();
    }
    wxImage image(file);
    if (!image.IsOk()) {
        // On Windows a type's picture is mostly one icon among several in a
        // program or library ("shell32.dll,1"), which only the toolkit's
        // icon reads.
        const wxIcon icon(location);
        if (!icon.IsOk())
            return wxBitmap();
        wxBitmap bitmap;
        bitmap.CopyFromIcon(icon);
        // Back to an image, so that an icon passes through the same rescaling as a picture file.
        image = bitmap.ConvertToImage();
        if (!image.IsOk())
            return wxBitmap();
    }
    // An image list holds pictures of one size only, so any other size is stretched to the square.
    if (image.GetWidth() != side || image.GetHeight() != side)
        image.Rescale(side, side, wxIMAGE_QUALITY_HIGH);
    return wxBitmap(image);
}

// A group node has no path and gives an empty RecordedFile.
RecordedFile MyTreeItemData::File() const
{
    RecordedFile file;
    if (!m_path)
        return file;
    file.path = PathArena::Get(m_path);
    file.identity = m_identity;
    return file;
}

ResultTree::ResultTree(wxTreeCtrl* tree, int genericImage) : m_tree(tree), m_genericImage(genericImage) {}

void ResultTree::Clear()
{
    // The items' data first: the paths they name go next.
    m_tree->DeleteChildren(m_tree->GetRootItem());
    // These ids name nodes that were just deleted. The pictures by extension are kept, since the
    // control's image list still holds them.
    m_groupItems.clear();
    m_paths.Clear();
}

// Looks first at the last extension, then in the map, and asks the desktop only when both miss.
// The generic picture's index is stored as well, so an extension without a picture of its own is
// also looked up just once.
int ResultTree::ImageFor(const wxString& fileName)
{
    // The extension exactly as wxFileName(fileName).GetExt() gives it,
    // without splitting the folders into a list on the way.
    wxString extension;
    wxFileName::SplitPath(fileName, nullptr, nullptr, &extension);
    // m_lastImage starts at -1; without that test the first file with no extension would match the
    // still empty m_lastExtension.
    if (m_lastImage >= 0 && extension == m_lastExtension)
        return m_lastImage;
    const auto cached = m_imageByExtension.find(extension);
    int index;
    if (cached != m_imageByExtension.end()) {
        index = cached->second;
    } else {
        int side = 0, height = 0;
        // The size is taken from picture 0, which is why the list must not be empty.
        m_tree->GetImageList()->GetSize(0, side, height);
        const wxBitmap picture = FileTypePicture(fileName, side);
        index = picture.IsOk() ? m_tree->GetImageList()->Add(picture) : m_genericImage;
        m_imageByExtension[extension] = index;
    }
    m_lastExtension = extension;
    m_lastImage = index;
    return index;
}

// Numbers below 1 are turned away before the cast, which would make a negative one huge. A number
// whose group was deleted finds an empty id, so callers need only test IsOk().
wxTreeItemId ResultTree::GroupItem(int groupNumber) const
{
    if (groupNumber <= 0 || static_cast<std::size_t>(groupNumber) >= m_groupItems.size())
        return wxTreeItemId();
    return m_groupItems[groupNumber];
}

// The control takes ownership of the item data and deletes it with the node; the path in it stays
// in m_paths until Clear.
void ResultTree::AppendFile(const wxTreeItemId& group, int groupNumber, const RecordedFile& file, int image)
{
    m_tree->AppendItem(group, file.path, image, image,
                       new MyTreeItemData(groupNumber, m_paths.Add(file.path), file.identity));
}

void ResultTree::AddNewGroup(const wxString& fileName, int groupNumber, const RecordedFile& found,
                             const RecordedFile& other)
{
    if (groupNumber <= 0)
        return;
    const int image = ImageFor(fileName);
    const wxTreeItemId group =
        m_tree->AppendItem(m_tree->GetRootItem(), fileName, image, image, new MyTreeItemData(groupNumber));
    // The number itself is the index, so slot 0 stays unused: group 1 in an empty vector makes it
    // two long. Numbers jumped over get empty ids.
    if (static_cast<std::size_t>(groupNumber) >= m_groupItems.size())
        m_groupItems.resize(groupNumber + 1);
    m_groupItems[groupNumber] = group;
    AppendFile(group, groupNumber, found, image);
    AppendFile(group, groupNumber, other, image);
    m_tree->Expand(group);
}

void ResultTree::AddToGroup(int groupNumber, const RecordedFile& file)
{
    const wxTreeItemId group = GroupItem(groupNumber);
    if (!group.IsOk())
        return;
    AppendFile(group, groupNumber, file, ImageFor(file.path));
}

// The cast yields null for data of another class, so a node that other code added is treated as
// having none.
const MyTreeItemData* ResultTree::DataOf(const wxTreeItemId& item) const
{
    if (!item.IsOk() || item == m_tree->GetRootItem())
        return nullptr;
    return dynamic_cast<const MyTreeItemData*>(m_tree->GetItemData(item));
}

// Casting const away is sound because the items are created non-const in this class.
MyTreeItemData* ResultTree::DataOf(const wxTreeItemId& item)
{
    return const_cast<MyTreeItemData*>(static_cast<const ResultTree*>(this)->DataOf(item));
}

// File nodes carry their group's number too, so the kind has to be tested, not just the number.
int ResultTree::GroupNumber(const wxTreeItemId& group) const
{
    const MyTreeItemData* data = DataOf(group);
    return data && !data->IsFile() ? data->Group() : 0;
}

bool ResultTree::FileSizeKnown(const wxTreeItemId& group) const
{
    const MyTreeItemData* data = DataOf(group);
    return data && data->FileSizeKnown();
}

// A number without a node gives an invalid id, for which DataOf returns null, so nothing happens.
void ResultTree::SetFileSize(int groupNumber, std::uint64_t size)
{
    if (MyTreeItemData* data = DataOf(GroupItem(groupNumber)))
        data->SetFileSize(size);
}

GroupFigures ResultTree::FiguresOf(const wxTreeItemId& group) const
{
    GroupFigures figures;
    const MyTreeItemData* data = DataOf(group);
    if (!data || data->IsFile())
        return figures;
    // Every child of a group node is one of its files.
    figures.files = m_tree->GetChildrenCount(group, false);
    // Three files of 1,000 bytes give 2,000. The first test also keeps 0 - 1 from wrapping in an
    // emptied group, and the second keeps the marker for an unknown size out of the product.
    if (figures.files > 1 && data->FileSizeKnown())
        figures.copyBytes = (figures.files - 1) * data->FileSize();
    return figures;
}

CopiesFigures ResultTree::AllFigures() const
{
    CopiesFigures all;
    const wxTreeItemId root = m_tree->GetRootItem();
    if (!root.IsOk())
        return all;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId group = m_tree->GetFirstChild(root, cookie); group.IsOk();
         group = m_tree->GetNextChild(root, cookie)) {
        const GroupFigures figures = FiguresOf(group);
        // A group down to one file has no copies left. One of unknown size still counts as a group
        // but adds no bytes.
        if (figures.files < 2)
            continue;
        ++all.groups;
        all.copyBytes += figures.copyBytes;
    }
    return all;
}

TreeSelection ResultTree::Selected() const
{
    TreeSelection selection;
    // The root's id is not ours to act on, and neither is a node that some
    // other code put into the control without our data.
    const wxTreeItemId item = m_tree->GetSelection();
    const MyTreeItemData* data = DataOf(item);
    if (!data)
        return selection;
    selection.item = item;
    selection.kind = data->IsFile() ? TreeSelection::Kind::File : TreeSelection::Kind::Group;
    return selection;
}

RecordedFile ResultTree::FileOf(const wxTreeItemId& file) const
{
    const MyTreeItemData* data = DataOf(file);
    return data && data->IsFile() ? data->File() : RecordedFile();
}

std::vector<wxTreeItemId> ResultTree::FilesOf(const wxTreeItemId& group) const
{
    std::vector<wxTreeItemId> files;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_tree->GetFirstChild(group, cookie); child.IsOk();
         child = m_tree->GetNextChild(group, cookie)) {
        const MyTreeItemData* data = DataOf(child);
        if (data && data->IsFile())
            files.push_back(child);
    }
    return files;
}

// For a group node the parent is the root, which has no data here, so the answer is an invalid id.
wxTreeItemId ResultTree::GroupOf(const wxTreeItemId& file) const
{
    const wxTreeItemId parent = m_tree->GetItemParent(file);
    const MyTreeItemData* data = DataOf(parent);
    return data && !data->IsFile() ? parent : wxTreeItemId();
}

// The nodes must be distinct children of one group: only the first is asked for its group, and the
// number of nodes given is compared with the number of children.
void ResultTree::RemoveFiles(const std::vector<wxTreeItemId>& files)
{
    if (files.empty())
        return;
    const wxTreeItemId group = GroupOf(files.front());
    // Settled before anything is deleted, as the count shrinks afterwards: 3 of 3 children take
    // the group along, 2 of 3 leave it.
    const bool groupGoes = group.IsOk() && m_tree->GetChildrenCount(group, false) == files.size();

    const TreeSelection selection = Selected();
    const bool selectedFileGoes = selection.kind == TreeSelection::Kind::File &&
                                  std::find(files.begin(), files.end(), selection.item) != files.end();
    const bool selectedGroupGoes = selection.kind == TreeSelection::Kind::Group && selection.item == group && groupGoes;
    if (selectedFileGoes && !groupGoes && group.IsOk())
        m_tree->SelectItem(group);
    else if (selectedFileGoes || selectedGroupGoes)
        m_tree->Unselect();

    for (const wxTreeItemId& file : files)
        m_tree->Delete(file);
    if (groupGoes) {
        // Must come before the deletion, because it reads the number from the node's data.
        ForgetGroup(group);
        m_tree->Delete(group);
    }
}

// The slot is emptied, not erased, so the other groups keep their index. It is left alone if it
// already names another node.
void ResultTree::ForgetGroup(const wxTreeItemId& group)
{
    const MyTreeItemData* data = DataOf(group);
    if (data && GroupItem(data->Group()) == group)
        m_groupItems[data->Group()] = wxTreeItemId();
}
