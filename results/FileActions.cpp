// Open File, Delete File and Delete Copies. Deleting is the one thing the
// program cannot undo, so each removal is checked against what is on disk now,
// not against what the search saw.
#include "mainwindow/WindowsSamefold.h"

#include "platform/OpenCommand.h"
#include "platform/Removal.h"
#include "results/CopyCheck.h"
#include "results/ResultTree.h"
#include "store/DuplicateStore.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/mimetype.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>
#include <wx/wxsqlite3.h>

#include <memory>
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

// Stands in for the path in an open command until the command has been
// split into arguments; plain letters, so no quoting rule touches it.
const char kPathMarker[] = "SAMEFOLDPATHMARKER9F2C";

// The toolkit reads some desktop entries' commands in lower case, which can
// name a program that does not exist; such a command is not used.
bool ProgramExists(const wxString& program)
{
    if (wxFileName(program).IsAbsolute())
        return wxFileName::IsFileExecutable(program);
    wxPathList path;
    path.AddEnvList("PATH");
    return !path.FindAbsoluteValidPath(program).empty();
}

}  // namespace

void WindowsSamefold::OnTreeItemActivated(wxTreeEvent&)
{
    wxCommandEvent unused;
    OnOpenFile(unused);
}

void WindowsSamefold::OnOpenFile(wxCommandEvent&)
{
    const wxTreeItemId selection = m_treeCtrl->GetSelection();
    if (!selection.IsOk() || m_treeCtrl->GetChildrenCount(selection, true) > 0)
        return;
    const wxString path = m_treeCtrl->GetItemText(selection);
    if (path.empty())
        return;

    const wxString extension = wxFileName(path).GetExt();
    std::unique_ptr<wxFileType> type(extension.empty() ? nullptr
                                                       : wxTheMimeTypesManager->GetFileTypeFromExtension(extension));
    wxString command;
    if (type && type->GetOpenCommand(&command, wxFileType::MessageParameters(kPathMarker, wxEmptyString)) &&
        command.Contains(kPathMarker)) {
        // The command's own quoting would split a name holding a double
        // quote; the path goes in as one argument and no shell sees it.
        const std::vector<wxString> arguments = platform::OpenCommandArguments(command, kPathMarker, path);
        if (!arguments.empty() && ProgramExists(arguments[0])) {
            std::vector<const wchar_t*> argv;
            for (const wxString& argument : arguments)
                argv.push_back(argument.wc_str());
            argv.push_back(nullptr);
            wxExecute(argv.data(), wxEXEC_ASYNC);
            return;
        }
    }
    // No association of the toolkit's own: the desktop's default opener.
    wxLaunchDefaultApplication(path);
}

void WindowsSamefold::OnDeleteFile(wxCommandEvent&)
{
    const wxTreeItemId selection = m_treeCtrl->GetSelection();
    if (!selection.IsOk())
        return;

    if (m_treeCtrl->GetChildrenCount(selection, true) > 0) {
        wxMessageDialog question(nullptr, "Do you want delete all files in this group?", "Are you shure?",
                                 wxYES_NO | wxICON_QUESTION);
        if (question.ShowModal() != wxID_YES)
            return;
        std::vector<wxTreeItemId> removed;
        bool failed = false;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = m_treeCtrl->GetFirstChild(selection, cookie); child.IsOk();
             child = m_treeCtrl->GetNextChild(selection, cookie)) {
            const wxString path = m_treeCtrl->GetItemText(child);
            if (platform::RemoveFile(path)) {
                removed.push_back(child);
            } else {
                failed = true;
                ShowGroupFileError(path);
            }
        }
        if (!failed) {
            m_resultTree->ForgetGroup(selection);
            m_treeCtrl->Delete(selection);
            return;
        }
        for (const wxTreeItemId& item : removed)
            m_treeCtrl->Delete(item);
        return;
    }

    const wxString path = m_treeCtrl->GetItemText(selection);
    if (!platform::RemoveFile(path)) {
        ShowError("Error! This file can't be deleted!\nPlease remove the write protection!", "Samefold");
        return;
    }
    const wxTreeItemId group = m_treeCtrl->GetItemParent(selection);
    m_treeCtrl->Delete(selection);
    if (group.IsOk() && group != m_treeCtrl->GetRootItem() && m_treeCtrl->GetChildrenCount(group, true) == 0) {
        m_resultTree->ForgetGroup(group);
        m_treeCtrl->Delete(group);
    }
}

void WindowsSamefold::OnDeleteCopies(wxCommandEvent&)
{
    const wxTreeItemId selection = m_treeCtrl->GetSelection();
    if (!selection.IsOk())
        return;
    if (m_treeCtrl->GetChildrenCount(selection, true) > 0) {
        wxMessageBox(wxGetTranslation("This operation do not available for group"), wxMessageBoxCaptionStr,
                     wxOK | wxCENTRE);
        return;
    }
    const wxTreeItemId group = m_treeCtrl->GetItemParent(selection);
    if (!group.IsOk() || group == m_treeCtrl->GetRootItem())
        return;

    // The copy to keep must still be the file the search recorded;
    // otherwise removing the others could leave no copy at all.
    const wxString kept = m_treeCtrl->GetItemText(selection);
    wxString created, recordedSize;
    try {
        if (!m_store || !m_store->FindDetails(kept, created, recordedSize))
            recordedSize.clear();
    } catch (const wxSQLite3Exception&) {
        recordedSize.clear();
    }
    const CopyCheck check(kept, recordedSize);
    if (!check.KeptIsAsRecorded()) {
        ShowError(wxString::Format(_("Nothing was deleted: the file to keep, %s, is gone or has changed since the "
                                     "search, so the other files may be the only copies left."),
                                   kept),
                  "Samefold");
        return;
    }

    std::vector<wxTreeItemId> removed;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_treeCtrl->GetFirstChild(group, cookie); child.IsOk();
         child = m_treeCtrl->GetNextChild(group, cookie)) {
        if (child == selection)
            continue;
        const wxString path = m_treeCtrl->GetItemText(child);
        switch (check.Judge(path)) {
        case CopyCheck::Verdict::Gone:
            removed.push_back(child);
            break;
        case CopyCheck::Verdict::NotACopy:
            ShowError(wxString::Format(_("%s was not deleted: it is no longer a copy of %s."), path, kept),
                      "Samefold");
            break;
        case CopyCheck::Verdict::Remove:
            if (platform::RemoveFile(path))
                removed.push_back(child);
            else
                ShowGroupFileError(path);
            break;
        }
    }
    for (const wxTreeItemId& item : removed)
        m_treeCtrl->Delete(item);
}
