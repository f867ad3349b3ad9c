// The bookkeeping of the result tree: a node per duplicate group, found again
// by its group number when the search adds to it, with a picture per file
// type, and the one answer to "what is selected" that every command asks.
// GUI thread only.
#pragma once

#include "results/RecordedFile.h"

#include <wx/bitmap.h>
#include <wx/string.h>
#include <wx/treebase.h>

#include <map>
#include <vector>

class wxTreeCtrl;

// Item data of every group and file node. What the commands act on comes
// from here, never from the node's text: a file node carries the file as the
// search recorded it.
class MyTreeItemData : public wxTreeItemData {
public:
    // A group node, labelled with the name of the file that made the group.
    MyTreeItemData(const wxString& label, int group) : m_label(label), m_group(group) {}
    // A file node, labelled with its full path.
    MyTreeItemData(const RecordedFile& file, int group) : m_label(file.path), m_group(group), m_file(file), m_isFile(true) {}

    const wxString& GetLabel() const { return m_label; }
    int Group() const { return m_group; }
    bool IsFile() const { return m_isFile; }
    const RecordedFile& File() const { return m_file; }

private:
    wxString m_label;
    int m_group;
    RecordedFile m_file;
    bool m_isFile = false;
};

// The desktop's picture for the type of `fileName`, `side` pixels square;
// not IsOk() when the desktop has none.
wxBitmap FileTypePicture(const wxString& fileName, int side);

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

    // Empties the tree and forgets every group: a new search numbers its
    // groups from 1 again.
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
    // The file of a node that Selected gave as a File.
    const RecordedFile& FileOf(const wxTreeItemId& file) const;
    // The file nodes of a group node, in tree order.
    std::vector<wxTreeItemId> FilesOf(const wxTreeItemId& group) const;
    // The group node of a file node.
    wxTreeItemId GroupOf(const wxTreeItemId& file) const;

    // Deletes file nodes of one group whose files are gone, and the group
    // when none is left. The selection is moved first, so that the toolkit
    // never passes it on by itself: a removed file's selection goes to its
    // group, or to nothing when the group goes too; never to another copy.
    void RemoveFiles(const std::vector<wxTreeItemId>& files);

private:
    int ImageFor(const wxString& fileName);
    void ForgetGroup(const wxTreeItemId& group);
    const MyTreeItemData* DataOf(const wxTreeItemId& item) const;

    wxTreeCtrl* m_tree;
    int m_genericImage;
    std::map<int, wxTreeItemId> m_groupItems;
    // Image list index per file extension, looked up once each.
    std::map<wxString, int> m_imageByExtension;
};
