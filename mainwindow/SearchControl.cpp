// Start, Pause and Stop, closing the window, and the window's side of the
// Bridge. Every handler here runs on the GUI thread; the Bridge operations run
// on the worker thread and reach the GUI thread only through m_queue. The
// search itself is m_search's to keep; this file decides what the user sees.
#include "mainwindow/WindowsSamefold.h"

#include "dialogs/SelectDisksDialog.h"
#include "mainwindow/SearchSession.h"
#include "mainwindow/SearchStatusBar.h"
#include "mainwindow/ShowBox.h"
#include "mainwindow/WindowQueue.h"
#include "platform/Paths.h"
#include "results/ResultTree.h"
#include "search/SearchEnd.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/splitter.h>

namespace {

wxString PartName(SearchEnd::Part part)
{
    switch (part) {
    case SearchEnd::Part::Walking:
        return _("Listing the folders");
    case SearchEnd::Part::Reading:
        return _("Reading the files");
    case SearchEnd::Part::Hashing:
        return _("Computing the digests");
    case SearchEnd::Part::Recording:
        return _("Recording the files");
    case SearchEnd::Part::None:
        break;
    }
    return _("A part of the search");
}

// Why a search could not go on, for a user who can do something about it.
wxString EarlyEndText(const SearchEnd& end)
{
    wxString why;
    switch (end.cause) {
    case SearchEnd::Cause::NotCleared:
        return wxString::Format(_("The search could not begin: the results of the last search could not be "
                                  "removed from its database.\n%s"),
                                end.detail);
    case SearchEnd::Cause::NotWritten:
        why = _("its results could not be written.");
        break;
    case SearchEnd::Cause::StoreFailed:
        why = _("its database failed.");
        break;
    case SearchEnd::Cause::NoThread:
        why = _("the system would not let it start another thread.");
        break;
    case SearchEnd::Cause::PartFailed:
        why = wxString::Format(_("%s failed."), PartName(end.part));
        break;
    case SearchEnd::Cause::None:
        break;
    }
    wxString text = _("The search ended early: ") + why;
    if (!end.detail.empty())
        text += "\n" + end.detail;
    if (end.counts)
        text += "\n\n" + wxString::Format(_("Until then it found %d groups of copies, with %d files in them."),
                                          end.counts->groups, end.counts->groupedFiles);
    if (end.unseen > 0)
        text += "\n" + wxString::Format(_("%llu files or folders could not be read, the first: %s"),
                                        static_cast<unsigned long long>(end.unseen), end.firstUnseen);
    return text;
}

}  // namespace

void WindowsSamefold::OnStartSearch(wxCommandEvent&)
{
    if (!m_database)
        return;
    switch (m_search->Start()) {
    case SearchSession::StartAnswer::Resumed:
        SetSearchState(SEARCH_RUNNING);
        return;
    case SearchSession::StartAnswer::Busy:
    case SearchSession::StartAnswer::Deferred:
        return;
    case SearchSession::StartAnswer::Ready:
        BeginSearch();
        return;
    }
}

void WindowsSamefold::BeginSearch()
{
    m_selectDisksDialog->ChooseVolumes();
    if (!m_selectDisksDialog->WasStarted())
        return;

    m_logoSizer->ShowItems(false);
    m_treeCtrl->Show(true);
    m_hSplitter->SetSashPosition(m_hSplitter->GetSashPosition() + 1, true);
    m_resultTree->Clear();

    if (!m_search->Begin(m_selectDisksDialog->GetChosenVolumes(), m_database)) {
        wxLogError(_("The search could not be started."));
        ShowBox(_("The search could not be started: the system would not let it start a thread."), "Samefold",
                wxOK | wxICON_ERROR);
        return;
    }
    SetSearchState(SEARCH_RUNNING);
}

void WindowsSamefold::OnPauseSearch(wxCommandEvent&)
{
    if (m_search->Pause())
        SetSearchState(SEARCH_PAUSED);
}

void WindowsSamefold::OnStopSearch(wxCommandEvent&)
{
    if (m_search->Stop())
        SetSearchState(SEARCH_STOPPING);
}

void WindowsSamefold::AddNewGroup(wxString directory, wxString fileName, int groupNumber,
                                  const platform::FileIdentity& foundIdentity,
                                  const platform::FileIdentity& earlierIdentity)
{
    // The files are known by what the search read of them, never by a look
    // at their paths now. The other member's path is asked now, on the
    // worker thread: the store holds exactly the two files of the new group
    // at this moment.
    RecordedFile found{platform::JoinPath(directory, fileName), foundIdentity};
    RecordedFile other{m_search->OtherMember(found.path, groupNumber), earlierIdentity};
    m_queue->Post([this, fileName = std::move(fileName), groupNumber, found = std::move(found),
                   other = std::move(other)] { m_resultTree->AddNewGroup(fileName, groupNumber, found, other); });
}

void WindowsSamefold::AddToGroup(wxString directory, wxString fileName, int groupNumber,
                                 const platform::FileIdentity& identity)
{
    RecordedFile file{platform::JoinPath(directory, fileName), identity};
    m_queue->Post([this, groupNumber, file = std::move(file)] { m_resultTree->AddToGroup(groupNumber, file); });
}

void WindowsSamefold::ShowScanning(wxString fullPath)
{
    m_queue->SetStatus("Scanning: " + fullPath);
}

void WindowsSamefold::SearchFinished()
{
    m_queue->PostLast([this] {
        m_search->Finished();
        SetSearchState(SEARCH_IDLE);
    });
}

void WindowsSamefold::ShowSearchEnd(const SearchEnd& end)
{
    // Runs after every earlier report of the search has been applied, so the
    // window is idle before a box appears.
    if (m_closing || end.outcome == SearchEnd::Outcome::Abandoned)
        return;
    m_unseen = end.unseen;
    m_firstUnseen = end.firstUnseen;
    ShowFoundFigures(end.groupSizes);
    if (end.outcome == SearchEnd::Outcome::EndedEarly) {
        ShowBox(EarlyEndText(end), "Samefold", wxOK | wxICON_ERROR);
        return;
    }
    if (!end.counts) {
        ShowBox(wxString::Format(_("The search is over, but its results could not be counted.\n%s"), end.countFailure),
                "Samefold", wxOK | wxICON_ERROR);
        return;
    }
    ShowBox(wxString::Format("Search of duplicate files is over.\nFiles with duplicate: %d\n"
                             "Count of copies all files: %d",
                             end.counts->groups, end.counts->groupedFiles),
            "Result", wxOK | wxICON_INFORMATION);
}

void WindowsSamefold::OnClose(wxCloseEvent&)
{
    CloseWindow();
}

void WindowsSamefold::OnQuit(wxCommandEvent&)
{
    CloseWindow();
}

void WindowsSamefold::CloseWindow()
{
    m_closing = true;
    m_statusBar->StopReadings();
    // Gone from the screen at once, even if a read in progress keeps the
    // search a moment longer.
    Show(false);
    if (m_queue)
        m_queue->Close();
    if (m_search)
        m_search->Close();
    Destroy();
}
