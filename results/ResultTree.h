// The bookkeeping of the result tree: a node per duplicate group, found again
// by its group number when the search adds to it, with a picture per file
// type. GUI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/string.h>
#include <wx/treebase.h>

#include <map>

class wxTreeCtrl;

// Item data of every node of the result tree.
class MyTreeItemData : public wxTreeItemData {
public:
    explicit MyTreeItemData(const wxString& label) : m_label(label) {}
    const wxString& GetLabel() const { return m_label; }

private:
    wxString m_label;
};

// The desktop's picture for the type of `fileName`, `side` pixels square;
// not IsOk() when the desktop has none.
wxBitmap FileTypePicture(const wxString& fileName, int side);

class ResultTree {
public:
    // The control is not owned. Its image list must already hold the
    // picture for files of no known type, at `genericImage`.
    ResultTree(wxTreeCtrl* tree, int genericImage);

    // Empties the tree and forgets every group: a new search numbers its
    // groups from 1 again.
    void Clear();
    // A group node named after `fileName`, holding the new file's path and
    // then `other`, the earlier member.
    void AddNewGroup(const wxString& directory, const wxString& fileName, int groupNumber, const wxString& other);
    // Appends the file to its group's node; a number with no node is ignored.
    void AddToGroup(const wxString& directory, const wxString& fileName, int groupNumber);
    // The node is about to be deleted by the caller.
    void ForgetGroup(const wxTreeItemId& group);

private:
    int ImageFor(const wxString& fileName);

    wxTreeCtrl* m_tree;
    int m_genericImage;
    std::map<int, wxTreeItemId> m_groupItems;
    // Image list index per file extension, looked up once each.
    std::map<wxString, int> m_imageByExtension;
};
