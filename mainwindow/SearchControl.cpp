// Start, Pause and Stop, closing the window, and the two Bridge reports that
// belong to the search itself.
#include "mainwindow/WindowsSamefold.h"

#include "dialogs/SelectDisksDialog.h"
#include "search/SearchLink.h"
#include "search/WorkerSamefold.h"

#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/wupdlock.h>

#include <deque>
#include <mutex>
#include <vector>

// The worker may report a path per file; the GUI shows only the latest. At
// most one update is queued at a time, so a fast search never floods the
// event loop and never waits for it.
struct WindowsSamefold::ScanningText {
    std::mutex mutex;
    wxString latest;
    bool queued = false;
};

// Window work of the Bridge calls, in the order the worker made them. It is
// run in batches, so tens of thousands of groups arriving quickly cost a few
// events rather than one each, and the window stays responsive.
struct WindowsSamefold::PostedWork {
    std::mutex mutex;
    std::deque<std::function<void()>> work;
    bool queued = false;
};

void WindowsSamefold::Post(std::function<void()> work)
{
    std::lock_guard<std::mutex> lock(m_posted->mutex);
    m_posted->work.push_back(std::move(work));
    if (m_posted->queued)
        return;
    m_posted->queued = true;
    CallAfter(&WindowsSamefold::RunPosted);
}

void WindowsSamefold::OnPostedTimer(wxTimerEvent&)
{
    RunPosted();
}

void WindowsSamefold::RunPosted()
{
    constexpr std::size_t kBatch = 250;
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(m_posted->mutex);
        while (!m_posted->work.empty() && batch.size() < kBatch) {
            batch.push_back(std::move(m_posted->work.front()));
            m_posted->work.pop_front();
        }
        // More left: come back after the event loop has had its turn. A call
        // queued with CallAfter would run before any input is looked at.
        m_posted->queued = !m_posted->work.empty();
        if (m_posted->queued && !m_closing)
            m_postedTimer.StartOnce(1);
    }
    if (m_closing)
        return;
    wxWindowUpdateLocker freeze(m_treeCtrl);
    for (auto& work : batch)
        work();
}

void WindowsSamefold::OnStartSearch(wxCommandEvent&)
{
    if (m_worker && m_worker->IsSearchPaused()) {
        m_worker->ResumeSearch();
        SetSearchState(SEARCH_RUNNING);
        return;
    }
    // The previous search may still be winding up after its report; it is
    // given a moment rather than refusing the user outright.
    if (m_worker || !m_database || (m_link && !m_link->WaitUntilEnded(std::chrono::milliseconds(500))))
        return;

    m_selectDisksDialog->ChooseVolumes();
    if (!m_selectDisksDialog->WasStarted())
        return;

    m_logoSizer->ShowItems(false);
    m_treeCtrl->Show(true);
    m_hSplitter->SetSashPosition(m_hSplitter->GetSashPosition() + 1, true);
    m_treeCtrl->DeleteChildren(m_treeCtrl->GetRootItem());

    auto link = std::make_shared<SearchLink>(
        this, [this](const std::optional<wxString>& text, const std::shared_ptr<SearchLink>& self) {
            // Worker thread, under the link's lock: the window is still there.
            // Through the queue so that it follows every earlier report; then
            // out of the batch, whose tree updates are held while it runs.
            Post([this, text, self] { CallAfter([this, text, self] { ShowReport(text, self); }); });
        });
    if (!m_scanning)
        m_scanning = std::make_shared<ScanningText>();
    if (!m_posted)
        m_posted = std::make_shared<PostedWork>();
    m_link = link;
    m_worker = new WorkerSamefold(link.get(), m_selectDisksDialog->GetChosenVolumes(), m_database,
                                  [link](const SearchReport& report) { link->Report(report.result); });
    if (m_worker->Create() != wxTHREAD_NO_ERROR || m_worker->Run() != wxTHREAD_NO_ERROR) {
        // Never ran, so it will not delete itself.
        delete m_worker;
        m_worker = nullptr;
        m_link.reset();
        return;
    }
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
    // Releases a paused search too, so that it can wind down.
    m_worker->RequestStop();
    SetSearchState(SEARCH_STOPPING);
}

void WindowsSamefold::ShowScanning(wxString fullPath)
{
    std::lock_guard<std::mutex> lock(m_scanning->mutex);
    m_scanning->latest = fullPath;
    if (m_scanning->queued)
        return;
    m_scanning->queued = true;
    CallAfter(&WindowsSamefold::ApplyScanningText);
}

void WindowsSamefold::ApplyScanningText()
{
    wxString path;
    {
        std::lock_guard<std::mutex> lock(m_scanning->mutex);
        path = m_scanning->latest;
        m_scanning->queued = false;
    }
    if (!m_closing)
        m_statusBar->SetStatusText("Scanning: " + path, 0);
}

void WindowsSamefold::SearchFinished()
{
    Post([this] { ApplySearchFinished(); });
}

void WindowsSamefold::ApplySearchFinished()
{
    m_worker = nullptr;
    SetSearchState(SEARCH_IDLE);
}

void WindowsSamefold::ShowReport(const std::optional<wxString>& text, std::shared_ptr<SearchLink> link)
{
    // Runs after every earlier report of the search has been applied, so the
    // window is idle before the box appears.
    if (text && !m_closing) {
        wxMessageDialog box(nullptr, *text, "Result", wxOK | wxICON_INFORMATION);
        box.ShowModal();
    }
    if (link)
        link->Release();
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
    StopWorkerForClose();
    Show(false);
    Destroy();
}

void WindowsSamefold::StopWorkerForClose()
{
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
