// Open File, on the GUI thread: the selected file goes to the application the
// system has for its type (platform/OpenWithApplication.h), and whatever
// keeps it from opening is said in a box. Only a file row opens anything.
#include "mainwindow/WindowsSamefold.h"

#include "platform/OpenWithApplication.h"
#include "results/ResultTree.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/weakref.h>

namespace {

// The second paragraph of the box; never called for an outcome that opened.
wxString Reason(const platform::OpenOutcome& outcome)
{
    using Kind = platform::OpenOutcome::Kind;
    switch (outcome.kind) {
    case Kind::Started:
        break;
    case Kind::Gone:
        return _("The file is no longer there.");
    case Kind::NoApplication:
        return _("No program on this computer is set to open files of this type.");
    case Kind::Unsafe:
        return wxString::Format(_("The program set to open files of this type, %s, cannot be given a file name "
                                  "safely."),
                                outcome.application);
    case Kind::Failed:
        if (outcome.application.empty())
            return outcome.error;
        if (outcome.error.empty())
            return wxString::Format(_("Its program, %s, could not be started."), outcome.application);
        return wxString::Format(_("Its program, %s, could not be started: %s"), outcome.application, outcome.error);
    case Kind::OpenerFailed:
        return _("The desktop found no program for files of this type, or the program it chose failed.");
    }
    return wxString();
}

}  // namespace

void WindowsSamefold::OnTreeItemActivated(wxTreeEvent&)
{
    wxCommandEvent unused;
    OnOpenFile(unused);
}

void WindowsSamefold::OnOpenFile(wxCommandEvent&)
{
    const TreeSelection selection = m_resultTree->Selected();
    if (selection.kind != TreeSelection::Kind::File)
        return;
    const wxString path = m_resultTree->FileOf(selection.item).path;
    if (path.empty())
        return;
    // A failure told later comes from the toolkit's notice of an ended
    // process, and the window may be gone by then; the box is shown after
    // that notice has been handled.
    wxWeakRef<WindowsSamefold> window(this);
    const platform::OpenOutcome outcome =
        platform::OpenWithApplication(path, [window, path](const platform::OpenOutcome& late) {
            if (!window)
                return;
            const wxString reason = Reason(late);
            window->CallAfter([window, path, reason] {
                if (window)
                    window->ShowCannotOpen(path, reason);
            });
        });
    if (outcome.kind != platform::OpenOutcome::Kind::Started)
        ShowCannotOpen(path, Reason(outcome));
}

void WindowsSamefold::ShowCannotOpen(const wxString& path, const wxString& reason)
{
    if (m_closing)
        return;
    wxMessageDialog box(nullptr, wxString::Format(_("%s could not be opened.\n\n%s"), path, reason), "Samefold",
                        wxOK | wxICON_ERROR);
    box.ShowModal();
}
