// The bookkeeping of the result tree: a node per duplicate group, found again
// by its group number when the search adds to it, with a picture per file
// type, and the one answer to "what is selected" that every command asks.
// GUI thread only.
#pragma once

#include "results/PathArena.h"
#include "results/RecordedFile.h"

#include <wx/bitmap.h>
#include <wx/string.h>
#include <wx/treebase.h>

#include <cstdint>
#include <map>
#include <vector>

class wxTreeCtrl;

// Item data of every group and file node. What the commands act on comes
// from here, never from the node's text: a file node carries the file as the
// search recorded it (its path is the node's label), a group node its number.
// The node's text is the toolkit's to keep, and the toolkit keeps it in wide
// characters; the file's path is kept once more here, compactly, in the
// tree's PathArena, because what a command acts on must not be read back
// from a label. A search can show a hundred thousand items and each carries
// one of these, so it holds no string of its own.
class MyTreeItemData : public wxTreeItemData {
public:
    // A group node.
    explicit MyTreeItemData(int group) : m_group(group) {}
    // A file node; `path` lies in the tree's arena, which outlives it.
    MyTreeItemData(int group, PathArena::Handle path, const platform::FileIdentity& identity)
        : m_path(path), m_identity(identity), m_group(group)
    {
    }

    int Group() const { return m_group; }
    bool IsFile() const { return m_path != nullptr; }
    RecordedFile File() const;

    // A group node: the size of each of its files, once the store has been
    // asked (one number per group, not per file: the files have equal
    // content).
    bool FileSizeKnown() const { return m_fileSize != kUnknownSize; }
    std::uint64_t FileSize() const { return m_fileSize; }
    void SetFileSize(std::uint64_t size) { m_fileSize = size; }

private:
    static constexpr std::uint64_t kUnknownSize = UINT64_MAX;

    PathArena::Handle m_path = nullptr;
    platform::FileIdentity m_identity;
    std::uint64_t m_fileSize = kUnknownSize;
    int m_group;
};

// The desktop's picture for the type of `fileName`, `side` pixels square;
// not IsOk() when the desktop has none.
wxBitmap FileTypePicture(const wxString& fileName, int side);

// What keeping one file of a group would free: all its files but one.
struct GroupFigures {
    std::size_t files = 0;
    std::uint64_t copyBytes = 0;
};

// The same summed over the groups that still hold copies (two files or more).
struct CopiesFigures {
    std::size_t groups = 0;
    std::uint64_t copyBytes = 0;
};

struct TreeSelection {
    enum class Kind { Nothing, Group, File };
    Kind kind = Kind::Nothing;
    wxTreeItemId item;
};

class ResultTree {
public:
    // The control is not owned. Its image list must already hold the
    // picture for files of no known type, at `genericImage`.
    ResultTree(wxTreeCtrl* tree, int genericImage);

    // Empties the tree and forgets every group and path: a new search
    // numbers its groups from 1 again.
    void Clear();
    // A group node named after `fileName` (the new file's name), holding
    // `found`, the file that completed the pair, and then `other`, the
    // earlier member.
    void AddNewGroup(const wxString& fileName, int groupNumber, const RecordedFile& found, const RecordedFile& other);
    // Appends the file to its group's node; a number with no node is ignored.
    void AddToGroup(int groupNumber, const RecordedFile& file);

    // What the user has selected. The hidden root (which the toolkit's own
    // tree selects by itself whenever the selection is deleted and no sibling
    // can take it), an empty tree and a node without this tree's item data
    // are all Nothing.
    TreeSelection Selected() const;
    // The file of a node that Selected gave as a File; an empty path for
    // any other node.
    RecordedFile FileOf(const wxTreeItemId& file) const;
    // The file nodes of a group node, in tree order.
    std::vector<wxTreeItemId> FilesOf(const wxTreeItemId& group) const;
    // The group node of a file node.
    wxTreeItemId GroupOf(const wxTreeItemId& file) const;

    // The group number of a group node; 0 for any other node.
    int GroupNumber(const wxTreeItemId& group) const;
    // Whether the group node already knows the size of its files.
    bool FileSizeKnown(const wxTreeItemId& group) const;
    // Gives the group numbered `groupNumber`, if it has a node, the size of
    // its files.
    void SetFileSize(int groupNumber, std::uint64_t size);
    // Counted from the file nodes the tree holds now, which are the files
    // still on disk as far as the program knows: a removed file's node goes
    // with it. A group whose size is not known counts no bytes.
    GroupFigures FiguresOf(const wxTreeItemId& group) const;
    CopiesFigures AllFigures() const;

    // Deletes file nodes of one group whose files are gone, and the group
    // when none is left. The selection is moved first, so that the toolkit
    // never passes it on by itself: a removed file's selection goes to its
    // group, or to nothing when the group goes too; never to another copy.
    void RemoveFiles(const std::vector<wxTreeItemId>& files);

private:
    int ImageFor(const wxString& fileName);
    // The node of a group number; not IsOk() when it has none.
    wxTreeItemId GroupItem(int groupNumber) const;
    void AppendFile(const wxTreeItemId& group, int groupNumber, const RecordedFile& file, int image);
    void ForgetGroup(const wxTreeItemId& group);
    const MyTreeItemData* DataOf(const wxTreeItemId& item) const;
    MyTreeItemData* DataOf(const wxTreeItemId& item);

    wxTreeCtrl* m_tree;
    int m_genericImage;
    // Group node by group number. The store numbers a search's groups 1, 2,
    // 3... in the order they are announced, so a vector indexed by number
    // stays dense; an entry is empty once its group node is deleted.
    std::vector<wxTreeItemId> m_groupItems;
    // Image list index per file extension, looked up once each; the last one
    // asked for is kept apart, since files of one type tend to come together.
    std::map<wxString, int> m_imageByExtension;
    wxString m_lastExtension;
    int m_lastImage = -1;
    // The paths of the file nodes' item data. The control may delete its
    // items after this object has gone (when the window is destroyed):
    // deleting an item's data never reads its path.
    PathArena m_paths;
};
