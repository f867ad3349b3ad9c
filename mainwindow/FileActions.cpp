// Open File, Delete File and Delete Copies, on the GUI thread. Deleting is
// the one thing the program cannot undo: the commands act only on what the
// result tree says is selected (the hidden root and an empty tree are no
// selection), take each file as the search recorded it, remove it only
// through RemoveRecordedFile, and check each removal against what is on disk
// now.
#include "mainwindow/WindowsSamefold.h"

#include "platform/Removal.h"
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
#include <wx/stattext.h>
#include <wx/wxsqlite3.h>

#include <algorithm>
#include <vector>

namespace {

void ShowError(const wxString& text, const wxString& caption)
{
    wxMessageDialog box(nullptr, text, caption, wxOK | wxICON_ERROR);
    box.ShowModal();
}

void ShowGroupFileError(const wxString& path)
{
    ShowError("Error! " + path + " can't be deleted!\nPlease remove the write protection!", "WinSamefold");
}

void ShowReplaced(const wxString& path)
{
    ShowError(wxString::Format(_("%s was not deleted: it is no longer the file the search found."), path),
              "Samefold");
}

// A file of a group that was not removed says why; true when it is gone.
bool RemoveGroupMember(const RecordedFile& file)
{
    switch (RemoveRecordedFile(file)) {
    case Removal::Removed:
        return true;
    case Removal::Replaced:
        ShowReplaced(file.path);
        return false;
    case Removal::Gone:
    case Removal::Failed:
        break;
    }
    ShowGroupFileError(file.path);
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
    switch (RemoveRecordedFile(file)) {
    case Removal::Removed:
        // The selection moves to the group, so that a second Delete asks
        // the group question rather than taking the last copy too.
        m_resultTree->RemoveFiles({selection.item});
        ShowRemoved({file.path});
        return;
    case Removal::Replaced:
        ShowReplaced(file.path);
        return;
    case Removal::Gone:
    case Removal::Failed:
        ShowError("Error! This file can't be deleted!\nPlease remove the write protection!", "Samefold");
        return;
    }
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
    wxString created, recordedSize;
    try {
        if (!m_store || !m_store->FindDetails(kept.path, created, recordedSize))
            recordedSize.clear();
    } catch (const wxSQLite3Exception&) {
        recordedSize.clear();
    }
    const CopyCheck check(kept, recordedSize);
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
        switch (check.Judge(file.path)) {
        case CopyCheck::Verdict::Gone:
            removed.push_back(member);
            removedPaths.push_back(file.path);
            break;
        case CopyCheck::Verdict::NotACopy:
            ShowError(wxString::Format(_("%s was not deleted: it is no longer a copy of %s."), file.path, kept.path),
                      "Samefold");
            break;
        case CopyCheck::Verdict::Remove:
            if (RemoveGroupMember(file)) {
                removed.push_back(member);
                removedPaths.push_back(file.path);
            }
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
    else if (m_shownKind == NameKind::Path && std::find(paths.begin(), paths.end(), m_shownName) != paths.end())
        ShowFileDetails(wxString());
    ShowCopiesFigures();
    // The folder view lists folders as they were when it opened them: it is
    // built again, at the folder it showed (or the one that held the file
    // it showed).
    wxString where = m_dirCtrl->GetPath();
    if (!where.empty() && !platform::Examine(where).exists)
        where = wxFileName(where).GetPath();
    m_dirCtrl->ReCreateTree();
    if (!where.empty())
        m_dirCtrl->SetPath(where);
}
