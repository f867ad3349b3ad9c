// Delete File and Delete Copies, on the GUI thread. Deleting is
// the one thing the program cannot undo: the commands act only on what the
// result tree says is selected (the hidden root and an empty tree are no
// selection), take each file as the search recorded it, remove it only
// through RemoveRecordedFile, and check each removal against what is on disk
// now.
#include "mainwindow/WindowsSamefold.h"

#include "mainwindow/DetailsPanel.h"
#include "mainwindow/ShowBox.h"

#include "results/CopyCheck.h"
#include "results/RecordedFile.h"
#include "results/ResultTree.h"
#include "store/DuplicateStore.h"

#include <wx/dirctrl.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/wxsqlite3.h>

#include <vector>

namespace {

void ShowError(const wxString& text, const wxString& caption)
{
    ShowBox(text, caption, wxOK | wxICON_ERROR);
}

// Why a file was left where it is, in words that fit after "was not deleted:".
wxString Reason(const RemovalResult& result)
{
    switch (result.outcome) {
    case Removal::Removed:
        break;
    case Removal::Gone:
        return _("it is no longer there");
    case Removal::Changed:
        return result.detail.empty() ? wxString(_("it changed since the search"))
                                     : wxString::Format(_("it changed since the search (%s)"), result.detail);
    case Removal::FolderChanged:
        return _("a folder of its path is a link now, or another folder than the search went through");
    case Removal::Unknown:
        return _("the search could not record which file it was");
    case Removal::NotACopy:
    case Removal::Refused:
    case Removal::NoTrash:
        return result.detail;
    }
    return wxString();
}

// The box for a file that was not removed. Only a refusal by the system is
// the write protection the old wording blames; anything else says what is
// true of the file.
void ShowNotRemoved(const RecordedFile& file, const RemovalResult& result, bool inGroup)
{
    if (result.outcome == Removal::Refused) {
        if (inGroup)
            ShowError("Error! " + file.path + " can't be deleted!\nPlease remove the write protection!",
                      "WinSamefold");
        else
            ShowError("Error! This file can't be deleted!\nPlease remove the write protection!", "Samefold");
        return;
    }
    ShowError(wxString::Format(_("%s was not deleted: %s."), file.path, Reason(result)), "Samefold");
}

// A file of a group that was not removed says why; true when it is gone.
bool RemoveGroupMember(const RecordedFile& file)
{
    const RemovalResult result = RemoveRecordedFile(file);
    if (result.outcome == Removal::Removed)
        return true;
    ShowNotRemoved(file, result, true);
    return false;
}

// Whether another file of the file node's group is still, by what the search
// recorded, a copy on disk.
bool HasOtherCopy(const ResultTree& tree, const wxTreeItemId& file)
{
    const platform::FileId self = tree.FileOf(file).identity.facts.id;
    for (const wxTreeItemId& member : tree.FilesOf(tree.GroupOf(file))) {
        if (member == file)
            continue;
        const RecordedFile other = tree.FileOf(member);
        // A second name of the same file is no copy of it.
        if (!(other.identity.facts.id == self) && ReachedFile(other).AsRecorded())
            return true;
    }
    return false;
}

}  // namespace

void WindowsSamefold::OnDeleteFile(wxCommandEvent&)
{
    const TreeSelection selection = m_resultTree->Selected();
    if (selection.kind == TreeSelection::Kind::Nothing)
        return;

    if (selection.kind == TreeSelection::Kind::Group) {
        // No is the default: Enter must not delete a whole group.
        wxMessageDialog question(nullptr, "Do you want delete all files in this group?", "Are you shure?",
                                 wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
        if (question.ShowModal() != wxID_YES)
            return;
        // The members as they stand when the user agreed: a file that the
        // running search adds while an error box is up was not chosen.
        const std::vector<wxTreeItemId> members = m_resultTree->FilesOf(selection.item);
        std::vector<wxTreeItemId> removed;
        std::vector<wxString> removedPaths;
        for (const wxTreeItemId& member : members) {
            const RecordedFile file = m_resultTree->FileOf(member);
            if (RemoveGroupMember(file)) {
                removed.push_back(member);
                removedPaths.push_back(file.path);
            }
        }
        m_resultTree->RemoveFiles(removed);
        ShowRemoved(removedPaths);
        return;
    }

    const RecordedFile file = m_resultTree->FileOf(selection.item);
    const ReachedFile reached(file);
    if (!reached.AsRecorded()) {
        ShowNotRemoved(file, reached.State(), false);
        return;
    }
    // Files of one group hold one content: removing the last of them that is
    // still as recorded may leave that content nowhere.
    if (!HasOtherCopy(*m_resultTree, selection.item)) {
        wxMessageDialog question(nullptr, _("This is the last copy of its content. Delete it anyway?"), "Samefold",
                                 wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
        if (question.ShowModal() != wxID_YES)
            return;
    }
    const RemovalResult result = reached.Remove();
    if (result.outcome != Removal::Removed) {
        ShowNotRemoved(file, result, false);
        return;
    }
    // The selection moves to the group, so that a second Delete asks the
    // group question rather than taking the last copy too.
    m_resultTree->RemoveFiles({selection.item});
    ShowRemoved({file.path});
}

void WindowsSamefold::OnDeleteCopies(wxCommandEvent&)
{
    const TreeSelection selection = m_resultTree->Selected();
    if (selection.kind == TreeSelection::Kind::Nothing)
        return;
    if (selection.kind == TreeSelection::Kind::Group) {
        // The native box under GTK leaves out a caption equal to the
        // toolkit's default, and this one is to say "Message".
        wxGenericMessageDialog box(nullptr, wxGetTranslation("This operation do not available for group"),
                                   wxGetTranslation("Message"), wxOK | wxCENTRE | wxICON_INFORMATION);
        box.ShowModal();
        return;
    }
    const wxTreeItemId group = m_resultTree->GroupOf(selection.item);
    if (!group.IsOk())
        return;

    // The copy to keep must still be the file the search recorded;
    // otherwise removing the others could leave no copy at all.
    const RecordedFile kept = m_resultTree->FileOf(selection.item);
    const CopyCheck check(kept);
    if (!check.KeptIsAsRecorded()) {
        ShowError(wxString::Format(_("Nothing was deleted: the file to keep, %s, is gone or has changed since the "
                                     "search, so the other files may be the only copies left."),
                                   kept.path),
                  "Samefold");
        return;
    }

    std::vector<wxTreeItemId> removed;
    std::vector<wxString> removedPaths;
    for (const wxTreeItemId& member : m_resultTree->FilesOf(group)) {
        if (member == selection.item)
            continue;
        const RecordedFile file = m_resultTree->FileOf(member);
        const RemovalResult result = check.RemoveCopy(file);
        switch (result.outcome) {
        case Removal::Removed:
        case Removal::Gone:
            removed.push_back(member);
            removedPaths.push_back(file.path);
            break;
        case Removal::NotACopy:
            ShowError(wxString::Format(_("%s was not deleted: it is no longer a copy of %s (%s)."), file.path,
                                       kept.path, result.detail),
                      "Samefold");
            break;
        default:
            ShowNotRemoved(file, result, true);
            break;
        }
    }
    m_resultTree->RemoveFiles(removed);
    ShowRemoved(removedPaths);
}

void WindowsSamefold::ShowRemoved(const std::vector<wxString>& paths)
{
    if (paths.empty())
        return;
    // A group that lost files (the selection moves to the group of a removed
    // file) is counted again; the panel must not go on describing a file
    // that is gone.
    const TreeSelection selection = m_resultTree->Selected();
    if (selection.kind == TreeSelection::Kind::Group)
        ShowGroupDetails(selection.item);
    else
        m_details->ForgetRemoved(paths);
    ShowCopiesFigures();
    // The folder view lists folders as they were when it opened them: it is
    // built again, at the folder it showed (or the one that held the file
    // it showed).
    wxString where = m_dirCtrl->GetPath();
    if (!where.empty() && !wxFileName::Exists(where, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW))
        where = wxFileName(where).GetPath();
    m_dirCtrl->ReCreateTree();
    if (!where.empty())
        m_dirCtrl->SetPath(where);
}
