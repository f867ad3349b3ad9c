// Start, Pause and Stop, closing the window, and the window's side of the
// Bridge. Every handler here runs on the GUI thread; the Bridge operations run
// on the worker thread and reach the GUI thread only through m_queue.
#include "mainwindow/WindowsSamefold.h"

#include "dialogs/SelectDisksDialog.h"
#include "mainwindow/WindowQueue.h"
#include "platform/Paths.h"
#include "results/ResultTree.h"
#include "search/SearchLink.h"
#include "search/WorkerSamefold.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/splitter.h>

void WindowsSamefold::OnStartSearch(wxCommandEvent&)
{
    if (m_worker) {
        if (m_worker->IsSearchPaused()) {
            m_worker->ResumeSearch();
            SetSearchState(SEARCH_RUNNING);
        }
        return;
    }
    if (!m_database)
        return;
    // The previous search has reported but its thread is still winding up
    // (a matter of milliseconds): the new one begins as soon as it is gone,
    // so the store is never emptied under it.
    if (m_link && !m_link->WaitUntilEnded(std::chrono::milliseconds(0))) {
        m_startWhenEnded = true;
        return;
    }
    BeginSearch();
}

void WindowsSamefold::BeginSearch()
{
    m_link.reset();
    m_selectDisksDialog->ChooseVolumes();
    if (!m_selectDisksDialog->WasStarted())
        return;

    m_logoSizer->ShowItems(false);
    m_treeCtrl->Show(true);
    m_hSplitter->SetSashPosition(m_hSplitter->GetSashPosition() + 1, true);
    m_resultTree->Clear();

    // Both notices run on the worker thread under the link's lock, so the
    // window is still there.
    auto link = std::make_shared<SearchLink>(
        this,
        [this](const SearchReport& report, const std::shared_ptr<SearchLink>& self) {
            m_queue->Post([this, report, self] {
                // Out of the batch, whose tree updates are held still while
                // it runs; still after every earlier report.
                CallAfter([this, report, self] { ShowReport(report, self); });
            });
        },
        [this, search = ++m_searchNumber] { m_queue->Post([this, search] { OnSearchThreadEnded(search); }); });
    m_link = link;

    WorkerSamefold* worker = new WorkerSamefold(link.get(), m_selectDisksDialog->GetChosenVolumes(), m_database,
                                                [link](const SearchReport& report) { link->Report(report); },
                                                [link] { link->ThreadEnded(); });
    m_findOtherMember = [worker](const wxString& path, int group) { return worker->FindOtherMember(path, group); };
    if (worker->Create() != wxTHREAD_NO_ERROR || worker->Run() != wxTHREAD_NO_ERROR) {
        wxLogError(_("The search could not be started."));
        // Never ran, so it will not delete itself.
        delete worker;
        m_link.reset();
        return;
    }
    m_worker = worker;
    SetSearchState(SEARCH_RUNNING);
}

void WindowsSamefold::OnPauseSearch(wxCommandEvent&)
{
    if (m_worker && !m_worker->IsSearchPaused()) {
        SetSearchState(SEARCH_PAUSED);
        m_worker->PauseSearch();
    }
}

void WindowsSamefold::OnStopSearch(wxCommandEvent&)
{
    if (!m_worker)
        return;
    // A paused search is let go so that it can wind down.
    m_worker->RequestStop();
    SetSearchState(SEARCH_STOPPING);
}

void WindowsSamefold::AddNewGroup(wxString directory, wxString fileName, int groupNumber)
{
    // Asked now, on the worker thread: the store holds exactly the two files
    // of the new group at this moment.
    const wxString other = m_findOtherMember(platform::JoinPath(directory, fileName), groupNumber);
    m_queue->Post([this, directory, fileName, groupNumber, other] {
        m_resultTree->AddNewGroup(directory, fileName, groupNumber, other);
    });
}

void WindowsSamefold::AddToGroup(wxString directory, wxString fileName, int groupNumber)
{
    m_queue->Post(
        [this, directory, fileName, groupNumber] { m_resultTree->AddToGroup(directory, fileName, groupNumber); });
}

void WindowsSamefold::ShowScanning(wxString fullPath)
{
    m_queue->SetStatus("Scanning: " + fullPath);
}

void WindowsSamefold::SearchFinished()
{
    m_queue->Post([this] { ApplySearchFinished(); });
}

void WindowsSamefold::ApplySearchFinished()
{
    m_worker = nullptr;
    SetSearchState(SEARCH_IDLE);
}

void WindowsSamefold::ShowReport(const SearchReport& report, const std::shared_ptr<SearchLink>& link)
{
    // Runs after every earlier report of the search has been applied, so the
    // window is idle before a box appears. The log target is hidden, so a
    // search cut short by the store is said in a box of its own.
    if (!m_closing && !report.storeFailure.empty()) {
        wxMessageDialog box(nullptr,
                            wxString::Format(_("The search ended early: its results could not be written.\n%s"),
                                             report.storeFailure),
                            "Samefold", wxOK | wxICON_ERROR);
        box.ShowModal();
    }
    if (!m_closing && report.result) {
        wxMessageDialog box(nullptr, *report.result, "Result", wxOK | wxICON_INFORMATION);
        box.ShowModal();
    }
    if (link)
        link->Release();
}

void WindowsSamefold::OnSearchThreadEnded(unsigned search)
{
    // The notice of a search whose successor has already begun (Start came
    // after its thread had ended, before this notice was applied) concerns
    // a link that is gone; the current one must stay until its own end.
    if (search != m_searchNumber)
        return;
    m_link.reset();
    if (m_startWhenEnded) {
        m_startWhenEnded = false;
        BeginSearch();
    }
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
    // Gone from the screen at once, even if a read in progress keeps the
    // search a moment longer.
    Show(false);
    StopWorkerForClose();
    Destroy();
}

void WindowsSamefold::StopWorkerForClose()
{
    if (m_queue)
        m_queue->Close();
    // While m_worker is set the worker object is alive: it cannot end before
    // its report is released or its link detached.
    if (m_worker) {
        m_worker->Abandon();
        m_worker = nullptr;
    }
    if (m_link) {
        // After this no report reaches the window, and a worker waiting for
        // its "Result" box goes on at once. The abandoned walk ends within
        // one file piece; the wait is bounded in case a read hangs.
        m_link->Detach();
        m_link->WaitUntilEnded(std::chrono::seconds(5));
    }
}
